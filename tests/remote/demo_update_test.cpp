// The demo site that forces the demo update, as the build lays it out: its package is signed
// with the demo key as the main package of version 1.3, matches the configuration's CRC-32 and
// installs a brand file of that version.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/read_file.h"
#include "remote/brand_file.h"
#include "remote/data_key.h"
#include "remote/file_crc32.h"
#include "remote/package_install.h"
#include "remote/update_statement.h"
#include "remote/recording_updater.h"
#include "remote/remote_config.h"
#include "remote/update_fixtures.h"

namespace vornix {
namespace {

const std::string kDemo = VORNIX_TEST_DEMO_FILES;
const std::string kSite = VORNIX_TEST_DEMO_SITE_URL;

TEST(DemoUpdate, TheSiteForcesASignedPackageOfVersion13) {
  const auto body = platform::readWholeFile(kDemo + "/site-update/api/config.txt");
  ASSERT_TRUE(body.ok() && body.value());
  test::RecordingUpdater current;  // the demo installation's updater is current
  const RemoteConfig config = readRemoteConfig(*body.value(), RemoteConfigInput{dataKey(), "1.2", &current});
  ASSERT_TRUE(config.startUpdate());
  const TUpDateInfo& info = *config.updateInfo;
  EXPECT_EQ(info.MainUrl, kSite + "update.zip");
  EXPECT_FALSE(info.UpdaterNeeded);
  const std::string packagePath = kDemo + "/site-update/update.zip";
  EXPECT_EQ(info.MainCrc, FileCrc32(packagePath));
  const std::string package = test::readFile(packagePath);
  EXPECT_EQ(info.MainVersion, "1.3");
  const PackageClaim claim{PackageRole::Main, info.MainVersion, info.MainSignature};
  ASSERT_TRUE(verifyPackageClaim(package, claim, test::demoPublicKey()).ok());
  EXPECT_FALSE(verifyPackageClaim(package, claim, test::otherKeyPair().publicKey).ok());

  // Installed over a copy of the demo installation, it brings the new version.
  test::TempDir install;
  std::filesystem::copy(kDemo + "/installation", install.path(), std::filesystem::copy_options::recursive);
  ASSERT_EQ(LoadBrandFile(install.path().string() + "/").value().version, "1.2");
  ASSERT_TRUE(installPackage(package, install.path().string() + "/").ok());
  const auto brand = LoadBrandFile(install.path().string() + "/");
  ASSERT_TRUE(brand.ok()) << brand.error();
  EXPECT_EQ(brand.value().version, "1.3") << "otherwise the same update would run at every start";
  EXPECT_EQ(brand.value().smsPageUrl, kSite + "sms.html");

  // Once installed, the same configuration offers nothing newer.
  EXPECT_FALSE(readRemoteConfig(*body.value(), RemoteConfigInput{dataKey(), "1.3", &current}).updateInfo);
}

}  // namespace
}  // namespace vornix
