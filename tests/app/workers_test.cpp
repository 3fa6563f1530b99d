/*
 * Drives the window's list commands by clicking their buttons and checks what they leave behind:
 * the lists, the messages, the gauge and which buttons are enabled. The usual path is to fill a
 * list, click, let waitIdle see the background work through and then compare. Two tests arm an
 * allocation failure just before a command, which must then report it and leave the lists as they
 * were. An armed failure has to be used up or cancelled before the next setup, or it would strike
 * there. The last test runs BackgroundTasks on its own, without a window.
 */
#include <QDialog>
#include <QListView>
#include <QProgressBar>

#include <QThread>

#include <algorithm>

#include "app/background_task.h"
#include "lists/failing_allocation.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using Workers = WindowTest;

// Sorting goes by value, not by text: 3 comes before 20 and 100, and abc, which is no number, goes
// to the front. The gauge and button checks stand before waitIdle because they describe a sort
// still under way.
TEST_F(Workers, SortRunsBehindTheBusyGaugeAndRefreshes) {
  start();
  window->replaceList(ListSide::Source, listOf({"20", "3", "abc", "100"}));
  window->replaceList(ListSide::Target, listOf({"5", "-1", "010", "1234567890123456789012345"}));
  click("spSkinButton11");
  auto* gauge = child<QProgressBar>("pro1");
  EXPECT_TRUE(gauge->isVisible()) << "the busy gauge runs while the worker sorts";
  EXPECT_EQ(gauge->maximum(), 100);
  EXPECT_FALSE(child("spSkinButton11")->isEnabled()) << "the held list's commands are off";
  EXPECT_TRUE(child("spSkinButton27")->isEnabled()) << "the other list stays free";
  click("spSkinButton27");
  waitIdle();
  EXPECT_FALSE(gauge->isVisible());
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"abc", "3", "20", "100"}));
  // By value the order is -1, the 25 digits as 0, 5, then 010 as 10. By text 5 would come last, so
  // checking both ends tells the two apart.
  const auto target = contents(window->targetNumbers());
  EXPECT_EQ(target.front(), "-1");
  EXPECT_EQ(target.back(), "010") << "25 digits count as 0, 010 as 10";
  EXPECT_TRUE(child("spSkinButton11")->isEnabled());
}

// The source list is put in order only when an entry was removed: 2, 1, 2 loses one and becomes 1,
// 2, while 2, 1 stays as it is.
TEST_F(Workers, DeduplicationReportsAndOrdersTheSurvivors) {
  start();
  window->replaceList(ListSide::Source, listOf({"2", "1", "2"}));
  click("spSkinButton16");
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(messages.texts.back(), "共清除[1]个重复号码！");

  window->replaceList(ListSide::Source, listOf({"2", "1"}));
  click("btnreset");  // the landline bar's command: the same worker
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"2", "1"})) << "nothing removed: untouched";
  EXPECT_EQ(messages.texts.back(), "共清除[0]个重复号码！");

  window->replaceList(ListSide::Target, listOf({"2", "1"}));
  // No waitIdle follows: the target list's result and message must be there when the click
  // returns.
  click("spSkinButton31");
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"1", "2"})) << "the target is always reordered";
  EXPECT_EQ(messages.texts.back(), "共清除[0]个重复号码！");
  EXPECT_FALSE(child("pro1")->isVisible());
}

// A line matches only as a whole: the file's A removes both A entries but not the one with a
// leading blank. The CR LF endings must not count as part of a line, or A would never match.
TEST_F(Workers, FilterRemovesExactLinesFromEitherList) {
  start();
  const QString filter = QString::fromStdString(dir.write("filter.txt", "A\r\nB\r\n"));
  window->replaceList(ListSide::Source, listOf({"A", "C", "A", " A"}));
  window->replaceList(ListSide::Target, listOf({"A", "C", "A"}));
  chooser.answers = {filter, filter};
  click("spSkinButton10");
  waitIdle();
  EXPECT_EQ(contents(window->sourceNumbers()), (std::vector<std::string>{"C", " A"}));
  click("spSkinButton26");
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"C"}));
  EXPECT_TRUE(messages.texts.empty()) << "the filter reports no count";
}

TEST_F(Workers, AFailedCommandSaysWhyAndLeavesTheListsAndTheirViews) {
  // Only the command's own allocations fail here: undo, which would copy the lists first, is off.
  dir.write("pas.dt", "[config]\r\nUndoMemoryMiB=0\r\n");
  start();
  // A loader still at work could use up a failure that is armed for whatever thread.
  window->waitForSegmentLoader();
  const std::string missing = dir.file("missing.txt");
  const QString numbersFile = QString::fromStdString(dir.write("more.txt", "1\r\n2\r\n"));
  enum class Failure {
    WorkThread,    // memory runs out on the work's thread
    ListSized,     // an allocation as large as a list fails, on whatever thread (the window's)
    MissingFile,   // the file chosen cannot be read
  };
  struct Case {
    const char* button;
    Failure failure;
    std::string message;
    std::string chosen = {};  //!< the file the command is given; empty: the missing one or a file of numbers
  };
  const std::string unreadable = "无法读取文件“" + missing + "”（No such file or directory）";
  // The two lists' versions of a command need not run on the same thread: spSkinButton16 fails on
  // the work's thread, while spSkinButton31, its counterpart for the target, needs the failure
  // that strikes on any.
  const Case cases[] = {
      {"spSkinButton11", Failure::WorkThread, "号码排序失败：内存不足"},
      {"spSkinButton27", Failure::WorkThread, "号码排序失败：内存不足"},
      {"spSkinButton13", Failure::WorkThread, "号码乱序失败：内存不足"},
      {"spSkinButton28", Failure::WorkThread, "号码乱序失败：内存不足"},
      {"spSkinButton16", Failure::WorkThread, "消除重号失败：内存不足"},
      {"spSkinButton31", Failure::ListSized, "消除重号失败：内存不足"},
      {"spSkinButton10", Failure::WorkThread, "滤除号码失败：内存不足"},
      {"btnfilter", Failure::MissingFile, "滤除号码失败：" + unreadable},
      {"spSkinButton26", Failure::MissingFile, "滤除号码失败：" + unreadable},
      {"spSkinButton6", Failure::MissingFile, "导入文件失败：" + unreadable},
      {"spSkinButton1", Failure::WorkThread, "导入文件失败：内存不足"},
      {"spSkinButton15", Failure::ListSized, "粘贴号码失败：内存不足"},
      {"spSkinButton18", Failure::ListSized, "复制失败：内存不足"},
      {"spSkinSpeedButton8", Failure::ListSized, "移动号码失败：内存不足"},
      {"btnall", Failure::WorkThread, "导出失败：内存不足\n列表中的号码未被清除。", dir.file("export.txt")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    // Full lists on their second pages and a full clipboard, so that a change of any shows.
    window->replaceList(ListSide::Source, numbered(20000));
    window->replaceList(ListSide::Target, numbered(20000, 500000));
    click("spSkinButton33");
    click("btnnext");
    click("btnDnext");
    const auto source = contents(window->sourceNumbers()), target = contents(window->targetNumbers());
    const auto clipboard = contents(window->clipboardNumbers());
    messages.texts.clear();
    messages.captions.clear();
    // Set afresh for each case, so that an answer left unused by a command that opens no file
    // cannot reach the next one.
    chooser.answers = {!c.chosen.empty()                     ? QString::fromStdString(c.chosen)
                       : c.failure == Failure::MissingFile ? QString::fromStdString(missing)
                                                           : numbersFile};
    // Lists of 20000 entries ask for 320 KB and more at once; the window itself never does.
    if (c.failure == Failure::WorkThread) test::failAllocation({0, 0, kWorkThreadName});
    // At 16 bytes an entry, 20000 entries make 320000 bytes, just over the floor of 300000, so the
    // list's allocation fails and smaller ones pass.
    if (c.failure == Failure::ListSized) test::failAllocation({0, 300000, nullptr});
    click(c.button);
    waitIdle();
    // Asked before the cancel, which would hide a failure that never struck; the cancel then keeps
    // such a leftover out of the next case's setup.
    EXPECT_FALSE(test::allocationFailurePending()) << "the command never ran out of memory";
    test::cancelAllocationFailure();
    EXPECT_EQ(messages.texts, std::vector<std::string>{c.message});
    EXPECT_EQ(messages.captions, std::vector<std::string>(messages.texts.size(), "提示"));
    EXPECT_EQ(contents(window->sourceNumbers()), source);
    EXPECT_EQ(contents(window->targetNumbers()), target);
    EXPECT_EQ(contents(window->clipboardNumbers()), clipboard);
    EXPECT_EQ(window->sourcePage(), 2) << "the views are not refreshed";
    EXPECT_EQ(window->targetPage(), 2);
    EXPECT_FALSE(child("pro1")->isVisible());
    EXPECT_TRUE(child(c.button)->isEnabled()) << "the lists are free again";
  }
}

// Both commands return true here although their work fails: the result only says that the work was
// started, and the failure arrives later as a message.
TEST_F(Workers, GenerationAndStatisticsThatFailSayWhy) {
  start();
  window->waitForSegmentLoader();
  window->replaceList(ListSide::Source, numbered(300));
  click("btnnext");
  // Larger than a progress report, which the work would simply leave out.
  test::failAllocation({0, 4096, kWorkThreadName});
  ASSERT_TRUE(window->insertSegments({"1380013"}));
  waitIdle();
  EXPECT_FALSE(test::allocationFailurePending());
  EXPECT_EQ(messages.texts, std::vector<std::string>{"生成号码失败：内存不足"});
  EXPECT_EQ(contents(window->sourceNumbers()), contents(numbered(300))) << "the old entries stay";
  EXPECT_EQ(window->sourcePage(), 2);

  test::failAllocation({0, 4096, kWorkThreadName});
  ASSERT_TRUE(window->showStats(ListSide::Source));
  waitIdle();
  EXPECT_FALSE(test::allocationFailurePending());
  test::cancelAllocationFailure();
  EXPECT_EQ(messages.texts.back(), "号码统计失败：内存不足");
  EXPECT_EQ(window->findChild<QDialog*>(), nullptr) << "no statistics to show";
}

// No error is recorded as an empty string, bad_alloc arrives as the kind OutOfMemory and
// runtime_error with its own message. The vector has no lock, so completions have to run on the
// thread that waits here.
TEST(BackgroundTasks, CompletionGetsWhatTheWorkThrewAndWaitsForStop) {
  QObject receiver;
  std::vector<std::string> done;
  auto record = [&](const std::optional<Error>& e) {
    done.push_back(!e ? "" : e->kind == ErrorKind::OutOfMemory ? "(out of memory)" : e->message);
  };
  {
    BackgroundTasks tasks(&receiver);
    tasks.run([](const StopFlag&) { throw std::runtime_error("broken"); }, record);
    tasks.run([](const StopFlag&) { throw std::bad_alloc(); }, record);
    tasks.run([](const StopFlag&) {}, record);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 3; }));
    EXPECT_EQ(tasks.running(), 0);
    bool stopped = false;
    tasks.run([&](const StopFlag& stop) {
      while (!stop) QThread::msleep(1);
      stopped = true;
    }, nullptr);
  }  // destroying the tasks stops and joins the endless one
  // The three tasks may finish in any order, so the results are sorted before the comparison.
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<std::string>{"", "(out of memory)", "broken"}));
}

}  // namespace
}  // namespace vornix::test
