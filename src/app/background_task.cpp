#include "app/background_task.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>

namespace vornix {

void PostedProgress::start(std::int64_t total) {
  QCoreApplication::postEvent(receiver_, new ListProgressEvent(kProgressStart, total));
}
void PostedProgress::position(std::int64_t reached) {
  QCoreApplication::postEvent(receiver_, new ListProgressEvent(kProgressPosition, reached));
}
void PostedProgress::done() { QCoreApplication::postEvent(receiver_, new ListProgressEvent(kProgressDone, 0)); }

void BackgroundTasks::run(Work work, std::function<void(bool ok)> done) {
  if (cancelled_) return;
  auto stop = std::make_shared<StopFlag>(false);
  auto ok = std::make_shared<bool>(false);
  auto cancelled = std::make_shared<bool>(false);
  QThread* thread = QThread::create([work = std::move(work), stop, ok] {
    try {
      work(*stop);
      *ok = true;
    } catch (...) {
      // A failing worker ends early without a word; its completion handler still runs.
    }
  });
  // `finished` is emitted on the worker thread after the work; the queued call then runs the
  // handler on the receiver's thread, so the handler always sees the work's whole effect.
  QObject::connect(thread, &QThread::finished, receiver_, [this, thread, ok, cancelled, done = std::move(done)] {
    if (*cancelled) return;  // the thread and its task are gone already
    forget(thread);
    thread->deleteLater();
    if (done) done(*ok);
  }, Qt::QueuedConnection);
  tasks_.push_back({thread, stop, cancelled});
  thread->start();
}

void BackgroundTasks::stopAndWaitAll() {
  for (Task& t : tasks_) t.stop->store(true);
  for (Task& t : tasks_) t.thread->wait();
}

void BackgroundTasks::cancelAll() {
  cancelled_ = true;
  stopAndWaitAll();
  for (Task& t : tasks_) {
    *t.cancelled = true;
    delete t.thread;
  }
  tasks_.clear();
}

BackgroundTasks::~BackgroundTasks() { cancelAll(); }

int BackgroundTasks::running() const { return static_cast<int>(tasks_.size()); }

void BackgroundTasks::forget(QThread* thread) {
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.thread == thread; }),
               tasks_.end());
}

}  // namespace vornix
