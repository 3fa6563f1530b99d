// TDownIdHttp against a real server on 127.0.0.1: what reaches the installation folder, and that
// nothing does unless it arrived whole and passed both checks.

#include "remote/down_id_http.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "remote/package_site.h"
#include "remote/test_certificate.h"
#include "support/system_calls.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

// The expected checksum comes straight from zlib and not from the program's own function. The size
// is narrowed to uInt, so the input must stay below 4 GiB.
std::uint32_t crcOf(const std::string& bytes) {
  return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

//! How a download ended: its State, and the error of its Result, which fails exactly when the
//! State is not kDownCompleted.
struct Ended {
  std::uint8_t state;
  std::string error;
  ErrorKind kind = ErrorKind::Failed;
  // Compares the state alone, so a test can write EXPECT_EQ(runOf(...), kDownCompleted) while the
  // error text stays at hand for the message.
  bool operator==(std::uint8_t s) const { return state == s; }
};
// Found by GoogleTest through the argument's namespace. The conversion to int matters: a
// std::uint8_t would be printed as a character, not a number.
void PrintTo(const Ended& e, std::ostream* out) { *out << "State " << int(e.state) << " (" << e.error << ")"; }

// Every run through here also checks that the Result and the State tell the same story, so the
// tests below need to look at one of them only.
Ended runOf(TDownIdHttp& download, HttpStop* stop = nullptr) {
  const Result<void> ran = download.run(stop);
  EXPECT_EQ(ran.ok(), download.State == kDownCompleted) << "the Result and the State agree";
  if (ran) return {download.State, std::string()};
  return {download.State, ran.error(), ran.errorKind()};
}
// Lets a test pass a temporary. Inside, download has a name and is an lvalue, so the call goes to
// the overload above and does not recurse.
Ended runOf(TDownIdHttp&& download) { return runOf(download); }

// Offers downloads from a local package site into an empty temporary folder. Tests change one
// argument of main() at a time and then look at the folder as a whole.
class DownloadTest : public ::testing::Test {
protected:
  std::string file(const std::string& name) const { return dir.file(name); }
  //! The folder's file names, so that a left temporary file shows.
  std::vector<std::string> names() const {
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(dir.path())) all.push_back(e.path().filename().string());
    std::sort(all.begin(), all.end());
    return all;
  }
  // The defaults describe a good offer: the site's own claim, the demo key, and a checksum of 0,
  // which turns that check off.
  TDownIdHttp main(const std::string& url, std::uint32_t crc = 0, std::optional<PackageClaim> claim = {},
                   std::string key = test::demoPublicKey(), HttpGetOptions options = downloadRequestOptions()) {
    return TDownIdHttp(url, file("update.zip"), kSaveOnly, crc, claim.value_or(offered()), std::move(key),
                       std::move(options));
  }
  //! The package as the site's configuration offers it.
  PackageClaim offered() const { return {PackageRole::Main, site.version, site.signature}; }

  test::TempDir dir;
  test::PackageSite site;
};

TEST_F(DownloadTest, AVerifiedPackageIsSavedWithItsSignature) {
  TDownIdHttp download = main(site.url("/update.zip"));
  // Started after the download object is made and just before it runs, so the calls recorded are
  // those of the run.
  test::SystemCallRecorder recorder;
  ASSERT_EQ(runOf(download), kDownCompleted);
  const std::vector<test::SystemCall> calls = recorder.calls();
  // One rename puts the package in place and the other its .sig file; neither is written directly
  // under its final name.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const test::SystemCall& c) { return c.kind == test::SystemCall::Kind::Rename; }),
            2);
  EXPECT_EQ(test::renamesWithoutSync(calls), "") << "the package and its claim reach their names on disk";
  EXPECT_EQ(test::readFile(file("update.zip")), site.package);
  EXPECT_EQ(test::readFile(file("update.zip.sig")), "role=main\nversion=1.3\nsignature=" + site.signature + "\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"update.zip", "update.zip.sig"})) << "no temporary file is left";
  EXPECT_EQ(site.userAgent(), "Mozilla/5.0 (Windows NT 6.1; rv:2.0) Gecko/20100101 Firefox/4.0");

  std::string shouted = site.url("/update.zip");
  // Replaces the four letters of "http" and leaves the rest of the address as it is.
  shouted.replace(0, 4, "HTTP");
  EXPECT_EQ(runOf(main(shouted)), kDownCompleted) << "the scheme in capitals";
}

TEST_F(DownloadTest, TheChecksumIsCheckedUnlessZero) {
  EXPECT_EQ(runOf(main(site.url("/update.zip"), 0)), kDownCompleted) << "0: not checked";
  EXPECT_EQ(runOf(main(site.url("/update.zip"), crcOf(site.package))), kDownCompleted);

  dir.write("update.zip", "an earlier package");
  dir.write("update.zip.sig", "its signature");
  // Flipping the lowest bit gives a value that differs from the real checksum whatever the package
  // holds. The signature still fits, so the checksum is what refuses it.
  EXPECT_EQ(runOf(main(site.url("/update.zip"), crcOf(site.package) ^ 1)), kDownCrcMismatch);
  EXPECT_EQ(test::readFile(file("update.zip")), "an earlier package") << "a file that failed is not put in place";
  EXPECT_EQ(test::readFile(file("update.zip.sig")), "its signature");
  EXPECT_EQ(names(), (std::vector<std::string>{"update.zip", "update.zip.sig"}));
}

TEST_F(DownloadTest, FailedDownloadsLeaveNothing) {
  struct Case {
    const char* what;
    std::string url;
  };
  // The cases fail at different points: the reply's status, its length, the connection, and a
  // scheme that is not accepted. They must all end in the same state with an empty folder.
  const Case cases[] = {
      {"a 404 page", site.url("/missing")},
      {"a body cut off", site.url("/cut")},
      {"nothing listening", "http://127.0.0.1:1/update.zip"},
      {"another scheme", "ftp://127.0.0.1/update.zip"},
      {"a local file", "file:///etc/passwd"},
  };
  for (const Case& c : cases) {
    TDownIdHttp download = main(c.url);
    EXPECT_EQ(runOf(download), kDownNotCompleted) << c.what;
    EXPECT_EQ(download.State, kDownNotCompleted) << c.what;
    EXPECT_TRUE(names().empty()) << c.what;
  }
}

TEST_F(DownloadTest, ARedirectIsFollowed) {
  ASSERT_EQ(runOf(main(site.url("/moved"))), kDownCompleted);
  EXPECT_EQ(test::readFile(file("update.zip")), site.package);
}

TEST_F(DownloadTest, UntrustedPackagesAreNeverSaved) {
  const test::KeyPair other = test::otherKeyPair();
  const auto claim = [](PackageRole role, std::string version, std::string signature) {
    return PackageClaim{role, std::move(version), std::move(signature)};
  };
  struct Case {
    const char* what;
    std::string path;
    PackageClaim claim;
    std::string key;
  };
  // Each row spoils one thing, be it the signature, the key, the bytes, the version or the role.
  // The checksum is left at 0 in the loop, so it cannot be what turns the package away.
  const Case cases[] = {
      {"unsigned", "/update.zip", claim(PackageRole::Main, "1.3", ""), test::demoPublicKey()},
      {"signed with another key", "/update.zip",
       claim(PackageRole::Main, "1.3", test::sign(site.package, PackageRole::Main, "1.3", other.privatePem)),
       test::demoPublicKey()},
      {"changed after signing", "/tampered.zip", offered(), test::demoPublicKey()},
      {"a build that trusts no key", "/update.zip", offered(), ""},
      {"signed as version 1.1, offered as 1.3", "/update.zip",
       claim(PackageRole::Main, "1.3", test::sign(site.package, PackageRole::Main, "1.1")), test::demoPublicKey()},
      {"the updater archive offered as the main package", "/up.zip",
       claim(PackageRole::Main, site.updaterVersion, site.updaterSignature), test::demoPublicKey()},
  };
  for (const Case& c : cases) {
    TDownIdHttp download = main(site.url(c.path), 0, c.claim, c.key);
    EXPECT_EQ(runOf(download), kDownUntrusted) << c.what;
    EXPECT_TRUE(names().empty()) << c.what;
  }
}

// A package past the 4 MiB that a request is capped at by default arrives whole; one byte past
// the download's cap (shrunk here from its 256 MiB) and nothing of it is kept.
TEST_F(DownloadTest, PackagesUpToTheCapArriveWholeAndLargerOnesAreRefused) {
  std::string noise;  // does not compress: the archive is as large as its file
  // A small generator with a fixed start, so the archive is the same in each run. Unsigned
  // arithmetic wraps by definition, and the top byte is kept: the first step gives 1103527590,
  // whose top byte is 65, an 'A'.
  for (unsigned x = 1; noise.size() < (std::size_t{5} << 20);) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const std::string big = test::makeZip({{"smsa.dll", "new brand 1.4"}, {"big.bin", noise}});
  ASSERT_GT(big.size(), std::size_t{5} << 20);
  // Without this the test would prove nothing: the package has to exceed the default cap, so that
  // its arrival shows the download's own cap at work.
  ASSERT_GT(big.size(), HttpGetOptions{}.maxBody);
  // Declared after big, which its handler uses by reference, so the server is gone before the
  // bytes are.
  test::LocalServer server;
  server.server().Get("/big.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/zip");
  });
  server.start();
  const PackageClaim claim{PackageRole::Main, "1.4", test::sign(big, PackageRole::Main, "1.4")};

  TDownIdHttp download = main(server.url("/big.zip"), crcOf(big), claim);
  ASSERT_EQ(runOf(download), kDownCompleted);
  // Compared inside EXPECT_TRUE, since EXPECT_EQ would print both strings of over 5 MiB when they
  // differ.
  EXPECT_TRUE(test::readFile(file("update.zip")) == big);

  HttpGetOptions capped = downloadRequestOptions();
  // The cap is inclusive: a body of exactly maxBody bytes passes, and one byte more is refused.
  capped.maxBody = big.size();
  EXPECT_EQ(runOf(main(server.url("/big.zip"), crcOf(big), claim, test::demoPublicKey(), capped)), kDownCompleted)
      << "a package of exactly the cap";
  // Clears what the successful runs saved, so that the empty folder expected at the end speaks for
  // the refused download alone.
  fs::remove(file("update.zip"));
  fs::remove(file("update.zip.sig"));
  capped.maxBody = big.size() - 1;
  TDownIdHttp over = main(server.url("/big.zip"), crcOf(big), claim, test::demoPublicKey(), capped);
  const Ended cut = runOf(over);
  EXPECT_EQ(cut, kDownNotCompleted);
  // The state is shared with other failures such as a 404, so the text is what shows that the size
  // was the cause.
  EXPECT_NE(cut.error.find("larger than"), std::string::npos) << cut.error;
  EXPECT_TRUE(names().empty());
}

// While the body is on its way nothing is at the package's name, and a stop removes what came.
TEST_F(DownloadTest, NeverAHalfFileAtItsName) {
  dir.write("update.zip", "an earlier package");
  HttpStop stop;
  TDownIdHttp download = main(site.url("/held"));
  Ended ended{};
  // The thread writes ended and download.State, so the test reads them only after join().
  std::thread running([&] { ended = runOf(download, &stop); });
  // From here the server holds the reply, which keeps the download unfinished while the folder is
  // examined.
  ASSERT_TRUE(site.gate.waitEntered());
  EXPECT_EQ(test::readFile(file("update.zip")), "an earlier package");
  EXPECT_EQ(names().size(), 2u) << "the earlier package and the body so far, under another name";
  stop.request();
  running.join();
  EXPECT_EQ(download.State, kDownNotCompleted);
  // The state does not tell a requested stop from a failure; the error kind does.
  EXPECT_EQ(ended.kind, ErrorKind::Stopped) << ended.error;
  // No .sig file appears either: the claim is saved with a finished package, not before.
  EXPECT_EQ(names(), std::vector<std::string>{"update.zip"});
  EXPECT_EQ(test::readFile(file("update.zip")), "an earlier package");
}

// However steadily the bytes come, a download that outlasts its deadline is given up, and
// nothing reaches the package's name; the stall guard alone would have let it finish.
TEST_F(DownloadTest, ATricklingServerIsCutOffAtTheDeadline) {
  HttpGetOptions shortDeadline = downloadRequestOptions();
  // These two checks pin the real limits, since the test itself runs with a shortened deadline.
  // The stall limit is left at 60 s.
  ASSERT_EQ(shortDeadline.timeout, std::chrono::minutes(10));
  ASSERT_EQ(shortDeadline.stallTimeout, std::chrono::seconds(60));
  shortDeadline.timeout = std::chrono::milliseconds(1000);
  const auto started = std::chrono::steady_clock::now();
  TDownIdHttp download = main(site.url("/trickle"), 0, {}, test::demoPublicKey(), shortDeadline);
  EXPECT_EQ(runOf(download), kDownNotCompleted) << "the whole package arrived";
  // With a deadline of 1 s the bound leaves 2 s to spare, yet it is far below the stall limit,
  // which therefore cannot be what ended the download.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  EXPECT_TRUE(names().empty());
}

TEST(Download, HttpsIsFetchedOnlyFromAServerThatVerifies) {
  test::TempDir dir;
  const std::string cert = dir.file("cert.pem"), key = dir.file("key.pem");
  ASSERT_TRUE(test::writeTestCertificate(cert, key));
  test::PackageSite site(cert, key);
  const std::string url = site.url("/update.zip", "https");
  // The target has a folder of its own, apart from the certificate and key files.
  fs::create_directory(dir.path() / "app");
  const std::string target = dir.file("app/update.zip");

  HttpGetOptions trusting = downloadRequestOptions();
  // The test certificate is named as the authority to trust, which makes the server verify for
  // this download.
  trusting.caFile = cert;
  const PackageClaim claim{PackageRole::Main, site.version, site.signature};
  TDownIdHttp verified(url, target, kSaveOnly, 0, claim, test::demoPublicKey(), trusting);
  ASSERT_EQ(runOf(verified), kDownCompleted);
  EXPECT_EQ(test::readFile(target), site.package);

  fs::remove(target);
  // The same address, claim and key as before but with the default options, so the certificate is
  // the one thing left to refuse.
  TDownIdHttp unverified(url, target, kSaveOnly, 0, claim, test::demoPublicKey());
  EXPECT_EQ(runOf(unverified), kDownNotCompleted) << "a certificate the system does not trust";
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(DownloadTest, TheUpdaterArchiveIsInstalledAndDeleted) {
  // kSaveAndUnpack goes a step further than kSaveOnly: after the checks the archive is unpacked
  // beside its target and then removed.
  TDownIdHttp download(site.url("/up.zip"), file("up.zip"), kSaveAndUnpack, crcOf(site.updaterArchive),
                       PackageClaim{PackageRole::Updater, site.updaterVersion, site.updaterSignature},
                       test::demoPublicKey());
  ASSERT_EQ(runOf(download), kDownCompleted);
  EXPECT_EQ(names(), std::vector<std::string>{"update"}) << "no up.zip, temporary or staging folder left";
  // The mask keeps the owner's execute bit, so the other permissions may vary without failing the
  // test.
  EXPECT_EQ(fs::status(file("update")).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
}

// The main package offered as the updater archive: the statement names another role, and nothing
// of it is unpacked into the installation.
TEST_F(DownloadTest, TheMainPackageIsNoUpdaterArchive) {
  // The signature is genuine and covers these very bytes, but it was made for the Main role, so
  // the claim as Updater must fail.
  TDownIdHttp download(site.url("/update.zip"), file("up.zip"), kSaveAndUnpack, 0,
                       PackageClaim{PackageRole::Updater, site.version, site.signature}, test::demoPublicKey());
  EXPECT_EQ(runOf(download), kDownUntrusted);
  EXPECT_TRUE(names().empty());
}

TEST_F(DownloadTest, ABadUpdaterArchiveInstallsNothing) {
  // The harmless entry comes first: it must not be installed either when a later one points out of
  // the folder. 0100755 marks a regular file with mode 0755.
  const std::string escaping = test::makeZip({{"update", "new", 0100755}, {"../outside", "escaped"}});
  test::LocalServer other;
  other.server().Get("/up.zip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(escaping, "application/zip");
  });
  other.start();
  // The installation sits one level down, so "../outside" would land in dir, where the test can
  // look for it.
  fs::create_directory(dir.path() / "app");
  dir.write("app/update", "old updater");
  TDownIdHttp download(other.url("/up.zip"), dir.file("app/up.zip"), kSaveAndUnpack, 0,
                       PackageClaim{PackageRole::Updater, "1.0.0.1", test::sign(escaping, PackageRole::Updater, "1.0.0.1")},
                       test::demoPublicKey());
  // The archive is correctly signed, so it passes the signature check and fails in unpacking;
  // otherwise the state would be kDownUntrusted.
  EXPECT_EQ(runOf(download), kDownNotCompleted);
  EXPECT_EQ(test::readFile(dir.file("app/update")), "old updater");
  EXPECT_FALSE(fs::exists(dir.file("outside")));
  // One entry is left, the old updater, so neither the archive nor a staging folder remains.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "app"), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace vornix
