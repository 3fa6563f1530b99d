#pragma once
// A file read a round at a time into one buffer, keeping the tail of the round before (the part
// its reader could not use yet) in front of the new bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

class RoundReader {
public:
  //! Reads the open descriptor `fd` (not owned); `name` stands for it in messages.
  RoundReader(int fd, std::string name, std::size_t roundBytes);

  //! Keeps text()[keep..] and appends up to roundBytes bytes read from the file (fewer only at
  //! its end). False when nothing more could be read.
  Result<bool> refill(std::size_t keep);
  //! Drops the first `count` bytes of the text (a byte-order mark).
  void drop(std::size_t count) { buffer_.erase(0, count); }
  std::string_view text() const { return buffer_; }
  //! The file has been read to its end: text() holds all that is left of it.
  bool atEnd() const { return atEnd_; }
  //! Bytes of the file read so far, less those still in text(): what the reader has used.
  std::size_t consumed() const { return read_ - buffer_.size(); }

private:
  int fd_;
  std::string name_;
  std::size_t roundBytes_;
  std::string buffer_;
  bool atEnd_ = false;
  std::size_t read_ = 0;
};

}  // namespace vornix
