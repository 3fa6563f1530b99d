// The whole update across the two programs: the real window (offscreen) applies a configuration
// that forces an update, downloads the package from a server on 127.0.0.1, starts the real
// updater and closes; the updater installs the package and starts the stand-in Vornix again.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <zlib.h>

#include <atomic>
#include <memory>

#include "app/main_window.h"
#include "common/messages.h"
#include "remote/data_key.h"
#include "remote/fixtures.h"
#include "remote/package_site.h"
#include "updater/installation.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

std::string sealed(const std::string& utf8) { return test::sealGbk(utf8, dataKey()); }
using test::brandFile;

class Messages : public MessagePort {
public:
  int show(MessageStyle, MessageKind, std::string_view text, std::string_view) override {
    shown.emplace_back(text);
    return kMessageOk;
  }
  std::vector<std::string> shown;
};

class UpdateSequence : public ::testing::Test {
protected:
  void SetUp() override {
    if (!test::buildTrustsTheDemoKey()) GTEST_SKIP() << "the updater program trusts another key than the tests sign with";
    setMessagePort(&messages);
    ::chmod(runtime.path().c_str(), 0700);  // the updater's lock lives here, apart from any real one
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.path().string()));
    install.dir.write("app/smsa.dll", brandFile("1.2"));
    install.copyUpdater();
    package = test::makeZip({{"smsa.dll", brandFile("1.3")}, {"docs/notes.txt", "what is new"}});
    older = test::makeZip({{"smsa.dll", brandFile("1.1")}});
    server.server().Get("/update.zip", [this](const httplib::Request&, httplib::Response& res) {
      ++fetched;
      res.set_content(package, "application/zip");
    });
    server.server().Get("/older.zip", [this](const httplib::Request&, httplib::Response& res) {
      ++fetched;
      res.set_content(older, "application/zip");
    });
    server.server().Get("/held.zip", [this](const httplib::Request&, httplib::Response& res) {
      gate.wait();
      res.set_content(package, "application/zip");
    });
    server.start();
  }
  void TearDown() override {
    gate.open();
    window.reset();
    setMessagePort(nullptr);
    qunsetenv("XDG_RUNTIME_DIR");
  }

  //! The window of the installation, as it starts (without browsers or a configuration fetch).
  Tfhmain& start() {
    window = std::make_unique<Tfhmain>(
        StartupOptions{install.appDir(), nullptr, false, std::string(), test::demoPublicKey()});
    window->show();
    QCoreApplication::processEvents();
    messages.shown.clear();  // what start-up said of the data files this installation lacks
    return *window;
  }
  //! The configuration of a forced update to `version` (1.3) from `path`, with `extra` elements
  //! after `main`.
  std::string config(const std::string& path, const std::string& signature, std::uint32_t crc = 0,
                     const std::string& extra = {}, const std::string& version = "1.3") const {
    return sealed("<?xml version=\"1.0\" encoding=\"GBK\"?><config><version><main ver=\"" + version +
                  "\" force=\"1\" crc=\"" + std::to_string(crc) + "\" sig=\"" + signature + "\">" + server.url(path) +
                  "</main>" + extra + "</version></config>");
  }
  //! The package signed as the main package of version 1.3.
  std::string signature() const { return test::sign(package, PackageRole::Main, "1.3"); }
  std::uint32_t crcOf(const std::string& bytes) const {
    return static_cast<std::uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
  }
  //! The download has placed its file: its end is posted to the window right after.
  bool downloaded() {
    return test::waitUntil([&] { return install.has("update.zip.sig"); });
  }
  //! The window stays open: nothing closes it while events run for a while.
  bool staysOpen() {
    return !test::waitUntil([&] { return !window->isVisible(); }, 2000);
  }

  test::TempDir runtime;
  test::Installation install;
  Messages messages;
  test::Gate gate;
  std::string package, older;
  std::atomic<int> fetched{0};  //!< requests for a package
  test::LocalServer server;  // stopped before what its handlers use goes
  std::unique_ptr<Tfhmain> window;
};

TEST_F(UpdateSequence, AGoodPackageIsInstalledOnceAndVornixStartedAgain) {
  const std::string offer = config("/update.zip", signature(), crcOf(package));
  start().ApplyRemoteConfig(offer);
  ASSERT_TRUE(test::waitUntil([&] { return !window->isVisible(); })) << "the window never closed";
  ASSERT_TRUE(test::waitUntil([&] { return install.started() == "-start\n"; }, 60000))
      << "Vornix was not started again: " << install.started();
  EXPECT_EQ(install.read("smsa.dll"), brandFile("1.3"));
  EXPECT_EQ(install.read("docs/notes.txt"), "what is new");
  for (const char* gone : {"update.zip", "update.zip.sig", "update.zip.ini"}) EXPECT_FALSE(install.has(gone)) << gone;
  EXPECT_FALSE(install.stagingLeft());
  EXPECT_TRUE(messages.shown.empty());

  // Vornix as it starts again: the same offer is no longer newer, so nothing more happens.
  const test::Tree installed = test::snapshot(install.app);
  start().ApplyRemoteConfig(offer);
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(fetched.load(), 1);
  EXPECT_EQ(test::snapshot(install.app), installed);
  EXPECT_EQ(install.started(), "-start\n");
}

// A genuinely signed older package, offered as the newer version, is refused at the download;
// offered as what it is, it is not newer and not even fetched. Either way the program runs on:
// nothing is installed, no updater starts, nothing comes again.
TEST_F(UpdateSequence, AnOlderSignedPackageIsRefusedAndNeverLooped) {
  const std::string olderSignature = test::sign(older, PackageRole::Main, "1.1");
  start();
  const test::Tree before = test::snapshot(install.app);
  window->ApplyRemoteConfig(config("/older.zip", olderSignature));
  EXPECT_TRUE(test::waitUntil([&] { return fetched.load() == 1; }));
  EXPECT_TRUE(staysOpen());
  start().ApplyRemoteConfig(config("/older.zip", olderSignature, 0, {}, "1.1"));
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(fetched.load(), 1) << "a version that is not newer is fetched";
  EXPECT_EQ(test::snapshot(install.app), before);
  EXPECT_EQ(install.started(), "");
  EXPECT_TRUE(messages.shown.empty());
}

// The main package and the updater archive are not interchangeable: the package signed as the
// updater is refused as the main package, and as the updater archive the main package is
// refused, so the program runs on without installing anything.
TEST_F(UpdateSequence, ARoleSwapIsRefused) {
  start();
  const test::Tree before = test::snapshot(install.app);
  window->ApplyRemoteConfig(config("/update.zip", test::sign(package, PackageRole::Updater, "1.3")));
  EXPECT_TRUE(test::waitUntil([&] { return fetched.load() == 1; }));
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(test::snapshot(install.app), before);

  fs::remove(install.path("update"));
  const std::string asUpdater = "<update ver=\"1.3\" sig=\"" + signature() + "\">" + server.url("/update.zip") + "</update>";
  start().ApplyRemoteConfig(config("/update.zip", signature(), 0, asUpdater));
  ASSERT_TRUE(downloaded());
  EXPECT_TRUE(test::waitUntil([&] { return fetched.load() == 3; }));
  EXPECT_TRUE(staysOpen());
  EXPECT_FALSE(install.has("update")) << "the main package was installed as the updater";
  EXPECT_EQ(install.read("smsa.dll"), brandFile("1.2"));
  EXPECT_EQ(install.started(), "");
}

TEST_F(UpdateSequence, AnUntrustedPackageLeavesEverythingAsItWas) {
  start();
  const test::Tree before = test::snapshot(install.app);
  window->ApplyRemoteConfig(
      config("/update.zip", test::sign(package, PackageRole::Main, "1.3", test::otherKeyPair().privatePem)));
  EXPECT_FALSE(test::waitUntil([&] { return install.has("update.zip") || !window->isVisible(); }, 3000));
  EXPECT_EQ(test::snapshot(install.app), before);
  EXPECT_EQ(install.started(), "");
  EXPECT_TRUE(messages.shown.empty()) << "a failed download shows nothing";
}

// Without an updater to start, the window does not close into nothing.
TEST_F(UpdateSequence, WithoutAnUpdaterTheProgramRunsOn) {
  fs::remove(install.path("update"));
  const std::string updaterElement = "<update ver=\"1.0.0.0\">" + server.url("/missing-updater.zip") + "</update>";
  start().ApplyRemoteConfig(config("/update.zip", signature(), 0, updaterElement));
  ASSERT_TRUE(downloaded());
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(install.read("smsa.dll"), brandFile("1.2"));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(UpdateSequence, AnUpdaterThatCannotStartLeavesTheProgramRunning) {
  install.writeProgram("update", "#!/nonexistent/interpreter\n");
  start().ApplyRemoteConfig(config("/update.zip", signature()));
  ASSERT_TRUE(downloaded());
  EXPECT_TRUE(staysOpen());
  EXPECT_EQ(install.read("smsa.dll"), brandFile("1.2"));
}

TEST_F(UpdateSequence, AWindowClosedDuringTheDownloadIgnoresItsEnd) {
  start().ApplyRemoteConfig(config("/held.zip", signature()));
  window->close();
  gate.open();
  ASSERT_TRUE(downloaded());
  // Events run a while: a completion acted upon would start the updater, which starts Vornix.
  EXPECT_FALSE(test::waitUntil([&] { return !install.started().empty(); }, 3000));
  EXPECT_EQ(install.read("smsa.dll"), brandFile("1.2"));
}

}  // namespace
}  // namespace vornix
