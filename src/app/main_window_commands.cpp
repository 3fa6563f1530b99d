// The one boundary of the window's commands on its lists: it takes the holds, drives the gauge,
// runs the work on a worker or in a loop on the window's thread, hands the work's value to the
// command's last step and tells a failure, the lists left as the work left them.

#include <QPushButton>

#include "app/gauge.h"
#include "app/main_window.h"
#include "common/failure_text.h"
#include "common/messages.h"

namespace vornix {

//! One command on its way: what it is, its holds and its last step.
struct Tfhmain::CommandRun {
  ListCommand command;
  std::vector<std::shared_ptr<ListHold>> holds;
  std::function<void()> then;
  StopFlag stopped{false};  //!< "停止" was pressed and takes effect (read by the work before it starts)
  StopFlag pressed{false};  //!< "停止" was pressed, whether or not it takes effect
  //! A stop would leave its lists part-changed (an edit in place whose copies could not be
  //! taken): "停止" does nothing to it from now on.
  StopFlag refused{false};
  std::uint64_t task = 0;   //!< its worker, once started
  std::shared_ptr<ListStep> step;  //!< what its undo keeps, or null
  std::size_t sizes[2] = {};       //!< of the source and target lists when it started
};

void Tfhmain::setUpStopButton() {
  stopOffer_.setSingleShot(true);
  stopOffer_.setInterval(kStopOfferMs);
  connect(&stopOffer_, &QTimer::timeout, this, &Tfhmain::offerStop);
  connect(btnstop, &QPushButton::clicked, this, &Tfhmain::btnstopClick);
}

void Tfhmain::offerStop() {
  std::erase_if(stoppable_, [](const std::weak_ptr<CommandRun>& r) {
    const std::shared_ptr<CommandRun> run = r.lock();
    return !run || run->refused.load();
  });
  btnstop->setVisible(!stoppable_.empty());
}

void Tfhmain::btnstopClick() {
  for (const std::weak_ptr<CommandRun>& weak : stoppable_) {
    std::shared_ptr<CommandRun> run = weak.lock();
    if (!run) continue;
    // Pressed first, refused read after: the work that refuses reads pressed after setting refused.
    run->pressed.store(true);
    if (run->refused.load()) continue;
    run->stopped.store(true);
    if (run->task) tasks_.stop(run->task);
  }
}

bool Tfhmain::mayRun(const ListCommand& command) const {
  if (loop_.closing()) return false;
  for (ListSide side : command.held()) {
    const bool continued = command.continues && command.continues->side() == side;
    if (holds_.isHeld(side) && !continued) return false;
  }
  return true;
}

bool Tfhmain::runCommand(ListCommand command, CommandWork work, std::function<void()> then) {
  if (!mayRun(command)) return false;
  auto run = std::make_shared<CommandRun>();
  run->command = std::move(command);
  run->then = std::move(then);
  for (ListSide side : run->command.held()) run->holds.push_back(holds_.hold(side));
  run->sizes[0] = SourceNumbers.size();
  run->sizes[1] = TargetNumbers.size();
  run->step = history_.starting(run->command);
  if (observer_) observer_->commandStarting(run->command);
  // An edit in place stops only where its copies are kept: otherwise it is not offered.
  if (run->command.stoppable && (!run->command.stopPutsBack || ListHistory::keepsCopies(run->step.get()))) {
    // Offered once the command has run a while: a short one ends before the button could help.
    stoppable_.push_back(run);
    if (!stopOffer_.isActive() && !btnstop->isVisible()) stopOffer_.start();
  }
  const bool counted = run->command.gauge == GaugeShows::Count;
  if (run->command.gauge == GaugeShows::Busy) gauge_->setBusy(true);
  if (run->command.runs == RunOn::Worker) {
    auto outcome = std::make_shared<Result<void>>();
    run->task = tasks_.run(
        [this, work = std::move(work), outcome, counted, run = run.get(), step = run->step](const StopFlag& stop) {
          // A stop pressed before the thread started (its flag set before it was made).
          if (run->stopped.load()) {
            *outcome = stoppedError();
            return;
          }
          if (step) history_.keepBefore(*step);
          if (!keptForStop(*run)) {
            *outcome = stoppedError();  // pressed before the work began: nothing changed
            return;
          }
          PostedProgress progress(this);
          *outcome = work(WorkControl{counted ? &progress : nullptr, &stop});
        },
        [this, run, outcome](const std::optional<Error>& thrown) {
          finishCommand(*run, thrown ? Result<void>(*thrown) : std::move(*outcome));
        });
    return true;
  }
  Result<void> outcome;
  {
    UiThreadLoop::Scope scope(loop_);
    UiThreadLoop::Progress progress(loop_, *gauge_, &run->stopped);
    try {
      // "停止" and a close end the loop at its next step, through its progress and its flag.
      if (run->stopped.load()) {
        outcome = stoppedError();
      } else {
        if (run->step) history_.keepBefore(*run->step);
        keptForStop(*run);  // nothing can have been pressed meanwhile on this thread
        outcome = work(WorkControl{counted ? &progress : nullptr, &run->stopped});
      }
    } catch (...) {
      outcome = currentError();
    }
  }
  finishCommand(*run, std::move(outcome));
  return true;
}

bool Tfhmain::keptForStop(CommandRun& run) {
  if (!run.command.stopPutsBack || ListHistory::keepsCopies(run.step.get())) return true;
  // A copy ran out of memory: from now on a stop is refused and the work runs to its end.
  run.refused.store(true);
  QMetaObject::invokeMethod(this, &Tfhmain::offerStopAgain, Qt::QueuedConnection);
  if (!run.pressed.load()) return true;
  run.stopped.store(true);  // pressed before the refusal: the work does not begin
  return false;
}

void Tfhmain::offerStopAgain() {
  if (btnstop->isVisible()) offerStop();
}

void Tfhmain::finishCommand(CommandRun& run, Result<void> outcome) {
  if (run.command.gauge == GaugeShows::Busy) gauge_->setBusy(false);
  else if (run.command.gauge == GaugeShows::Count) gauge_->end();  // also after work that ended early
  run.holds.clear();  // the lists are free again before the last step shows anything
  std::erase_if(stoppable_, [&](const std::weak_ptr<CommandRun>& r) { return r.expired() || r.lock().get() == &run; });
  if (stoppable_.empty()) {
    stopOffer_.stop();
    btnstop->hide();
  }
  if (outcome && loop_.closing()) outcome = stoppedError();  // a closing window changes nothing more
  // Stopped by the user: work that ended early leaves the lists as they were (a stoppable
  // command's promise) and says nothing; work that had ended anyway goes on to its last step.
  const bool userStopped = run.stopped.load() && !loop_.closing() && !outcome;
  if (userStopped) outcome = stoppedError();
  if (outcome) {
    try {
      run.then();
    } catch (...) {
      outcome = currentError();  // a last step that fails changes nothing (say, an append)
    }
  }
  run.then = nullptr;  // what it holds (a drop's own hold) goes now
  if (userStopped && run.command.stopPutsBack && ListHistory::keepsCopies(run.step.get()))
    history_.putBack(*run.step);  // as it was: the view still shows it so
  if (userStopped) {
    if (run.command.stoppedText) showInformation(QString::fromStdString(run.command.stoppedText()));
  } else if (!outcome) {
    tellFailure(run.command, outcome.failure());
  }
  history_.ended(run.step, bool(outcome));
  run.step = nullptr;
  showHistory();
  // The session follows every list the command changed (a failed one changed none, but a
  // selection that failed part-way).
  bool changed[2] = {};
  for (ListSide side : run.command.changes) {
    if (side == ListSide::Clipboard) continue;
    const std::size_t i = side == ListSide::Source ? 0 : 1;
    changed[i] = outcome || list(side).size() != run.sizes[i];
  }
  if (changed[0] || changed[1]) saveSession(changed[0], changed[1]);
  if (observer_) observer_->commandEnded(run.command, outcome ? nullptr : &outcome.failure());
  updateToolTips();  // the clipboard's count, and a list changed without a page shown
}

void Tfhmain::tellFailure(const ListCommand& command, const Error& error) {
  if (loop_.closing()) return;  // a closing window reports nothing more
  if (command.failed) command.failed();
  const std::string lead = command.name + "失败";
  const std::string text = command.failureText ? command.failureText(error)
                           : command.file.empty() ? workFailureText(lead, error)
                                                  : fileReadFailureText(lead, command.file, error);
  ShowSkinMessage(text, "提示", MessageKind::Information);
}

}  // namespace vornix
