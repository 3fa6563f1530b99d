#include "lists/number_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lists/file_pieces.h"
#include "lists/parallel.h"

namespace vornix {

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

namespace detail {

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
    if (!got) return got.failure();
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

namespace {

//! Cuts the piece's bytes into lines, read `buffer` at a time, and hands each to line(text);
//! counts them into the piece and notes what ended the text.
template <class Line>
void splitPiece(int fd, const std::string& name, FilePiece& piece, std::span<char> buffer, std::size_t maxEntryBytes,
                Line&& line) {
  LineSplitter splitter(maxEntryBytes);
  auto add = [&](std::string_view text) {
    ++piece.lines;
    line(text);
  };
  for (std::uint64_t at = piece.begin; at < piece.end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), piece.end - at));
    Result<std::size_t> got = readUpTo(fd, name, buffer.data(), want, static_cast<off_t>(at));
    if (!got) {
      piece.error = got.error();
      return;
    }
    if (got.value() == 0) break;
    if (!splitter.feed(std::string_view(buffer.data(), got.value()), add)) {
      piece.ended = true;
      break;
    }
    at += got.value();
  }
  splitter.finish(add);  // only the piece at the end of the file can have a line without a break
  piece.overlong = splitter.overlongLine();
}

//! Appends the lines of the regular file in [from, to) to `list`: the file is cut into pieces
//! at line starts, whose lines are counted on every thread, and then parsed on every thread
//! straight into the list's entries, each piece into its own range. No line goes through a list
//! of its own, and nothing beside the list is held but a buffer a thread. On failure `list` is
//! left as it was.
Result<void> appendFilePieces(int fd, const std::string& name, std::uint64_t from, std::uint64_t to,
                              NumberList& list, EmptyLines empties, std::size_t blockSize,
                              std::size_t maxEntryBytes) {
  const bool skipEmpty = empties == EmptyLines::Skip;
  Result<std::vector<FilePiece>> cut = cutFilePieces(fd, name, from, to, blockSize, workerThreads());
  if (!cut) return cut.failure();
  std::vector<FilePiece>& pieces = cut.value();
  const std::size_t count = pieces.size();
  const std::size_t bufferBytes = pieceBufferBytes(to - from, blockSize);
  forEachPiece(count, bufferBytes, [&](std::size_t p, std::span<char> buffer) {
    FilePiece& piece = pieces[p];
    splitPiece(fd, name, piece, buffer, maxEntryBytes, [&](std::string_view line) {
      if (skipEmpty && line.empty()) return;
      ++piece.entries;
      if (line.size() > NumberList::kInlineLimit) piece.arenaBytes += line.size();
    });
  });

  // In file order: the first failure or end of the text decides what is read.
  std::vector<std::size_t> entryAt(count + 1), arenaAt(count + 1);
  std::size_t lineCount = 0, taken = count;
  for (std::size_t p = 0; p < count; ++p) {
    const FilePiece& piece = pieces[p];
    if (!piece.error.empty()) return makeError(piece.error);
    if (piece.overlong) return detail::overlongLineError(name, lineCount + piece.overlong, maxEntryBytes);
    lineCount += piece.lines;
    entryAt[p + 1] = entryAt[p] + piece.entries;
    arenaAt[p + 1] = arenaAt[p] + piece.arenaBytes;
    if (piece.ended) {
      taken = p + 1;
      break;
    }
  }

  NumberList lines;
  lines.appendUnset(entryAt[taken], arenaAt[taken]);
  // The second reading must find what the first counted; a file changed in between would
  // otherwise leave entries unset or write past its room.
  std::atomic<bool> changed{false};
  forEachPiece(taken, bufferBytes, [&](std::size_t p, std::span<char> buffer) {
    FilePiece again;
    again.begin = pieces[p].begin;
    again.end = pieces[p].end;
    std::size_t entry = entryAt[p], arena = arenaAt[p];
    bool fits = true;
    splitPiece(fd, name, again, buffer, maxEntryBytes, [&](std::string_view line) {
      if (!fits || (skipEmpty && line.empty())) return;
      const std::size_t room = line.size() > NumberList::kInlineLimit ? line.size() : 0;
      if (entry == entryAt[p + 1] || room > arenaAt[p + 1] - arena) {
        fits = false;
        return;
      }
      lines.placeAt(entry++, line, arena);
    });
    if (!again.error.empty()) pieces[p].error = again.error;
    else if (!fits || entry != entryAt[p + 1] || arena != arenaAt[p + 1] || again.ended != pieces[p].ended)
      changed.store(true, std::memory_order_relaxed);
  });
  for (std::size_t p = 0; p < taken; ++p)
    if (!pieces[p].error.empty()) return makeError(pieces[p].error);
  if (changed.load()) return makeError(name + ": the file changed while it was read");
  if (list.empty()) list.swap(lines);
  else list.append(lines);
  ::lseek(fd, static_cast<off_t>(to), SEEK_SET);
  return {};
}

}  // namespace

Result<void> appendNumberStream(int fd, const std::string& name, NumberList& list, EmptyLines empties,
                                std::size_t blockSize, std::size_t maxEntryBytes) {
  maxEntryBytes = std::min(maxEntryBytes, kMaxEntryBytes);
  if (blockSize == 0) blockSize = 1;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at <= st.st_size)
      return appendFilePieces(fd, name, static_cast<std::uint64_t>(at), static_cast<std::uint64_t>(st.st_size), list,
                              empties, blockSize, maxEntryBytes);
  }
  // A pipe or device is read as it comes, a round at a time.
  NumberList lines;
  Result<void> r = forEachNumberRound(
      fd, name, empties, [&](std::span<NumberList> pieces) { lines.appendAll(pieces); }, blockSize, maxEntryBytes);
  if (!r) return r;
  if (list.empty()) list.swap(lines);
  else list.append(lines);
  return {};
}

Result<void> appendNumberFile(const std::string& path, NumberList& list, EmptyLines empties, std::size_t blockSize,
                              std::size_t maxEntryBytes) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return fd.failure();
  const ClosesFile closes{fd.value()};
  return appendNumberStream(fd.value(), path, list, empties, blockSize, maxEntryBytes);
}

}  // namespace vornix
