#pragma once
// The one way the program starts a thread of its own: the window's work, the segment loader,
// the configuration fetch, the update downloads, the pool of list work, the export's writers,
// the line writer and the helper that lets a window's loop wait.

#include <concepts>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace vornix::platform {

//! A thread's name as the system keeps it: at most 15 bytes.
class ThreadName {
public:
  explicit ThreadName(std::string_view name);
  //! Names the calling thread; an empty name leaves it the name of the thread that started it.
  void apply() const noexcept;

private:
  char text_[16] = {};
};

//! A thread that runs one body and is joined by its owner: destroying or assigning over a
//! running one waits for it first, so that a body never outlives what it works on.
class Thread {
public:
  Thread() = default;
  //! Starts `body` at once on a new thread named `name` (empty: the name of the thread that
  //! starts it). Throws std::system_error when no thread can be started, std::bad_alloc when
  //! memory runs out; nothing runs then.
  template <class Body>
    requires(std::invocable<Body&> && !std::same_as<std::remove_cvref_t<Body>, Thread>)
  explicit Thread(Body body, std::string_view name = {})
      : thread_([body = std::move(body), name = ThreadName(name)]() mutable {
          name.apply();
          body();
        }) {}
  ~Thread() { join(); }
  Thread(Thread&& other) noexcept = default;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  //! Whether a body was started and not yet joined.
  bool joinable() const { return thread_.joinable(); }
  //! Waits until the body has ended; nothing when none runs.
  void join();

private:
  std::thread thread_;
};

}  // namespace vornix::platform
