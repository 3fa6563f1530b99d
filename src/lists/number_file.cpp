#include "lists/number_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "lists/parallel.h"

namespace vornix {
namespace detail {

Result<int> openNumberFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return makeError(path + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return makeError(path + ": is a folder");
  }
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  return fd;
}

ClosesFile::~ClosesFile() { ::close(fd); }

Result<void> readStreamBlocks(int fd, const std::string& name, std::size_t blockSize,
                              bool (*chunk)(void*, std::string_view), void* context) {
  if (blockSize == 0) blockSize = 1;
  std::unique_ptr<char[]> buffer(new char[blockSize]);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.get(), blockSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      return makeError(name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    if (!chunk(context, std::string_view(buffer.get(), static_cast<std::size_t>(n)))) break;
  }
  return {};
}

Error overlongLineError(const std::string& path, std::size_t line, std::size_t maxEntryBytes) {
  const std::string limit =
      maxEntryBytes == kMaxEntryBytes ? "4 GiB or longer" : "longer than " + std::to_string(maxEntryBytes) + " bytes";
  return makeError(path + ": line " + std::to_string(line) + " is " + limit);
}

}  // namespace detail

namespace {

//! Where the lines of `bytes` that no later byte can change end: just after its last line
//! break, unless that is a final CR, which an LF may still follow. 0 when there is none.
std::size_t completeLinesEnd(const char* bytes, std::size_t size) {
  std::size_t i = size;
  if (i && bytes[i - 1] == '\r') --i;
  while (i && bytes[i - 1] != '\n' && bytes[i - 1] != '\r') --i;
  return i;
}

//! The start of the first line that begins at `at` or after, within complete lines that end
//! at `end` (zero bytes are no line ends here: the piece that holds one ends the text there).
std::size_t nextLineStart(const char* bytes, std::size_t at, std::size_t end) {
  const char* const stop = bytes + end;
  const char* p = findLineBreak(bytes + at, stop);
  while (p < stop && *p == '\0') p = findLineBreak(p + 1, stop);
  if (p == stop) return end;
  if (*p++ == '\r' && p < stop && *p == '\n') ++p;
  return static_cast<std::size_t>(p - bytes);
}

//! The most bytes one round reads.
constexpr std::size_t kRoundLimit = std::size_t{4} << 20;

//! Reads up to `want` bytes, fewer only at the end of the stream.
Result<std::size_t> readUpTo(int fd, const std::string& name, char* to, std::size_t want) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = ::read(fd, to + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return makeError(name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

//! What one piece of a round held, cut apart by a splitter of its own (its lines go to a list
//! of their own).
struct Piece {
  std::size_t count = 0;     //!< lines of the piece, skipped empty ones included
  bool ended = false;        //!< a zero byte or an overlong line ended the text in this piece
  std::size_t overlong = 0;  //!< the overlong line's number within the piece
};

}  // namespace

Result<void> forEachNumberRound(int fd, const std::string& name, EmptyLines empties,
                                const std::function<void(std::span<NumberList>)>& round, std::size_t blockSize,
                                std::size_t maxEntryBytes) {
  maxEntryBytes = std::min(maxEntryBytes, kMaxEntryBytes);
  if (blockSize == 0) blockSize = 1;
  const bool skipEmpty = empties == EmptyLines::Skip;
  // A round is a block a thread, up to kRoundLimit in all: what is held for the round stays small
  // beside the list.
  const std::size_t parts = workerThreads();
  const std::size_t roundBytes = std::max(blockSize, std::min(parts * blockSize, kRoundLimit));
  std::vector<Piece> pieces(parts);
  std::vector<NumberList> pieceLines(parts);
  std::unique_ptr<char[]> buffer;  // new char[] leaves the bytes uninitialised
  std::size_t bufferSize = 0;
  std::size_t carried = 0;  // the start of a line that the next round completes, at the front
  std::size_t lineCount = 0;
  for (bool last = false; !last;) {
    if (bufferSize < carried + roundBytes) {
      std::unique_ptr<char[]> larger(new char[carried + roundBytes]);
      if (carried) std::memcpy(larger.get(), buffer.get(), carried);
      buffer = std::move(larger);
      bufferSize = carried + roundBytes;
    }
    Result<std::size_t> got = readUpTo(fd, name, buffer.get() + carried, roundBytes);
    if (!got) return makeError(got.error());
    const std::size_t total = carried + got.value();
    const char* bytes = buffer.get();
    last = got.value() < roundBytes;
    std::size_t cut = last ? total : completeLinesEnd(bytes, total);
    if (!last) {
      // The line left open waits for the next round, unless it is already too long or holds a
      // zero byte: either ends the text now.
      const std::size_t open = total - cut - (total > cut && bytes[total - 1] == '\r' ? 1 : 0);
      if (open > maxEntryBytes || (cut == 0 && std::memchr(bytes, '\0', total) != nullptr)) {
        cut = total;
        last = true;
      } else if (cut == 0) {
        carried = total;
        continue;
      }
    }
    std::vector<std::size_t> starts(parts + 1);
    starts[parts] = cut;
    for (std::size_t p = 1; p < parts; ++p)
      starts[p] = nextLineStart(bytes, std::max(starts[p - 1], partRange(cut, parts, p).begin), cut);
    parallelFor(parts, [&](std::size_t p) {
      // Worked on in locals: the pieces' records share cache lines.
      NumberList into = std::move(pieceLines[p]);
      into.reset();
      // Room for a piece of 11-digit lines at once: grown step by step, a list would leave the
      // smaller blocks it outgrew in the thread's allocator.
      into.reserve((starts[p + 1] - starts[p]) / 12 + 1);
      std::size_t count = 0;
      LineSplitter splitter(maxEntryBytes);
      auto add = [&](std::string_view line) {
        ++count;
        if (!(skipEmpty && line.empty())) into.append(line);
      };
      const std::string_view text(bytes + starts[p], starts[p + 1] - starts[p]);
      const bool ended = !splitter.feed(text, add);
      // Only the piece that holds the end of the stream can have a line without a break.
      splitter.finish(add);
      pieces[p] = Piece{count, ended, splitter.overlongLine()};
      pieceLines[p] = std::move(into);
    });
    std::size_t taken = parts;
    for (std::size_t p = 0; p < parts; ++p) {
      if (pieces[p].overlong) return detail::overlongLineError(name, lineCount + pieces[p].overlong, maxEntryBytes);
      lineCount += pieces[p].count;
      if (pieces[p].ended) {
        taken = p + 1;
        last = true;
        break;
      }
    }
    round(std::span<NumberList>(pieceLines.data(), taken));
    carried = total - cut;
    if (carried) std::memmove(buffer.get(), buffer.get() + cut, carried);
  }
  return {};
}

Result<void> appendNumberStream(int fd, const std::string& name, NumberList& list, EmptyLines empties,
                                std::size_t blockSize, std::size_t maxEntryBytes) {
  NumberList lines;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // A number line takes 12 or 13 bytes with its break: reserve once instead of regrowing.
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    lines.reserve(static_cast<std::size_t>(st.st_size - std::max<off_t>(at, 0)) / 12 + 1);
  }
  Result<void> r = forEachNumberRound(
      fd, name, empties, [&](std::span<NumberList> pieces) { lines.appendAll(pieces); }, blockSize, maxEntryBytes);
  if (!r) return r;
  if (list.empty()) list.swap(lines);
  else list.append(lines);
  return {};
}

Result<void> appendNumberFile(const std::string& path, NumberList& list, EmptyLines empties, std::size_t blockSize,
                              std::size_t maxEntryBytes) {
  Result<int> fd = detail::openNumberFile(path);
  if (!fd) return makeError(fd.error());
  const detail::ClosesFile closes{fd.value()};
  return appendNumberStream(fd.value(), path, list, empties, blockSize, maxEntryBytes);
}

}  // namespace vornix
