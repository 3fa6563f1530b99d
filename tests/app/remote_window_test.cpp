/*
 * Tests what the window takes from outside: the sealed brand file, the configuration fetched over
 * HTTP and the pages in its web views. A local server plays the remote side, or a sealed document
 * is handed to the window directly. An accepted configuration sets the check page, both overlay
 * addresses and the link; a bad one must leave all as it was. Other tests cover local number files
 * opened in the source overlay, pages that try to raise boxes or reach the desktop, and documents
 * that arrive while the window is closing or busy.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTest>
#include <QThread>
#include <QUrl>
#include <QWebEngineView>

#include <QTimer>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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
    // Returns while the fetch may still be under way, so the tests wait for its effect themselves.
    window = std::make_unique<Tfhmain>(StartupOptions{appDir(), &chooser, true, url});
    window->show();
    QCoreApplication::processEvents();
  }
  void emptySourceUnderTheOverlay();
  // Builds the body as the window expects it: the XML is converted to GBK first and then sealed
  // with dataKey(). A failed seal is reported by the expectation and gives an empty string, since
  // ASSERT cannot be used in a function that returns a value.
  static std::string sealedConfig(const std::string& xml) {
    Result<std::string> sealed = sealStream(toGbk(xml), dataKey());
    EXPECT_TRUE(sealed.ok());
    return sealed.ok() ? sealed.value() : std::string();
  }
};

// The brand file has three lines, the SMS page, the name and the version; the title joins the last
// two as "name v2.5". The broken files fail in different ways: one lacks the version line, one
// does not exist and one holds three good lines that were not sealed.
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
    // The file is read during construction, so the failure and its message can be checked at once,
    // without showing the window or running events.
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
  // The element names do not match their use one to one: default is the target overlay's address,
  // upurl the source overlay's, jcurl the check page, and btninfo gives the link's address as text
  // and its caption as title.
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
  // The fetch runs in the background; once the check page is set, the other values of the same
  // document can be read without waiting.
  ASSERT_TRUE(waitUntil([&] { return !window->checkPageUrl().empty(); })) << "the configuration never arrived";
  EXPECT_EQ(window->checkPageUrl(), site + "check.html");
  EXPECT_EQ(window->targetOverlayUrl(), site + "target.html");
  EXPECT_EQ(child<QLabel>("lblurl")->text(), QStringLiteral("演示站点"));
  EXPECT_EQ(child<QLabel>("lblurl")->textFormat(), Qt::PlainText) << "a caption from outside is never markup";
  EXPECT_EQ(window->linkAddress(), site);
  auto* source = qobject_cast<QWebEngineView*>(window->sourceOverlay());
  // The overlays are loaded later than the values are stored, from the timer tmrweb, which is why
  // this needs a wait of its own.
  ASSERT_TRUE(waitUntil([&] { return !source->url().isEmpty(); }, 5000)) << "tmrweb loads the overlays once";
  EXPECT_EQ(source->url().toString().toStdString(), site + "source.html");

  click("btncheck");
  EXPECT_EQ(child<QStackedWidget>("pgc")->currentIndex(), 1);
  auto* wb2 = window->findChild<QWebEngineView*>(QStringLiteral("wb2"));
  EXPECT_EQ(wb2->url().toString().toStdString(), site + "check.html");
  // The same view wb2 serves both pages; this button loads the SMS address, which comes from the
  // brand file and not from the configuration.
  click("spSkinSpeedButton9");
  EXPECT_EQ(wb2->url().toString().toStdString(), "http://127.0.0.1:1/sms.html");
}

// The four documents fail at different stages: nothing there, not sealed, sealed but cut off in
// the XML, and well formed with System where system is expected, as element names are
// case-sensitive. After each one the check page, the caption and the timer must be untouched.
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

// The overlay is shown over an emptied list whose view still reads as before: a page of 5.
void RemoteWindow::emptySourceUnderTheOverlay() {
  window->replaceList(ListSide::Source, numbered(5));
  click("spSkinSpeedButton8");  // all down: the source list is cleared, MoveDirection becomes 1
  ASSERT_TRUE(window->sourceNumbers().empty());
  ASSERT_EQ(window->moveDirection(), MoveWay::SourceToTarget);
  // The label still tells of 5 entries although the list is empty, because clearing does not
  // refresh it. The tests use this stale text as a marker: as long as it stands, no refresh has
  // happened.
  ASSERT_EQ(child<QLabel>("lblpage")->text(), QStringLiteral("1/1 (共5条记录)"));
  ASSERT_TRUE(window->sourceOverlay()->isVisible());
}

// Navigating the shown overlay to a local file whose name ends in .txt, in either case, is taken
// as a request to load that file. Success fills the list, hides the overlay and sets the direction
// to TargetToSource. A missing file or a folder loads nothing but still refreshes the view, so the
// label changes from 5 entries to 0, and that change is what the test waits for.
TEST_F(RemoteWindow, ALocalNumberFileOpenedInTheShownOverlayLoadsTheEmptySourceList) {
  start();
  std::filesystem::create_directory(dir.path() / "folder.txt");
  const struct {
    const char* name;
    std::string file;
    std::vector<std::string> entries;
    const char* label;
    MoveWay direction;
  } cases[] = {
      {"a readable file replaces the list, empty lines included",
       dir.write("numbers.TXT", "13800000001\r\n\r\n13800000002\r\n"), {"13800000001", "", "13800000002"},
       "1/1 (共3条记录)", MoveWay::TargetToSource},
      {"a missing file leaves the list and MoveDirection, and the view shows it", dir.file("gone.txt"), {},
       "1/0 (共0条记录)", MoveWay::SourceToTarget},
      {"a folder is no number file", dir.file("folder.txt"), {}, "1/0 (共0条记录)", MoveWay::SourceToTarget},
  };
  auto* overlay = qobject_cast<QWebEngineView*>(window->sourceOverlay());
  auto* lblpage = child<QLabel>("lblpage");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed for each case, since the first one leaves the list filled and the overlay hidden.
    emptySourceUnderTheOverlay();
    overlay->setUrl(QUrl::fromLocalFile(QString::fromStdString(c.file)));
    ASSERT_TRUE(waitUntil([&] { return lblpage->text() == QString::fromUtf8(c.label); }, 5000))
        << "the view reads " << lblpage->text().toStdString();
    waitIdle();
    EXPECT_EQ(contents(window->sourceNumbers()), c.entries);
    EXPECT_EQ(window->moveDirection(), c.direction);
    EXPECT_EQ(overlay->isVisible(), c.entries.empty());
  }
}

TEST_F(RemoteWindow, NoOtherNumberFileNavigationTouchesTheSourceList) {
  LocalServer server;
  // Set on the server's thread and read on the window's, hence atomic.
  std::atomic<bool> done{false};
  // A frame and a script of a served page, both to ".txt" addresses, then a page that says the
  // script has come past them.
  server.server().Get("/page.html", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("<html><body><iframe src=\"/x.txt\"></iframe><script>"
                  "setTimeout(function () { location.href = '/y.txt';"
                  " setTimeout(function () { location.href = '/done.html'; }, 300); }, 100);"
                  "</script></body></html>", "text/html");
  });
  server.server().Get("/done.html", [&](const httplib::Request&, httplib::Response& r) {
    done = true;
    r.set_content("<html><body>done</body></html>", "text/html");
  });
  // Serves a number that none of the lists here contains, so an address wrongly loaded as a number
  // file would show up in the source.
  server.server().Get(R"(/.*\.txt)", [](const httplib::Request&, httplib::Response& r) {
    r.set_content("13900000000\r\n", "text/plain");
  });
  server.start();
  start();
  const std::string numbers = dir.write("numbers.txt", "13800000001\r\n13800000002\r\n");
  auto* overlay = qobject_cast<QWebEngineView*>(window->sourceOverlay());
  auto* lblpage = child<QLabel>("lblpage");

  // The full list's hidden overlay shows a remote page.
  window->replaceList(ListSide::Source, numbered(5));
  overlay->setUrl(QUrl(QString::fromStdString(server.url("/page.html"))));
  ASSERT_TRUE(waitUntil([&] { return done.load(); }, 20000)) << "the page's script never came past its navigations";
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(5))) << "a served page's frame and script";
  // A local number file opened in the overlay of a full list, even were the overlay shown.
  overlay->show();
  overlay->setUrl(QUrl::fromLocalFile(QString::fromStdString(numbers)));
  // A condition that is never true makes this a plain wait with events running. Checks that
  // nothing happened need it, as the navigation is asynchronous and would otherwise be judged too
  // early.
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(5))) << "a full list";
  EXPECT_EQ(lblpage->text().toStdString(), "1/1 (共5条记录)");

  // Over an empty list: a served number file, a local page's frame, and a hidden overlay.
  const std::string framePage =
      dir.write("frame.html", "<html><body><iframe src=\"numbers.txt\"></iframe></body></html>");
  emptySourceUnderTheOverlay();
  overlay->setUrl(QUrl(QString::fromStdString(server.url("/x.txt"))));
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(window->sourceNumbers().empty()) << "a served number file";
  bool loaded = false;
  QObject::connect(overlay, &QWebEngineView::loadFinished, overlay, [&](bool) { loaded = true; });
  overlay->setUrl(QUrl::fromLocalFile(QString::fromStdString(framePage)));
  ASSERT_TRUE(waitUntil([&] { return loaded; }, 5000));
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(window->sourceNumbers().empty()) << "a frame of a local page";
  overlay->hide();
  overlay->setUrl(QUrl::fromLocalFile(QString::fromStdString(numbers)));
  waitUntil([] { return false; }, 300);
  EXPECT_TRUE(window->sourceNumbers().empty()) << "an overlay that is not shown";
  EXPECT_EQ(window->moveDirection(), MoveWay::SourceToTarget);
  EXPECT_EQ(lblpage->text().toStdString(), "1/1 (共5条记录)") << "nothing was refreshed";
}

// alert, confirm and prompt must return at once without a box, as if the user had declined:
// confirm gives false and prompt null, so the script's result reads "false,null".
TEST_F(RemoteWindow, TheOverlaysAskTheUserNothing) {
  start();
  for (const char* name : {"SourceOverlay", "TargetOverlay"}) {
    SCOPED_TRACE(name);
    auto* overlay = window->findChild<QWebEngineView*>(QString::fromLatin1(name));
    ASSERT_NE(overlay, nullptr);
    bool loaded = false;
    QObject::connect(overlay, &QWebEngineView::loadFinished, overlay, [&](bool) { loaded = true; });
    overlay->setHtml(QStringLiteral("<html><body>page</body></html>"));
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 5000));
    // Stays empty until the script's callback has run, which tells a missing answer from an empty
    // one.
    std::optional<QString> answers;
    overlay->page()->runJavaScript(
        QStringLiteral("alert('a'); String(confirm('b')) + ',' + String(prompt('c', 'd'))"),
        [&](const QVariant& v) { answers = v.toString(); });
    // A box that a page raised is counted and closed (from inside its own loop), so that the
    // page's script goes on.
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, overlay, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w); box && box->isVisible()) {
          ++boxes;
          box->reject();
        }
    });
    closer.start(50);
    waitUntil([&] { return answers.has_value(); }, 5000);
    EXPECT_EQ(boxes, 0);
    EXPECT_EQ(answers.value_or(QStringLiteral("no answer")), QStringLiteral("false,null"));
  }
}

//! Stands in for the desktop: records what would have been opened outside the program.
class DesktopStandIn : public QObject {
  Q_OBJECT
public:
  std::vector<QUrl> opened;
public Q_SLOTS:
  // setUrlHandler() calls this slot by its name given as a string, so the class needs Q_OBJECT and
  // the name has to stay the same as in that call.
  void open(const QUrl& url) { opened.push_back(url); }
};

TEST_F(RemoteWindow, NoWebViewHandsAnUnknownSchemeToTheDesktop) {
  start();
  DesktopStandIn desktop;
  QDesktopServices::setUrlHandler(QStringLiteral("vornixtest"), &desktop, "open");
  // Used as a scope guard: the deleter frees nothing but removes the handler, also when an ASSERT
  // leaves the test early. It is declared after `desktop`, so it runs before that object is
  // destroyed.
  const std::unique_ptr<DesktopStandIn, void (*)(DesktopStandIn*)> unset(
      &desktop, [](DesktopStandIn*) { QDesktopServices::unsetUrlHandler(QStringLiteral("vornixtest")); });
  for (const char* name : {"SourceOverlay", "TargetOverlay", "wb2"}) {
    SCOPED_TRACE(name);
    // Comes last in the loop, because showing wb2 switches the page and the overlays have to be
    // visible for their own clicks.
    if (std::string_view(name) == "wb2") click("btncheck");  // wb2 is shown on its own page
    auto* view = window->findChild<QWebEngineView*>(QString::fromLatin1(name));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isVisible());
    bool loaded = false;
    QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool) { loaded = true; });
    // One link over the whole page, clicked as a user clicks it.
    view->setHtml(QStringLiteral("<html><body style=\"margin:0\"><a href=\"vornixtest:open\" style=\"display:block;"
                                 "width:100vw;height:100vh\">link</a></body></html>"));
    ASSERT_TRUE(waitUntil([&] { return loaded; }, 5000));
    waitUntil([] { return false; }, 200);
    // A web view receives its input through an inner widget, its focus proxy; a click sent to the
    // view itself might not reach the page.
    QWidget* surface = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(surface, Qt::LeftButton, {}, surface->rect().center());
    waitUntil([&] { return !desktop.opened.empty(); }, 1000);
    EXPECT_TRUE(desktop.opened.empty());
    desktop.opened.clear();
  }
}

// The handler waits 300 ms, so the window is closed before the answer leaves the server. close()
// does not destroy the window object here, which lets the test read afterwards that neither the
// check page nor the timer was set.
TEST_F(RemoteWindow, ClosingWhileTheFetchWaitsDropsIt) {
  LocalServer server;
  std::atomic<bool> answered{false};
  // A document that would set the check page, sent after the window has closed.
  const std::string body = sealedConfig("<config><system><jcurl>http://127.0.0.1:1/check.html</jcurl></system></config>");
  server.server().Get("/api/config.txt", [&](const httplib::Request&, httplib::Response& r) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    r.set_content(body, "text/plain");
    answered = true;
  });
  server.start();
  startFetching(server.url("/api/config.txt"));
  window->close();
  ASSERT_TRUE(waitUntil([&] { return answered.load(); }, 5000));
  // `answered` is set before the response has been sent, so the document gets more time to arrive
  // and be dropped.
  waitUntil([] { return false; }, 500);
  EXPECT_EQ(window->checkPageUrl(), "");
  EXPECT_FALSE(window->findChild<QTimer*>(QStringLiteral("tmrweb"))->isActive());
}

TEST_F(RemoteWindow, ABrandErrorBoxNeverTakesTheConfiguration) {
  LocalServer server;
  std::atomic<bool> answered{false};
  const std::string body = sealedConfig("<config><system><jcurl>http://127.0.0.1:1/check.html</jcurl>"
                                        "<btninfo title=\"演示\">http://127.0.0.1:1/</btninfo></system></config>");
  server.server().Get("/api/config.txt", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(body, "text/plain");
    answered = true;
  });
  server.start();
  std::filesystem::remove(dir.path() / "smsa.dll");
  // The error box runs its own event loop while the document arrives.
  struct ModalMessages : RecordingMessages {
    std::atomic<bool>* answered = nullptr;
    // Keeps the box open until the server has answered and 300 ms more, with events running, so
    // the document reaches the window while its constructor is still inside this call. The base
    // class then records the message as usual.
    int show(MessageStyle style, MessageKind kind, std::string_view text, std::string_view caption) override {
      waitUntil([&] { return answered->load(); }, 5000);
      waitUntil([] { return false; }, 300);
      return RecordingMessages::show(style, kind, text, caption);
    }
  } modal;
  modal.answered = &answered;
  // Installed before the window is made, as the constructor itself shows the box.
  setMessagePort(&modal);
  window = std::make_unique<Tfhmain>(StartupOptions{appDir(), &chooser, true, server.url("/api/config.txt")});
  ASSERT_TRUE(window->brandFailed());
  ASSERT_TRUE(answered.load());
  waitUntil([] { return false; }, 300);
  EXPECT_EQ(window->checkPageUrl(), "");
  EXPECT_EQ(child<QLabel>("lblurl")->text(), QStringLiteral("短信群发软件平台出售-短信平台出租-短信群发平台搭建"));
  // The window goes first, while the port it may use still exists; the usual port is then put back
  // before `modal` leaves scope.
  window.reset();
  setMessagePort(&messages);
}

// remoteConfigArrived() may put a document off, whereas ApplyRemoteConfig() takes effect at once.
// Each case hands over the document from inside a nested event loop, lets events run for 300 ms to
// see that it is not applied there, and then expects it within two seconds after the window is
// idle again.
TEST_F(RemoteWindow, AConfigurationWaitsUntilTheWindowIsIdle) {
  start();
  const std::string body = sealedConfig("<config><system><jcurl>http://127.0.0.1:1/check.html</jcurl></system></config>");
  // `busy` runs `inside` while the window is inside something the document must not interrupt.
  const struct {
    const char* name;
    std::function<void(const std::function<void()>& inside)> busy;
  } cases[] = {
      {"a command's loop that lets events run",
       [&](const std::function<void()>& inside) {
         window->replaceList(ListSide::Source, numbered(1000));
         // Queued before the click, so it fires at the first moment the copy lets events run; the
         // held clipboard list proves that this is really inside the command.
         QTimer::singleShot(0, window.get(), [&] {
           ASSERT_TRUE(window->isHeld(ListSide::Clipboard)) << "not inside the copy";
           inside();
         });
         QThread::msleep(50);  // the copy's first step lets events run
         click("spSkinButton25");
         ASSERT_EQ(window->clipboardNumbers().size(), 1000u);
       }},
      {"a modal box",
       [&](const std::function<void()>& inside) {
         QMessageBox box(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("x"), QMessageBox::Ok,
                         window.get());
         QTimer::singleShot(0, &box, [&] {
           inside();
           box.accept();
         });
         box.exec();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the check page that the previous case has set, as the test reads it to tell whether
    // the document was applied.
    window->ApplyRemoteConfig(sealedConfig("<config><system><jcurl></jcurl></system></config>"));
    ASSERT_EQ(window->checkPageUrl(), "");
    // Starts as true so that a case which never calls the callback fails below instead of passing
    // unnoticed.
    bool appliedInside = true;
    c.busy([&] {
      window->remoteConfigArrived(body);
      waitUntil([] { return false; }, 300);
      appliedInside = !window->checkPageUrl().empty();
    });
    EXPECT_FALSE(appliedInside);
    EXPECT_TRUE(waitUntil([&] { return !window->checkPageUrl().empty(); }, 2000)) << "never applied afterwards";
  }
}

}  // namespace
}  // namespace vornix::test

#include "remote_window_test.moc"
