#include "lists/words/word_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <span>
#include <vector>

#include "common/line_splitter.h"
#include "lists/file_pieces.h"
#include "lists/list_ops.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"
#include "lists/words/run_draws.h"

namespace vornix {
namespace {

//! The threads that a file is cut for where the cut must not depend on the thread count.
constexpr std::size_t kFixedSpread = 16;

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

std::uint64_t textWord(LineWord kind, std::string_view text) { return lineWord(kind, text); }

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

void putWords(LineWriter& writer, const WordFile& file) {
  const std::string_view end = writer.lineEnd();
  putSlices(writer, file.words.size(), [&](std::size_t first, std::size_t last, std::string& lines) {
    makeWordLines(file.kind, file.words.data() + first, last - first, end, false, lines);
  });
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
  if (!cut) return cut.failure();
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
  const unsigned drawBits = randomRuns ? randomRunBits(total, randomRuns->wordsPerRun) : 0;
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
      RunDraws draws(pieceSeed[p], drawBits);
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
    std::optional<RunDraws> draws;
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

}  // namespace vornix
