#pragma once
// A stream that is no regular file, for the readers that take one as it comes (a regular file is
// read in pieces of its own instead): a pipe that a thread of its own fills with given bytes.

#include <signal.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "lists/number_file.h"
#include "support/temp_dir.h"

namespace vornix::test {

//! read(fd) on the read end of a pipe that carries `bytes` and then ends; returns what read
//! returns. A reader that stops early ends the writer too (it sees a closed pipe).
template <class Read>
auto readThroughPipe(std::string_view bytes, Read&& read) {
  ::signal(SIGPIPE, SIG_IGN);  // the writer of a pipe closed early gets EPIPE instead
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("no pipe");
  std::thread writer([&bytes, in = ends[1]] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(in, bytes.data() + at, bytes.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::close(in);
  });
  auto result = read(ends[0]);
  ::close(ends[0]);
  writer.join();
  return result;
}

//! appendNumberStream over a pipe that carries the bytes of the file at `path` (named `path`
//! in messages, as a reading of the file would name it).
inline Result<void> appendThroughPipe(const std::string& path, NumberList& list, EmptyLines empties,
                                      std::size_t blockSize = kNumberFileBlockSize,
                                      std::size_t maxEntryBytes = kMaxEntryBytes) {
  const std::string bytes = readFile(path);
  return readThroughPipe(bytes, [&](int fd) { return appendNumberStream(fd, path, list, empties, blockSize, maxEntryBytes); });
}

}  // namespace vornix::test
