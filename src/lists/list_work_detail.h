#pragma once
// Shared pieces of the list commands' implementation (not part of the interface).

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <utility>

#include "common/failure_text.h"
#include "lists/progress.h"
#include "platform/result.h"
#include "platform/thread.h"

namespace vornix::detail {

inline bool stopRequested(const StopFlag* stop) { return stop && stop->load(std::memory_order_relaxed); }

//! Runs `work`; an exception becomes the Error that is returned (none when none was thrown).
template <class Work>
std::optional<Error> failureOf(Work&& work) noexcept {
  try {
    work();
    return std::nullopt;
  } catch (...) {
    return currentError();
  }
}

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

//! Run numbers of `bits` bits each, uniform and independent, for the shuffle of words: the bits
//! of the generator's words, taken a number at a time.
class RunDraws {
public:
  RunDraws(std::uint64_t seed, unsigned bits) : generator_(seed), bits_(bits), mask_((std::uint64_t{1} << bits) - 1) {}
  std::size_t next() {
    if (left_ < bits_) {
      word_ = generator_();
      left_ = 64;
    }
    const auto r = static_cast<std::size_t>(word_ & mask_);
    word_ >>= bits_;
    left_ -= bits_;
    return r;
  }

private:
  std::mt19937_64 generator_;
  unsigned bits_;
  std::uint64_t mask_;
  std::uint64_t word_ = 0;
  unsigned left_ = 0;
};

//! The bits of a run number when n words are scattered into runs of about `wordsPerRun`: at
//! most 12 (4096 runs), since more would scatter into more streams than the caches keep apart.
inline unsigned randomRunBits(std::size_t n, std::size_t wordsPerRun) {
  if (n <= wordsPerRun) return 0;
  return std::min(12u, static_cast<unsigned>(std::bit_width((n - 1) / std::max<std::size_t>(wordsPerRun, 1))));
}

}  // namespace vornix::detail
