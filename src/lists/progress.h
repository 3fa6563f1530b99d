#pragma once
// How long list work reports how far it is. The Qt side turns these calls into the main
// window's progress events; tests record them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vornix {

class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void start(std::int64_t total) = 0;
  virtual void position(std::int64_t reached) = 0;
  virtual void done() = 0;
  //! Called on the calling thread every few milliseconds while the work is busy on other
  //! threads with a step that has no position to report (reading a file, building a table):
  //! a caller on a window's thread lets its events run. May throw to give up; the work then
  //! ends once the step in hand has.
  virtual void wait() {}
};

//! A sink that reports nothing, for callers that do not show progress.
class NullProgress final : public ProgressSink {
public:
  void start(std::int64_t) override {}
  void position(std::int64_t) override {}
  void done() override {}
};

//! Asked by long work between steps; once set, the work ends early.
using StopFlag = std::atomic<bool>;

//! Whether `stop` is given and set.
inline bool stopRequested(const StopFlag* stop) { return stop && stop->load(std::memory_order_relaxed); }

//! How long work is watched and steered, the last argument of every such work: where it reports
//! how far it is (none: nowhere), what asks it to stop (none: it runs to its end), and every how
//! many entries it does either (none: the work's own step; what 0 means each work says).
struct WorkControl {
  ProgressSink* progress = nullptr;
  const StopFlag* stop = nullptr;
  std::optional<std::size_t> step = std::nullopt;

  bool stopRequested() const { return vornix::stopRequested(stop); }
  std::size_t stepOr(std::size_t own) const { return step.value_or(own); }
};

}  // namespace vornix
