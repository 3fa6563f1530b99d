#include "tables/round_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "lists/parallel.h"

namespace vornix {
namespace {

//! Reads up to `want` bytes at `at` (pread) or from where the descriptor stands (at < 0): fewer
//! only at the end of the file. -1 with errno set on a failure.
ssize_t readFully(int fd, char* to, std::size_t want, off_t at) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = at < 0 ? ::read(fd, to + got, want - got) : ::pread(fd, to + got, want - got, at + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

}  // namespace

RoundReader::RoundReader(int fd, std::string name, std::size_t roundBytes)
    : fd_(fd), name_(std::move(name)), roundBytes_(roundBytes ? roundBytes : 1) {
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0) offset_ = at;  // a regular file is read at offsets, by several threads at once
  }
}

Result<bool> RoundReader::refill(std::size_t keep) {
  drop(keep);
  const std::size_t kept = size_;
  if (buffer_.size() < kept + roundBytes_) buffer_.resize(kept + roundBytes_);
  if (atEnd_) return false;
  if (offset_ < 0) {
    const ssize_t n = readFully(fd_, buffer_.data() + kept, roundBytes_, -1);
    if (n < 0) return makeError(name_ + ": " + std::strerror(errno));
    size_ += static_cast<std::size_t>(n);
    read_ += static_cast<std::size_t>(n);
    atEnd_ = static_cast<std::size_t>(n) < roundBytes_;
    return n > 0;
  }
  // A slice a thread: the copies out of the page cache run side by side.
  const std::size_t slices = std::max(1u, workerThreads());
  std::vector<ssize_t> got(slices);
  std::atomic<int> error{0};
  parallelFor(slices, [&](std::size_t k) {
    const PartRange r = partRange(roundBytes_, slices, k);
    got[k] = readFully(fd_, buffer_.data() + kept + r.begin, r.end - r.begin, offset_ + static_cast<off_t>(r.begin));
    if (got[k] < 0) error = errno;
  });
  if (error) return makeError(name_ + ": " + std::strerror(error));
  // The bytes count up to the first slice that came back short: the end of the file then.
  std::size_t filled = 0;
  for (std::size_t k = 0; k < slices; ++k) {
    const PartRange r = partRange(roundBytes_, slices, k);
    filled += static_cast<std::size_t>(got[k]);
    if (static_cast<std::size_t>(got[k]) < r.end - r.begin) {
      atEnd_ = true;
      break;
    }
  }
  size_ += filled;
  read_ += filled;
  offset_ += static_cast<off_t>(filled);
  return filled > 0;
}

}  // namespace vornix
