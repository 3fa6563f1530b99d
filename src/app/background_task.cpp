#include "app/background_task.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <new>

#include "common/failure_text.h"

namespace vornix {

void PostedProgress::start(std::int64_t total) { post(kProgressStart, total); }
void PostedProgress::position(std::int64_t reached) { post(kProgressPosition, reached); }
void PostedProgress::done() { post(kProgressDone, 0); }

void PostedProgress::post(int kind, qint64 value) noexcept {
  try {
    QCoreApplication::postEvent(receiver_, new ListProgressEvent(kind, value));
  } catch (...) {
    // The gauge only shows how far the work is; the work itself must not fail for it.
  }
}

void BackgroundTasks::run(Work work, Done done) {
  if (cancelled_) return;
  auto stop = std::make_shared<StopFlag>(false);
  auto thrown = std::make_shared<std::string>();
  auto cancelled = std::make_shared<bool>(false);
  QThread* thread = QThread::create([work = std::move(work), stop, thrown] {
    try {
      work(*stop);
    } catch (...) {
      *thrown = currentFailure();  // the completion handler tells the user
    }
  });
  thread->setObjectName(QString::fromLatin1(kWorkThreadName));
  // `finished` is emitted on the worker thread after the work; the queued call then runs the
  // handler on the receiver's thread, so the handler always sees the work's whole effect.
  QObject::connect(thread, &QThread::finished, receiver_, [this, thread, thrown, cancelled, done = std::move(done)] {
    if (*cancelled) return;  // the thread and its task are gone already
    forget(thread);
    thread->deleteLater();
    if (done) done(*thrown);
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
