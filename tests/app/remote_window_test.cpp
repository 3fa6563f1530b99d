#include <QLabel>
#include <QStackedWidget>
#include <QUrl>
#include <QWebEngineView>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "app/link_label.h"
#include "remote/data_key.h"
#include "remote/encrypted_stream.h"
#include "remote/local_server.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

class RemoteWindow : public WindowTest {
protected:
  //! The window, fetching its configuration from `url`.
  void startFetching(const std::string& url) {
    window = std::make_unique<Tfhmain>(StartupOptions{appDir(), &chooser, true, url});
    window->show();
    QCoreApplication::processEvents();
  }
  static std::string sealedConfig(const std::string& xml) {
    Result<std::string> sealed = SealStream(toGbk(xml), DataKey());
    EXPECT_TRUE(sealed.ok());
    return sealed.ok() ? sealed.value() : std::string();
  }
};

TEST_F(RemoteWindow, TheBrandFileNamesTheWindowOrEndsTheProgram) {
  writeBrandFile(dir, "http://127.0.0.1:1/sms.html\r\n号码工作台\r\n2.5\r\n");
  start();
  EXPECT_FALSE(window->brandFailed());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("号码工作台 v2.5"));
  EXPECT_EQ(window->smsPageUrl(), "http://127.0.0.1:1/sms.html");
  window.reset();

  const struct {
    const char* name;
    std::function<void()> make;
  } broken[] = {
      {"two lines", [&] { writeBrandFile(dir, "http://x/\r\nVornix\r\n"); }},
      {"missing", [&] { std::filesystem::remove(dir.path() / "smsa.dll"); }},
      {"not sealed", [&] { dir.write("smsa.dll", "http://x/\r\nVornix\r\n1.2\r\n"); }},
  };
  for (const auto& b : broken) {
    SCOPED_TRACE(b.name);
    b.make();
    messages.texts.clear();
    messages.captions.clear();
    window = std::make_unique<Tfhmain>(StartupOptions{appDir(), &chooser, true, std::string()});
    EXPECT_TRUE(window->brandFailed());
    EXPECT_EQ(messages.texts, std::vector<std::string>{"smsa.dll 文件发生了错误，请重新下载！"});
    EXPECT_EQ(messages.captions, std::vector<std::string>{"错误"});
    window.reset();
  }
}

TEST_F(RemoteWindow, AConfigurationFromTheServerSetsPagesLinkAndOverlays) {
  LocalServer server;
  const std::string site = server.url("/");
  const std::string xml = "<?xml version=\"1.0\" encoding=\"GBK\"?><config><system>"
                          "<default>" + site + "target.html</default><upurl>" + site + "source.html</upurl>"
                          "<jcurl>" + site + "check.html</jcurl><btninfo title=\"演示站点\">" + site + "</btninfo>"
                          "</system></config>";
  const std::string body = sealedConfig(xml);
  server.server().Get("/api/config.txt", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(body, "text/plain");
  });
  for (const char* page : {"/target.html", "/source.html", "/check.html"})
    server.server().Get(page, [](const httplib::Request&, httplib::Response& r) {
      r.set_content("<html><body>demo</body></html>", "text/html");
    });
  server.start();
  startFetching(server.url("/api/config.txt"));
  ASSERT_TRUE(waitUntil([&] { return !window->checkPageUrl().empty(); })) << "the configuration never arrived";
  EXPECT_EQ(window->checkPageUrl(), site + "check.html");
  EXPECT_EQ(window->targetOverlayUrl(), site + "target.html");
  EXPECT_EQ(child<QLabel>("lblurl")->text(), QStringLiteral("演示站点"));
  EXPECT_EQ(window->linkAddress(), site);
  auto* source = qobject_cast<QWebEngineView*>(window->sourceOverlay());
  ASSERT_TRUE(waitUntil([&] { return !source->url().isEmpty(); }, 5000)) << "tmrweb loads the overlays once";
  EXPECT_EQ(source->url().toString().toStdString(), site + "source.html");

  click("btncheck");
  EXPECT_EQ(child<QStackedWidget>("pgc")->currentIndex(), 1);
  auto* wb2 = window->findChild<QWebEngineView*>(QStringLiteral("wb2"));
  EXPECT_EQ(wb2->url().toString().toStdString(), site + "check.html");
  click("spSkinSpeedButton9");
  EXPECT_EQ(wb2->url().toString().toStdString(), "http://127.0.0.1:1/sms.html");
}

TEST_F(RemoteWindow, ABadDocumentChangesNothing) {
  start();
  const std::string design = child<QLabel>("lblurl")->text().toStdString();
  for (const std::string& body : {std::string(), std::string("<html>404</html>"),
                                  sealedConfig("<config><system><jcurl>http://x/"),  // cut off
                                  sealedConfig("<config><System><jcurl>http://x/</jcurl></System></config>")}) {
    window->ApplyRemoteConfig(body);
    EXPECT_EQ(window->checkPageUrl(), "");
    EXPECT_EQ(child<QLabel>("lblurl")->text().toStdString(), design);
    EXPECT_FALSE(window->findChild<QTimer*>(QStringLiteral("tmrweb"))->isActive());
  }
  // An address that is no web page is not shown or opened.
  window->ApplyRemoteConfig(sealedConfig("<config><system><jcurl>file:///etc/passwd</jcurl></system></config>"));
  click("btncheck");
  EXPECT_TRUE(window->findChild<QWebEngineView*>(QStringLiteral("wb2"))->url().isEmpty());
}

TEST_F(RemoteWindow, ANumberFileNavigationLoadsTheSourceList) {
  start();
  window->replaceList(ListSide::Source, numbered(5));
  const std::string file = dir.write("drop.TXT", "13800000001\r\n\r\n13800000002\r\n");
  window->SourceOverlayBeforeNavigate(QUrl::fromLocalFile(QString::fromStdString(file)));
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"13800000001", "", "13800000002"}))
      << "the file replaces the list, empty lines included";
  EXPECT_EQ(window->moveDirection(), 0);

  window->SourceOverlayBeforeNavigate(QUrl::fromLocalFile(QString::fromStdString(dir.file("gone.txt"))));
  waitIdle();
  EXPECT_TRUE(window->sourceNumbers().empty()) << "an unreadable file leaves the list empty";

  // Through the overlay's own navigation.
  auto* overlay = qobject_cast<QWebEngineView*>(window->sourceOverlay());
  overlay->setUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
  EXPECT_TRUE(waitUntil([&] { return window->sourceNumbers().size() == 3; }, 5000));
}

TEST_F(RemoteWindow, ClosingWhileTheFetchWaitsDropsIt) {
  LocalServer server;
  server.server().Get("/api/config.txt", [](const httplib::Request&, httplib::Response& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r.set_content("late", "text/plain");
  });
  server.start();
  startFetching(server.url("/api/config.txt"));
  window->close();
  waitUntil([] { return false; }, 500);
  EXPECT_EQ(window->checkPageUrl(), "");
  window.reset();
  SUCCEED();
}

}  // namespace
}  // namespace vornix::test
