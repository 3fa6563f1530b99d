#pragma once
// Shared pieces of the list commands' implementation (not part of the interface).

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <future>
#include <new>
#include <random>
#include <string>
#include <utility>

#include "lists/progress.h"

namespace vornix::detail {

//! Runs work() on a thread of its own while the calling thread calls progress->wait() every
//! few milliseconds; without a progress sink, on the calling thread. Returns once work() has
//! ended, with the first exception of either.
template <class Work>
void runWaiting(ProgressSink* progress, Work&& work) {
  if (!progress) {
    work();
    return;
  }
  std::future<void> running = std::async(std::launch::async, std::forward<Work>(work));
  std::exception_ptr waitError;
  while (running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    if (waitError) continue;  // given up: only the end of the work is awaited
    try {
      progress->wait();
    } catch (...) {
      waitError = std::current_exception();
    }
  }
  running.get();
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
