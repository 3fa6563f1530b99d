#pragma once
// A server handler that holds its answer until the test lets it go.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vornix::test {

class Gate {
public:
  //! In the handler: waits until open() (60 s at most).
  void wait() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(60), [&] { return open_; });
  }
  //! In the test: waits until a handler waits (60 s at most); false if none came.
  bool waitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return entered_; });
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool open_ = false;
};

}  // namespace vornix::test
