// vornix-cli sort IN OUT: the entries in ascending order of their value. An IN larger than the
// memory allowed (--memory) goes through temporary files, by ranges of value.

#include <algorithm>
#include <memory>
#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/compare_numbers.h"
#include "lists/number_file.h"
#include "lists/spill.h"
#include "lists/spill_sort.h"

namespace vornix::cli {
namespace {

//! Values in the sample the ranges are drawn from, about.
constexpr std::uint64_t kSampleValues = std::uint64_t{1} << 16;

//! IN spilled into temporary files by ranges of value, then sorted a group of ranges at a time.
class SortSpill {
public:
  SortSpill(const Options& options, std::vector<std::int64_t> sample)
      : options_(options), ranges_(std::move(sample)), parts_(folder_, "range-", ranges_.count()) {}
  //! Makes the folder and its files beside `out`. Reports a failure and returns false.
  bool start(const std::string& out) {
    if (Result<void> made = folder_.create(spillParent(options_, out)); !made) {
      reportError("cannot make a temporary folder: " + made.error());
      return false;
    }
    if (Result<void> opened = parts_.open(); !opened) {
      reportError("cannot write temporary files: " + opened.error());
      return false;
    }
    return true;
  }
  void add(std::string_view line) { parts_.put(ranges_.partOf(line), line); }
  void addPieces(std::span<const NumberList> pieces) {
    parts_.putBy(pieces, [this](std::string_view text) { return ranges_.partOf(text); });
  }
  //! Writes out the files, then sorts them into OUT; the exit status.
  int write(const std::string& out) {
    if (Result<void> done = parts_.finish(); !done) {
      reportError("cannot write temporary files: " + done.error());
      return kExitFailed;
    }
    NumberFileWriter writer(options_);
    if (!writer.open(out)) return kExitFailed;
    if (Result<void> sorted = putSortedSpilled(parts_, ranges_, memoryOf(options_), writer.lines()); !sorted) {
      writer.discard();
      reportError("sort failed: " + sorted.error());
      return kExitFailed;
    }
    return writer.commit() ? kExitOk : kExitFailed;
  }

private:
  const Options& options_;
  SpillFolder folder_;
  ValueRanges ranges_;
  SpillPartitions parts_;
};

//! A regular IN larger than the memory allowed: a sample of its values read at spread places,
//! then IN read once to spill it by their ranges.
int sortFileBeyondMemory(const std::string& in, const std::string& out, const Options& options) {
  std::vector<std::int64_t> sample;
  auto keep = [&](std::string_view line) { sample.push_back(numberValue(line)); };
  if (Result<void> sampled = sampleLines(in, kSampleValues, keep); !sampled) {
    reportError("cannot read " + sampled.error());
    return kExitFailed;
  }
  SortSpill spill(options, std::move(sample));
  if (!spill.start(out)) return kExitFailed;
  if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill.addPieces(pieces); })) return kExitFailed;
  return spill.write(out);
}

//! A stream as IN: read into `list` while it takes no more than a third of the memory allowed
//! (the sort's keys and lines beside it), else on through temporary files, by ranges drawn from
//! what was read so far. No value: it was read whole into `list`; else the exit status.
std::optional<int> sortStream(const std::string& in, const std::string& out, const Options& options, NumberList& list) {
  std::unique_ptr<SortSpill> spill;
  auto overflow = [&](const NumberList& head) {
    std::vector<std::int64_t> sample;
    const std::size_t every = std::max<std::size_t>(1, head.size() / kSampleValues);
    for (std::size_t i = 0; i < head.size(); i += every) sample.push_back(numberValue(head[i]));
    spill = std::make_unique<SortSpill>(options, std::move(sample));
    return spill->start(out);
  };
  if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
    return kExitFailed;
  if (!spill) return std::nullopt;
  return spill->write(out);
}

}  // namespace

int runSort(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  const Options& options = invocation.options;
  if (fileBeyondMemory(in, options)) return sortFileBeyondMemory(in, out, options);
  // A file of phone numbers is sorted as words (value and length), half the memory of a list;
  // any other file as the window's list is, in place (the list's own memory is its scratch).
  NumberInput input;
  if (isStream(in)) {
    NumberList list;
    if (const std::optional<int> spilled = sortStream(in, out, options, list)) return *spilled;
    input.adopt(std::move(list));
  } else if (!input.read(in, LineWord::Value, options)) {
    return kExitFailed;
  }
  NumberFileWriter writer(options);
  if (!writer.open(out)) return kExitFailed;
  ProgressBar bar(options.progress, "sort");
  bar.start(0);
  if (Result<void> r = input.sort(); !r) {
    bar.abandon();
    reportError("sort failed: " + r.error());
    return kExitFailed;
  }
  bar.done();
  return input.write(writer, options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
