// vornix-cli filter IN FILTERFILE OUT: the entries that are no line of FILTERFILE. An IN and
// FILTERFILE together larger than the memory allowed (--memory) go through temporary files, both
// by de-duplication bucket: a text and its equal share a bucket.

#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <optional>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "common/failure_text.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/spill.h"
#include "lists/text_set.h"

namespace vornix::cli {
namespace {

// The filter's own progress values are gauge values of the window (their maximum is the filter
// file's line count); this bar shows instead how many entries have been judged. The filter
// reports at every multiple of its step, walking down from the last entry.
class FilterBar final : public ProgressSink {
public:
  FilterBar(bool enabled, std::size_t entries) : bar_(enabled, "filter"), entries_(entries) {
    index_ = entries ? (entries - 1) / kFilterProgressStep * kFilterProgressStep : 0;
  }
  void start(std::int64_t) override { bar_.start(static_cast<std::int64_t>(entries_)); }
  void position(std::int64_t) override {
    bar_.position(static_cast<std::int64_t>(entries_ - index_));
    if (index_ >= kFilterProgressStep) index_ -= kFilterProgressStep;
  }
  void done() override { bar_.done(); }
  void abandon() { bar_.abandon(); }

private:
  ProgressBar bar_;
  std::size_t entries_;
  std::size_t index_;  //!< the index the next report is made at
};

//! A sink that spills what it is handed by bucket, its bytes told to a bar's stage.
class BucketSink final : public TextSink {
public:
  BucketSink(SpillPartitions& to, LineBytes& told) : to_(to), told_(told) {}
  void put(std::string_view text) override {
    to_.putByBucket(text);
    told_.add(text);
  }

private:
  SpillPartitions& to_;
  LineBytes& told_;
};

//! What judging a bucket holds, at most, for each byte of its two files: the filter lines' list
//! and set, and the verdicts.
constexpr std::uint64_t kFilterBytesPerSpilledByte = 4;

//! IN (and for a stream, which cannot be read twice, its order) and FILTERFILE spilled by
//! bucket; each bucket's entries then judged against its filter lines, a group of buckets that
//! fits at a time, each on its own thread; and IN walked again in order, each entry taking the
//! next verdict of its bucket.
class FilterSpill {
public:
  FilterSpill(const Options& options, bool stream)
      : options_(options), stream_(stream), bar_(options.progress, "filter") {}
  //! The bar through the whole spill, the buckets' verdicts and the walk through IN.
  StagedBar& bar() { return bar_; }
  //! Makes the folder and its files beside `out`. Reports a failure and returns false.
  bool start(const std::string& out) { return startSpill(folder_, {&entries_, &lines_, &order_}, options_, out); }
  void add(std::string_view entry) {
    entries_.putByBucket(entry);
    if (stream_) order_.put(0, entry);
    read_.add(entry);
  }
  void addPieces(std::span<const NumberList> pieces) { entries_.putByBucket(pieces); }
  //! Spills FILTERFILE, judges the buckets and writes the kept entries to OUT; the exit status.
  int write(const std::string& in, const std::string& filterFile, const std::string& out);

private:
  //! Judges every bucket into kept_. The first failure.
  Result<void> judge();

  const Options& options_;
  const bool stream_;
  StagedBar bar_;
  LineBytes read_{bar_, 0};  //!< of a stream: its size, once read
  SpillFolder folder_;
  SpillPartitions entries_{folder_, "entries-", 256};
  SpillPartitions lines_{folder_, "filter-", 256};
  SpillPartitions order_{folder_, "order-", stream_ ? 1u : 0u};
  std::vector<std::vector<bool>> kept_ = std::vector<std::vector<bool>>(256);
};

Result<void> FilterSpill::judge() {
  std::optional<Error> error;
  std::uint64_t all = 0, judged = 0;
  for (std::size_t b = 0; b < 256; ++b) all += entries_.bytes(b) + lines_.bytes(b);
  bar_.start(static_cast<std::int64_t>(all));
  for (std::size_t first = 0, last; first < 256 && !error; first = last) {
    std::uint64_t holds = kFilterBytesPerSpilledByte * (entries_.bytes(first) + lines_.bytes(first));
    for (last = first + 1; last < 256; ++last) {
      const std::uint64_t more = kFilterBytesPerSpilledByte * (entries_.bytes(last) + lines_.bytes(last));
      if (holds + more > memoryOf(options_)) break;
      holds += more;
    }
    std::vector<std::optional<Error>> failed(last - first);
    parallelFor(last - first, [&](std::size_t k) {
      const std::size_t b = first + k;
      failed[k] = failureOf([&] {
        NumberList leaveOut;
        // Small buckets are read through buffers of their size, not a whole block each.
        const std::size_t block = lines_.readBlock(b);
        if (Result<void> read = appendNumberFile(lines_.path(b), leaveOut, EmptyLines::Keep, block); !read)
          throw std::runtime_error(read.error());
        const TextSet set(leaveOut);
        kept_[b].reserve(entries_.texts(b));
        auto judge = [&](std::string_view entry) { kept_[b].push_back(!set.contains(entry)); };
        if (Result<void> read = forEachLineInFile(entries_.path(b), judge, entries_.readBlock(b)); !read)
          throw std::runtime_error(read.error());
      });
    });
    for (const std::optional<Error>& f : failed)
      if (f && !error) error = f;
    for (std::size_t b = first; b < last; ++b) judged += entries_.bytes(b) + lines_.bytes(b);
    bar_.position(static_cast<std::int64_t>(judged));
  }
  if (error) return *error;
  return {};
}

int FilterSpill::write(const std::string& in, const std::string& filterFile, const std::string& out) {
  // FILTERFILE spilled, the buckets judged, IN walked again: by their bytes, about.
  const std::uint64_t inBytes = stream_ ? read_.bytes() : fileBytes(in), filterBytes = fileBytes(filterFile);
  if (stream_) bar_.begin(2 * inBytes + 2 * filterBytes);  // the stream's size is known now
  bar_.stage(filterBytes);
  LineBytes filterRead(bar_, filterBytes);
  BucketSink filterLines(lines_, filterRead);
  Result<void> spilled = copyLines(filterFile, filterLines);
  if (!spilled) {
    reportError("cannot filter: " + spilled.error());
    return kExitFailed;
  }
  if (!finishSpill({&entries_, &lines_, &order_})) return kExitFailed;
  bar_.stage(inBytes + filterBytes);
  if (Result<void> judged = judge(); !judged) {
    reportError("cannot filter: " + judged.error());
    return kExitFailed;
  }
  NumberFileWriter writer(options_);
  if (!writer.open(out)) return kExitFailed;
  bar_.stage(inBytes);
  LineBytes walk(bar_, inBytes);
  std::vector<std::size_t> next(256);
  Result<void> walked = forEachLineInFile(stream_ ? order_.path(0) : in, [&](std::string_view entry) {
    const std::uint8_t b = duplicateBucket(entry);
    if (kept_[b][next[b]++]) writer.put(entry);
    walk.add(entry);
  });
  if (!walked) {
    writer.discard();
    reportError("cannot read " + walked.error());
    return kExitFailed;
  }
  if (!writer.commit()) return kExitFailed;
  bar_.done();
  return kExitOk;
}

//! Whether IN and FILTERFILE, regular files, are together larger than the memory allowed.
bool filterBeyondMemory(const std::string& in, const std::string& filterFile, const Options& options) {
  struct stat a {}, b {};
  if (isStream(in) || ::stat(in.c_str(), &a) != 0 || !S_ISREG(a.st_mode)) return false;
  const std::uint64_t lines = ::stat(filterFile.c_str(), &b) == 0 && S_ISREG(b.st_mode) ? b.st_size : 0;
  return static_cast<std::uint64_t>(a.st_size) + lines > memoryOf(options);
}

int filterFileBeyondMemory(const std::string& in, const std::string& filterFile, const std::string& out,
                           const Options& options) {
  FilterSpill spill(options, false);
  // IN read into the buckets, FILTERFILE, the verdicts of both, IN again.
  spill.bar().begin(3 * fileBytes(in) + 2 * fileBytes(filterFile));
  spill.bar().stage(fileBytes(in));
  if (!spill.start(out)) return kExitFailed;
  if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill.addPieces(pieces); }, &spill.bar()))
    return kExitFailed;
  return spill.write(in, filterFile, out);
}

//! A stream as IN: read into `list` while it takes no more than a third of the memory allowed,
//! else on through temporary files. No value: it was read whole into `list`; else the exit status.
std::optional<int> filterStream(const std::string& in, const std::string& filterFile, const std::string& out,
                                const Options& options, NumberList& list) {
  std::unique_ptr<FilterSpill> spill;
  auto overflow = [&](const NumberList&) {
    spill = std::make_unique<FilterSpill>(options, true);
    spill->bar().begin(0);  // a stream's size is known once it is read
    return spill->start(out);
  };
  if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
    return kExitFailed;
  if (!spill) return std::nullopt;
  return spill->write(in, filterFile, out);
}

}  // namespace

int runFilter(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& filterFile = invocation.arguments[1];
  const std::string& out = invocation.arguments[2];
  // IN may be OUT (it is read whole before OUT replaces it), but a filter file replaced by the
  // filtered list is lost to the next run.
  if (sameFile(filterFile, FileRole::Named, out, FileRole::Out))
    return reportUsageError("filter: FILTERFILE and OUT name the same file");
  if (filterBeyondMemory(in, filterFile, invocation.options))
    return filterFileBeyondMemory(in, filterFile, out, invocation.options);
  // A file of phone numbers is filtered as words, half the memory of a list.
  NumberInput input;
  if (isStream(in)) {
    NumberList list;
    if (const std::optional<int> spilled = filterStream(in, filterFile, out, invocation.options, list)) return *spilled;
    input.adopt(std::move(list));
  } else if (!input.read(in, LineWord::Text, invocation.options)) {
    return kExitFailed;
  }
  // The list's filter reports as the window's gauge (FilterBar turns that into entries judged);
  // the words' reports nothing, so their bar shows the phase alone.
  const bool progress = invocation.options.progress;
  FilterBar listBar(progress && !input.isWords(), input.size());
  ProgressBar wordBar(progress && input.isWords(), "filter");
  wordBar.start(0);
  if (Result<std::size_t> r = input.filter(filterFile, {.progress = &listBar}); !r) {
    listBar.abandon();
    wordBar.abandon();
    // A script has to learn of an unreadable filter file as the window's user does.
    reportError("cannot filter: " + r.error());
    return kExitFailed;
  }
  wordBar.done();
  return input.write(out, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
