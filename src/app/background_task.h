#pragma once
// The Qt side of list workers: the work runs on a thread of its own; its progress reaches the
// main window as posted list-progress events; its completion handler runs on the UI thread
// after the work has ended, also when the work failed.

#include <QEvent>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/queue_handoff.h"
#include "common/failure_text.h"
#include "lists/progress.h"
#include "platform/thread.h"

namespace vornix {

//! The window message number of list progress, kept as the event's own number.
inline constexpr int kListProgressMessage = 0x8D2;
//! wParam values of a list-progress event.
enum ListProgressKind : int { kProgressStart = 1, kProgressPosition = 2, kProgressDone = 3 };

class ListProgressEvent final : public QEvent {
public:
  static QEvent::Type eventType() { return static_cast<QEvent::Type>(QEvent::User + kListProgressMessage); }
  ListProgressEvent(int kind, qint64 value) : QEvent(eventType()), kind_(kind), value_(value) {}
  //! Read on the window's thread, once the event has come through its queue.
  int kind() const {
    acquireFromWindowQueue();
    return kind_;
  }
  qint64 value() const {
    acquireFromWindowQueue();
    return value_;
  }

private:
  int kind_;
  qint64 value_;
};

//! A progress sink that posts list-progress events to `receiver` (never waits for it). It never
//! throws: a report that cannot be made for want of memory is left out, the work goes on.
class PostedProgress final : public ProgressSink {
public:
  explicit PostedProgress(QObject* receiver) : receiver_(receiver) {}
  void start(std::int64_t total) override;
  void position(std::int64_t reached) override;
  void done() override;

private:
  void post(int kind, qint64 value) noexcept;
  QObject* receiver_;
};

//! The name of the threads that run the window's work (a debugger shows it; tests look for it).
inline constexpr char kWorkThreadName[] = "vornix-work";

class BackgroundTasks {
public:
  //! Completion handlers run on `receiver`'s thread and never after it is gone.
  explicit BackgroundTasks(QObject* receiver) : receiver_(receiver) {}
  //! Stops and waits for every running work; completion handlers not yet run are dropped.
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  using Work = std::function<void(const StopFlag& stop)>;
  //! What the work threw (as currentError() reads it), or nothing when it threw nothing.
  using Done = std::function<void(const std::optional<Error>& thrown)>;
  //! Runs `work` on a new thread (named kWorkThreadName); then `done` on the UI thread with what
  //! the work threw, or why no thread could be started.
  void run(Work work, Done done);

  //! Asks every running work to stop and waits until all have ended; their completion
  //! handlers still run from the event loop.
  void stopAndWaitAll();
  //! Stops and waits for every running work and drops its completion handler, also one that
  //! is already queued: for a window that is closing, whose handlers must show nothing more.
  //! Work handed to run() afterwards is dropped.
  void cancelAll();
  int running() const;

private:
  struct State;
  struct Task {
    std::uint64_t id = 0;
    platform::Thread thread;
    std::shared_ptr<State> state;
  };
  //! On the work's thread, once the work has ended: queues its completion for the receiver.
  void handOver(std::uint64_t id, const std::shared_ptr<State>& state);
  //! On the receiver's thread: joins the work's thread and runs the completion handler.
  void complete(std::uint64_t id, const std::shared_ptr<State>& state);

  QObject* receiver_;
  std::vector<Task> tasks_;
  std::uint64_t lastId_ = 0;
  bool cancelled_ = false;
};

}  // namespace vornix
