/*
 * Checks the window as a whole: its state after a first start, the mode and page buttons, the
 * progress gauge, and closing while work runs. The earlier tests act on the window and read its
 * widgets straight away, delivering posted events by hand where needed. The last one runs the real
 * event loop for each combination of command and closing time, because it has to see that loop end
 * with the window and no worker or message outlive it.
 */
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "app/background_task.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using MainWindow = WindowTest;

// Starting without `pas.dt` creates one, and the prefixes are those of a default-constructed
// `PrefixSettings`. The other checks pin the first view: mobile bar shown, both lists empty under
// their overlays, page bars and gauge hidden.
TEST_F(MainWindow, StartsWithoutSettingsFileInMobileMode) {
  start();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Vornix v1.2"));
  EXPECT_EQ(window->size(), QSize(1024, 735));
  const QPoint desktopCentre = window->screen()->availableGeometry().center();
  // Within the frame's margins, which a platform may add only after the window is shown.
  EXPECT_LE((window->frameGeometry().center() - desktopCentre).manhattanLength(), 8) << "centred on the desktop";
  EXPECT_FALSE(QGuiApplication::applicationDisplayName().contains(QStringLiteral("v1.2")))
      << "dialogs and message boxes would carry the caption as a suffix";
  ASSERT_NE(skinEntry("Ubuntu1"), nullptr);
  EXPECT_TRUE(skinEntry("Ubuntu1")->isChecked());
  EXPECT_FALSE(skinEntry("Optima1")->isChecked());
  EXPECT_EQ(readFile(appDir() + "pas.dt"), "[config]\r\nskin=3\r\n");
  EXPECT_EQ(window->prefixes(), PrefixSettings{});

  EXPECT_TRUE(child("pnlsj")->isVisible());
  EXPECT_FALSE(child("pnlgh")->isVisible());
  EXPECT_FALSE(child("pnlpage")->isVisible());
  EXPECT_FALSE(child("pnlxpage")->isVisible());
  EXPECT_TRUE(child("lblsrcnone")->isVisible()) << "the fixed label shows while the bar is hidden";
  ASSERT_NE(window->sourceOverlay(), nullptr);
  EXPECT_TRUE(window->sourceOverlay()->isVisible());
  EXPECT_TRUE(window->targetOverlay()->isVisible());
  EXPECT_TRUE(child<QToolButton>("btnmob")->isChecked());
  EXPECT_EQ(child<QStackedWidget>("pgc")->currentIndex(), 0);
  EXPECT_FALSE(child("pro1")->isVisible());
  EXPECT_FALSE(child("btnskin")->isVisible());
  EXPECT_TRUE(child<QRadioButton>("chkdst")->isChecked());
  EXPECT_EQ(window->moveDirection(), MoveWay::TargetToSource);
  EXPECT_EQ(window->numberMode(), NumberMode::Mobile);
}

// Goes to landline, to mobile and back again, so the export buttons must be placed at fixed
// positions: `btnfp` goes 527, 633, 527. A shift added on each click would pass the first step and
// miss a later one.
TEST_F(MainWindow, ModeButtonsPlaceTheExportsAndKeepTheLists) {
  start();
  window->replaceList(ListSide::Source, numbered(200));
  window->replaceList(ListSide::Target, numbered(5));
  click("btnnext");
  ASSERT_EQ(window->sourcePage(), 2);

  struct Step {
    const char* button;
    NumberMode mode;
    bool carrierExport;
    int fpLeft, allLeft;
  };
  const Step steps[] = {{"btntel", NumberMode::Landline, false, 527, 627},
                        {"btnmob", NumberMode::Mobile, true, 633, 733},
                        {"btntel", NumberMode::Landline, false, 527, 627}};
  for (const Step& s : steps) {
    click(s.button);
    EXPECT_EQ(window->numberMode(), s.mode) << s.button;
    EXPECT_EQ(child("btnyy")->isVisible(), s.carrierExport) << s.button;
    EXPECT_EQ(child("btnfp")->x(), s.fpLeft) << s.button;
    EXPECT_EQ(child("btnall")->x(), s.allLeft) << s.button;
    EXPECT_EQ(child("pnlgh")->isVisible(), s.mode == NumberMode::Landline);
    EXPECT_EQ(child("pnlsj")->isVisible(), s.mode == NumberMode::Mobile);
  }
  EXPECT_EQ(window->sourceNumbers().size(), 200u);
  EXPECT_EQ(window->targetNumbers().size(), 5u);
  EXPECT_EQ(window->sourcePage(), 2) << "switching modes keeps the page";
}

// The check page is entered from landline mode, so the click on `btnmob` has to change both the
// page and the mode, and move the checked state back from `btncheck`.
TEST_F(MainWindow, CheckPageAndBackToMobile) {
  start();
  click("btntel");
  click("btncheck");
  EXPECT_EQ(child<QStackedWidget>("pgc")->currentIndex(), 1);
  EXPECT_EQ(window->numberMode(), NumberMode::Landline) << "the page buttons keep the mode";
  click("btnmob");
  EXPECT_EQ(child<QStackedWidget>("pgc")->currentIndex(), 0);
  EXPECT_TRUE(child("pnlsj")->isVisible());
  EXPECT_TRUE(child<QToolButton>("btnmob")->isChecked());
  EXPECT_FALSE(child<QToolButton>("btncheck")->isChecked());
}

TEST_F(MainWindow, ListProgressEventsDriveTheGauge) {
  start();
  auto* gauge = child<QProgressBar>("pro1");
  // `postEvent` takes ownership of the event, which therefore must come from the heap.
  // `processEvents` delivers it before the lambda returns, so the gauge can be read on the next
  // line.
  auto post = [&](int kind, qint64 value) {
    QCoreApplication::postEvent(window.get(), new ListProgressEvent(kind, value));
    QCoreApplication::processEvents();
  };
  post(kProgressStart, 200);
  EXPECT_TRUE(gauge->isVisible());
  EXPECT_EQ(gauge->maximum(), 200);
  EXPECT_EQ(gauge->value(), 0);
  post(kProgressPosition, 150);
  EXPECT_EQ(gauge->value(), 150);
  post(kProgressPosition, 501);
  EXPECT_EQ(gauge->value(), 200) << "positions are clamped to the range";
  // Kind 4 is none of the kinds used here. Its value of 7 lies within the range, so the gauge
  // would drop from 200 to 7 if it were taken for a position.
  post(4, 7);
  EXPECT_EQ(gauge->value(), 200) << "other kinds are ignored";
  EXPECT_TRUE(gauge->isVisible());
  post(kProgressDone, 0);
  EXPECT_FALSE(gauge->isVisible());
  post(kProgressStart, 0);  // nothing to do: shown as done, not as Qt's busy animation
  EXPECT_GT(gauge->maximum(), gauge->minimum());
  EXPECT_EQ(gauge->value(), gauge->maximum());
}

// Closing while work runs: the work is stopped and joined before the window has gone, no
// completion says anything afterwards, and the program's event loop ends.
TEST_F(MainWindow, ExitDuringAnyWorkStopsItAndEndsTheProgram) {
  // One command to be interrupted. With `landlineBar` set, the test switches to landline mode
  // before it clicks.
  struct Work {
    const char* name;
    const char* button;  // nullptr: a selection started as its dialog's OK starts it
    bool landlineBar;
  };
  const Work kinds[] = {
      {"sort source", "spSkinButton11", false},   {"sort target", "spSkinButton27", false},
      {"dedup source", "spSkinButton16", false},  {"dedup target", "spSkinButton31", false},
      {"filter source", "spSkinButton10", false}, {"filter target", "spSkinButton26", false},
      {"shuffle source", "spSkinButton13", false}, {"shuffle target", "spSkinButton28", false},
      {"import", "spSkinButton6", false},         {"copy", "spSkinButton18", false},
      {"paste", "spSkinButton15", false},         {"strip non-mobile", "spSkinButton17", false},
      {"strip non-landline", "spSkinButton24", true},
      {"move all", "spSkinSpeedButton8", false},  {"a selection", nullptr, false},
  };
  // When the close comes: with the completion already queued, a moment into the work, later on.
  const int closeAfterMs[] = {-1, 3, 40};
  // Settings and region codes must be on disk before `start`, which runs anew for each combination
  // below.
  dir.write("pas.dt", "[config]\r\nskin=3\r\nhm=13;15\r\n");
  dir.write("des.dll", "region codes\r\n010 BJ-BJ\r\n");
  // Every number of the first half occurs again in the second, which gives the dedup runs
  // something to remove. The last entry starts with 010, the code written to `des.dll`; the list
  // has 500001 entries.
  NumberList big = numbered(250000);
  big.append(numbered(250000));
  big.append("0101234567");
  const QString file = QString::fromStdString(dir.write("numbers.txt", "13800000001\r\n13800000002\r\n"));
  for (const Work& work : kinds) {
    // 15 kinds of work at 3 closing times make 45 runs, each with a new window; the trace names
    // the one that fails.
    for (const int ms : closeAfterMs) {
      SCOPED_TRACE(std::string(work.name) + ", close after " + std::to_string(ms) + " ms");
      start();
      if (work.landlineBar) click("btntel");
      window->replaceList(ListSide::Source, big);
      window->replaceList(ListSide::Target, big);
      // The copy is made before the event loop starts, so only the paste is the work being
      // interrupted.
      if (std::string(work.name) == "paste") click("spSkinButton18");  // something to paste
      chooser.answers = {file};
      std::size_t messagesAtClose = 0;
      int workersAtClose = -1;
      // The messages are counted before `close`, so one raised by closing itself also fails the
      // test. If the window is still visible after `close`, `workersAtClose` stays -1 and only the
      // check after the loop applies.
      auto closeNow = [&] {
        messagesAtClose = messages.texts.size();
        window->close();
        if (!window->isVisible()) workersAtClose = window->runningWorkers();
      };
      // If the loop never ends, this makes `exec` return 99 after 20 seconds, so a hang becomes a
      // failed expectation and does not block the program.
      QTimer watchdog;
      watchdog.setSingleShot(true);
      QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
      watchdog.start(20000);
      // Runs the click from inside `exec`, as a user's click would. The captures by reference stay
      // valid because `exec` does not return to this frame until the loop ends.
      QTimer::singleShot(0, window.get(), [&] {
        // Armed before the click, since a timer set afterwards could not fire while the click is
        // still running a loop of its own.
        if (ms > 0) QTimer::singleShot(ms, window.get(), closeNow);  // may fire inside a loop of the click
        if (work.button) {
          click(work.button);
        } else {
          PatternCriteria everyRun;
          everyRun.checked[1] = true;  // runs of two equal digits: most numbers
          window->StartPatternSelection(everyRun);
        }
        if (ms < 0) {
          // Sleeping blocks the GUI thread, so a finished worker's completion cannot be handled
          // before `closeNow` runs.
          QThread::msleep(30);  // small work has ended by now; its completion waits in the queue
          closeNow();
        }
      });
      EXPECT_EQ(QApplication::exec(), 0) << "the program's event loop ends with its window";
      EXPECT_FALSE(window->isVisible());
      EXPECT_EQ(window->runningWorkers(), 0) << "every work joined";
      if (workersAtClose >= 0) {
        EXPECT_EQ(workersAtClose, 0) << "joined before the window was gone";
      }
      // The condition is never true, so this waits out the full 50 ms and gives a late completion
      // the chance to report something.
      waitUntil([] { return false; }, 50);
      EXPECT_EQ(messages.texts.size(), messagesAtClose) << "no message after the window closed";
      // Destroys the window before the next run starts one, and empties the messages so that its
      // counts begin at zero.
      window.reset();
      messages.texts.clear();
    }
  }
}

}  // namespace
}  // namespace vornix::test
