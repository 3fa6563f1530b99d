#pragma once
// Shared pieces of the list commands' implementation (not part of the interface).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

#include "lists/progress.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace vornix::detail {

//! What a list command keeps while it runs, made its Result when it ends.
struct WorkState {
  std::size_t removed = 0;  //!< entries removed by a de-duplication or a filter
  bool stopped = false;     //!< the stop flag ended the work early
  std::optional<Error> error;
  bool failed() const { return error.has_value(); }
  //! The entries removed; after a failure or a stop, its Error, which tells them as reached.
  Result<std::size_t> counted() const {
    if (error) return Result<std::size_t>::failedAt(*error, removed);
    if (stopped) return Result<std::size_t>::failedAt(stoppedError(), removed);
    return removed;
  }
  Result<void> ended() const {
    if (error) return *error;
    if (stopped) return stoppedError();
    return {};
  }
};

//! Runs work() on a thread of its own while the calling thread calls progress->wait() every
//! few milliseconds; without a progress sink, on the calling thread. Returns once work() has
//! ended, with the first exception of either.
template <class Work>
void runWaiting(ProgressSink* progress, Work&& work) {
  if (!progress) {
    work();
    return;
  }
  std::mutex mutex;
  std::condition_variable changed;
  bool ended = false;
  std::exception_ptr workError, waitError;
  {
    platform::Thread running([&] {
      try {
        work();
      } catch (...) {
        workError = std::current_exception();
      }
      std::lock_guard lock(mutex);
      ended = true;
      changed.notify_one();
    });
    std::unique_lock lock(mutex);
    while (!changed.wait_for(lock, std::chrono::milliseconds(5), [&] { return ended; })) {
      if (waitError) continue;  // given up: only the end of the work is awaited
      lock.unlock();
      try {
        progress->wait();
      } catch (...) {
        waitError = std::current_exception();
      }
      lock.lock();
    }
  }  // joined: workError is the thread's last word
  if (workError) std::rethrow_exception(workError);
  if (waitError) std::rethrow_exception(waitError);
}

}  // namespace vornix::detail
