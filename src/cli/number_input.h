#pragma once
// The IN of the list commands (sort, dedup, shuffle, filter): a regular file whose lines are all
// empty or up to 12 digits (every phone number) is read as words, 8 bytes a line instead of a
// list's 16 and no list built; any other IN, standard input among them, as a list. Each command
// gives the same bytes either way (the shuffle, the same distribution).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <span>
#include <vector>

#include "classify/list_stats.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/progress.h"
#include "lists/words/word_file.h"
#include "platform/result.h"

namespace vornix::cli {

class NumberInput {
public:
  //! Reads `path` as words of `kind` when it is a regular file of digit lines (scattered into
  //! `randomRuns` as they are read, where given), else as a list. Reports a failure and returns
  //! false.
  bool read(const std::string& path, LineWord kind, const Options& options,
            std::optional<RandomRuns> randomRuns = std::nullopt);
  //! Reads `path` as a list, whatever its lines. Reports a failure and returns false.
  bool readList(const std::string& path, const Options& options);

  //! Takes `list` as what was read (a list).
  void adopt(NumberList&& list) {
    words_.reset();
    list_ = std::move(list);
  }

  bool isWords() const { return words_.has_value(); }
  //! The entries (or words) read.
  std::size_t size() const { return words_ ? words_->words.size() : list_.size(); }

  //! Into ascending order of value (sortNumbers, sortValueWords).
  Result<void> sort();
  //! Into random order: words by their random runs shuffled with `runSeed` (shuffleRuns), a list
  //! by shuffleNumbers.
  Result<void> shuffle(std::uint64_t runSeed);
  //! Leaves out every entry that is a line of `filterFile` (filterNumbers, filterWords), the
  //! value the entries left out; the control's progress gets the list filter's (words report
  //! none).
  Result<std::size_t> filter(const std::string& filterFile, const WorkControl& control);
  //! Hands one copy of every distinct entry to `out`, in survivor order (forEachDistinct,
  //! forEachDistinctWord), the value the copies left out; done() is left to the caller.
  Result<std::size_t> forEachDistinct(TextSink& out, const WorkControl& control);
  //! computeStatsTogether of the entries, on every thread: a list as the window counts one,
  //! words (read as LineWord::Distinct) by their buckets, distinct ones as forEachDistinctWord
  //! finds them. The words are left sorted within their buckets.
  Result<std::vector<ListStats>> stats(std::span<const StatsBy> by, const Classifier& classifier,
                                       std::size_t prefixLength, const WorkControl& control);
  //! The source list's de-duplication in place, of an input read as a list (readList).
  Result<std::size_t> removeDuplicates(const WorkControl& control);

  //! Writes every entry, in order, to an open `writer` and commits it. Reports a failure and
  //! returns false.
  bool write(NumberFileWriter& writer, const Options& options);
  //! The same through a NumberFileWriter opened on `path`.
  bool write(const std::string& path, const Options& options);

private:
  std::optional<WordFile> words_;
  NumberList list_;
};

}  // namespace vornix::cli
