#include "cli/number_input.h"

#include <algorithm>
#include <utility>

#include "cli/progress_bar.h"
#include "lists/line_writer.h"
#include "lists/number_file.h"
#include "lists/words/word_ops.h"

namespace vornix::cli {
namespace {

//! Reads the regular file at `path` as words (see readWordFile) when all its lines are short
//! digit texts, into `words`; leaves `words` empty for standard input and for any other file,
//! which is then read as a list. Reports a failure and returns false.
bool readWords(const std::string& path, LineWord kind, std::optional<WordFile>& words, const Options& options,
               std::optional<RandomRuns> randomRuns) {
  words.reset();
  if (path == kStandardStream) return true;
  ProgressBar bar(options.progress, "reading");
  bar.start(0);
  Result<std::optional<WordFile>> read = makeError("");
  if (Result<int> fd = openNumberFile(path); !fd) {
    read = fd.failure();
  } else {
    const ClosesFile closes{fd.value()};
    read = readWordFile(fd.value(), path, kind, kNumberFileBlockSize, randomRuns);
  }
  if (!read) {
    bar.abandon();
    reportError("cannot read " + read.error());
    return false;
  }
  bar.done();
  words = std::move(read.value());
  return true;
}

//! The distinct texts of a bucket pass, with their copies, added to their bucket's counters.
class ByBucket final : public CopiesSink {
public:
  explicit ByBucket(std::vector<std::vector<std::unique_ptr<StatsCounter>>>& counters) : counters_(counters) {}
  void put(std::size_t bucket, std::string_view text, std::size_t copies) override {
    for (const auto& counter : counters_[bucket]) counter->add(text, copies);
  }

private:
  std::vector<std::vector<std::unique_ptr<StatsCounter>>>& counters_;
};

//! The Distinct words of a file as the entries of statistics: the runs one after the other.
class WordSource final : public StatsSource {
public:
  explicit WordSource(WordFile& file) : file_(file) {
    for (std::size_t r = 0; r < file.runEnd.size(); ++r) before_.push_back(size_ += file.runEnd[r] - file.runStart[r]);
  }
  std::size_t size() const override { return size_; }
  void addTo(StatsCounter& counter, std::size_t begin, std::size_t end) const override {
    // before_[r]: the words of runs 0 to r; entry i lies in the first run whose count passes it.
    std::size_t r = static_cast<std::size_t>(std::upper_bound(before_.begin(), before_.end(), begin) - before_.begin());
    char bytes[12];
    for (std::size_t i = begin; i < end; ++r) {
      const std::size_t runFirst = before_[r] - (file_.runEnd[r] - file_.runStart[r]);
      const std::size_t to = std::min(end, before_[r]);
      for (; i < to; ++i) counter.add(wordText(file_.kind, file_.words[file_.runStart[r] + i - runFirst], bytes));
    }
  }
  Result<std::size_t> countDistinct(const WorkControl&) const override {
    DiscardingSink none;
    Result<std::size_t> removed = forEachDistinctWord(file_, none);
    if (!removed) return removed.failure();
    return size_ - removed.value();
  }
  // The groups are counted in de-duplication's pass, a counter a bucket: each distinct text
  // is looked up once, with its copies, while its bucket is in the cache.
  std::size_t togetherParts() const override { return 256; }
  Result<std::size_t> countTogether(std::vector<std::vector<std::unique_ptr<StatsCounter>>>& counters,
                                    const WorkControl& control) const override {
    ByBucket copies(counters);
    Result<std::size_t> removed = tallyDistinctWords(file_, copies, control);
    if (!removed) return removed.failure();
    return size_ - removed.value();
  }

private:
  WordFile& file_;
  std::vector<std::size_t> before_;
  std::size_t size_ = 0;
};

}  // namespace

bool NumberInput::read(const std::string& path, LineWord kind, const Options& options,
                       std::optional<RandomRuns> randomRuns) {
  list_ = NumberList();
  if (!readWords(path, kind, words_, options, randomRuns)) return false;
  return words_ || readNumbers(path, list_, options);
}

bool NumberInput::readList(const std::string& path, const Options& options) {
  words_.reset();
  list_ = NumberList();
  return readNumbers(path, list_, options);
}

Result<void> NumberInput::sort() { return words_ ? sortValueWords(*words_) : sortNumbers(list_); }

Result<void> NumberInput::shuffle(std::uint64_t runSeed) {
  return words_ ? shuffleRuns(*words_, runSeed) : shuffleNumbers(list_);
}

Result<std::size_t> NumberInput::filter(const std::string& filterFile, const WorkControl& control) {
  return words_ ? filterWords(*words_, filterFile) : filterNumbers(list_, filterFile, control);
}

Result<std::size_t> NumberInput::forEachDistinct(TextSink& out, const WorkControl& control) {
  return words_ ? forEachDistinctWord(*words_, out, control) : vornix::forEachDistinct(list_, out, control);
}

Result<std::vector<ListStats>> NumberInput::stats(std::span<const StatsBy> by, const Classifier& classifier,
                                                  std::size_t prefixLength, const WorkControl& control) {
  if (!words_) return computeStatsTogether(list_, by, classifier, prefixLength, control);
  return computeStatsTogether(WordSource(*words_), by, classifier, prefixLength, control);
}

Result<std::size_t> NumberInput::removeDuplicates(const WorkControl& control) {
  return vornix::removeDuplicates(list_, control);
}

bool NumberInput::write(NumberFileWriter& writer, const Options& options) {
  ProgressBar bar(options.progress, "writing");
  bar.start(static_cast<std::int64_t>(size()));
  if (words_) putWords(writer.lines(), *words_);
  else putNumbers(writer.lines(), list_, 0, {.progress = &bar});
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

bool NumberInput::write(const std::string& path, const Options& options) {
  NumberFileWriter writer(options);
  return writer.open(path) && write(writer, options);
}

}  // namespace vornix::cli
