// vornix-pack as a release engineer runs it: keys, signatures the program accepts, and packages
// the install reads back; checked against the openssl and unzip commands where they can speak.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "remote/package_install.h"
#include "remote/package_signature.h"
#include "remote/update_fixtures.h"
#include "remote/update_statement.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

struct PackRun {
  int status;
  std::string out, err;
};

//! Runs vornix-pack with `args`, after `prefix` (a command it runs under) when one is given.
PackRun pack(const test::TempDir& dir, const std::string& args, const std::string& prefix = "") {
  const std::string out = dir.file("stdout"), err = dir.file("stderr");
  const int raw = std::system(
      (prefix + std::string(VORNIX_TEST_PACK) + " " + args + " >'" + out + "' 2>'" + err + "'").c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, test::readFile(out), test::readFile(err)};
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(PackTool, AKeyPairWhoseSignaturesTheProgramAccepts) {
  test::TempDir dir;
  const std::string priv = dir.file("release.key"), pub = dir.file("release.pub");
  const PackRun made = pack(dir, "keygen '" + priv + "' '" + pub + "'");
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(modeOf(priv), 0600u) << "the private key is the owner's alone";
  const std::string privatePem = test::readFile(priv);
  EXPECT_EQ(made.out.find(privatePem.substr(28, 20)), std::string::npos) << "the key is never printed";
  // openssl reads both as Ed25519 keys.
  EXPECT_EQ(std::system((std::string(VORNIX_TEST_OPENSSL) + " pkey -in '" + priv + "' -noout -text 2>/dev/null | grep -q ED25519").c_str()), 0);
  EXPECT_EQ(std::system((std::string(VORNIX_TEST_OPENSSL) + " pkey -pubin -in '" + pub + "' -noout 2>/dev/null").c_str()), 0);

  const std::string package = dir.write("update.zip", "package bytes");
  const PackRun signed_ = pack(dir, "sign '" + package + "' '" + priv + "' --role main --version 1.3");
  ASSERT_EQ(signed_.status, 0) << signed_.err;
  const std::string key = pack::publicKeyBase64(test::readFile(pub)).value();
  const PackageClaim claim{PackageRole::Main, "1.3", signed_.out};
  EXPECT_TRUE(verifyPackageClaim("package bytes", claim, key).ok());
  EXPECT_FALSE(verifyPackageClaim("package bytes", claim, test::demoPublicKey()).ok());
  EXPECT_FALSE(verifySignature("package bytes", signed_.out, key).ok()) << "the statement is signed, not the bytes";

  // The demo key, with its warning above the PEM block, signs as well; the options in any order.
  const PackRun demo = pack(dir, "sign --version 1.0.0.1 '" + package + "' --role updater '" VORNIX_TEST_DEMO_KEY "'");
  ASSERT_EQ(demo.status, 0) << demo.err;
  EXPECT_TRUE(verifyPackageClaim("package bytes", {PackageRole::Updater, "1.0.0.1", demo.out}, test::demoPublicKey()).ok());
  EXPECT_FALSE(verifyPackageClaim("package bytes", {PackageRole::Main, "1.0.0.1", demo.out}, test::demoPublicKey()).ok());
  const PackRun spaced = pack(dir, "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --role main --version '1.3 '");
  ASSERT_EQ(spaced.status, 0) << spaced.err;
  EXPECT_TRUE(verifyPackageClaim("package bytes", {PackageRole::Main, "1.3 ", spaced.out}, test::demoPublicKey()).ok())
      << "the version exactly as given";
}

TEST(PackTool, RefusalsChangeNothing) {
  test::TempDir dir;
  const std::string priv = dir.write("old.key", "an existing key");
  const std::string ec = dir.file("ec.pem");
  ASSERT_EQ(std::system((std::string(VORNIX_TEST_OPENSSL) + " genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + ec + "' 2>/dev/null").c_str()), 0);
  const std::string package = dir.write("update.zip", "package bytes");
  const std::string asMain = " --role main --version 1.3";
  struct Case {
    const char* what;
    std::string args;
    int status;
  };
  const Case cases[] = {
      {"a key over an existing file", "keygen '" + priv + "' '" + dir.file("new.pub") + "'", 1},
      {"signing with a key that is no Ed25519 key", "sign '" + package + "' '" + ec + "'" + asMain, 1},
      {"signing with no key file", "sign '" + package + "' '" + dir.file("none.key") + "'" + asMain, 1},
      {"signing a missing package", "sign '" + dir.file("none.zip") + "' '" VORNIX_TEST_DEMO_KEY "'" + asMain, 1},
      {"an unknown command", "pack a b", 2},
      {"too few arguments", "sign '" + package + "'" + asMain, 2},
      {"signing without a role or a version", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "'", 2},
      {"signing without a version", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --role main", 2},
      {"signing without a role", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --version 1.3", 2},
      {"a role that is none", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --role Main --version 1.3", 2},
      {"an empty version", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --role main --version ''", 2},
      {"a version of two lines", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "' --role main --version '1.3\nx'", 2},
      {"an unknown option", "sign '" + package + "' '" VORNIX_TEST_DEMO_KEY "'" + asMain + " --force", 2},
  };
  for (const Case& c : cases) {
    const PackRun run = pack(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.what << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.what;
  }
  EXPECT_EQ(test::readFile(priv), "an existing key");
  EXPECT_FALSE(fs::exists(dir.file("new.pub"))) << "no public half without its private half";
}

TEST(PackTool, AKeyProtectedByAPassphraseTakesItFromAFileAndNeverAsks) {
  test::TempDir dir;
  const std::string openssl = VORNIX_TEST_OPENSSL;
  const std::string key = dir.file("protected.key"), pub = dir.file("protected.pub");
  ASSERT_EQ(std::system((openssl + " genpkey -algorithm ED25519 -aes-256-cbc -pass pass:secret -out '" + key +
                         "' 2>/dev/null && " + openssl + " pkey -in '" + key + "' -passin pass:secret -pubout -out '" +
                         pub + "' 2>/dev/null").c_str()),
            0);
  const std::string package = dir.write("update.zip", "package bytes");
  const std::string signArgs = "'" + package + "' '" + key + "' --role main --version 1.3";

  // Without a terminal, a prompt would read the passphrase from standard input instead.
  const PackRun asked = pack(dir, "sign " + signArgs, "printf 'secret\\n' | setsid -w ");
  EXPECT_EQ(asked.status, 1);
  EXPECT_NE(asked.err.find("protected by a passphrase: give an unprotected key, or the passphrase with "
                           "--passphrase-file FILE"),
            std::string::npos)
      << asked.err;
  EXPECT_EQ(asked.err.find("Enter"), std::string::npos) << "no prompt";
  EXPECT_TRUE(asked.out.empty());

  const PackRun given = pack(dir, "sign --passphrase-file '" + dir.write("pass", "secret\n") + "' " + signArgs);
  ASSERT_EQ(given.status, 0) << given.err;
  EXPECT_TRUE(verifyPackageClaim("package bytes", {PackageRole::Main, "1.3", given.out},
                                 pack::publicKeyBase64(test::readFile(pub)).value())
                  .ok());
  EXPECT_EQ(given.out.find("secret"), std::string::npos);

  const PackRun wrong = pack(dir, "sign --passphrase-file '" + dir.write("wrong", "guess\n") + "' " + signArgs);
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.err.find("the passphrase does not open the private key"), std::string::npos) << wrong.err;
  EXPECT_EQ(pack(dir, "sign --passphrase-file '" + dir.file("none") + "' " + signArgs).status, 1) << "no such file";
  EXPECT_EQ(pack(dir, "sign --passphrase-file '" + dir.file("pass") + "' '" + package + "' --role main --version 1.3").status,
            2)
      << "no key";
}

TEST(PackTool, ZipNamesAFileItCannotRead) {
  test::TempDir dir;
  dir.write("pkg/smsa.dll", "brand");
  const std::string secret = dir.write("pkg/secret.dat", "bytes");
  fs::permissions(secret, fs::perms::none);
  // Root reads every file unless it gives up the capabilities that let it.
  const std::string asUser = ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search " : "";
  if (!asUser.empty() && std::system("setpriv --bounding-set -dac_override true 2>/dev/null") != 0)
    GTEST_SKIP() << "root cannot give up reading every file here";
  const std::string out = dir.file("update.zip");
  const PackRun zipped = pack(dir, "zip '" + dir.file("pkg") + "' '" + out + "'", asUser);
  EXPECT_EQ(zipped.status, 1);
  EXPECT_EQ(zipped.err, "vornix-pack: " + secret + ": Permission denied\n");
  EXPECT_FALSE(fs::exists(out));
}

TEST(PackTool, ZipPacksAFolderAsTheInstallReadsIt) {
  test::TempDir dir;
  dir.write("pkg/Vornix", "program");
  dir.write("pkg/smsa.dll", "brand");
  dir.write("pkg/文档/说明.txt", "notes");
  fs::create_directory(dir.path() / "pkg/empty");
  fs::permissions(dir.file("pkg/Vornix"), static_cast<fs::perms>(04755));
  const std::string out = dir.file("update.zip");
  const PackRun zipped = pack(dir, "zip '" + dir.file("pkg") + "' '" + out + "'");
  ASSERT_EQ(zipped.status, 0) << zipped.err;

  EXPECT_EQ(std::system(("unzip -tq '" + out + "' >/dev/null").c_str()), 0) << "unzip reads it too";
  auto entries = readPackageEntries(test::readFile(out));
  ASSERT_TRUE(entries.ok()) << entries.error();
  std::map<std::string, PackageEntry> byPath;
  for (const PackageEntry& e : entries.value()) byPath[e.path] = e;
  ASSERT_EQ(byPath.size(), 5u);
  EXPECT_EQ(byPath["Vornix"].mode, 0755u) << "runnable, without the set-user-ID bit";
  EXPECT_TRUE(byPath["文档"].directory);
  EXPECT_TRUE(byPath["empty"].directory);
  EXPECT_EQ(byPath["文档/说明.txt"].size, 5u);

  test::TempDir install;
  ASSERT_TRUE(installPackage(test::readFile(out), install.path().string() + "/").ok());
  EXPECT_EQ(test::readFile(install.file("文档/说明.txt")), "notes");
}

TEST(PackTool, ZipRefusesWhatAPackageMayNotHold) {
  test::TempDir dir;
  dir.write("pkg/smsa.dll", "brand");
  fs::create_symlink("/etc/passwd", dir.file("pkg/passwd"));
  const std::string out = dir.file("update.zip");
  const PackRun linked = pack(dir, "zip '" + dir.file("pkg") + "' '" + out + "'");
  EXPECT_EQ(linked.status, 1);
  EXPECT_NE(linked.err.find("passwd"), std::string::npos) << linked.err;
  EXPECT_FALSE(fs::exists(out));
  fs::create_directory(dir.path() / "none");
  EXPECT_EQ(pack(dir, "zip '" + dir.file("none") + "' '" + out + "'").status, 1) << "an empty folder";
  EXPECT_FALSE(fs::exists(out));
}

}  // namespace
}  // namespace vornix
