#include "app/background_task.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <thread>

#include "common/failure_text.h"

namespace vornix {

void PostedProgress::start(std::int64_t total) { post(kProgressStart, total); }
void PostedProgress::position(std::int64_t reached) { post(kProgressPosition, reached); }
void PostedProgress::done() { post(kProgressDone, 0); }

void PostedProgress::post(int kind, qint64 value) noexcept {
  try {
    auto* event = new ListProgressEvent(kind, value);
    releaseToWindowQueue();
    QCoreApplication::postEvent(receiver_, event);
  } catch (...) {
    // The gauge only shows how far the work is; the work itself must not fail for it.
  }
}

//! What a work's thread and its completion share.
struct BackgroundTasks::State {
  StopFlag stop{false};
  std::optional<Error> thrown;  //!< written by the work's thread before it hands over its end
  bool cancelled = false;  //!< on the receiver's thread only: the completion is dropped
  Done done;
};

void BackgroundTasks::run(Work work, Done done) {
  if (cancelled_) return;
  auto state = std::make_shared<State>();
  state->done = std::move(done);
  const std::uint64_t id = ++lastId_;
  tasks_.push_back({id, {}, state});  // first, so that a close cancels even a work that never started
  try {
    tasks_.back().thread = platform::Thread(
        [this, id, state, work = std::move(work)] {
          try {
            work(state->stop);
          } catch (...) {
            state->thrown = currentError();  // the completion handler tells the user
          }
          handOver(id, state);
        },
        kWorkThreadName);
  } catch (...) {
    // No thread to be had: the completion still runs, and says so.
    state->thrown = currentError();
    QMetaObject::invokeMethod(receiver_, [this, id, state] { complete(id, state); }, Qt::QueuedConnection);
  }
}

void BackgroundTasks::handOver(std::uint64_t id, const std::shared_ptr<State>& state) {
  // The completion runs on the receiver's thread after the work, so it always sees the work's
  // whole effect. Memory that runs out just now is waited for: a lost completion would keep its
  // lists held for good.
  for (;;) {
    try {
      QMetaObject::invokeMethod(receiver_, [this, id, state] { complete(id, state); }, Qt::QueuedConnection);
      return;
    } catch (...) {
      if (state->stop.load()) return;  // the receiver is going: nobody waits for the completion
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
}

void BackgroundTasks::complete(std::uint64_t id, const std::shared_ptr<State>& state) {
  if (state->cancelled) return;  // the thread and its task are gone already
  const auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.id == id; });
  if (it != tasks_.end()) {
    it->thread.join();  // its work has handed over its end: the thread is ending
    tasks_.erase(it);
  }
  if (state->done) state->done(state->thrown);
}

void BackgroundTasks::stopAndWaitAll() {
  for (Task& t : tasks_) t.state->stop.store(true);
  for (Task& t : tasks_) t.thread.join();
}

void BackgroundTasks::cancelAll() {
  cancelled_ = true;
  stopAndWaitAll();
  for (Task& t : tasks_) t.state->cancelled = true;
  tasks_.clear();
}

BackgroundTasks::~BackgroundTasks() { cancelAll(); }

int BackgroundTasks::running() const { return static_cast<int>(tasks_.size()); }

}  // namespace vornix
