// The demo installation's brand file and the demo site as the build lays them out, read by the
// program's own code with the build's key.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/read_file.h"
#include "remote/brand_file.h"
#include "remote/config_url.h"
#include "remote/data_key.h"
#include "remote/recording_updater.h"
#include "remote/remote_config.h"

namespace vornix {
namespace {

const std::string kDemo = VORNIX_TEST_DEMO_FILES;
// Ends in a slash, since page names such as sms.html are appended to it directly.
const std::string kSite = VORNIX_TEST_DEMO_SITE_URL;

TEST(DemoFiles, BrandFile) {
  const auto brand = LoadBrandFile(kDemo + "/installation/");
  ASSERT_TRUE(brand.ok()) << brand.error();
  EXPECT_EQ(brand.value().caption(), "Vornix v1.2");
  EXPECT_EQ(brand.value().smsPageUrl, kSite + "sms.html");
  // The address in the brand file is only text; this makes sure that the site folder has a page
  // behind it.
  EXPECT_TRUE(std::filesystem::exists(kDemo + "/site/sms.html"));
}

TEST(DemoFiles, SiteConfigurationNamesItsOwnPages) {
  EXPECT_EQ(ConfigUrl(), kSite + "api/config.txt") << "the build fetches what the demo site serves";
  const auto body = platform::readWholeFile(kDemo + "/site/api/config.txt");
  // Two conditions: the read went well, and it yielded content. The second must hold before the
  // value is dereferenced below.
  ASSERT_TRUE(body.ok() && body.value());
  test::RecordingUpdater updater;
  // Version 1.2 is the one in the demo brand file, so the configuration is read as that
  // installation would read it.
  const RemoteConfig config = readRemoteConfig(*body.value(), RemoteConfigInput{dataKey(), "1.2", &updater});
  ASSERT_TRUE(config.applied);
  EXPECT_FALSE(config.updateInfo) << "the demo never updates itself";
  std::vector<std::string> pages;
  bool timer = false, label = false;
  for (const ConfigEffect& effect : config.effects) {
    // Sorts the effects by type at compile time. The last branch takes whatever is neither the
    // timer nor the label, so a new effect type without a url member would not compile here.
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, EnableWebTimer>) {
            timer = true;
          } else if constexpr (std::is_same_v<E, SetLinkLabel>) {
            label = !e.caption.empty() && e.url == kSite;
          } else {
            pages.push_back(e.url);
          }
        },
        effect);
  }
  EXPECT_TRUE(timer);
  EXPECT_TRUE(label);
  ASSERT_EQ(pages.size(), 3u);
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    // The prefix must match at position 0 before it is cut off: kSite + "sms.html" leaves
    // "sms.html", looked up in the site folder.
    ASSERT_EQ(page.rfind(kSite, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(kDemo + "/site/" + page.substr(kSite.size())));
  }
}

}  // namespace
}  // namespace vornix
