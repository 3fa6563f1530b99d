#pragma once
// A file read a round at a time into one buffer, keeping the tail of the round before (the part
// its reader could not use yet) in front of the new bytes.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

class RoundReader {
public:
  //! Reads the open descriptor `fd` (not owned); `name` stands for it in messages.
  RoundReader(int fd, std::string name, std::size_t roundBytes);

  //! Keeps text()[keep..] and appends up to roundBytes bytes read from the file (fewer only at
  //! its end), a regular file in slices read on every thread at once. False when nothing more
  //! could be read.
  Result<bool> refill(std::size_t keep);
  //! Drops the first `count` bytes of the text (a byte-order mark).
  void drop(std::size_t count) {
    const std::size_t n = std::min(count, size_);
    if (n == 0) return;  // the buffer may not be allocated yet
    std::memmove(buffer_.data(), buffer_.data() + n, size_ - n);
    size_ -= n;
  }
  std::string_view text() const { return std::string_view(buffer_.data(), size_); }
  //! The file has been read to its end: text() holds all that is left of it.
  bool atEnd() const { return atEnd_; }
  //! Bytes of the file read so far, less those still in text(): what the reader has used.
  std::size_t consumed() const { return read_ - size_; }

private:
  int fd_;
  std::string name_;
  std::size_t roundBytes_;
  //! Grown without being cleared first: read() fills what is used.
  std::vector<char, UninitializedAllocator<char>> buffer_;
  std::size_t size_ = 0;
  bool atEnd_ = false;
  std::size_t read_ = 0;
  off_t offset_ = -1;  //!< where a regular file is read next; -1: read as a stream
};

}  // namespace vornix
