#pragma once
// The undo and redo of the commands on the source and target lists: a step per command that
// changed them, keeping the cheapest "before" its command declares (a copy, an old length, the
// old list moved aside), a stack of steps per list within a memory budget, oldest dropped first.
// A step of a move covers both lists and is undone and redone as one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/list_command.h"
#include "lists/number_list.h"

namespace vornix {

struct ListStep {
  struct Part {
    ListSide side = ListSide::Source;
    UndoKeeps keeps = UndoKeeps::Copy;
    NumberList::Mark mark{};  //!< Length: where the list ended before the command (or before a redo)
    //! The other state of the list: as it was before (Copy, SetAside) while the step is done, as
    //! the command left it while undone; for Length, the appended entries while undone.
    NumberList list;
    bool given = false;     //!< SetAside: the command has handed its old list over
    bool taken = false;     //!< Copy: keepBefore has taken it (a work stopped before it began has none)
    std::size_t count = 0;  //!< the entries the step is about, as its tooltip names them
  };
  std::string name;
  std::vector<Part> parts;
  std::uint64_t order = 0;  //!< when it was done or last undone: Ctrl+Z and Ctrl+Y take the latest

  bool covers(ListSide side) const;
  std::size_t bytes() const;
  std::size_t count() const;
};

class ListHistory {
public:
  //! The steps a list keeps at most (well above the twenty asked for); fewer when the budget is reached.
  static constexpr std::size_t kMaxSteps = 100;

  ListHistory(NumberList& source, NumberList& target) : lists_{&source, &target} {}

  void setBudget(std::size_t bytes) { budget_ = bytes; }
  std::size_t budget() const { return budget_; }

  // The boundary's side, on the window's thread unless said otherwise.
  //! A command starts on its held lists: the step it will record, or null when it keeps nothing.
  std::shared_ptr<ListStep> starting(const ListCommand& command);
  //! On the work's thread, before its work: takes the copies the step keeps. A copy that cannot
  //! be made leaves that list without undo (its history is forgotten) rather than failing the work.
  void keepBefore(ListStep& step);
  //! A command that runs now hands the old list of `side` over (moved).
  void setAside(ListSide side, NumberList&& old);
  //! The command has ended: a step of one that succeeded is recorded, else dropped.
  void ended(const std::shared_ptr<ListStep>& step, bool succeeded);
  //! Whether every list of `step` keeps a copy (taken by keepBefore, or still to be taken):
  //! what a stopped edit in place needs to give its lists back.
  static bool keepsCopies(const ListStep* step);
  //! A stopped command's lists as they were before it, from the copies taken (swaps: cannot
  //! fail). ended() then drops the step: nothing to undo.
  void putBack(ListStep& step);
  //! The list was changed outside the commands: its steps can no longer be applied.
  void forget(ListSide side);

  // Undo and redo.
  //! The step that the undo (redo) of `side` would apply: its latest, if it is also the latest of
  //! every other list it covers; null otherwise.
  std::shared_ptr<ListStep> undoable(ListSide side) const { return top(undo_, side); }
  std::shared_ptr<ListStep> redoable(ListSide side) const { return top(redo_, side); }
  //! The latest step of either list that can be undone (redone), or null.
  std::shared_ptr<ListStep> latestUndoable() const { return latest(undo_); }
  std::shared_ptr<ListStep> latestRedoable() const { return latest(redo_); }
  //! The latest step of `side` when another list it covers has later steps, else null.
  std::shared_ptr<ListStep> blockedUndo(ListSide side) const;
  //! Takes the step off its stacks for its undo (redo) to run; give it back with undone() (redone())
  //! when that succeeded, or restore() when it failed.
  void take(const std::shared_ptr<ListStep>& step);
  void undone(const std::shared_ptr<ListStep>& step);
  void redone(const std::shared_ptr<ListStep>& step);
  void restore(const std::shared_ptr<ListStep>& step, bool wasUndo);
  //! Applies the undo (redo) of `step` to the lists: a swap, or the appended entries cut off
  //! (appended again). When memory runs out, the lists are left as they were.
  void applyUndo(ListStep& step);
  void applyRedo(ListStep& step);

  //! How many steps `side` can undo, and whether older ones were dropped to keep the budget.
  std::size_t undoDepth(ListSide side) const { return undo_[index(side)].size(); }
  bool droppedOlder(ListSide side) const { return dropped_[index(side)]; }
  std::size_t bytes() const;

private:
  using Stack = std::deque<std::shared_ptr<ListStep>>;
  static std::size_t index(ListSide side) { return side == ListSide::Target ? 1 : 0; }
  NumberList& list(ListSide side) { return *lists_[index(side)]; }
  std::shared_ptr<ListStep> top(const std::array<Stack, 2>& stacks, ListSide side) const;
  std::shared_ptr<ListStep> latest(const std::array<Stack, 2>& stacks) const;
  void removeEverywhere(std::array<Stack, 2>& stacks, const std::shared_ptr<ListStep>& step);
  void clearRedo(ListSide side);
  void push(std::array<Stack, 2>& stacks, const std::shared_ptr<ListStep>& step);
  void keepWithinBudget();

  std::array<NumberList*, 2> lists_;
  std::array<Stack, 2> undo_, redo_;
  std::array<std::shared_ptr<ListStep>, 2> pending_;  //!< the running command's step of each list
  std::array<bool, 2> dropped_{};
  std::size_t budget_ = std::size_t{1} << 30;
  std::uint64_t clock_ = 0;
};

}  // namespace vornix
