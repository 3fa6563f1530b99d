#pragma once
// Shared pieces of the list commands' implementation (not part of the interface).

#include <atomic>
#include <exception>
#include <new>
#include <string>

#include "lists/progress.h"

namespace vornix::detail {

inline bool stopRequested(const StopFlag* stop) { return stop && stop->load(std::memory_order_relaxed); }

//! Runs `work`; an exception becomes the text that is returned (empty when none was thrown).
template <class Work>
std::string failureOf(Work&& work) noexcept {
  try {
    work();
    return {};
  } catch (const std::bad_alloc&) {
    return "out of memory";  // short enough to need no allocation
  } catch (const std::exception& e) {
    try {
      std::string what = e.what();
      return what.empty() ? std::string("failed") : what;
    } catch (...) {
      return "failed";
    }
  } catch (...) {
    return "failed";
  }
}

}  // namespace vornix::detail
