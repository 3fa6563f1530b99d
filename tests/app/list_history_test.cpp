#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/list_history.h"
#include "lists/failing_allocation.h"
#include "support/number_lists.h"

namespace vornix::test {
namespace {

NumberList entries(std::size_t count, std::size_t first) {
  NumberList list;
  for (std::size_t i = 0; i < count; ++i) list.append(std::to_string(13800000000 + first + i));
  return list;
}

//! One command through the history as the boundary runs it: started, its copies taken, its work, ended.
void command(ListHistory& history, UndoKeeps keeps, const std::function<void()>& work) {
  ListCommand c{.name = "号码排序", .changes = {ListSide::Source}, .keeps = keeps};
  std::shared_ptr<ListStep> step = history.starting(c);
  if (step) history.keepBefore(*step);
  work();
  history.ended(step, true);
}

TEST(ListHistory, TheBudgetDropsTheOldestCopiesWhileAppendsCostNothing) {
  NumberList source = entries(1000, 0), target;
  ListHistory history(source, target);
  const std::size_t copy = source.memoryBytes();
  history.setBudget(copy * 5 / 2);  // room for two copies of the list
  std::vector<std::vector<std::string>> states{contents(source)};
  for (std::size_t k = 1; k <= 5; ++k) {
    command(history, UndoKeeps::Copy, [&] { source = entries(1000, k * 1000); });
    states.push_back(contents(source));
  }
  EXPECT_EQ(history.undoDepth(ListSide::Source), 2u);
  EXPECT_TRUE(history.droppedOlder(ListSide::Source));
  EXPECT_LE(history.bytes(), history.budget());
  for (std::size_t back = 1; back <= 2; ++back) {
    std::shared_ptr<ListStep> step = history.undoable(ListSide::Source);
    ASSERT_NE(step, nullptr);
    history.take(step);
    history.applyUndo(*step);
    history.undone(step);
    EXPECT_EQ(contents(source), states[5 - back]);
  }
  EXPECT_EQ(history.undoable(ListSide::Source), nullptr) << "the older steps are gone";

  // Appends keep only their length: many more than twenty fit in the same budget.
  NumberList appended, other;
  ListHistory appends(appended, other);
  appends.setBudget(copy * 5 / 2);
  for (int k = 0; k < 30; ++k) command(appends, UndoKeeps::Length, [&] { appended.append(entries(1000, 0)); });
  EXPECT_EQ(appends.undoDepth(ListSide::Source), 30u);
  EXPECT_FALSE(appends.droppedOlder(ListSide::Source));
  // Undoing one of them cuts its entries off and keeps them for the redo.
  std::shared_ptr<ListStep> last = appends.undoable(ListSide::Source);
  appends.take(last);
  appends.applyUndo(*last);
  appends.undone(last);
  EXPECT_EQ(appended.size(), 29000u);
  appends.take(last);
  appends.applyRedo(*last);
  appends.redone(last);
  EXPECT_EQ(appended.size(), 30000u);
}

TEST(ListHistory, ACopyThatRunsOutOfMemoryLetsTheCommandRunWithoutUndo) {
  NumberList source = entries(1000, 0), target;
  ListHistory history(source, target);
  command(history, UndoKeeps::Copy, [&] { source = entries(1000, 1000); });
  ASSERT_EQ(history.undoDepth(ListSide::Source), 1u);
  failAllocation({0, source.memoryBytes() / 2, nullptr});
  command(history, UndoKeeps::Copy, [&] { source = entries(10, 0); });
  EXPECT_FALSE(allocationFailurePending());
  cancelAllocationFailure();
  EXPECT_EQ(contents(source), contents(entries(10, 0))) << "the command ran";
  EXPECT_EQ(history.undoDepth(ListSide::Source), 0u) << "no step, and none before it that would now be wrong";
}

TEST(ListHistory, AListBeyondTheWholeBudgetIsNotCopiedAndLosesItsSteps) {
  NumberList source = entries(100, 0), target;
  ListHistory history(source, target);
  history.setBudget(source.memoryBytes() * 3);
  command(history, UndoKeeps::Copy, [&] { source = entries(100, 100); });
  ASSERT_EQ(history.undoDepth(ListSide::Source), 1u);
  command(history, UndoKeeps::Copy, [&] { source = entries(1000, 0); });  // grows past the budget
  command(history, UndoKeeps::Copy, [&] { source = entries(10, 0); });     // copied beyond it: no step
  EXPECT_EQ(history.undoDepth(ListSide::Source), 0u) << "a step past the uncopied one could not be undone";
}

// A stopped edit in place: its lists back from the copies, both of a selection, and no step,
// the steps before it kept; a list whose copy ran out of memory cannot be given back.
TEST(ListHistory, AStoppedCommandsListsArePutBackFromItsCopies) {
  NumberList source = entries(1000, 0), target = entries(500, 5000);
  ListHistory history(source, target);
  command(history, UndoKeeps::Copy, [&] { source = entries(1000, 1000); });
  const auto before = contents(source), targetBefore = contents(target);
  ListCommand select{.name = "挑选号码", .changes = {ListSide::Source, ListSide::Target}};
  std::shared_ptr<ListStep> step = history.starting(select);
  ASSERT_TRUE(ListHistory::keepsCopies(step.get()));
  history.keepBefore(*step);
  source.removeIf([](std::string_view, std::size_t i) { return i < 300; });  // part-way
  target.append(entries(300, 1000));
  history.putBack(*step);
  history.ended(step, false);
  EXPECT_EQ(contents(source), before);
  EXPECT_EQ(contents(target), targetBefore);
  EXPECT_EQ(history.undoDepth(ListSide::Source), 1u) << "the step before it, and none of its own";
  EXPECT_EQ(history.undoDepth(ListSide::Target), 0u);

  failAllocation({0, source.memoryBytes() / 2, nullptr});
  step = history.starting(select);
  history.keepBefore(*step);
  cancelAllocationFailure();
  EXPECT_FALSE(ListHistory::keepsCopies(step.get()));
  history.ended(step, true);
}

}  // namespace
}  // namespace vornix::test
