// The window and its dialogs on screens with less room than the design: wholly on the screen,
// with the designed layout whole inside the window and scrolled.

#include <QDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "app/window_place.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

std::string text(const QSize& s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()).toStdString(); }
std::string text(const QRect& r) { return QStringLiteral("%1,%2 ").arg(r.x()).arg(r.y()).toStdString() + text(r.size()); }

//! One of the test platform's screens (tests/app/offscreen_screens.json).
QScreen* screenNamed(const char* name) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->name() == QLatin1String(name)) return s;
  return nullptr;
}

TEST(FittedWindowFrame, TakesWhatFitsAndLiesWhollyOnTheScreen) {
  const QSize client(1024, 735);
  const QMargins frame(2, 24, 2, 2);  // the frame adds 4 x 26
  const struct {
    const char* what;
    QRect available, current, expected;
  } cases[] = {
      {"room enough: the designed size, centred", {0, 0, 1280, 1024}, {}, {126, 131, 1028, 761}},
      {"1280 x 800 at 125 %: the available size", {0, 0, 1024, 640}, {}, {0, 0, 1024, 640}},
      {"a second screen below a panel", {1280, 32, 800, 468}, {}, {1280, 32, 800, 468}},
      {"where it lies when it fits there", {0, 0, 1280, 1024}, {100, 50, 1028, 761}, {100, 50, 1028, 761}},
      {"above the top edge: down, no further", {0, 0, 1280, 1024}, {128, -60, 1028, 761}, {128, 0, 1028, 761}},
      {"past the bottom right corner: back in", {0, 0, 1280, 1024}, {600, 500, 1028, 761}, {252, 263, 1028, 761}},
      {"off a smaller screen's left: the room's size at its edge", {1280, 0, 800, 500}, {900, 100, 1028, 761},
       {1280, 0, 800, 500}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(fittedWindowFrame(client, frame, c.available, c.current)), text(c.expected)) << c.what;
}

using WindowPlace = WindowTest;

// Started on a screen too small for it, or dragged onto one: the window takes the screen's room
// and its controls keep the designed places, reached by scrolling.
TEST_F(WindowPlace, OnAScreenTooSmallTheWindowFitsAndItsLayoutScrolls) {
  const struct {
    const char* screen;
    bool draggedThere;
  } cases[] = {{"scaled", false}, {"small", false}, {"scaled", true}, {"small", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen << (c.draggedThere ? ", dragged there" : ", started there"));
    QScreen* screen = screenNamed(c.screen);
    ASSERT_NE(screen, nullptr) << "the widget tests need their offscreen screens";
    if (c.draggedThere) {
      start();
      ASSERT_EQ(window->screen(), QGuiApplication::primaryScreen());
      // Its frame's centre over the small screen, as at the end of a drag.
      window->move(screen->geometry().topLeft() + QPoint(20, 10));
      waitUntil([&] { return screen->availableGeometry().contains(window->frameGeometry()); }, 2000);
      QCoreApplication::processEvents();  // the layout follows the new size
    } else {
      start(screen);
    }
    const QRect room = screen->availableGeometry();
    EXPECT_TRUE(room.contains(window->frameGeometry()))
        << "frame " << text(window->frameGeometry()) << " on " << text(room);

    auto* client = child("pnlclient");
    auto* area = child<QScrollArea>("pnlscroll");
    ASSERT_TRUE(client && area);
    EXPECT_EQ(text(client->size()), text(Tfhmain::kClientSize)) << "the designed layout is not squeezed";
    // Its blocks lie one under the other inside it, none on another.
    int below = 0;
    for (const char* block : {"pnltop", "spSkinGroupBox2", "pnlmove", "spSkinGroupBox1", "pnlbottom"}) {
      const QWidget* w = child(block);
      const QRect r(w->mapTo(client, QPoint()), w->size());
      EXPECT_GE(r.top(), below) << block << " at " << text(r);
      EXPECT_TRUE(client->rect().contains(r)) << block << " at " << text(r);
      below = r.bottom() + 1;
    }
    EXPECT_TRUE(area->verticalScrollBar()->isVisible());
    for (const char* far : {"spSkinButton40", "spSkinButton12", "btnmob", "Image5"}) {
      QWidget* w = child(far);
      area->ensureWidgetVisible(w, 0, 0);
      const QRect r(w->mapTo(area->viewport(), QPoint()), w->size());
      EXPECT_TRUE(area->viewport()->rect().contains(r)) << far << " cannot be scrolled into view";
    }
  }
}

// At 125 % on 1280 x 800 every dialog of the window opens wholly on a screen.
TEST_F(WindowPlace, EveryDialogOpensWhollyOnTheScreen) {
  QScreen* screen = screenNamed("scaled");
  ASSERT_NE(screen, nullptr) << "the widget tests need their offscreen screens";
  start(screen);
  window->replaceList(ListSide::Source, numbered(20));
  window->replaceList(ListSide::Target, numbered(50));
  auto expectOnScreen = [&](const char* opened) {
    SCOPED_TRACE(opened);
    int seen = 0;
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      ++seen;
      QCoreApplication::processEvents();
      const QRect frame = dialog->frameGeometry();
      const QScreen* on = QGuiApplication::screenAt(frame.center());
      ASSERT_NE(on, nullptr) << dialog->objectName().toStdString() << " at " << text(frame);
      EXPECT_TRUE(on->availableGeometry().contains(frame))
          << dialog->objectName().toStdString() << " at " << text(frame) << " on " << text(on->availableGeometry());
      dialog->close();
    }
    EXPECT_EQ(seen, 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  };
  for (const char* button : {"spSkinButton12", "spSkinButton14", "spSkinButton9", "spSkinSpeedButton2",
                             "spSkinSpeedButton3", "spSkinSpeedButton6", "btnfp", "spSkinButton34", "spSkinButton36"}) {
    click(button);
    expectOnScreen(button);
  }
  click("btntel");
  for (const char* button : {"spSkinButton7", "spSkinSpeedButton6"}) {
    click(button);
    expectOnScreen(button);
  }
  ASSERT_TRUE(window->showStats(ListSide::Target));
  waitIdle();
  expectOnScreen("statistics");
}

}  // namespace
}  // namespace vornix::test
