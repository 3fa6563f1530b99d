/*
 * Lets list work on the window's thread share it with the event loop: events handled inside a step
 * may call close(), and the step then ends the work by throwing Closed.
 */
#include "app/ui_thread_loop.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include "app/gauge.h"

namespace vornix {

UiThreadLoop::Scope::~Scope() {
  if (--loop_.depth_ > 0 || !loop_.closePending_) return;
  loop_.closePending_ = false;
  // The zero timer closes the window from the event loop, not from inside this destructor while
  // the ended loop may still be unwinding.
  QTimer::singleShot(0, loop_.window_, &QWidget::close);
}

bool UiThreadLoop::close() {
  closing_.store(true);
  if (depth_ == 0) return true;
  closePending_ = true;  // the loop stops at its next step, then the window closes
  return false;
}

bool UiThreadLoop::letEventsRun() {
  QCoreApplication::processEvents();
  return !closing_.load();
}

void UiThreadLoop::Progress::start(std::int64_t total) { gauge_.begin(total); }

void UiThreadLoop::Progress::position(std::int64_t reached) {
  if (loop_.closing()) throw Closed();
  if (!gauge_.dueForRepaint()) return;
  gauge_.setPosition(reached);
  if (!loop_.letEventsRun()) throw Closed();
}

void UiThreadLoop::Progress::done() { gauge_.end(); }

void UiThreadLoop::Progress::wait() {
  if (!loop_.letEventsRun()) throw Closed();
}

}  // namespace vornix
