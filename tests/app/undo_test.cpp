/*
 * Runs the window's commands, takes them back and runs them again, judging the result by copies of
 * both lists: undo must give the contents from before the command, redo those from after it. Steps
 * are reached through the buttons of either list, the keyboard shortcuts or direct calls on the
 * window. Commands may finish on a worker, so a test waits for the window to be idle before it
 * compares results that depend on one. The later tests cover what the history refuses or forgets:
 * steps out of order between the lists, a held list, a redo overtaken by a new command, and a
 * failed command.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "window_fixture.h"

namespace vornix::test {
namespace {

class Undo : public WindowTest {
protected:
  struct State {
    std::vector<std::string> source, target;
  };
  State state() const { return {contents(window->sourceNumbers()), contents(window->targetNumbers())}; }
  //! A key as the user types it into the active window (its shortcuts see it).
  void key(Qt::Key k, Qt::KeyboardModifiers modifiers) {
    // Shortcuts act in the active window, and activation may arrive late from the window system,
    // hence the wait of up to a second before the key.
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window.get(), 1000));
    QTest::keyClick(window.get(), k, modifiers);
  }
  static void expectState(const State& actual, const State& expected) {
    EXPECT_EQ(actual.source, expected.source);
    EXPECT_EQ(actual.target, expected.target);
  }
  //! The view of each list the step changed shows it from the first page with its counts, or is cleared.
  void expectViews(const State& before, const State& after) {
    for (ListSide side : {ListSide::Source, ListSide::Target}) {
      const bool source = side == ListSide::Source;
      // A list with the same contents before and after was no part of the step, and its view may
      // stay on a later page.
      if ((source ? before.source : before.target) == (source ? after.source : after.target)) continue;
      const std::size_t n = source ? window->sourceNumbers().size() : window->targetNumbers().size();
      SCOPED_TRACE(source ? "source view" : "target view");
      EXPECT_EQ(child(source ? "pnlpage" : "pnlxpage")->isVisibleTo(window.get()), n > 0);
      if (n == 0) continue;
      const int size = source ? Tfhmain::PageSize : Tfhmain::TargetPageSize;
      // Rounds up, so a part-filled last page counts: at a page size of 100, 302 entries would
      // give (302 + 99) / 100 = 4.
      const int pages = static_cast<int>((n + size - 1) / size);
      EXPECT_EQ(source ? window->sourcePage() : window->targetPage(), 1);
      EXPECT_EQ(child<QLabel>(source ? "lblpage" : "lbldpage")->text(),
                QStringLiteral("1/%1 (共%2条记录)").arg(pages).arg(n));
    }
  }
};

NumberList mixed(int count) {
  // Repeats, entries out of order and some that are no mobile numbers, so that every command changes it.
  NumberList list;
  // For a count of 300 the remainder is taken by 151, so 300 entries share 151 values: i = 0, 1,
  // 2, 3 give the endings 0, 67, 134, 50, which are out of order and come round again later.
  for (int i = 0; i < count; ++i) list.append(std::to_string(13800000000LL + (i * 7919) % (count / 2 + 1)));
  list.append("abc");
  list.append("010123456");
  return list;
}

TEST_F(Undo, EveryCommandIsUndoneAndRedoneWithItsViews) {
  dir.write("pas.dt", "[config]\r\nhm=13\r\nydhm=138;139\r\nlthm=130\r\ndxhm=133\r\n");
  start();
  // 13800000005 also occurs in both mixed lists, so the filter cases find something to match.
  const std::string numbersFile = dir.write("more.txt", "13900000001\r\n13900000002\r\n13800000005\r\n");
  const std::string exported = dir.file("exported.txt");
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* undoButton;  //!< the button that takes it back; none: Ctrl+Z and Ctrl+Y (both lists' steps)
    bool emptySource = false;
  };
  // The answer is queued when the case runs, not when the table is built; otherwise the cases
  // would overwrite each other's file.
  auto clicks = [this](const char* button, std::string chosen = {}) {
    return [this, button, chosen] {
      if (!chosen.empty()) chooser.answers = {QString::fromStdString(chosen)};
      click(button);
    };
  };
  const Case cases[] = {
      {"import into an empty list", clicks("spSkinButton6", numbersFile), "btnundo", true},
      {"import appended", clicks("spSkinButton6", numbersFile), "btnundo"},
      {"paste", [this] { click("spSkinButton33"); click("spSkinButton15"); }, "btnundo"},
      {"generation", [this] { window->insertSegments({"1390000"}); }, "btnundo"},
      {"clear the source", clicks("spSkinButton2"), "btnundo"},
      {"clear the target", clicks("btndclear"), "btnDundo"},
      {"sort", clicks("spSkinButton11"), "btnundo"},
      {"sort the target", clicks("spSkinButton27"), "btnDundo"},
      {"shuffle", clicks("spSkinButton13"), "btnundo"},
      {"shuffle the target", clicks("spSkinButton28"), "btnDundo"},
      {"de-duplicate", clicks("spSkinButton16"), "btnundo"},
      {"de-duplicate the target", clicks("spSkinButton31"), "btnDundo"},
      {"filter", clicks("spSkinButton10", numbersFile), "btnundo"},
      {"filter the target", clicks("spSkinButton26", numbersFile), "btnDundo"},
      {"strip non-mobile", clicks("spSkinButton17"), "btnundo"},
      {"move all down", clicks("spSkinSpeedButton8"), nullptr},
      {"move all up", clicks("spSkinSpeedButton7"), nullptr},
      {"select by range",
       [this] { window->StartCarrierSelection(CarrierSelectionType::Range, "13800000000", "13800000100"); }, nullptr},
      {"export all of the target", clicks("btnall", exported), "btnDundo"},
      {"export all of the source",
       [&] {
         // The choice of the source for export stays on, so this case comes after the export of
         // the target.
         click("chksrc");
         clicks("btnall", dir.file("source.txt"))();
       },
       "btnundo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    window->replaceList(ListSide::Source, c.emptySource ? NumberList() : mixed(300));
    // 200 generated entries and two odd ones make the 202 in the exported file's name checked at
    // the end.
    window->replaceList(ListSide::Target, mixed(200));
    click("btnnext");  // views on later pages: each step shows its lists from the first page again
    click("btnDnext");
    const State before = state();
    c.run();
    waitIdle();
    // What the command itself said is dropped, so the check at the end of the round sees the
    // messages of undo and redo alone.
    messages.texts.clear();
    const State after = state();
    ASSERT_FALSE(after.source == before.source && after.target == before.target) << "the command changed nothing";
    if (c.undoButton) click(c.undoButton);
    else key(Qt::Key_Z, Qt::ControlModifier);
    waitIdle();
    expectState(state(), before);
    // The pair serves to tell which lists changed, and the counts are read from the window, so the
    // same call fits after undo and after redo.
    expectViews(before, after);
    if (c.undoButton) click(std::string(c.undoButton) == "btnundo" ? "btnredo" : "btnDredo");
    else key(Qt::Key_Y, Qt::ControlModifier);
    waitIdle();
    expectState(state(), after);
    expectViews(before, after);
    EXPECT_EQ(messages.texts, std::vector<std::string>{}) << "undo and redo say nothing";
  }
  // The export's file stays written when its emptied list comes back.
  EXPECT_TRUE(std::filesystem::exists(dir.file("exported_202条.txt")));
}

TEST_F(Undo, TheButtonsNameTheStepAndReachBackStepByStep) {
  start();
  window->replaceList(ListSide::Source, numbered(300));
  EXPECT_FALSE(child("btnundo")->isEnabled());
  EXPECT_EQ(child("btnundo")->toolTip(), QStringLiteral("没有可撤销的操作"));
  // The numbers are in ascending order already, yet the sort counts as a step: the clear below
  // makes two.
  click("spSkinButton11");
  waitIdle();
  click("spSkinButton2");
  EXPECT_TRUE(child("btnundo")->isEnabled());
  EXPECT_EQ(child("btnundo")->toolTip(), QStringLiteral("撤销：清空数据（300个号码）\n可撤销2步"));
  EXPECT_FALSE(child("btnDundo")->isEnabled()) << "the target list has no step";
  click("btnundo");
  waitIdle();
  EXPECT_EQ(child("btnredo")->toolTip(), QStringLiteral("重做：清空数据（300个号码）"));
  EXPECT_EQ(child("btnundo")->toolTip(), QStringLiteral("撤销：号码排序（300个号码）\n可撤销1步"));
  // A new command drops what could be redone.
  click("spSkinButton13");
  waitIdle();
  EXPECT_FALSE(child("btnredo")->isEnabled());
  // Shift+Ctrl+Z redoes as Ctrl+Y does.
  key(Qt::Key_Z, Qt::ControlModifier);
  waitIdle();
  key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  waitIdle();
  EXPECT_EQ(child("btnundo")->toolTip(), QStringLiteral("撤销：号码乱序（300个号码）\n可撤销2步"));
}

TEST_F(Undo, AStepOfBothListsWaitsForTheLaterStepsOfTheOther) {
  start();
  window->replaceList(ListSide::Source, numbered(5));
  window->replaceList(ListSide::Target, numbered(5, 100));
  click("spSkinSpeedButton8");  // every entry down: one step of both lists
  click("btndclear");           // then a step of the target alone
  EXPECT_FALSE(child("btnundo")->isEnabled());
  EXPECT_EQ(child("btnundo")->toolTip(),
            QStringLiteral("撤销：移动号码（5个号码）\n请先撤销另一列表中此后的操作"));
  // The clear was the target's latest step; once it is undone the target holds its ten entries
  // again and the move can be taken back from both lists.
  click("btnDundo");
  waitIdle();
  click("btnundo");
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(5)));
  EXPECT_EQ(contents(window->targetNumbers()), contents(numbered(5, 100)));
}

TEST_F(Undo, NeitherUndoNorRedoRunsWhileWorkHoldsTheList) {
  start();
  window->replaceList(ListSide::Source, numbered(50));
  // Gives the source a step that could be undone, so the refusals below are due to the hold.
  click("spSkinButton2");
  const std::string fifo = dir.file("slow.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  chooser.answers = {QString::fromStdString(fifo)};
  click("spSkinButton6");  // an import that waits for its pipe: the source list stays held
  ASSERT_TRUE(window->isHeld(ListSide::Source));
  EXPECT_FALSE(child("btnundo")->isEnabled());
  EXPECT_FALSE(window->undo(ListSide::Source));
  EXPECT_FALSE(window->undoLatest());
  key(Qt::Key_Z, Qt::ControlModifier);
  // Opening a pipe for writing waits for a reader, and the reader gets the end of its input only
  // when this end is closed; until then the import cannot finish.
  const int in = ::open(fifo.c_str(), O_WRONLY);
  ASSERT_GE(in, 0);
  ASSERT_EQ(::write(in, "7\n", 2), 2);
  ::close(in);
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), std::vector<std::string>{"7"}) << "the clear was never undone";
  // The import is the latest step now, and the clear before it.
  ASSERT_TRUE(window->undo(ListSide::Source));
  waitIdle();
  ASSERT_TRUE(window->undo(ListSide::Source));
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(50)));
}

TEST_F(Undo, AFailedCommandLeavesNoStep) {
  start();
  window->replaceList(ListSide::Source, numbered(50));
  click("spSkinButton11");
  waitIdle();
  chooser.answers = {QString::fromStdString(dir.file("missing.txt"))};
  click("spSkinButton10");  // a filter whose file is missing fails
  waitIdle();
  // Still the sort, with one step: the failed filter neither added a step nor removed the earlier
  // one.
  EXPECT_EQ(child("btnundo")->toolTip(), QStringLiteral("撤销：号码排序（50个号码）\n可撤销1步"));
}

}  // namespace
}  // namespace vornix::test
