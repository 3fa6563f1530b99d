#include "lists/number_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace vornix {
namespace detail {

Result<void> readFileBlocks(const std::string& path, std::size_t blockSize, void (*sizeHint)(void*, std::size_t),
                            bool (*chunk)(void*, std::string_view), void* context) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return makeError(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      ::close(fd);
      return makeError(path + ": is a folder");
    }
    sizeHint(context, static_cast<std::size_t>(st.st_size));
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  if (blockSize == 0) blockSize = 1;
  std::unique_ptr<char[]> buffer(new char[blockSize]);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), blockSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int e = errno;
      ::close(fd);
      return makeError(path + ": " + std::strerror(e));
    }
    if (n == 0) break;
    if (!chunk(context, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) break;
  }
  ::close(fd);
  return {};
}

Error overlongLineError(const std::string& path, std::size_t line, std::size_t maxEntryBytes) {
  const std::string limit =
      maxEntryBytes == kMaxEntryBytes ? "4 GiB or longer" : "longer than " + std::to_string(maxEntryBytes) + " bytes";
  return makeError(path + ": line " + std::to_string(line) + " is " + limit);
}

}  // namespace detail

Result<void> appendNumberFile(const std::string& path, NumberList& list, EmptyLines empties, std::size_t blockSize,
                              std::size_t maxEntryBytes) {
  maxEntryBytes = std::min(maxEntryBytes, kMaxEntryBytes);
  NumberList lines;
  struct Context {
    LineSplitter splitter;
    NumberList& lines;
    bool skipEmpty;
    void add(std::string_view line) {
      if (!(skipEmpty && line.empty())) lines.append(line);
    }
  } context{LineSplitter(maxEntryBytes), lines, empties == EmptyLines::Skip};
  Result<void> r = detail::readFileBlocks(
      path, blockSize,
      // A number line takes 12 or 13 bytes with its break: reserve once instead of regrowing.
      [](void* c, std::size_t bytes) { static_cast<Context*>(c)->lines.reserve(bytes / 12 + 1); },
      [](void* c, std::string_view block) {
        auto* ctx = static_cast<Context*>(c);
        return ctx->splitter.feed(block, [ctx](std::string_view line) { ctx->add(line); });
      },
      &context);
  if (!r) return r;
  if (const std::size_t line = context.splitter.overlongLine()) return detail::overlongLineError(path, line, maxEntryBytes);
  context.splitter.finish([&](std::string_view line) { context.add(line); });
  if (list.empty()) list.swap(lines);
  else list.append(lines);
  return {};
}

}  // namespace vornix
