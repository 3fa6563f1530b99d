/*
 * Reads a regular file into memory through one descriptor: readWholeFile opens it, checks its type
 * with fstat, then reads until end of file. readExistingFile builds on it and turns the empty
 * optional of an absent file into an error. Failure messages put the path before the cause.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vornix::platform {
namespace {

Result<std::optional<std::string>> failure(const std::string& path, const std::string& why) {
  return makeError(path + ": " + why);
}

}  // namespace

Result<std::optional<std::string>> readWholeFile(const std::string& path) {
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting, so that the type check
  // below gets to refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>();
    return failure(path, std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return failure(path, std::strerror(errno));
  // A folder or a device would read as empty or never end: only a regular file has content.
  if (!S_ISREG(st.st_mode)) return failure(path, S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
  std::string bytes;
  // The size is only a hint: the loop runs to end of file, so bytes added meanwhile are read too.
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failure(path, std::strerror(errno));
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return std::optional<std::string>(std::move(bytes));
}

Result<std::string> readExistingFile(const std::string& path) {
  Result<std::optional<std::string>> bytes = readWholeFile(path);
  if (!bytes) return bytes.failure();
  if (!bytes.value()) return makeError(path + ": no such file");
  return std::move(*bytes.value());
}

}  // namespace vornix::platform
