#include "lists/number_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "lists/list_ops.h"
#include "lists/list_work_detail.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"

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

//! Reads up to `want` bytes, fewer only at the end of the stream: from where the descriptor
//! stands, or from offset `at` of a file when it is given.
Result<std::size_t> readUpTo(int fd, const std::string& name, char* to, std::size_t want, off_t at = -1) {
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

namespace {

//! A stretch of a regular file read on its own: it begins at a line start and ends where the
//! next one begins (or at the end of the file).
struct FilePiece {
  std::uint64_t begin = 0, end = 0;
  std::size_t lines = 0;       //!< lines, skipped empty ones included
  std::size_t entries = 0;     //!< lines kept
  std::size_t arenaBytes = 0;  //!< bytes of the kept lines too long to be stored inline
  bool ended = false;          //!< a zero byte or an overlong line ended the text in it
  std::size_t overlong = 0;    //!< the overlong line's number within the piece
  std::string error;           //!< a failed read
};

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
    if (!got) return makeError(got.error());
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

//! each(piece, buffer) for every piece, on up to workerThreads() threads that each read
//! through a buffer of `bufferBytes` of their own.
template <class Each>
void forEachPiece(std::size_t pieces, std::size_t bufferBytes, const Each& each) {
  const std::size_t workers = std::min<std::size_t>(workerThreads(), pieces);
  std::atomic<std::size_t> next{0};
  parallelFor(workers, [&](std::size_t) {
    std::unique_ptr<char[]> buffer(new char[bufferBytes]);
    for (std::size_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < pieces;)
      each(p, std::span<char>(buffer.get(), bufferBytes));
  });
}

//! The regular file's bytes [from, to) cut into pieces at line starts: at most a block each, and
//! a few for each of `threads` where the file is large enough, so that uneven pieces even out; what is read
//! does not depend on how many there are.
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

//! The threads that a file is cut for where the cut must not depend on the thread count.
constexpr std::size_t kFixedSpread = 16;

//! The bytes a thread reads of a piece at once.
std::size_t pieceBufferBytes(std::uint64_t size, std::size_t blockSize) {
  return static_cast<std::size_t>(
      std::min<std::uint64_t>({blockSize, kPieceReadBytes, std::max<std::uint64_t>(size, 1)}));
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
  if (!cut) return makeError(cut.error());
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

//! The most bytes of a digit line and its break (CR LF).
constexpr std::size_t kDigitLineBytes = 12 + 2;

//! The length of the run of decimal digits at `p`, looking at no byte at or past `end`; a run
//! longer than 12 may be given as any length above 12.
inline std::size_t digitRun(const char* p, const char* end) {
#if defined(__SSE2__)
  if (end - p >= 16) {
    const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(9)), x);
    return static_cast<std::size_t>(__builtin_ctz(~static_cast<unsigned>(_mm_movemask_epi8(digit))));
  }
#endif
  std::size_t n = 0;
  while (p + n < end && n <= 12 && static_cast<unsigned char>(p[n] - '0') <= 9) ++n;
  return n;
}

//! Cuts the piece into lines as LineSplitter does while each is empty or up to 12 digits, and
//! hands each to line(text), counted into the piece; false as soon as any other line or a zero
//! byte comes. Read `buffer` at a time (at least 2 * kDigitLineBytes); a line that the buffer's
//! end cuts is moved to its front before the next read.
template <class Line>
bool splitDigitPiece(int fd, const std::string& name, FilePiece& piece, std::span<char> buffer, Line&& line) {
  std::size_t kept = 0;
  for (std::uint64_t at = piece.begin;;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - kept, piece.end - at));
    Result<std::size_t> got = readUpTo(fd, name, buffer.data() + kept, want, static_cast<off_t>(at));
    if (!got) {
      piece.error = got.error();
      return true;
    }
    at += got.value();
    // The end of the piece, or of a file that got shorter (its count then does not come out).
    const bool last = at >= piece.end || got.value() < want;
    const char* p = buffer.data();
    const char* const end = p + kept + got.value();
    while (p < end) {
      const std::size_t length = digitRun(p, end), left = static_cast<std::size_t>(end - p);
      if (length > 12) return false;
      // A line whose break has not been read yet, or a CR whose LF may still follow, waits for
      // the next read; at the end of the piece it is complete.
      if (length == left || (p[length] == '\r' && length + 1 == left)) {
        if (!last) break;
        ++piece.lines;
        line(std::string_view(p, length));
        p = end;
        break;
      }
      if (p[length] != '\n' && p[length] != '\r') return false;
      ++piece.lines;
      line(std::string_view(p, length));
      p += length + 1 + (p[length] == '\r' && p[length + 1] == '\n' ? 1 : 0);
    }
    if (last) return true;
    kept = static_cast<std::size_t>(end - p);
    std::memmove(buffer.data(), p, kept);
  }
}

//! The word of a short digit text.
std::uint64_t lineWord(LineWord kind, std::string_view text) {
  if (kind == LineWord::Value) {
    std::uint64_t value = 0;
    for (const char c : text) value = value * 10 + static_cast<unsigned>(c - '0');
    return (value << 4) | text.size();
  }
  const std::uint64_t key = text_keys::makeDigitKey(text);
  return kind == LineWord::Distinct ? key | (std::uint64_t{duplicateBucket(text)} << 56) : key;
}

}  // namespace

std::string_view wordText(LineWord kind, std::uint64_t word, char (&bytes)[12]) {
  if (kind == LineWord::Value) return text_keys::writeDigits(word >> 4, static_cast<std::size_t>(word & 0xF), bytes);
  return text_keys::digitKeyText(word & ((std::uint64_t{1} << 48) - 1), bytes);
}

std::size_t makeWordLines(LineWord kind, const std::uint64_t* words, std::size_t count, std::string_view end,
                          bool skipRepeats, std::string& lines) {
  // Every text is written as all 12 bytes of its key and a line end as two: what lands past a
  // line is overwritten by the next one, or cut off at the end.
  constexpr std::size_t kText = 12, kRoom = kText + 2;
  char endBytes[2] = {};
  const bool shortEnd = end.size() <= sizeof endBytes;
  if (shortEnd) std::memcpy(endBytes, end.data(), end.size());
  lines.resize(count * (kText + end.size()) + kRoom);
  char* at = lines.data();
  char bytes[kText];
  std::size_t made = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (skipRepeats && i > 0 && words[i] == words[i - 1]) continue;
    const std::string_view text = wordText(kind, words[i], bytes);
    std::memcpy(at, bytes, kText);
    if (shortEnd) std::memcpy(at + text.size(), endBytes, sizeof endBytes);
    else std::memcpy(at + text.size(), end.data(), end.size());
    at += text.size() + end.size();
    ++made;
  }
  lines.resize(static_cast<std::size_t>(at - lines.data()));
  return made;
}

namespace {

//! The lines of a piece as LineSplitter cuts them (a break is CR, LF or CR LF; a last line
//! without one is a line too), counted without cutting them; no value when a zero byte or a
//! failed read comes (the piece's error then says which).
std::optional<std::size_t> countLines(int fd, const std::string& name, FilePiece& piece, std::span<char> buffer) {
  std::size_t breaks = 0, pairs = 0;
  bool zero = false, afterCr = false;
  char last = '\n';
  for (std::uint64_t at = piece.begin; at < piece.end;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), piece.end - at));
    Result<std::size_t> got = readUpTo(fd, name, buffer.data(), want, static_cast<off_t>(at));
    if (!got) {
      piece.error = got.error();
      return std::nullopt;
    }
    const std::size_t n = got.value();
    if (n == 0) break;
    const char* const bytes = buffer.data();
    std::size_t i = 0;
    // Sixteen bytes at a time: the CRs and LFs, and the CRs an LF follows, counted in byte lanes
    // (each lane counts up to 255 before the lanes are added up).
#if defined(__SSE2__)
    // A CR that ended the last read pairs with an LF here; the blocks count every pair that
    // begins in them (the byte after each block is read too), so the tail starts afresh.
    if (afterCr && bytes[0] == '\n') ++pairs;
    afterCr = false;
    const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r'), nuls = _mm_setzero_si128();
    __m128i nulSeen = _mm_setzero_si128();
    auto laneSum = [](__m128i lanes) {
      const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
      return static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) + static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    };
    while (i + 17 <= n) {
      __m128i breakLanes = _mm_setzero_si128(), pairLanes = _mm_setzero_si128();
      for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
        const __m128i cr = _mm_cmpeq_epi8(block, crs);
        breakLanes = _mm_sub_epi8(breakLanes, _mm_or_si128(cr, _mm_cmpeq_epi8(block, lfs)));
        pairLanes = _mm_sub_epi8(pairLanes, _mm_and_si128(cr, _mm_cmpeq_epi8(after, lfs)));
        nulSeen = _mm_or_si128(nulSeen, _mm_cmpeq_epi8(block, nuls));
      }
      breaks += laneSum(breakLanes);
      pairs += laneSum(pairLanes);
    }
    zero |= _mm_movemask_epi8(nulSeen) != 0;
#endif
    for (; i < n; ++i) {
      const char c = bytes[i];
      breaks += c == '\n' || c == '\r';
      pairs += c == '\n' && afterCr;
      zero |= c == '\0';
      afterCr = c == '\r';
    }
    last = bytes[n - 1];
    at += n;
  }
  if (zero) return std::nullopt;
  return breaks - pairs + (piece.end > piece.begin && last != '\n' && last != '\r' ? 1 : 0);
}

//! Words a thread gathers from its piece before it puts them into their buckets' regions.
constexpr std::size_t kBucketChunk = std::size_t{1} << 13;

//! readWordFile for words by bucket, once each piece's lines are counted (`lines`). Phone numbers
//! spread evenly over the 256 buckets, so each bucket gets a region of its share and a margin of
//! eight standard deviations; each thread gathers a chunk of its piece's words, counts them by
//! bucket, reserves their places in the regions and puts them there. What a skewed file puts
//! beyond a region goes to an overflow area after the regions, grouped by bucket at the end.
Result<std::optional<WordFile>> readDistinctWords(int fd, const std::string& name, std::vector<FilePiece>& pieces,
                                                  const std::vector<std::size_t>& lines, std::size_t bufferBytes,
                                                  std::uint64_t to) {
  const std::size_t count = pieces.size();
  const std::size_t total = std::accumulate(lines.begin(), lines.end(), std::size_t{0});
  const std::size_t share = total / 256;
  const std::size_t room = share + 8 * static_cast<std::size_t>(std::sqrt(static_cast<double>(share))) + 64;
  const std::size_t overflowAt = 256 * room;
  WordFile file;
  file.kind = LineWord::Distinct;
  // Uninitialised: only the pages that words land in are ever touched.
  file.words.resize(overflowAt + total);
  std::uint64_t* const words = file.words.data();
  std::array<std::atomic<std::size_t>, 256> fill;
  for (auto& f : fill) f.store(0, std::memory_order_relaxed);
  std::atomic<std::size_t> overflow{0};
  std::vector<char> other(count);
  forEachPiece(count, bufferBytes, [&](std::size_t p, std::span<char> buffer) {
    thread_local std::vector<std::uint64_t> chunk;
    if (chunk.size() < kBucketChunk) chunk.resize(kBucketChunk);
    std::size_t inChunk = 0;
    auto place = [&] {
      std::array<std::size_t, 256> inBucket{}, at{}, left{}, over{};
      for (std::size_t i = 0; i < inChunk; ++i) ++inBucket[chunk[i] >> 56];
      for (std::size_t b = 0; b < 256; ++b) {
        if (inBucket[b] == 0) continue;
        const std::size_t from = fill[b].fetch_add(inBucket[b], std::memory_order_relaxed);
        left[b] = from < room ? std::min(inBucket[b], room - from) : 0;
        at[b] = b * room + from;
        if (left[b] < inBucket[b])
          over[b] = overflowAt + overflow.fetch_add(inBucket[b] - left[b], std::memory_order_relaxed);
      }
      for (std::size_t i = 0; i < inChunk; ++i) {
        const std::uint64_t word = chunk[i];
        const std::size_t b = word >> 56;
        if (left[b]) {
          words[at[b]++] = word;
          --left[b];
        } else {
          words[over[b]++] = word;
        }
      }
      inChunk = 0;
    };
    FilePiece again;
    again.begin = pieces[p].begin;
    again.end = pieces[p].end;
    bool fits = true;
    const bool digits = splitDigitPiece(fd, name, again, buffer, [&](std::string_view text) {
      if (!fits) return;
      if (again.lines > lines[p]) {
        fits = false;
        return;
      }
      chunk[inChunk++] = lineWord(LineWord::Distinct, text);
      if (inChunk == kBucketChunk) place();
    });
    if (!again.error.empty()) pieces[p].error = again.error;
    else if (!digits || !fits || again.lines != lines[p]) other[p] = 1;
    else place();
  });
  for (const FilePiece& piece : pieces)
    if (!piece.error.empty()) return makeError(piece.error);
  if (std::find(other.begin(), other.end(), 1) != other.end()) return std::optional<WordFile>();
  ::lseek(fd, static_cast<off_t>(to), SEEK_SET);

  // Run b is bucket b's region, run 256 + b its words in the overflow area.
  file.runStart.assign(512, 0);
  file.runEnd.assign(512, 0);
  for (std::size_t b = 0; b < 256; ++b) {
    file.runStart[b] = b * room;
    file.runEnd[b] = b * room + std::min(fill[b].load(std::memory_order_relaxed), room);
  }
  const std::size_t overflowed = overflow.load(std::memory_order_relaxed);
  std::array<std::size_t, 257> overStart{};
  if (overflowed) {
    std::vector<std::uint64_t> spilled(words + overflowAt, words + overflowAt + overflowed);
    for (const std::uint64_t word : spilled) ++overStart[(word >> 56) + 1];
    for (std::size_t b = 0; b < 256; ++b) overStart[b + 1] += overStart[b];
    std::array<std::size_t, 256> next;
    std::copy_n(overStart.begin(), 256, next.begin());
    for (const std::uint64_t word : spilled) words[overflowAt + next[word >> 56]++] = word;
  }
  for (std::size_t b = 0; b < 256; ++b) {
    file.runStart[256 + b] = overflowAt + overStart[b];
    file.runEnd[256 + b] = overflowAt + overStart[b + 1];
  }
  return std::optional<WordFile>(std::move(file));
}

}  // namespace

Result<std::optional<WordFile>> readWordFile(int fd, const std::string& name, LineWord kind, std::size_t blockSize,
                                             std::optional<RandomRuns> randomRuns) {
  if (blockSize == 0) blockSize = 1;
  if (randomRuns && kind == LineWord::Distinct) return makeError("words by bucket cannot be in random runs");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::optional<WordFile>();
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at > st.st_size) return std::optional<WordFile>();
  const auto from = static_cast<std::uint64_t>(at), to = static_cast<std::uint64_t>(st.st_size);
  // Random runs are drawn a piece at a time: the pieces must not depend on the thread count.
  Result<std::vector<FilePiece>> cut =
      cutFilePieces(fd, name, from, to, blockSize, randomRuns ? kFixedSpread : workerThreads());
  if (!cut) return makeError(cut.error());
  std::vector<FilePiece>& pieces = cut.value();
  const std::size_t count = pieces.size();
  const std::size_t bufferBytes = std::max(pieceBufferBytes(to - from, blockSize), 4 * kDigitLineBytes);

  // The first reading only counts each piece's lines, from its line breaks: where its words go.
  std::vector<std::size_t> lines(count);
  std::vector<char> other(count);
  forEachPiece(count, bufferBytes, [&](std::size_t p, std::span<char> buffer) {
    const std::optional<std::size_t> counted = countLines(fd, name, pieces[p], buffer);
    other[p] = !counted;
    lines[p] = counted.value_or(0);
  });
  for (const FilePiece& piece : pieces)
    if (!piece.error.empty()) return makeError(piece.error);
  if (std::find(other.begin(), other.end(), 1) != other.end()) return std::optional<WordFile>();
  if (kind == LineWord::Distinct) return readDistinctWords(fd, name, pieces, lines, bufferBytes, to);

  // Each piece's words by run: by the draws of the piece's own generator, or all in one run.
  const std::size_t total = std::accumulate(lines.begin(), lines.end(), std::size_t{0});
  const unsigned drawBits = randomRuns ? detail::randomRunBits(total, randomRuns->wordsPerRun) : 0;
  const std::size_t runs = std::size_t{1} << drawBits;
  std::vector<std::uint64_t> pieceSeed(randomRuns ? count : 0);
  if (randomRuns) {
    std::mt19937_64 generator(randomRuns->seed);
    for (std::uint64_t& seed : pieceSeed) seed = generator();
  }
  std::vector<std::size_t> wordAt(count * runs);
  parallelFor(count, [&](std::size_t p) {
    std::size_t* const counts = wordAt.data() + p * runs;
    if (drawBits == 0) {
      counts[0] = lines[p];
    } else {
      detail::RunDraws draws(pieceSeed[p], drawBits);
      for (std::size_t i = 0; i < lines[p]; ++i) ++counts[draws.next()];
    }
  });
  WordFile file;
  file.kind = kind;
  file.runStart.assign(runs + 1, 0);
  for (std::size_t r = 0; r < runs; ++r) {
    std::size_t sum = file.runStart[r];
    for (std::size_t p = 0; p < count; ++p) sum += std::exchange(wordAt[p * runs + r], sum);
    file.runStart[r + 1] = sum;
  }

  // The second one makes the words, each piece's into its places; a line of any other text, or
  // a count that does not come out (a file that changed meanwhile), leaves the file to a list.
  file.words.resize(file.runStart[runs]);
  forEachPiece(count, bufferBytes, [&](std::size_t p, std::span<char> buffer) {
    FilePiece again;
    again.begin = pieces[p].begin;
    again.end = pieces[p].end;
    // The piece's words of each run end where the next piece's begin.
    const std::size_t* const start = wordAt.data() + p * runs;
    std::vector<std::size_t> next(start, start + runs), end(runs);
    for (std::size_t r = 0; r < runs; ++r) end[r] = p + 1 < count ? start[runs + r] : file.runStart[r + 1];
    std::optional<detail::RunDraws> draws;
    if (drawBits) draws.emplace(pieceSeed[p], drawBits);
    bool fits = true;
    const bool digits = splitDigitPiece(fd, name, again, buffer, [&](std::string_view line) {
      if (!fits) return;
      const std::uint64_t word = lineWord(kind, line);
      const std::size_t r = draws ? draws->next() : 0;
      if (next[r] == end[r]) {
        fits = false;
        return;
      }
      file.words[next[r]++] = word;
    });
    if (!again.error.empty()) pieces[p].error = again.error;
    else if (!digits || !fits || next != end) other[p] = 1;
  });
  for (const FilePiece& piece : pieces)
    if (!piece.error.empty()) return makeError(piece.error);
  if (std::find(other.begin(), other.end(), 1) != other.end()) return std::optional<WordFile>();
  ::lseek(fd, static_cast<off_t>(to), SEEK_SET);
  return std::optional<WordFile>(std::move(file));
}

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
  if (!fd) return makeError(fd.error());
  const ClosesFile closes{fd.value()};
  return appendNumberStream(fd.value(), path, list, empties, blockSize, maxEntryBytes);
}

}  // namespace vornix
