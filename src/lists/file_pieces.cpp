#include "lists/file_pieces.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/line_splitter.h"

namespace vornix {

Result<std::size_t> readUpTo(int fd, const std::string& name, char* to, std::size_t want, off_t at) {
  std::size_t got = 0;
  while (got < want) {
    const ssize_t n = at < 0 ? ::read(fd, to + got, want - got)
                             : ::pread(fd, to + got, want - got, at + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      return makeError(name + ": " + std::strerror(errno));
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

namespace {

//! The smallest piece worth a thread of its own.
constexpr std::uint64_t kLeastPiece = std::uint64_t{64} << 10;
//! The most pieces a file is cut into, whatever the block size (the cuts' arithmetic stays
//! within 64 bits for files up to 16 TiB).
constexpr std::uint64_t kMostPieces = std::uint64_t{1} << 20;
//! The most a thread reads of a piece at once: its buffer is held beside the growing list.
constexpr std::size_t kPieceReadBytes = std::size_t{128} << 10;

//! Where the first line that begins after a break at `at` or later begins, the break lying
//! before `searchEnd` (zero bytes are no breaks: the piece that holds one ends the text there);
//! `fileEnd` when that break ends the file, and no value when there is no such break.
Result<std::optional<std::uint64_t>> lineStartAfter(int fd, const std::string& name, std::uint64_t at,
                                                    std::uint64_t searchEnd, std::uint64_t fileEnd) {
  char bytes[4096];
  bool afterCr = false;  // the last byte read was a CR: an LF next belongs to the same break
  while (at < fileEnd && (afterCr || at < searchEnd)) {
    const std::size_t want =
        afterCr ? 1 : static_cast<std::size_t>(std::min<std::uint64_t>(sizeof bytes, searchEnd - at));
    Result<std::size_t> got = readUpTo(fd, name, bytes, want, static_cast<off_t>(at));
    if (!got) return got.failure();
    if (got.value() == 0) break;  // the file got shorter: the pass that reads it sees that
    if (afterCr) return std::optional<std::uint64_t>(at + (bytes[0] == '\n' ? 1 : 0));
    const char* const stop = bytes + got.value();
    const char* p = findLineBreak(bytes, stop);
    while (p < stop && *p == '\0') p = findLineBreak(p + 1, stop);
    if (p < stop) {
      const std::uint64_t after = at + static_cast<std::uint64_t>(p - bytes) + 1;
      if (*p == '\n') return std::optional<std::uint64_t>(after);
      if (p + 1 < stop) return std::optional<std::uint64_t>(after + (p[1] == '\n' ? 1 : 0));
      afterCr = true;
      at = after;
      continue;
    }
    at += got.value();
  }
  if (afterCr) return std::optional<std::uint64_t>(at);
  return std::optional<std::uint64_t>();
}

}  // namespace

Result<std::vector<FilePiece>> cutFilePieces(int fd, const std::string& name, std::uint64_t from, std::uint64_t to,
                                             std::size_t blockSize, std::size_t threads) {
  const std::uint64_t size = to - from;
  const std::uint64_t byBlocks = (size + blockSize - 1) / blockSize;
  const std::uint64_t byThreads = std::min<std::uint64_t>(std::uint64_t{threads} * 4, size / kLeastPiece);
  const std::size_t count =
      static_cast<std::size_t>(std::min(kMostPieces, std::max<std::uint64_t>({byBlocks, byThreads, 1})));
  std::vector<FilePiece> pieces(count);
  auto nominal = [&](std::size_t p) { return from + size * p / count; };

  // Each piece but the first begins after the first break at or after its nominal start; one
  // without a break in its own stretch begins where the next one does.
  std::vector<std::optional<std::uint64_t>> found(count);
  std::vector<std::string> errors(count);
  parallelFor(count > 1 ? count - 1 : 0, [&](std::size_t q) {
    const std::size_t p = q + 1;
    Result<std::optional<std::uint64_t>> start = lineStartAfter(fd, name, nominal(p), nominal(p + 1), to);
    if (start) found[p] = start.value();
    else errors[p] = start.error();
  });
  for (const std::string& error : errors)
    if (!error.empty()) return makeError(error);
  pieces[count - 1].end = to;
  for (std::size_t p = count - 1; p > 0; --p) pieces[p - 1].end = found[p].value_or(pieces[p].end);
  pieces[0].begin = from;
  for (std::size_t p = 1; p < count; ++p) {
    pieces[p - 1].end = std::max(pieces[p - 1].end, pieces[p - 1].begin);
    pieces[p].begin = pieces[p - 1].end;
  }
  pieces[count - 1].end = std::max(pieces[count - 1].end, pieces[count - 1].begin);
  return pieces;
}

std::size_t pieceBufferBytes(std::uint64_t size, std::size_t blockSize) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>({blockSize, kPieceReadBytes, std::max<std::uint64_t>(size, 1)}));
}

}  // namespace vornix
