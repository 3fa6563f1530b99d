// The undo and redo steps of the commands on the source and target lists.

#include "app/list_history.h"

#include <algorithm>
#include <new>

namespace vornix {

bool ListStep::covers(ListSide side) const {
  return std::any_of(parts.begin(), parts.end(), [side](const Part& p) { return p.side == side; });
}

std::size_t ListStep::bytes() const {
  std::size_t total = 0;
  for (const Part& p : parts) total += p.list.memoryBytes();
  return total;
}

std::size_t ListStep::count() const {
  std::size_t most = 0;
  for (const Part& p : parts) most = std::max(most, p.count);
  return most;
}

// Must run before the command changes anything, so that mark and count describe the lists as they
// were. The step is filed in pending_ under each side, where setAside() finds it; ended() takes it
// out again.
std::shared_ptr<ListStep> ListHistory::starting(const ListCommand& command) {
  if (command.keeps == UndoKeeps::Nothing) return nullptr;
  auto step = std::make_shared<ListStep>();
  step->name = command.name;
  for (ListSide side : command.changes) {
    if (side == ListSide::Clipboard) continue;
    ListStep::Part part;
    part.side = side;
    part.keeps = command.keeps;
    part.mark = list(side).mark();
    part.count = list(side).size();
    // A copy beyond the whole budget would be dropped at once: the list goes without undo.
    if (part.keeps == UndoKeeps::Copy && list(side).memoryBytes() > budget_) part.keeps = UndoKeeps::Nothing;
    // A part lowered to Nothing is still added, so that ended() sees a change without a way back
    // and forgets the list's older steps.
    step->parts.push_back(std::move(part));
  }
  if (step->parts.empty()) return nullptr;
  for (const ListStep::Part& p : step->parts) pending_[index(p.side)] = step;
  return step;
}

void ListHistory::keepBefore(ListStep& step) {
  for (ListStep::Part& p : step.parts) {
    if (p.keeps != UndoKeeps::Copy) continue;
    try {
      p.list = list(p.side).parallelCopy();
      // putBack() relies on this flag: without it, an untaken copy would look the same as the copy
      // of an empty list.
      p.taken = true;
    } catch (const std::bad_alloc&) {
      p.keeps = UndoKeeps::Nothing;  // recorded as a list that cannot be undone
      p.list.clear();
    }
  }
}

// Turns the part into SetAside whatever it kept before and marks it given, which ended() demands
// before it records the step. With no pending step, old is left unmoved with the caller.
void ListHistory::setAside(ListSide side, NumberList&& old) {
  const std::shared_ptr<ListStep>& step = pending_[index(side)];
  if (!step) return;
  for (ListStep::Part& p : step->parts) {
    if (p.side != side) continue;
    p.keeps = UndoKeeps::SetAside;
    p.list = std::move(old);
    p.count = p.list.size();
    p.given = true;
  }
}

bool ListHistory::keepsCopies(const ListStep* step) {
  return step && std::all_of(step->parts.begin(), step->parts.end(),
                             [](const ListStep::Part& p) { return p.keeps == UndoKeeps::Copy; });
}

// Swaps each taken copy in, so the sizes match the marks again and ended() finds no change to
// record.
void ListHistory::putBack(ListStep& step) {
  for (ListStep::Part& p : step.parts) {
    if (p.keeps != UndoKeeps::Copy || !p.taken) continue;  // untouched: its work never began
    list(p.side).swap(p.list);
    p.list.clear();  // what the command left goes now
  }
}

void ListHistory::ended(const std::shared_ptr<ListStep>& step, bool succeeded) {
  if (!step) return;
  for (const ListStep::Part& p : step->parts)
    if (pending_[index(p.side)] == step) pending_[index(p.side)] = nullptr;
  if (!succeeded) {
    // A failed command leaves its lists as they were, but a selection that failed part-way:
    // what it moved is a step its copies can undo; any other change leaves the lists' steps unfit.
    bool changed = false, copies = true;
    // Change is judged by size: a list marked at 1000 entries that now holds 940 has changed. If
    // every part keeps a copy, the code goes on and records the step as for a success.
    for (const ListStep::Part& p : step->parts) {
      changed = changed || list(p.side).size() != p.mark.entries;
      copies = copies && p.keeps == UndoKeeps::Copy;
    }
    if (!changed) return;
    if (!copies) {
      for (const ListStep::Part& p : step->parts) forget(p.side);
      return;
    }
  }
  bool whole = true;
  for (ListStep::Part& p : step->parts) {
    const NumberList& now = list(p.side);
    // An append from 1000 to 1250 entries sets count to 250. A list now shorter than its mark
    // cannot be restored by cutting, so the step is unfit.
    if (p.keeps == UndoKeeps::Length) {
      if (now.size() < p.mark.entries) whole = false;  // not an append after all
      else p.count = now.size() - p.mark.entries;
    }
    if (p.keeps == UndoKeeps::Nothing || (p.keeps == UndoKeeps::SetAside && !p.given)) whole = false;
  }
  if (!whole) {
    for (const ListStep::Part& p : step->parts) forget(p.side);
    return;
  }
  // A new change makes the undone steps of these lists stale, so they go before the step is
  // recorded.
  for (const ListStep::Part& p : step->parts) clearRedo(p.side);
  step->order = ++clock_;
  push(undo_, step);
  keepWithinBudget();
}

void ListHistory::forget(ListSide side) {
  if (side == ListSide::Clipboard) return;
  // A step that covers this list goes from every list's stacks.
  for (auto* stacks : {&undo_, &redo_}) {
    // Works from a copy of the stack, because removeEverywhere() erases from the stack itself.
    const Stack steps = (*stacks)[index(side)];
    for (const auto& step : steps) removeEverywhere(*stacks, step);
  }
  dropped_[index(side)] = false;
}

// A step covering both lists must be last on both stacks. After a move and then a sort of the
// target, the source's last step is the move but the target's is the sort, so the move gives null
// until the sort is undone.
std::shared_ptr<ListStep> ListHistory::top(const std::array<Stack, 2>& stacks, ListSide side) const {
  if (side == ListSide::Clipboard || stacks[index(side)].empty()) return nullptr;
  const std::shared_ptr<ListStep>& step = stacks[index(side)].back();
  for (const ListStep::Part& p : step->parts)
    if (stacks[index(p.side)].empty() || stacks[index(p.side)].back() != step) return nullptr;
  return step;
}

std::shared_ptr<ListStep> ListHistory::latest(const std::array<Stack, 2>& stacks) const {
  std::shared_ptr<ListStep> a = top(stacks, ListSide::Source), b = top(stacks, ListSide::Target);
  // With order 7 for the source and 9 for the target, the target's step wins.
  if (!a || (b && b->order > a->order)) return b;
  return a;
}

std::shared_ptr<ListStep> ListHistory::blockedUndo(ListSide side) const {
  if (side == ListSide::Clipboard || undo_[index(side)].empty() || undoable(side)) return nullptr;
  return undo_[index(side)].back();
}

void ListHistory::take(const std::shared_ptr<ListStep>& step) {
  removeEverywhere(undo_, step);
  removeEverywhere(redo_, step);
}

void ListHistory::undone(const std::shared_ptr<ListStep>& step) {
  // A fresh order makes the step undone last the first to be redone. The budget is checked again
  // because an undo changes what the step stores, such as a tail cut off.
  step->order = ++clock_;
  push(redo_, step);
  keepWithinBudget();
}

void ListHistory::redone(const std::shared_ptr<ListStep>& step) {
  step->order = ++clock_;
  push(undo_, step);
  keepWithinBudget();
}

void ListHistory::restore(const std::shared_ptr<ListStep>& step, bool wasUndo) { push(wasUndo ? undo_ : redo_, step); }

void ListHistory::applyUndo(ListStep& step) {
  // The cuts are made first (they may run out of memory); the swaps cannot fail.
  std::vector<NumberList> tails(step.parts.size());
  for (std::size_t i = 0; i < step.parts.size(); ++i) {
    ListStep::Part& p = step.parts[i];
    if (p.keeps != UndoKeeps::Length) continue;
    const NumberList& now = list(p.side);
    // With the mark at 1000 and 1250 entries now, the last 250 are copied for a later redo.
    tails[i].append(now, p.mark.entries, now.size() - p.mark.entries);
  }
  for (std::size_t i = 0; i < step.parts.size(); ++i) {
    ListStep::Part& p = step.parts[i];
    if (p.keeps == UndoKeeps::Length) {
      list(p.side).rollBack(p.mark);
      p.list.swap(tails[i]);
    } else {
      list(p.side).swap(p.list);
    }
  }
}

// Appends come first because they can fail; the swaps wait until all appends have succeeded, so a
// failure has only appends to take back.
void ListHistory::applyRedo(ListStep& step) {
  std::vector<NumberList::Mark> marks;
  for (ListStep::Part& p : step.parts) marks.push_back(list(p.side).mark());
  std::size_t i = 0;
  try {
    for (; i < step.parts.size(); ++i) {
      ListStep::Part& p = step.parts[i];
      if (p.keeps == UndoKeeps::Length) list(p.side).append(p.list);  // all or nothing
    }
  } catch (...) {
    // Part i failed and left its list alone, so only the parts before it are cut back.
    for (std::size_t j = 0; j < i; ++j)
      if (step.parts[j].keeps == UndoKeeps::Length) list(step.parts[j].side).rollBack(marks[j]);
    throw;
  }
  for (std::size_t k = 0; k < step.parts.size(); ++k) {
    ListStep::Part& p = step.parts[k];
    if (p.keeps == UndoKeeps::Length) {
      p.mark = marks[k];
      p.list.clear();
    } else {
      list(p.side).swap(p.list);
    }
  }
}

// A step on both stacks is one object and is counted once, under the side of its first part: a
// move with the source first is added in pass 0 and skipped in pass 1.
std::size_t ListHistory::bytes() const {
  std::size_t total = 0;
  for (const auto* stacks : {&undo_, &redo_})
    for (std::size_t s = 0; s < 2; ++s)
      for (const auto& step : (*stacks)[s])
        if (step->parts.front().side == (s == 0 ? ListSide::Source : ListSide::Target)) total += step->bytes();
  return total;
}

void ListHistory::removeEverywhere(std::array<Stack, 2>& stacks, const std::shared_ptr<ListStep>& step) {
  for (Stack& s : stacks) s.erase(std::remove(s.begin(), s.end(), step), s.end());
}

void ListHistory::clearRedo(ListSide side) {
  const Stack steps = redo_[index(side)];
  for (const auto& step : steps) removeEverywhere(redo_, step);
}

void ListHistory::push(std::array<Stack, 2>& stacks, const std::shared_ptr<ListStep>& step) {
  for (const ListStep::Part& p : step->parts) stacks[index(p.side)].push_back(step);
}

void ListHistory::keepWithinBudget() {
  // The oldest step goes first: of the undo stacks, then of the redo stacks from their far end.
  auto oldest = [](const std::array<Stack, 2>& stacks) {
    std::shared_ptr<ListStep> found;
    for (const Stack& s : stacks)
      if (!s.empty() && (!found || s.front()->order < found->order)) found = s.front();
    return found;
  };
  auto tooMany = [this] {
    return undo_[0].size() > kMaxSteps || undo_[1].size() > kMaxSteps;
  };
  // Each pass removes one step, or returns when none is left, so the loop ends. Undo steps go
  // before any redo step, and even the step just recorded goes if it alone exceeds the budget.
  while (bytes() > budget_ || tooMany()) {
    std::shared_ptr<ListStep> step = oldest(undo_);
    const bool fromUndo = step != nullptr;
    if (!step) step = oldest(redo_);
    if (!step) return;
    // droppedOlder() speaks of lost undo steps, so a dropped redo step sets no flag.
    if (fromUndo)
      for (const ListStep::Part& p : step->parts) dropped_[index(p.side)] = true;
    removeEverywhere(fromUndo ? undo_ : redo_, step);
  }
}

}  // namespace vornix
