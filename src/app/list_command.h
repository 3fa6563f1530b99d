#pragma once
// A command of the window on its lists, as the one boundary that runs every such command sees
// it (Tfhmain::runOnLists): what the user knows it as, which lists it reads and changes, where
// its work runs and what the gauge shows meanwhile, and how a failure of it is told.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/list_hold.h"
#include "platform/result.h"

namespace vornix {

//! Where a command's work runs.
enum class RunOn {
  Worker,        //!< a thread of its own; the window goes on meanwhile
  WindowThread,  //!< a loop on the window's thread that lets its events run (UiThreadLoop)
};

//! What the gauge shows while the work runs.
enum class GaugeShows {
  Nothing,
  Busy,   //!< the busy ramp: the work reports no positions
  Count,  //!< the work's own start, positions and done
};

//! What undo keeps of each list a command changes, to give it back as it was before.
enum class UndoKeeps {
  Copy,      //!< a copy of the list, taken on the work's thread before the work (an edit in place)
  Length,    //!< where the list ended: the command only appends to it
  SetAside,  //!< the old list itself, which the command hands over with Tfhmain::setAside (a clear, an
             //!< export, a replacement): moved, never copied
  Nothing,   //!< no step (undo and redo themselves)
};

struct ListCommand {
  //! As the user knows it ("号码排序"); a failure is told as "NAME失败：…".
  std::string name{};
  //! The lists it may change and those it only reads: every one is held until its last step.
  std::vector<ListSide> changes{};
  std::vector<ListSide> reads{};
  RunOn runs = RunOn::Worker;
  GaugeShows gauge = GaugeShows::Busy;
  //! A file it reads, named when reading it fails.
  std::string file{};
  //! The hold of the command this one goes on with (a drop's next file): the list it holds
  //! does not refuse this command.
  std::shared_ptr<ListHold> continues{};
  //! The failure as the user reads it, from the error; unset: by the name (and the file).
  std::function<std::string(const Error& error)> failureText{};
  //! Runs after a failure, before it is told: shows what the failed work left.
  std::function<void()> failed{};
  //! Whether "停止" may end it: a stop leaves its lists as they were before it (or, for an
  //! export, the files written so far, which stoppedText names).
  bool stoppable = false;
  //! A stoppable edit in place: a stop gives its lists back from the copies undo took before its
  //! work. Offered only where those copies are kept (not beyond the undo budget, not when a copy
  //! ran out of memory); otherwise it runs to its end.
  bool stopPutsBack = false;
  //! What is said once the user has stopped it; unset: nothing.
  std::function<std::string()> stoppedText{};
  //! What undo keeps of the source and target lists it changes (the clipboard is not undone);
  //! a list handed over with setAside is kept as handed whatever this says.
  UndoKeeps keeps = UndoKeeps::Copy;

  //! Every list it holds: those it changes, then those it reads.
  std::vector<ListSide> held() const {
    std::vector<ListSide> all = changes;
    all.insert(all.end(), reads.begin(), reads.end());
    return all;
  }
};

//! Sees every command on the lists run: the one place where a command's lists are known as they
//! were before it and as it left them (the hook of undo and of the saved session).
class ListCommandObserver {
public:
  virtual ~ListCommandObserver() = default;
  //! The command's lists are held and still as they were; its work starts next.
  virtual void commandStarting(const ListCommand& command) = 0;
  //! The command has ended: `error` is null when it succeeded (its last step has run and its
  //! lists are as it left them), else why it failed or stopped. A command whose window closes
  //! while its work runs never ends.
  virtual void commandEnded(const ListCommand& command, const Error* error) = 0;
};

}  // namespace vornix
