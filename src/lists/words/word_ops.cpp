// The list commands on words: the sort by value, de-duplication in bucket order, the number
// filter and the shuffle, each giving what the list's command gives a list of the same texts.

#include "lists/words/word_ops.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/failure_text.h"
#include "lists/fisher_yates.h"
#include "lists/key_sort.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/text_keys.h"
#include "lists/text_set.h"
#include "lists/words/run_draws.h"

namespace vornix {
namespace {

using Words = std::vector<std::uint64_t, UninitializedAllocator<std::uint64_t>>;

//! Words a thread works on at a time in the passes of the sort.
constexpr std::size_t kValueSlice = std::size_t{1} << 16;
//! How many words ahead the filter starts loading a look-up's memory.
constexpr std::size_t kLookAhead = 16;
//! Words one thread of the filter looks up at a time.
constexpr std::size_t kLookupSlice = std::size_t{1} << 13;

//! The words of a file, shuffled as a list's entries are.
class WordRange {
public:
  explicit WordRange(WordFile& file) : words_(file.words.data()), size_(file.words.size()) {}
  std::size_t size() const { return size_; }
  void exchange(std::size_t i, std::size_t j) { std::swap(words_[i], words_[j]); }

private:
  std::uint64_t* words_;
  std::size_t size_;
};

//! Shuffles each run of the words by Fisher-Yates on its own, in the cache and in parallel, each
//! with a generator of its own seeded in run order from `generator`.
void shuffleEachRun(WordFile& file, std::mt19937_64& generator) {
  const std::size_t runs = file.runStart.size() - 1;
  std::vector<std::uint64_t> seeds(runs);
  for (std::uint64_t& seed : seeds) seed = generator();
  WordRange all(file);
  parallelFor(runs, [&](std::size_t r) {
    std::mt19937_64 own(seeds[r]);
    fisherYates(all, file.runStart[r], file.runStart[r + 1] - file.runStart[r], own, [](std::size_t) { return true; });
  });
}

//! Shuffles the words by a scatter into random runs: each word goes to a run drawn for it alone,
//! in file order, and each run is then shuffled on its own. Every arrangement of the words is
//! equally likely: the chance of any one is the sum, over the runs' sizes, of the chance of
//! those sizes' words landing there, times one over the orders within the runs, the same for
//! every arrangement. The words are drawn in slices of 2 * `wordsPerRun`, each with a
//! generator of its own seeded in a fixed order: the order depends on the seed only.
void shuffleWordsWith(WordFile& file, std::mt19937_64& generator, std::size_t wordsPerRun) {
  const std::size_t n = file.words.size();
  const unsigned bits = randomRunBits(n, wordsPerRun);
  const std::size_t runs = std::size_t{1} << bits, slice = 2 * std::max<std::size_t>(wordsPerRun, 1);
  const std::size_t slices = bits ? (n + slice - 1) / slice : 0;
  std::vector<std::uint64_t> sliceSeed(slices);
  for (std::uint64_t& seed : sliceSeed) seed = generator();
  // Each slice's words by run: counted with the slice's draws, then scattered with the same
  // draws again, after those of the slices before it.
  std::vector<std::size_t> at(slices * runs);
  parallelFor(slices, [&](std::size_t s) {
    RunDraws draws(sliceSeed[s], bits);
    std::size_t* const count = at.data() + s * runs;
    for (std::size_t i = s * slice; i < std::min(n, (s + 1) * slice); ++i) ++count[draws.next()];
  });
  file.runStart.assign(runs + 1, 0);
  file.runStart[1] = n;
  if (slices) {
    for (std::size_t r = 0; r < runs; ++r) {
      std::size_t sum = file.runStart[r];
      for (std::size_t s = 0; s < slices; ++s) sum += std::exchange(at[s * runs + r], sum);
      file.runStart[r + 1] = sum;
    }
    Words scattered(n);
    const std::uint64_t* const words = file.words.data();
    parallelFor(slices, [&](std::size_t s) {
      RunDraws draws(sliceSeed[s], bits);
      std::size_t* const next = at.data() + s * runs;
      for (std::size_t i = s * slice; i < std::min(n, (s + 1) * slice); ++i) scattered[next[draws.next()]++] = words[i];
    });
    std::swap(file.words, scattered);
  }
  shuffleEachRun(file, generator);
}

}  // namespace

namespace {

//! The entries removed; after a failure its Error, which tells those removed by then.
Result<std::size_t> counted(const std::optional<Error>& error, std::size_t removed) {
  if (error) return Result<std::size_t>::failedAt(*error, removed);
  return removed;
}

//! Nothing, or the Error of a failure.
Result<void> ended(const std::optional<Error>& error) {
  if (error) return *error;
  return {};
}

}  // namespace

namespace {

//! The words of a bucket, sorted, that the bucket pass hands on: its distinct texts as lines,
//! or with their copies to a CopiesSink, on the thread that sorted the bucket; the value is the
//! number of distinct texts.
std::size_t passSortedBucket(std::size_t bucket, const std::uint64_t* keys, std::size_t count, std::string_view lineEnd,
                             CopiesSink* copies, std::string& lines) {
  if (!lineEnd.empty()) return makeWordLines(LineWord::Distinct, keys, count, lineEnd, true, lines);
  std::size_t distinct = 0;
  char bytes[text_keys::kKeyBytes];
  for (std::size_t i = 0, next; i < count; i = next, ++distinct) {
    for (next = i + 1; next < count && keys[next] == keys[i];) ++next;
    if (copies) copies->put(bucket, wordText(LineWord::Distinct, keys[i], bytes), next - i);
  }
  return distinct;
}

//! Sorts the words of bucket b of Distinct words, which sort in their region; a bucket that
//! overflowed it is first gathered, region and overflow, into `spilled`. Where they lie sorted.
const std::uint64_t* sortBucketWords(WordFile& file, std::size_t b, std::vector<std::uint64_t>& spilled) {
  std::uint64_t* const words = file.words.data();
  std::uint64_t* keys = words + file.runStart[b];
  const std::size_t inRegion = file.runEnd[b] - file.runStart[b];
  std::size_t count = inRegion;
  if (file.runEnd[256 + b] != file.runStart[256 + b]) {
    spilled.assign(keys, keys + inRegion);
    spilled.insert(spilled.end(), words + file.runStart[256 + b], words + file.runEnd[256 + b]);
    keys = spilled.data();
    count = spilled.size();
  }
  std::unique_ptr<std::uint64_t[]> scratch(count >= kRadixMinimum ? new std::uint64_t[count] : nullptr);
  // The bucket byte is the same for all: the low six bytes order them.
  sortKeys<DigitKeyBytes>(keys, count, scratch.get());
  return keys;
}

//! The bucket pass of forEachDistinctWord and tallyDistinctWords: the buckets sorted a batch at
//! a time, a bucket a thread (or more where they are small); the distinct texts handed to
//! `out` in order on the calling thread, or to `copies` on the sorting threads.
Result<std::size_t> distinctWordPass(WordFile& file, TextSink* out, CopiesSink* copies, const WorkControl& control,
                                     bool tellStart) {
  ProgressSink* const progress = control.progress;
  const std::size_t step = control.stepOr(kDuplicateProgressStep);
  std::size_t removed = 0;
  bool stopped = false;
  const std::optional<Error> error = failureOf([&] {
    if (file.kind != LineWord::Distinct || file.runStart.size() != 512 || file.runEnd.size() != 512)
      throw std::invalid_argument("no words by bucket");
    // Bucket b is run b and run 256 + b.
    auto runSize = [&](std::size_t r) { return file.runEnd[r] - file.runStart[r]; };
    auto entriesIn = [&](std::size_t b) { return runSize(b) + runSize(256 + b); };
    std::size_t n = 0;
    for (std::size_t b = 0; b < 256; ++b) n += entriesIn(b);
    if (progress && tellStart) progress->start(static_cast<std::int64_t>(n));
    if (n > 0 && progress && step) progress->position(1);
    stopped = n > 0 && control.stopRequested();
    const std::size_t checkEvery = step ? step : kStopCheckStep;
    std::size_t judged = 0, nextCheck = checkEvery, kept = 0;
    const std::string_view lineEnd = out ? out->lineEnd() : std::string_view();
    const std::size_t threads = workerThreads();
    std::vector<std::string> lines;
    std::vector<std::size_t> distinct;
    std::vector<std::vector<std::uint64_t>> spilled;
    std::vector<const std::uint64_t*> sortedAt;
    for (std::size_t first = 0, last; first < 256 && !stopped; first = last) {
      last = batchEnd(first, 256, threads, entriesIn);
      lines.resize(std::max(lines.size(), last - first));
      spilled.resize(std::max(spilled.size(), last - first));
      sortedAt.assign(last - first, nullptr);
      distinct.assign(last - first, 0);
      parallelFor(last - first, [&](std::size_t k) {
        const std::size_t b = first + k;
        sortedAt[k] = sortBucketWords(file, b, spilled[k]);
        distinct[k] = passSortedBucket(b, sortedAt[k], entriesIn(b), lineEnd, copies, lines[k]);
      });
      for (std::size_t b = first; b < last; ++b) {
        judged += entriesIn(b);
        for (; nextCheck < judged; nextCheck += checkEvery) {
          if (progress && step) progress->position(static_cast<std::int64_t>(nextCheck + 1));
          stopped = stopped || control.stopRequested();
        }
        kept += distinct[b - first];
        if (!out) continue;
        if (!lineEnd.empty()) {
          out->putLines(lines[b - first]);
          continue;
        }
        const std::uint64_t* const keys = sortedAt[b - first];
        char bytes[text_keys::kKeyBytes];
        for (std::size_t i = 0; i < entriesIn(b); ++i)
          if (i == 0 || keys[i] != keys[i - 1]) out->put(wordText(LineWord::Distinct, keys[i], bytes));
      }
    }
    removed = n - kept;
  });
  if (!error && stopped) return stoppedError();
  return counted(error, removed);
}

}  // namespace

Result<std::size_t> forEachDistinctWord(WordFile& file, TextSink& out, const WorkControl& control) {
  return distinctWordPass(file, &out, nullptr, control, true);
}

Result<std::size_t> tallyDistinctWords(WordFile& file, CopiesSink& copies, const WorkControl& control) {
  return distinctWordPass(file, nullptr, &copies, control, false);
}

Result<std::size_t> filterWords(WordFile& file, const std::string& filterFile) {
  std::size_t removed = 0;
  std::optional<Error> readError;
  std::optional<Error> error = failureOf([&] {
    NumberList lines;
    if (Result<void> read = appendNumberFile(filterFile, lines, EmptyLines::Keep); !read) {
      readError = read.failure();
      return;
    }
    const TextSet leaveOut(lines);
    lines = NumberList();
    // Each slice keeps its words at its front, on every thread; the kept runs are then moved
    // down after one another.
    std::uint64_t* const words = file.words.data();
    const std::size_t n = file.words.size(), slices = (n + kLookupSlice - 1) / kLookupSlice;
    std::vector<std::size_t> kept(slices);
    parallelFor(slices, [&](std::size_t s) {
      const std::size_t first = s * kLookupSlice, last = std::min(n, first + kLookupSlice);
      std::size_t to = first;
      // Each word's text is made once, kLookAhead words ahead, for the prefetch, and kept in a
      // ring until its look-up.
      char texts[kLookAhead][12];
      std::string_view ahead[kLookAhead];
      for (std::size_t j = first; j < std::min(last, first + kLookAhead); ++j)
        leaveOut.prefetch(ahead[j % kLookAhead] = wordText(file.kind, words[j], texts[j % kLookAhead]));
      for (std::size_t j = first; j < last; ++j) {
        const std::uint64_t word = words[j];
        const bool match = leaveOut.contains(ahead[j % kLookAhead]);
        if (j + kLookAhead < last) {
          const std::size_t slot = j % kLookAhead;
          leaveOut.prefetch(ahead[slot] = wordText(file.kind, words[j + kLookAhead], texts[slot]));
        }
        words[to] = word;
        to += !match;
      }
      kept[s] = to - first;
    });
    std::size_t size = 0;
    for (std::size_t s = 0; s < slices; ++s) {
      if (size != s * kLookupSlice) std::memmove(words + size, words + s * kLookupSlice, kept[s] * sizeof *words);
      size += kept[s];
    }
    removed = n - size;
    file.words.resize(size);
    if (!file.runStart.empty()) file.runStart.assign({0, size});
  });
  if (readError) error = std::move(readError);
  return counted(error, removed);
}

Result<void> shuffleWords(WordFile& file, std::uint64_t seed, std::size_t bucketWords) {
  return ended(failureOf([&] {
    std::mt19937_64 generator(seed);
    shuffleWordsWith(file, generator, bucketWords);
  }));
}

Result<void> shuffleRuns(WordFile& file, std::uint64_t seed) {
  return ended(failureOf([&] {
    if (file.runStart.size() < 2) throw std::invalid_argument("no runs");
    std::mt19937_64 generator(seed);
    shuffleEachRun(file, generator);
  }));
}

Result<void> sortValueWords(WordFile& file) {
  return ended(failureOf([&] {
    if (file.kind != LineWord::Value) throw std::invalid_argument("no value words");
    std::uint64_t* const words = file.words.data();
    const std::size_t n = file.words.size();
    if (n == 0) return;
    // The values above the lowest, so that the top bits that scatter them vary (phone numbers
    // fill a narrow band of the 40 bits of 12 digits); the length below stays where it is.
    const std::size_t slices = (n + kValueSlice - 1) / kValueSlice;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> range(slices);
    parallelFor(slices, [&](std::size_t s) {
      std::uint64_t low = UINT64_MAX, high = 0;
      for (std::size_t i = s * kValueSlice; i < std::min(n, (s + 1) * kValueSlice); ++i) {
        low = std::min(low, words[i] >> 4);
        high = std::max(high, words[i] >> 4);
      }
      range[s] = {low, high};
    });
    std::uint64_t lowest = UINT64_MAX, highest = 0;
    for (const auto& [low, high] : range) {
      lowest = std::min(lowest, low);
      highest = std::max(highest, high);
    }
    auto rebase = [&](bool down) {
      const std::uint64_t by = lowest << 4;
      parallelFor(slices, [&](std::size_t s) {
        for (std::size_t i = s * kValueSlice; i < std::min(n, (s + 1) * kValueSlice); ++i)
          words[i] = down ? words[i] - by : words[i] + by;
      });
    };
    rebase(true);
    {
      Words scratch(n);
      ChunkCounts at = chunkCountsFor(n);
      // Stable: equal values keep file order, as the list's sort keeps list order.
      sortKeysInParallel(words, scratch.data(), n, 4, static_cast<unsigned>(std::bit_width(highest - lowest)), at);
    }
    rebase(false);
  }));
}


}  // namespace vornix
