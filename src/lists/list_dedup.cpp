// De-duplication: one copy of every distinct text survives, in bucket order.
//
// Equal texts share a bucket, so the list is split by bucket and each bucket is handled on its
// own, in the cache: its texts are sorted by a radix sort over keys that hold the whole text
// in the text's byte order, and equal neighbours are dropped. That is linear in the number of
// entries, yields the survivor order directly, and never looks a phone number up in the list
// again once its key is made. Three kinds of texts get their own keys and are merged per
// bucket: texts of up to 12 digits (a nibble per digit, 8 bytes), other texts of up to 12
// bytes (16 bytes), and longer texts (compared in the list).

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/failure_text.h"
#include "lists/key_sort.h"
#include "lists/list_ops.h"
#include "lists/list_work_detail.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"

namespace vornix {
namespace {

using detail::runWaiting;
using text_keys::digitKeyText;
using text_keys::kDigits;
using text_keys::Kind;
using text_keys::kKeyBytes;
using text_keys::kKinds;
using text_keys::kLong;
using text_keys::kShort;
using text_keys::kindOf;
using text_keys::makeDigitKey;
using text_keys::makeTextKey;
using text_keys::TextKey;
using text_keys::textKeyText;

constexpr std::uint8_t crcStep(std::uint8_t c) { return static_cast<std::uint8_t>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1); }

constexpr std::array<std::uint8_t, 256> makeCrcTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    auto c = static_cast<std::uint8_t>(b);
    for (int bit = 0; bit < 8; ++bit) c = crcStep(c);
    table[b] = c;
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kCrcTable = makeCrcTable();

// Texts shorter than this enter the CRC with every byte.
constexpr std::size_t kUnsampledLength = 32;

// kCrcOfByteAt[d][b]: the CRC of byte b followed by d zero bytes. Without initial value and
// final exclusive-or the CRC is linear in the text's bits, so a text's CRC is the exclusive-or of
// these for each of its bytes: independent look-ups instead of a chain.
constexpr std::array<std::array<std::uint8_t, 256>, kUnsampledLength - 1> makeShiftedTables() {
  std::array<std::array<std::uint8_t, 256>, kUnsampledLength - 1> tables{};
  tables[0] = kCrcTable;
  for (std::size_t d = 1; d < tables.size(); ++d)
    for (unsigned b = 0; b < 256; ++b) tables[d][b] = kCrcTable[tables[d - 1][b]];
  return tables;
}
constexpr auto kCrcOfByteAt = makeShiftedTables();

template <std::size_t Length>
std::uint8_t crcOfLength(const unsigned char* bytes) {
  std::uint8_t crc = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    ((crc ^= kCrcOfByteAt[Length - 1 - I][bytes[I]]), ...);
  }(std::make_index_sequence<Length>{});
  return crc;
}

using CrcOfLength = std::uint8_t (*)(const unsigned char*);
//! The unsampled CRC by length, each with its look-ups laid out in full.
constexpr auto kCrcOfLength = []<std::size_t... L>(std::index_sequence<L...>) {
  return std::array<CrcOfLength, sizeof...(L)>{&crcOfLength<L>...};
}(std::make_index_sequence<kUnsampledLength>{});

//! One bucket's texts of one kind, sorted, walked in order with repeats skipped.
template <class Key, class TextOf, class Same>
class SortedRun {
public:
  SortedRun(const Key* keys, std::size_t count, TextOf textOf, Same same)
      : at_(keys), end_(keys + count), textOf_(textOf), same_(same) {}
  bool empty() const { return at_ == end_; }
  std::string_view text() { return textOf_(*at_, bytes_); }
  void next() {
    const Key taken = *at_;
    while (at_ != end_ && same_(*at_, taken)) ++at_;
  }

private:
  const Key* at_;
  const Key* end_;
  TextOf textOf_;
  Same same_;
  char bytes_[kKeyBytes];
};

//! A run of keys, which are equal when their texts are.
template <class Key, class TextOf>
auto keyRun(const Key* keys, std::size_t count, TextOf textOf) {
  auto same = [](const Key& a, const Key& b) { return a == b; };
  return SortedRun<Key, TextOf, decltype(same)>(keys, count, textOf, same);
}

//! Hands the texts of the three sorted runs to `out` in byte order, once each.
template <class A, class B, class C>
void mergeRuns(A& a, B& b, C& c, TextSink& out) {
  for (;;) {
    // Typically only digits are left: no comparisons then.
    if (b.empty() && c.empty()) {
      for (; !a.empty(); a.next()) out.put(a.text());
      return;
    }
    const bool hasA = !a.empty(), hasB = !b.empty(), hasC = !c.empty();
    std::string_view ta = hasA ? a.text() : std::string_view(), tb = hasB ? b.text() : std::string_view(),
                     tc = hasC ? c.text() : std::string_view();
    // Texts of different kinds are never equal.
    if (hasA && (!hasB || ta < tb) && (!hasC || ta < tc)) {
      out.put(ta);
      a.next();
    } else if (hasB && (!hasC || tb < tc)) {
      out.put(tb);
      b.next();
    } else {
      out.put(tc);
      c.next();
    }
  }
}

//! The distinct texts of one bucket, made on the thread that sorted it.
struct Survivors {
  NumberList texts;   //!< for a sink that takes texts
  std::string lines;  //!< for a sink that writes lines: each text followed by its line end
  std::size_t count = 0;
};

//! Appends each text, followed by a line end, to a bucket's lines.
class LineMaker final : public TextSink {
public:
  LineMaker(Survivors& into, std::string_view end) : into_(into), end_(end) {}
  void put(std::string_view text) override {
    into_.lines.append(text).append(end_);
    ++into_.count;
  }

private:
  Survivors& into_;
  std::string_view end_;
};

//! Buckets [first, last), whose keys are made together.
struct BucketRun {
  std::size_t first, last;
};

//! The state of one de-duplication: every entry's bucket, the runs of buckets, and
//! the keys of the current run, grouped by bucket.
class DistinctScan {
public:
  explicit DistinctScan(const NumberList& list)
      : list_(list), n_(list.size()), chunks_(std::clamp<std::size_t>(n_ / 16384, 1, 4 * workerThreads())) {
    classify();
    groupLongTexts();
    planRuns();
  }
  const std::vector<BucketRun>& runs() const { return runs_; }
  std::size_t entriesIn(std::size_t b) const { return count_[kDigits][b] + count_[kShort][b] + count_[kLong][b]; }
  //! Makes the keys of the run's texts, the list's chunks on every thread.
  void makeKeys(const BucketRun& run);
  //! Sorts the keys of buckets [first, last) of the current run and puts the distinct texts
  //! of bucket first + k into survivors[k], in order, a bucket a thread: as a list, or for a
  //! sink that writes lines, as those lines.
  void collectBuckets(std::size_t first, std::size_t last, std::vector<Survivors>& survivors, std::string_view lineEnd);

private:
  void sortBucket(std::size_t b);
  //! Hands the distinct texts of bucket b (of the current run, sorted) to `out`.
  void emitBucket(std::size_t b, TextSink& out);
  void classify();
  void groupLongTexts();
  void planRuns();

  using Counts = std::array<std::array<std::uint32_t, 256>, kKinds>;

  const NumberList& list_;
  const std::size_t n_;
  //! The list is worked on in this many chunks of nearly equal size, in parallel.
  const std::size_t chunks_;
  // Filled before they are read: no need to clear them first.
  //! Each entry's bucket (its kind is found again from the text where needed: one byte an
  //! entry less at the peak).
  std::unique_ptr<std::uint8_t[]> bucketOf_;
  std::array<std::array<std::size_t, 256>, kKinds> count_{};  //!< texts by kind and bucket
  std::vector<Counts> chunkCount_;                            //!< the same for each chunk
  std::vector<std::uint32_t> longTexts_;                       //!< grouped by bucket, in list order
  std::array<std::size_t, 257> longStart_{};
  std::vector<BucketRun> runs_;
  std::unique_ptr<std::uint64_t[]> digitKeys_;
  std::unique_ptr<TextKey[]> textKeys_;
  std::array<std::size_t, 257> digitStart_{}, shortStart_{};  //!< of the current run's buckets
};

void DistinctScan::classify() {
  bucketOf_.reset(new std::uint8_t[n_]);
  chunkCount_.resize(chunks_);
  parallelFor(chunks_, [&](std::size_t c) {
    Counts counts{};  // a local: the chunks' counts share cache lines
    const auto [begin, end] = partRange(n_, chunks_, c);
    for (std::size_t i = begin; i < end; ++i) {
      const std::string_view text = list_[i];
      const std::uint8_t b = duplicateBucket(text);
      const Kind k = kindOf(text);
      bucketOf_[i] = b;
      ++counts[k][b];
    }
    chunkCount_[c] = counts;
  });
  for (const Counts& counts : chunkCount_)
    for (std::size_t k = 0; k < kKinds; ++k)
      for (std::size_t b = 0; b < 256; ++b) count_[k][b] += counts[k][b];
}

void DistinctScan::groupLongTexts() {
  for (std::size_t b = 0; b < 256; ++b) longStart_[b + 1] = longStart_[b] + count_[kLong][b];
  longTexts_.resize(longStart_[256]);
  if (longTexts_.empty()) return;
  std::array<std::size_t, 256> next;
  std::copy_n(longStart_.begin(), 256, next.begin());
  for (std::size_t i = 0; i < n_; ++i)
    if (kindOf(list_[i]) == kLong) longTexts_[next[bucketOf_[i]]++] = static_cast<std::uint32_t>(i);
}

void DistinctScan::planRuns() {
  // The keys of a run never take much more memory than a quarter of the list does (the keys of
  // a list of phone numbers make two runs), unless one bucket alone needs more: each run costs
  // one more pass over the list, but the peak stays well below twice the list. The runs are of
  // about equal size, each up to a bucket over its share: filled to the limit one after the
  // other, they would leave a last run of a few buckets that costs a whole pass.
  std::array<std::size_t, 256> keyBytes;
  for (std::size_t b = 0; b < 256; ++b)
    keyBytes[b] = count_[kDigits][b] * sizeof(std::uint64_t) + count_[kShort][b] * sizeof(TextKey);
  const std::size_t share = std::max<std::size_t>(n_ * 4, 1);
  const std::size_t total = std::accumulate(keyBytes.begin(), keyBytes.end(), std::size_t{0});
  const std::size_t runCount = std::max<std::size_t>(1, (total + share - 1) / share);
  const std::size_t target = (total + runCount - 1) / runCount;
  std::size_t digitsNeeded = 0, shortNeeded = 0;
  for (std::size_t first = 0; first < 256;) {
    std::size_t last = first, bytes = 0, digits = 0, shorts = 0;
    // Below its share, a run takes the next bucket whatever its size: it ends less than a
    // bucket over it.
    while (last < 256 && (bytes < target || keyBytes[last] == 0)) {
      bytes += keyBytes[last];
      digits += count_[kDigits][last];
      shorts += count_[kShort][last++];
    }
    runs_.push_back({first, last});
    digitsNeeded = std::max(digitsNeeded, digits);
    shortNeeded = std::max(shortNeeded, shorts);
    first = last;
  }
  digitKeys_.reset(new std::uint64_t[digitsNeeded]);
  textKeys_.reset(new TextKey[shortNeeded]);
}

void DistinctScan::makeKeys(const BucketRun& run) {
  digitStart_ = {};
  shortStart_ = {};
  for (std::size_t b = run.first; b < run.last; ++b) {
    digitStart_[b + 1] = digitStart_[b] + count_[kDigits][b];
    shortStart_[b + 1] = shortStart_[b] + count_[kShort][b];
  }
  // Where each chunk's keys of each bucket begin: after those of the chunks before it, so that
  // every bucket holds its keys in list order.
  std::vector<std::array<std::size_t, 256>> digitAt(chunks_), shortAt(chunks_);
  for (std::size_t b = run.first; b < run.last; ++b) {
    std::size_t digit = digitStart_[b], shortKey = shortStart_[b];
    for (std::size_t c = 0; c < chunks_; ++c) {
      digitAt[c][b] = digit;
      shortAt[c][b] = shortKey;
      digit += chunkCount_[c][kDigits][b];
      shortKey += chunkCount_[c][kShort][b];
    }
  }
  parallelFor(chunks_, [&](std::size_t c) {
    std::array<std::size_t, 256> nextDigit = digitAt[c], nextShort = shortAt[c];
    const auto [begin, end] = partRange(n_, chunks_, c);
    // Whether an entry is in the run is a coin toss for the branch predictor: the entries of
    // the run are first gathered without a branch, a block at a time, and then keyed.
    constexpr std::size_t kBlock = 1024;
    std::uint32_t inRun[kBlock];
    const auto firstBucket = static_cast<unsigned>(run.first);
    const auto buckets = static_cast<unsigned>(run.last - run.first);
    for (std::size_t from = begin; from < end; from += kBlock) {
      const std::size_t to = std::min(end, from + kBlock);
      std::size_t found = 0;
      for (std::size_t i = from; i < to; ++i) {
        inRun[found] = static_cast<std::uint32_t>(i - from);
        found += static_cast<unsigned>(bucketOf_[i]) - firstBucket < buckets;
      }
      for (std::size_t k = 0; k < found; ++k) {
        const std::size_t i = from + inRun[k];
        const std::uint8_t b = bucketOf_[i];
        const std::string_view text = list_[i];
        const Kind kind = kindOf(text);
        if (kind == kDigits) digitKeys_[nextDigit[b]++] = makeDigitKey(text);
        else if (kind == kShort) textKeys_[nextShort[b]++] = makeTextKey(text);
      }
    }
  });
}

void DistinctScan::sortBucket(std::size_t b) {
  const std::size_t digitCount = count_[kDigits][b], shortCount = count_[kShort][b];
  std::unique_ptr<std::uint64_t[]> digitScratch(digitCount >= kRadixMinimum ? new std::uint64_t[digitCount] : nullptr);
  sortKeys<DigitKeyBytes>(digitKeys_.get() + digitStart_[b], digitCount, digitScratch.get());
  std::unique_ptr<TextKey[]> textScratch(shortCount >= kRadixMinimum ? new TextKey[shortCount] : nullptr);
  sortKeys<TextKeyBytes>(textKeys_.get() + shortStart_[b], shortCount, textScratch.get());
  std::uint32_t* const longs = longTexts_.data() + longStart_[b];
  const NumberList& list = list_;
  std::sort(longs, longs + count_[kLong][b], [&list](std::uint32_t x, std::uint32_t y) { return list[x] < list[y]; });
}

void DistinctScan::collectBuckets(std::size_t first, std::size_t last, std::vector<Survivors>& survivors,
                                  std::string_view lineEnd) {
  parallelFor(last - first, [&](std::size_t k) {
    sortBucket(first + k);
    // Texts (or their lines) are made from their keys here, on every thread: the caller only
    // hands them on.
    Survivors& out = survivors[k];
    if (lineEnd.empty()) {
      out.texts.clear();
      ListAppender appender(out.texts);
      emitBucket(first + k, appender);
      out.count = out.texts.size();
    } else {
      out.lines.clear();
      out.count = 0;
      // Room for the bucket's texts as phone numbers: most buckets never grow it.
      out.lines.reserve(entriesIn(first + k) * (11 + lineEnd.size()));
      LineMaker maker(out, lineEnd);
      emitBucket(first + k, maker);
    }
  });
}

void DistinctScan::emitBucket(std::size_t b, TextSink& out) {
  std::uint64_t* const digits = digitKeys_.get() + digitStart_[b];
  TextKey* const shorts = textKeys_.get() + shortStart_[b];
  std::uint32_t* const longs = longTexts_.data() + longStart_[b];
  const NumberList& list = list_;

  auto digitRun = keyRun(digits, count_[kDigits][b], [](std::uint64_t k, char (&bytes)[kKeyBytes]) {
    return digitKeyText(k, bytes);
  });
  auto shortRun = keyRun(shorts, count_[kShort][b], [](const TextKey& k, char (&bytes)[kKeyBytes]) {
    return textKeyText(k, bytes);
  });
  // Long texts are positions in the list, equal when their texts are.
  auto longText = [&list](std::uint32_t i, char (&)[kKeyBytes]) { return list[i]; };
  auto sameLong = [&list](std::uint32_t x, std::uint32_t y) { return list[x] == list[y]; };
  SortedRun<std::uint32_t, decltype(longText), decltype(sameLong)> longRun(longs, count_[kLong][b], longText, sameLong);
  mergeRuns(digitRun, shortRun, longRun, out);
}

}  // namespace

std::uint8_t duplicateBucket(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  if (length < kUnsampledLength) return kCrcOfLength[length](bytes);
  const std::size_t stride = length / 32 + 1;
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length - 1; i += stride) crc = kCrcTable[crc ^ bytes[i]];
  return crc;
}

bool survivesBefore(std::string_view a, std::string_view b) {
  const std::uint8_t x = duplicateBucket(a), y = duplicateBucket(b);
  if (x != y) return x < y;
  return a < b;  // char_traits<char> compares bytes as unsigned
}

Result<std::size_t> forEachDistinct(const NumberList& list, TextSink& out, const WorkControl& control) {
  ProgressSink* const progress = control.progress;
  const StopFlag* const stop = control.stop;
  const std::size_t step = control.stepOr(kDuplicateProgressStep);
  detail::WorkState result;
  result.error = failureOf([&] {
    const std::size_t n = list.size();
    if (progress) progress->start(static_cast<std::int64_t>(n));
    if (n > UINT32_MAX) throw std::length_error("too many entries to de-duplicate");
    // The passes over the whole list (buckets, then each run's keys) run beside a caller on a
    // window's thread, which lets its events run meanwhile.
    std::optional<DistinctScan> made;
    runWaiting(progress, [&] { made.emplace(list); });
    DistinctScan& scan = *made;
    const std::size_t checkEvery = step ? step : kStopCheckStep;
    std::size_t judged = 0, nextCheck = 0, kept = 0;
    // The first look comes once every entry's bucket is known, before any key is made: a
    // caller on the window's thread lets its events run between the two passes over the list.
    if (n > 0) {
      if (stopRequested(stop)) {
        result.stopped = true;
        return;
      }
      if (progress && step) progress->position(1);
      nextCheck = checkEvery;
    }
    // Buckets are sorted a batch at a time, in parallel, and then handed out in order; the
    // stop flag and the progress are looked at between, on the calling thread. A batch is a
    // bucket a thread, or more where buckets are small: every batch waits for its slowest thread.
    const std::size_t threads = workerThreads();
    std::vector<Survivors> survivors;
    std::size_t batchFirst = 0, batchLast = 0;
    const std::string_view lineEnd = out.lineEnd();
    for (const BucketRun& run : scan.runs()) {
      runWaiting(progress, [&] { scan.makeKeys(run); });
      for (std::size_t b = run.first; b < run.last; ++b) {
        if (b == batchLast) {
          batchLast = batchEnd(b, run.last, threads, [&](std::size_t c) { return scan.entriesIn(c); });
          batchFirst = b;
          if (survivors.size() < batchLast - b) survivors.resize(batchLast - b);
          scan.collectBuckets(b, batchLast, survivors, lineEnd);
        }
        const std::size_t inBucket = scan.entriesIn(b);
        for (; nextCheck < judged + inBucket; nextCheck += checkEvery) {
          if (stopRequested(stop)) {
            result.stopped = true;
            return;
          }
          if (progress && step) progress->position(static_cast<std::int64_t>(nextCheck + 1));
        }
        judged += inBucket;
        Survivors& distinct = survivors[b - batchFirst];
        kept += distinct.count;
        if (lineEnd.empty()) out.putAll(distinct.texts);
        else out.putLines(distinct.lines);
      }
    }
    result.removed = n - kept;
  });
  return result.counted();
}

namespace {

Result<std::size_t> removeDuplicatesIn(NumberList& list, const WorkControl& control, bool reorderAlways) {
  // Built beside the old list, so that a stop or a failure leaves the old one as it was. Room
  // for every entry at once: no regrowth copies the survivors (and of a large list, only the
  // pages that survivors reach are ever touched).
  NumberList rebuilt;
  Result<std::size_t> result = [&]() -> Result<std::size_t> {
    if (auto error = failureOf([&] { rebuilt.reserve(list.size()); })) return *error;
    ListAppender appender(rebuilt);
    return forEachDistinct(list, appender, control);
  }();
  if (result && (result.value() > 0 || reorderAlways)) list.swap(rebuilt);
  if (control.progress) {
    auto error = failureOf([&] { control.progress->done(); });
    if (result && error) return *error;
  }
  return result;
}

}  // namespace

Result<std::size_t> removeDuplicates(NumberList& list, const WorkControl& control) {
  return removeDuplicatesIn(list, control, false);
}

Result<std::size_t> removeTargetDuplicates(NumberList& list, const WorkControl& control) {
  return removeDuplicatesIn(list, control, true);
}

std::string duplicatesRemovedMessage(std::size_t removed) {
  return "共清除[" + std::to_string(removed) + "]个重复号码！";
}

}  // namespace vornix
