// Sort by numeric value, and shuffle.

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/failure_text.h"
#include "lists/compare_numbers.h"
#include "lists/fisher_yates.h"
#include "lists/key_sort.h"
#include "lists/list_ops.h"
#include "lists/list_work_detail.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"

namespace vornix {
namespace {


//! The looks at the stop flag of one sort or shuffle, each reported to the progress sink.
class Checkpoints {
public:
  Checkpoints(const WorkControl& control, std::int64_t total)
      : stop_(control.stop), progress_(control.progress), step_(std::max<std::size_t>(control.stepOr(kStopCheckStep), 1)) {
    if (progress_) progress_->start(total);
  }
  ~Checkpoints() {
    if (progress_) progress_->done();
  }
  //! True when the work is to stop; `index` counts within the pass, `passed` what came before.
  bool stopAt(std::size_t index, std::size_t passed = 0) {
    if (index % step_ != 0) return false;
    if (progress_) progress_->position(static_cast<std::int64_t>(passed + index + 1));
    return stopRequested(stop_);
  }
  bool stopNow() const { return stopRequested(stop_); }

private:
  const StopFlag* stop_;
  ProgressSink* progress_;
  std::size_t step_;
};

//! Longest all-digit text whose value is always in range: such a text is its value, written
//! with leading zeros to its length, and need not be looked up in the list again.
constexpr std::size_t kRebuiltDigits = 18;

//! Length of a text of only decimal digits, up to `longest`; 0 for any other text.
std::size_t rebuildableLength(std::string_view text, std::size_t longest) {
  if (text.empty() || text.size() > longest) return 0;
  for (const char c : text)
    if (c < '0' || c > '9') return 0;
  return text.size();
}

//! `value`'s digits with leading zeros to `length`, into `digits`.
std::string_view digitsOf(std::uint64_t value, std::size_t length, char (&digits)[kRebuiltDigits]) {
  return text_keys::writeDigits(value, length, digits);
}

using Words = std::vector<std::uint64_t, UninitializedAllocator<std::uint64_t>>;

//! The general case: values spanning too many bits to share a word with the entry's position.
void sortWide(const NumberList& list, Words& keys, TextSink& out, Checkpoints& checks, detail::WorkState& result) {
  struct Keyed {
    std::uint64_t value;
    std::uint32_t index;
  };
  std::vector<Keyed> keyed(list.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = {keys[i], static_cast<std::uint32_t>(i)};
  Words().swap(keys);
  if (checks.stopNow()) {
    result.stopped = true;
    return;
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.value != b.value ? a.value < b.value : a.index < b.index;
  });
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (checks.stopAt(k, keyed.size())) {
      result.stopped = true;
      return;
    }
    out.put(list[keyed[k].index]);
  }
}

//! Entries a thread works on at a time in the passes over the list.
constexpr std::size_t kSortSlice = std::size_t{1} << 16;

//! The value of a text as a word of the same order: the sign bit flipped.
std::uint64_t orderWord(std::string_view text) {
  return static_cast<std::uint64_t>(numberValue(text)) ^ (std::uint64_t{1} << 63);
}

//! The lowest and highest value word of the list's entries, its slices on every thread; with
//! `keys`, every entry's word, with `lengths` every entry's rebuildableLength(longest). The
//! stop flag is looked at every `step` entries, a batch of slices at a time. False when stopped.
bool readValues(const NumberList& list, std::uint64_t* keys, std::uint8_t* lengths, std::size_t longest,
                std::uint64_t& lowest, std::uint64_t& highest, Checkpoints& checks) {
  const std::size_t n = list.size();
  const std::size_t slices = (n + kSortSlice - 1) / kSortSlice;
  const std::size_t batch = 4 * workerThreads();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> range(slices, {UINT64_MAX, 0});
  for (std::size_t first = 0; first < slices; first += batch) {
    const std::size_t last = std::min(slices, first + batch);
    for (std::size_t i = first * kSortSlice; i < std::min(n, last * kSortSlice); ++i)
      if (checks.stopAt(i)) return false;
    parallelFor(last - first, [&](std::size_t k) {
      const std::size_t s = first + k;
      std::uint64_t low = UINT64_MAX, high = 0;
      for (std::size_t i = s * kSortSlice; i < std::min(n, (s + 1) * kSortSlice); ++i) {
        const std::uint64_t v = orderWord(list[i]);
        if (keys) keys[i] = v;
        if (lengths) lengths[i] = static_cast<std::uint8_t>(rebuildableLength(list[i], longest));
        low = std::min(low, v);
        high = std::max(high, v);
      }
      range[s] = {low, high};
    });
  }
  lowest = UINT64_MAX;
  highest = 0;
  for (const auto& [low, high] : range) {
    lowest = std::min(lowest, low);
    highest = std::max(highest, high);
  }
  return true;
}

//! One word per entry: the value above a payload that says how to write the entry back, either
//! (length << 1 | 1) for a text of up to `longest` digits, rebuilt from the value, or (k << 1)
//! for any other text, the k-th such text in list order. Returns the positions of those texts.
std::vector<std::uint32_t> makeSortWords(const NumberList& list, std::uint64_t* keys, std::uint64_t lowest,
                                         unsigned payloadBits, std::size_t longest) {
  const std::size_t n = list.size();
  const std::size_t slices = (n + kSortSlice - 1) / kSortSlice;
  std::vector<std::size_t> others(slices + 1);
  parallelFor(slices, [&](std::size_t s) {
    std::size_t count = 0;
    for (std::size_t i = s * kSortSlice; i < std::min(n, (s + 1) * kSortSlice); ++i)
      count += rebuildableLength(list[i], longest) == 0;
    others[s + 1] = count;
  });
  for (std::size_t s = 0; s < slices; ++s) others[s + 1] += others[s];
  std::vector<std::uint32_t> otherAt(others[slices]);
  parallelFor(slices, [&](std::size_t s) {
    std::size_t other = others[s];
    for (std::size_t i = s * kSortSlice; i < std::min(n, (s + 1) * kSortSlice); ++i) {
      const std::size_t digits = rebuildableLength(list[i], longest);
      std::uint64_t payload = (std::uint64_t{digits} << 1) | 1;
      if (!digits) {
        otherAt[other] = static_cast<std::uint32_t>(i);
        payload = std::uint64_t{other++} << 1;
      }
      keys[i] = ((keys[i] - lowest) << payloadBits) | payload;
    }
  });
  return otherAt;
}

//! Bits of the payload for a list of n entries: enough for any position and any rebuilt length.
unsigned payloadBitsFor(std::size_t n) {
  return 1 + std::max(static_cast<unsigned>(std::bit_width(n - 1)), static_cast<unsigned>(std::bit_width(kRebuiltDigits)));
}

}  // namespace

Result<void> forEachInNumberOrder(const NumberList& list, TextSink& out, const WorkControl& control) {
  detail::WorkState result;
  result.error = failureOf([&] {
    const std::size_t n = list.size();
    Checkpoints checks(control, static_cast<std::int64_t>(n) * 2);
    if (n > UINT32_MAX) throw std::length_error("too many entries to sort");
    Words keys(n);  // each written before it is read
    std::uint64_t lowest, highest;
    if (!readValues(list, keys.data(), nullptr, 0, lowest, highest, checks)) {
      result.stopped = true;
      return;
    }
    if (n == 0) return;
    const unsigned payloadBits = payloadBitsFor(n);
    const auto rangeBits = static_cast<unsigned>(std::bit_width(highest - lowest));
    if (payloadBits + rangeBits > 64) {
      sortWide(list, keys, out, checks, result);
      return;
    }
    const std::vector<std::uint32_t> otherIndex = makeSortWords(list, keys.data(), lowest, payloadBits, kRebuiltDigits);
    if (checks.stopNow()) {
      result.stopped = true;
      return;
    }
    {
      Words scratch(n);
      ChunkCounts at = chunkCountsFor(n);
      sortKeysInParallel(keys.data(), scratch.data(), n, payloadBits, rangeBits, at);
    }
    const std::uint64_t payloadMask = (std::uint64_t{1} << payloadBits) - 1;
    char digits[kRebuiltDigits];
    for (std::size_t k = 0; k < n; ++k) {
      if (checks.stopAt(k, n)) {
        result.stopped = true;
        return;
      }
      const std::uint64_t payload = keys[k] & payloadMask;
      if (payload & 1) {
        const std::uint64_t value = ((keys[k] >> payloadBits) + lowest) ^ (std::uint64_t{1} << 63);
        out.put(digitsOf(value, static_cast<std::size_t>(payload >> 1), digits));
      } else {
        out.put(list[otherIndex[payload >> 1]]);
      }
    }
  });
  return result.ended();
}

Result<void> sortNumbers(NumberList& list, const WorkControl& control) {
  detail::WorkState result;
  result.error = failureOf([&] {
    const std::size_t n = list.size();
    Checkpoints checks(control, static_cast<std::int64_t>(n) * 2);
    if (n > UINT32_MAX) throw std::length_error("too many entries to sort");
    // The first pass only learns the range of the values and which texts are rebuilt from them.
    std::unique_ptr<std::uint8_t[]> lengths(new std::uint8_t[n]);
    std::uint64_t lowest, highest;
    if (!readValues(list, nullptr, lengths.get(), NumberList::kInlineLimit, lowest, highest, checks)) {
      result.stopped = true;
      return;
    }
    if (n == 0) return;
    const unsigned payloadBits = payloadBitsFor(n);
    const auto rangeBits = static_cast<unsigned>(std::bit_width(highest - lowest));
    const std::size_t slices = (n + kSortSlice - 1) / kSortSlice;
    auto forEachSlice = [&](std::size_t begin, std::size_t end, auto&& work) {
      const std::size_t first = begin / kSortSlice, last = (end + kSortSlice - 1) / kSortSlice;
      parallelFor(last - first, [&](std::size_t k) {
        const std::size_t s = first + k;
        work(s, std::max(begin, s * kSortSlice), std::min(end, (s + 1) * kSortSlice));
      });
    };
    if (payloadBits + rangeBits > 64) {
      Words keys(n);
      forEachSlice(0, n, [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) keys[i] = orderWord(list[i]);
      });
      NumberList sorted;
      sorted.reserve(n);  // room for every entry at once: no regrowth copies
      ListAppender appender(sorted);
      sortWide(list, keys, appender, checks, result);
      if (!result.stopped) list.swap(sorted);
      return;
    }
    // The texts not rebuilt from their value (other than digits, or too long to be stored
    // inline), numbered in list order; copies of their records are what they are written back
    // from.
    std::vector<std::size_t> otherStart(slices + 1);
    forEachSlice(0, n, [&](std::size_t s, std::size_t from, std::size_t to) {
      otherStart[s + 1] = static_cast<std::size_t>(std::count(lengths.get() + from, lengths.get() + to, 0));
    });
    for (std::size_t s = 0; s < slices; ++s) otherStart[s + 1] += otherStart[s];
    std::vector<NumberList::Record> kept(otherStart[slices]);
    forEachSlice(0, n, [&](std::size_t s, std::size_t from, std::size_t to) {
      for (std::size_t i = from, other = otherStart[s]; i < to; ++i)
        if (!lengths[i]) kept[other++] = list.record(i);
    });
    // From here on the list is rewritten: the looks of the writing pass come first, and all
    // that the rest allocates is made before the first entry changes, so that a failure leaves
    // the list as it was.
    for (std::size_t k = 0; k < n; ++k)
      if (checks.stopAt(k, n)) {
        result.stopped = true;
        return;
      }
    ChunkCounts at = chunkCountsFor(n);
    prepareWorkerThreads();

    // The list is sorted in its own records' memory, 2n words: the words of the sort take the
    // first n, its scratch the other n, and nothing but the first half's words is held beside
    // the list. Entry i's record is words 2i and 2i + 1, so word i may be written once the
    // entries below `half` have been read (their words wait beside the list meanwhile).
    std::uint64_t* const words = static_cast<std::uint64_t*>(list.recordMemory());
    const std::size_t half = std::min(n, (n / 2 + 1 + kSortSlice - 1) / kSortSlice * kSortSlice);
    auto wordOf = [&](std::size_t s, std::size_t from, std::size_t to, std::uint64_t* into) {
      std::size_t other = otherStart[s] + static_cast<std::size_t>(std::count(lengths.get() + s * kSortSlice,
                                                                              lengths.get() + from, 0));
      for (std::size_t i = from; i < to; ++i) {
        const std::uint64_t payload = lengths[i] ? (std::uint64_t{lengths[i]} << 1) | 1 : std::uint64_t{other++} << 1;
        into[i] = ((orderWord(list[i]) - lowest) << payloadBits) | payload;
      }
    };
    {
      Words lowWords(half);
      forEachSlice(0, half, [&](std::size_t s, std::size_t from, std::size_t to) { wordOf(s, from, to, lowWords.data()); });
      forEachSlice(half, n, [&](std::size_t s, std::size_t from, std::size_t to) { wordOf(s, from, to, words); });
      forEachSlice(0, half, [&](std::size_t, std::size_t from, std::size_t to) {
        std::copy(lowWords.data() + from, lowWords.data() + to, words + from);
      });
    }
    lengths.reset();
    sortKeysInParallel(words, words + n, n, payloadBits, rangeBits, at);

    // Written back from the top down: entry k (words 2k and 2k + 1) is made from word k, so each
    // wave [low, high) with 2 low >= high writes only where words were already taken.
    const std::uint64_t payloadMask = (std::uint64_t{1} << payloadBits) - 1;
    auto writeBack = [&](std::size_t, std::size_t from, std::size_t to) {
      char digits[kRebuiltDigits];
      for (std::size_t k = from; k < to; ++k) {
        const std::uint64_t word = words[k];
        const std::uint64_t payload = word & payloadMask;
        if (payload & 1) {
          const std::uint64_t value = ((word >> payloadBits) + lowest) ^ (std::uint64_t{1} << 63);
          list.setShort(k, digitsOf(value, static_cast<std::size_t>(payload >> 1), digits));
        } else {
          list.setRecord(k, kept[payload >> 1]);
        }
      }
    };
    std::size_t high = n;
    for (; high > 1; high = (high + 1) / 2) forEachSlice((high + 1) / 2, high, writeBack);
    writeBack(0, 0, 1);
  });
  return result.ended();
}

namespace {

//! Merges two uniformly shuffled neighbours [first, middle) and [middle, end) into one uniformly
//! shuffled range in place (the merge of MergeShuffle, Bacher, Bodini, Hollender and Lumbroso,
//! 2015): each place takes the next entry of one side or the other by a fair coin until a side
//! runs out (taking from the right exchanges with the first of the left side's rest, whose
//! order that changes without favouring any), and the entries left are put in by Fisher-Yates
//! insertion. For sides of about equal length few are left: the square root of the length.
template <class List>
void mergeShuffled(List& list, std::size_t first, std::size_t middle, std::size_t end,
                   std::mt19937_64& generator) {
  std::size_t i = first, j = middle;  // the left side's rest is [i, j), the right side's [j, end)
  std::uint64_t coins = 0;
  unsigned left = 0;
  for (;; ++i) {
    if (left == 0) {
      coins = generator();
      left = 64;
    }
    const bool right = coins & 1;
    coins >>= 1;
    --left;
    if (!right) {
      if (i == j) break;
    } else {
      if (j == end) break;
      list.exchange(i, j++);
    }
  }
  for (; i < end; ++i) {
    std::uniform_int_distribution<std::size_t> draw(first, i);
    list.exchange(i, draw(generator));
  }
}

template <class List>
void shuffleWith(List& list, std::mt19937_64& generator, const WorkControl& control, std::size_t chunk,
                 detail::WorkState& result) {
  const std::size_t n = list.size();
  Checkpoints checks(control, static_cast<std::int64_t>(n));
  if (chunk == 0) chunk = 1;
  if (n <= chunk) {
    result.stopped = !fisherYates(list, 0, n, generator, [&](std::size_t k) { return !checks.stopAt(k); });
    return;
  }
  // The list is halved `depth` times into 2^depth chunks of at most `chunk` entries; the chunks
  // are shuffled on their own, in the cache and in parallel, then the halves are merged back
  // level by level, each merge of a level on a thread of its own: halves that differ by one
  // entry at most, so that a merge is one pass. Every chunk and every merge draws from a
  // generator of its own, seeded in a fixed order: the order depends on the seed only.
  unsigned depth = 0;
  while ((n + (std::size_t{1} << depth) - 1) >> depth > chunk) ++depth;
  auto bound = [n](unsigned level, std::size_t k) {  // where part k of level `level` begins: n k / 2^level
    const std::size_t low = n & ((std::size_t{1} << level) - 1);
    return k * (n >> level) + ((k * low) >> level);
  };
  const std::size_t chunks = std::size_t{1} << depth;
  std::vector<std::uint64_t> seeds(chunks);
  for (std::uint64_t& s : seeds) s = generator();
  const std::size_t batch = 4 * workerThreads();
  for (std::size_t firstChunk = 0; firstChunk < chunks; firstChunk += batch) {
    const std::size_t lastChunk = std::min(chunks, firstChunk + batch);
    // The looks of the exchanges of this batch's places, as one pass over the list would have them.
    for (std::size_t k = bound(depth, firstChunk); k < std::min(n - 1, bound(depth, lastChunk)); ++k)
      if (checks.stopAt(k)) {
        result.stopped = true;
        return;
      }
    parallelFor(lastChunk - firstChunk, [&](std::size_t c) {
      const std::size_t first = bound(depth, firstChunk + c), end = bound(depth, firstChunk + c + 1);
      std::mt19937_64 own(seeds[firstChunk + c]);
      fisherYates(list, first, end - first, own, [](std::size_t) { return true; });
    });
  }
  for (unsigned level = depth; level-- > 0;) {
    if (checks.stopNow()) {
      result.stopped = true;
      return;
    }
    const std::size_t parts = std::size_t{1} << level;
    for (std::size_t p = 0; p < parts; ++p) seeds[p] = generator();
    parallelFor(parts, [&](std::size_t p) {
      std::mt19937_64 own(seeds[p]);
      mergeShuffled(list, bound(level, p), bound(level + 1, 2 * p + 1), bound(level, p + 1), own);
    });
  }
}

}  // namespace

Result<void> shuffleNumbers(NumberList& list, const WorkControl& control) {
  detail::WorkState result;
  result.error = failureOf([&] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, control, kShuffleChunk, result);
  });
  return result.ended();
}

Result<void> shuffleNumbers(NumberList& list, std::uint64_t seed, std::size_t chunk, const WorkControl& control) {
  detail::WorkState result;
  result.error = failureOf([&] {
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, control, chunk, result);
  });
  return result.ended();
}

}  // namespace vornix
