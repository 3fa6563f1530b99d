#include "cli/number_input.h"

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
