#include "tables/round_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vornix {

RoundReader::RoundReader(int fd, std::string name, std::size_t roundBytes)
    : fd_(fd), name_(std::move(name)), roundBytes_(roundBytes ? roundBytes : 1) {}

Result<bool> RoundReader::refill(std::size_t keep) {
  buffer_.erase(0, std::min(keep, buffer_.size()));
  const std::size_t kept = buffer_.size();
  buffer_.resize(kept + roundBytes_);
  std::size_t filled = kept;
  while (!atEnd_ && filled < buffer_.size()) {
    const ssize_t n = ::read(fd_, buffer_.data() + filled, buffer_.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      buffer_.resize(filled);
      return makeError(name_ + ": " + std::strerror(e));
    }
    if (n == 0) atEnd_ = true;
    filled += static_cast<std::size_t>(n);
    read_ += static_cast<std::size_t>(n);
  }
  buffer_.resize(filled);
  return filled > kept;
}

}  // namespace vornix
