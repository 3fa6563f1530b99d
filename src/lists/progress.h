#pragma once
// How long list work reports how far it is. The Qt side turns these calls into the main
// window's progress events; tests record them.

#include <atomic>
#include <cstdint>

namespace vornix {

class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void start(std::int64_t total) = 0;
  virtual void position(std::int64_t reached) = 0;
  virtual void done() = 0;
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

}  // namespace vornix
