#include <QListView>
#include <QProgressBar>

#include <QThread>

#include <algorithm>

#include "app/background_task.h"
#include "window_fixture.h"

namespace vornix::test {
namespace {

using Workers = WindowTest;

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
  const auto target = contents(window->targetNumbers());
  EXPECT_EQ(target.front(), "-1");
  EXPECT_EQ(target.back(), "010") << "25 digits count as 0, 010 as 10";
  EXPECT_TRUE(child("spSkinButton11")->isEnabled());
}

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
  click("spSkinButton31");
  EXPECT_EQ(contents(window->targetNumbers()), (std::vector<std::string>{"1", "2"})) << "the target is always reordered";
  EXPECT_EQ(messages.texts.back(), "共清除[0]个重复号码！");
  EXPECT_FALSE(child("pro1")->isVisible());
}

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

TEST_F(Workers, AFailedFilterStillRunsItsCompletion) {
  start();
  window->replaceList(ListSide::Source, numbered(300));
  window->replaceList(ListSide::Target, numbered(300));
  click("btnnext");
  click("btnDnext");
  ASSERT_EQ(window->sourcePage(), 2);
  const QString missing = QString::fromStdString(dir.file("missing.txt"));
  chooser.answers = {missing, missing};
  click("btnfilter");
  waitIdle();
  EXPECT_EQ(window->sourceNumbers().size(), 300u);
  EXPECT_EQ(window->sourcePage(), 1) << "the completion handler refreshed the unchanged view";
  click("spSkinButton26");
  EXPECT_EQ(window->targetPage(), 2) << "the target filter changes nothing and does not refresh";
}

TEST(BackgroundTasks, CompletionRunsAfterAFailureAndWaitsForStop) {
  QObject receiver;
  std::vector<int> done;
  {
    BackgroundTasks tasks(&receiver);
    tasks.run([](const StopFlag&) { throw std::runtime_error("broken"); }, [&](bool ok) { done.push_back(ok ? 1 : 0); });
    tasks.run([](const StopFlag&) {}, [&](bool ok) { done.push_back(ok ? 1 : 0); });
    ASSERT_TRUE(waitUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(tasks.running(), 0);
    bool stopped = false;
    tasks.run([&](const StopFlag& stop) {
      while (!stop) QThread::msleep(1);
      stopped = true;
    }, nullptr);
  }  // destroying the tasks stops and joins the endless one
  std::sort(done.begin(), done.end());
  EXPECT_EQ(done, (std::vector<int>{0, 1}));
}

}  // namespace
}  // namespace vornix::test
