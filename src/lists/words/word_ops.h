#pragma once
// The list commands on the words of a file (word_file.h): each gives what the command of the
// same name gives a list of the words' texts (list_ops.h), in half the memory and without a
// list. vornix-cli works on words wherever its input is a file of phone numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lists/list_ops.h"
#include "lists/progress.h"
#include "platform/result.h"
#include "lists/words/word_file.h"

namespace vornix {

//! Sorts the Value words of `file` into the order that sortNumbers gives a list of their texts.
Result<void> sortValueWords(WordFile& file);

//! forEachDistinct for the texts of the Distinct words of `file`: the same texts in the same
//! order, and the same progress (the stop flag is read at its moments, between batches of
//! buckets). The words are sorted in place.
Result<std::size_t> forEachDistinctWord(WordFile& file, TextSink& out, const WorkControl& control = {});

//! Takes the distinct texts of tallyDistinctWords, each with its number of copies.
class CopiesSink {
public:
  virtual ~CopiesSink() = default;
  //! A text of bucket `bucket` (0 to 255) and its copies. The texts of one bucket come in
  //! survivor order on one thread; those of different buckets may come at once on several.
  virtual void put(std::size_t bucket, std::string_view text, std::size_t copies) = 0;
};

//! The number of distinct texts of the Distinct words of `file`, each handed to `copies` with
//! its copies from the same bucket pass; progress and the stop flag as forEachDistinctWord,
//! except that start() is left to the caller (a stop: a Stopped error). The words are sorted
//! in place.
Result<std::size_t> tallyDistinctWords(WordFile& file, CopiesSink& copies, const WorkControl& control = {});

//! filterNumbers for the words of `file`: the words whose texts are no line of `filterFile` are
//! kept, in order; no progress and no stop.
Result<std::size_t> filterWords(WordFile& file, const std::string& filterFile);

//! Words that a bucket of shuffleWords holds on average.
inline constexpr std::size_t kShuffleBucketWords = std::size_t{1} << 15;
//! Puts the words of `file` into a uniformly random order, on every thread: each word is
//! scattered into a bucket drawn at random, and each bucket is shuffled by Fisher-Yates on its
//! own (bucketWords on average; tests shrink it). Twice the words' memory at the peak.
//! One seed, one order, whatever the number of threads. (vornix-cli scatters while it reads:
//! readWordFile's RandomRuns and shuffleRuns.)
Result<void> shuffleWords(WordFile& file, std::uint64_t seed, std::size_t bucketWords = kShuffleBucketWords);
//! The second half of shuffleWords for words that readWordFile scattered into random runs as it
//! read them (RandomRuns): each run shuffled on its own, seeded from `seed`.
Result<void> shuffleRuns(WordFile& file, std::uint64_t seed);

}  // namespace vornix
