#include "platform/thread.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cstring>

namespace vornix::platform {

ThreadName::ThreadName(std::string_view name) {
  // An unnamed thread comes with an empty view whose data may be null.
  if (!name.empty()) std::memcpy(text_, name.data(), std::min(name.size(), sizeof text_ - 1));
}

void ThreadName::apply() const noexcept {
  if (text_[0]) ::prctl(PR_SET_NAME, text_, 0, 0, 0);
}

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    join();
    thread_ = std::move(other.thread_);
  }
  return *this;
}

void Thread::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vornix::platform
