#include "tables/round_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "lists/file_pieces.h"
#include "lists/parallel.h"

namespace vornix {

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
    const Result<std::size_t> n = readUpTo(fd_, name_, buffer_.data() + kept, roundBytes_);
    if (!n) return n.failure();
    size_ += n.value();
    read_ += n.value();
    atEnd_ = n.value() < roundBytes_;
    return n.value() > 0;
  }
  // A slice a thread: the copies out of the page cache run side by side.
  const std::size_t slices = std::max(1u, workerThreads());
  std::vector<std::size_t> got(slices);
  std::vector<std::string> errors(slices);
  parallelFor(slices, [&](std::size_t k) {
    const PartRange r = partRange(roundBytes_, slices, k);
    const Result<std::size_t> n =
        readUpTo(fd_, name_, buffer_.data() + kept + r.begin, r.end - r.begin, offset_ + static_cast<off_t>(r.begin));
    if (n) got[k] = n.value();
    else errors[k] = n.error();
  });
  for (const std::string& error : errors)
    if (!error.empty()) return makeError(error);
  // The bytes count up to the first slice that came back short: the end of the file then.
  std::size_t filled = 0;
  for (std::size_t k = 0; k < slices; ++k) {
    const PartRange r = partRange(roundBytes_, slices, k);
    filled += got[k];
    if (got[k] < r.end - r.begin) {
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
