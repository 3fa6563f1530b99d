#pragma once
// Shared pieces of the list commands' implementation (not part of the interface).

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <future>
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

}  // namespace vornix::detail
