#include <QClipboard>
#include <QGuiApplication>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/gauge.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

// The time left: from the rate so far, once work has run a second; never for the busy ramp.
TEST(GaugeTimeLeft, ToldOnceTheWorkHasRunASecond) {
  QProgressBar bar;
  const QString design = QStringLiteral("处理中，请稍后... %p%");
  bar.setFormat(design);
  Gauge gauge(&bar);
  qint64 now = 0;
  gauge.setClock([&] { return now; });
  gauge.begin(1000);
  const struct {
    qint64 at, position;
    QString format;
  } steps[] = {
      {500, 100, design},                                         // too soon to tell
      {2000, 500, design + QStringLiteral("  约剩 2 秒")},         // half done in two seconds
      {2000, 10, design + QStringLiteral("  约剩 3 分 18 秒")},     // 1 % in two seconds
      {3000, 1000, design + QStringLiteral("  约剩 3 分 18 秒")},   // done: the last estimate stays until the end
  };
  for (const auto& s : steps) {
    now = s.at;
    gauge.setPosition(s.position);
    EXPECT_EQ(bar.format(), s.format) << s.at << " ms at " << s.position;
  }
  gauge.end();
  EXPECT_EQ(bar.format(), design);
  gauge.setBusy(true);
  now = 10000;
  gauge.setPosition(50);
  EXPECT_EQ(bar.format(), design) << "the ramp knows no time";
  gauge.setBusy(false);
}

//! Presses "停止" as soon as the gauge of the next command shows: the work has begun (or is
//! about to) and has done nothing yet.
class StopWhenTheGaugeShows : public QObject {
public:
  StopWhenTheGaugeShows(QWidget* gauge, QPushButton* stop) : stop_(stop) { gauge->installEventFilter(this); }
  bool pressed = false;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show && !pressed) {
      pressed = true;
      stop_->click();
    }
    return false;
  }

private:
  QPushButton* stop_;
};

using StopButton = WindowTest;

// Each kind of long command, stopped: on a worker, in a loop on the window's thread, an export,
// an edit in place given back from undo's copy. The lists and the clipboards are as they were,
// nothing is said but what an export wrote, no undo step is left, and the lists are free again.
TEST_F(StopButton, EveryStoppableCommandLeavesTheListsAsTheyWere) {
  const std::string numbersFile = dir.write("numbers.txt", "13900000001\n13900000002\n");
  const std::string filterFile = dir.write("filter.txt", "13800002999\n13800001000\n13800000001\n");
  dir.write("pas.dt", "[config]\r\nhm=13\r\n");
  dir.write("des.dll", "region codes\r\n010 BJ-BJ\r\n");
  std::filesystem::create_directory(dir.file("out"));
  start();
  QClipboard* clipboard = QGuiApplication::clipboard();
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> said = {};
  };
  auto filtering = [&](const char* button) {
    return [&, button] {
      chooser.answers = {QString::fromStdString(filterFile)};
      click(button);
    };
  };
  const Case cases[] = {
      {"sort the source (a worker)", [&] { click("spSkinButton11"); }},
      {"import a file (a worker)", [&] { chooser.answers = {QString::fromStdString(numbersFile)}; click("spSkinButton6"); }},
      {"paste another program's text (a worker)", [&] {
         clipboard->setText(QStringLiteral("13900000003\n"));
         click("spSkinButton15");
       }},
      {"copy the target (the window's thread)", [&] { click("spSkinButton33"); }},
      {"paste the own copy (the window's thread)", [&] { click("spSkinButton15"); }},
      {"de-duplicate the target (the window's thread)", [&] { click("spSkinButton31"); }},
      {"move all down (the window's thread)", [&] { click("spSkinSpeedButton8"); }},
      {"export all", [&] {
         chooser.answers = {QString::fromStdString(dir.file("out/all.txt"))};
         click("btnall");
       }, {"导出已停止，没有写入文件。\n列表中的号码未被清除。"}},
      // Edits in place, each of which would change the lists below. (A worker that shows its
      // own count has begun, and here ended, before its gauge shows: the selections and the
      // source's filter are left to the history's own test of the copies put back.)
      {"shuffle the target (a worker)", [&] { click("spSkinButton28"); }},
      {"shuffle the source (a worker)", [&] { click("spSkinButton13"); }},
      {"filter the target (the window's thread)", filtering("spSkinButton26")},
      {"remove non-mobile entries (the window's thread)", [&] { click("spSkinButton17"); }},
      {"delete every entry of the source (a worker)", [&] {
         QTest::keyClick(child<QListView>("listview"), Qt::Key_A, Qt::ControlModifier);
         QTest::keyClick(child<QListView>("listview"), Qt::Key_Delete);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NumberList descending, twice = numbered(1000, 1000);
    // A sort would change it, and so would the removals (every seventh is no number).
    for (int i = 3000; i > 0; --i) descending.append((i % 7 ? "" : "x") + std::to_string(13800000000LL + i));
    twice.append(numbered(1000, 1000));
    window->replaceList(ListSide::Source, descending);
    window->replaceList(ListSide::Target, numbered(5, 7000));
    click("spSkinButton33");  // the own copy, and the same text on the system clipboard
    window->replaceList(ListSide::Target, twice);  // a de-duplication would halve it
    click("btnnext");
    const auto source = contents(window->sourceNumbers()), target = contents(window->targetNumbers());
    const auto ownCopy = contents(window->clipboardNumbers());
    const QString systemText = clipboard->text();
    messages.texts.clear();

    StopWhenTheGaugeShows stopper(child("pro1"), child<QPushButton>("btnstop"));
    c.act();
    waitIdle();
    EXPECT_TRUE(stopper.pressed);
    EXPECT_EQ(messages.texts, c.said);
    EXPECT_FALSE(child("btnstop")->isVisible());
    EXPECT_FALSE(child("pro1")->isVisible());
    EXPECT_EQ(contents(window->sourceNumbers()), source);
    EXPECT_EQ(contents(window->targetNumbers()), target);
    EXPECT_EQ(contents(window->clipboardNumbers()), ownCopy);
    if (std::string(c.what).find("paste another") == std::string::npos) {
      EXPECT_EQ(clipboard->text(), systemText);
    }
    EXPECT_EQ(window->sourcePage(), 2) << "the view as it was";
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("out")));
    EXPECT_FALSE(child("btnundo")->isEnabled()) << "a stop leaves no step";
    EXPECT_FALSE(child("btnDundo")->isEnabled());
  }
}

// Without room for undo's copy an edit in place could not be given back: "停止" is not offered
// and the command runs to its end, on a worker and on the window's thread alike.
TEST_F(StopButton, NotOfferedWhereUndoKeepsNoCopy) {
  const std::string filterFile = dir.write("filter.txt", "13800001000\n");
  dir.write("pas.dt", "[config]\r\nUndoMemoryMiB=0\r\n");
  start();
  const struct {
    const char* what;
    const char* button;
    bool choose;
  } cases[] = {
      {"shuffle the target (a worker)", "spSkinButton28", false},
      {"filter the target (the window's thread)", "spSkinButton26", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window->replaceList(ListSide::Target, numbered(2000, 0));
    const auto target = contents(window->targetNumbers());
    StopWhenTheGaugeShows stopper(child("pro1"), child<QPushButton>("btnstop"));
    if (c.choose) chooser.answers = {QString::fromStdString(filterFile)};
    click(c.button);
    waitIdle();
    EXPECT_TRUE(stopper.pressed);
    EXPECT_NE(contents(window->targetNumbers()), target) << "it ran to its end";
    EXPECT_FALSE(child("btnstop")->isVisible());
    EXPECT_TRUE(messages.texts.empty());
  }
}

}  // namespace
}  // namespace vornix::test
