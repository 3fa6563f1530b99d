// vornix-cli dedup IN OUT: one copy of every distinct entry, and the window's message. An IN
// larger than the memory allowed (--memory) goes through temporary files, by bucket.

#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/spill.h"

namespace vornix::cli {
namespace {

//! A sink that spills what it is handed into one partition, in order.
class SpillSink final : public TextSink {
public:
  explicit SpillSink(SpillPartitions& to) : to_(to) {}
  void put(std::string_view text) override { to_.put(0, text); }

private:
  SpillPartitions& to_;
};

//! IN spilled into temporary files by bucket, and for a stream, which cannot be read twice, in
//! order as well.
class DedupSpill {
public:
  DedupSpill(const Options& options, bool stream)
      : options_(options), stream_(stream), bar_(options.progress, "dedup") {}
  //! The bar through the whole spill and the buckets' work.
  StagedBar& bar() { return bar_; }
  //! Makes the folder and its files beside `out`. Reports a failure and returns false.
  bool start(const std::string& out) { return startSpill(folder_, {&buckets_, &order_}, options_, out); }
  void add(std::string_view line) {
    buckets_.putByBucket(line);
    if (stream_) order_.put(0, line);
  }
  //! The lines of a file's round (no stream: nothing is kept in order).
  void addPieces(std::span<const NumberList> pieces) { buckets_.putByBucket(pieces); }
  //! Writes out the files. Reports a failure and returns false.
  bool finish() { return finishSpill({&buckets_, &order_}); }
  //! De-duplicates the buckets into OUT and says how many were removed; the exit status.
  int write(const std::string& in, const std::string& out);

private:
  const Options& options_;
  const bool stream_;
  StagedBar bar_;
  SpillFolder folder_;
  SpillPartitions buckets_{folder_, "bucket-", 256};
  SpillPartitions order_{folder_, "order-", stream_ ? 1u : 0u};
};

int DedupSpill::write(const std::string& in, const std::string& out) {
  NumberFileWriter writer(options_);
  if (!writer.open(out)) return kExitFailed;
  // Into a device or FIFO nothing can be taken back: the survivors wait in a file of their own
  // until it is known whether any entry was removed.
  SpillPartitions survivors(folder_, "survivors-", writer.writesInPlace() ? 1 : 0);
  SpillSink waiting(survivors);
  Result<void> ready = survivors.open();
  TextSink& to = survivors.count() ? static_cast<TextSink&>(waiting) : writer;
  Result<std::size_t> r = ready ? forEachDistinctSpilled(buckets_, memoryOf(options_), to, &bar_) : ready.failure();
  if (r && survivors.count()) ready = survivors.finish();
  if (!r || !ready) {
    reportError("dedup failed: " + (r ? ready.error() : r.error()));
    return kExitFailed;
  }
  bar_.done();
  // Like the source list, a file without duplicates keeps its order.
  const bool copies = r.value() == 0 || survivors.count();
  ProgressBar writing(options_.progress && copies, "writing");
  writing.start(0);
  Result<void> copied;
  if (copies) {
    if (!writer.writesInPlace()) {
      writer.discard();
      if (!writer.open(out)) return kExitFailed;
    }
    copied = r.value() > 0 ? copyLines(survivors.path(0), writer)
             : stream_     ? copyLines(order_.path(0), writer)
                           : copyLines(in, writer);
  }
  if (!copied) {
    reportError("cannot read " + copied.error());
    return kExitFailed;
  }
  if (!writer.commit()) return kExitFailed;
  writing.done();
  reportMessage(duplicatesRemovedMessage(r.value()));
  return kExitOk;
}

//! A regular IN larger than the memory allowed, through temporary files.
int dedupFileBeyondMemory(const std::string& in, const std::string& out, const Options& options) {
  DedupSpill spill(options, false);
  // IN read into the buckets, then the buckets worked: each about IN's bytes.
  spill.bar().begin(2 * fileBytes(in));
  spill.bar().stage(fileBytes(in));
  if (!spill.start(out)) return kExitFailed;
  // Read in rounds of pieces, each piece spilled on its own thread.
  if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill.addPieces(pieces); }, &spill.bar()))
    return kExitFailed;
  if (!spill.finish()) return kExitFailed;
  spill.bar().stage(fileBytes(in));
  return spill.write(in, out);
}

//! A stream as IN (standard input, a FIFO): read into `list` while it takes no more than a third
//! of the memory allowed (the de-duplication holds about twice the list beside it), else on
//! through temporary files. No value: it was read whole into `list`; else the exit status.
std::optional<int> dedupStream(const std::string& in, const std::string& out, const Options& options, NumberList& list) {
  std::optional<DedupSpill> spill;
  auto overflow = [&](const NumberList&) {
    spill.emplace(options, true);
    spill->bar().begin(0);  // a stream's size is known once it is read
    return spill->start(out);
  };
  if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
    return kExitFailed;
  if (!spill) return std::nullopt;
  if (!spill->finish()) return kExitFailed;
  spill->bar().beginOne();
  return spill->write(in, out);
}

}  // namespace

int runDedup(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  const Options& options = invocation.options;
  if (fileBeyondMemory(in, options)) return dedupFileBeyondMemory(in, out, options);
  NumberInput input;
  if (isStream(in)) {
    NumberList list;
    if (const std::optional<int> spilled = dedupStream(in, out, options, list)) return *spilled;
    input.adopt(std::move(list));
  } else if (!(out != kStandardStream ? input.read(in, LineWord::Distinct, options) : input.readList(in, options))) {
    // A file of phone numbers is read as words, half the memory of a list and without one; not
    // for standard output, which takes the list (see below).
    return kExitFailed;
  }
  NumberFileWriter writer(options);
  if (!writer.open(out)) return kExitFailed;
  // The survivors of the window's source de-duplication, written as they come; but what went
  // into a device or FIFO cannot be taken back when the list then keeps its own order, so there
  // the list is de-duplicated first.
  const bool streams = !writer.writesInPlace();
  if (input.isWords() && !streams && !input.readList(in, options)) return kExitFailed;
  ProgressBar bar(options.progress, "dedup");
  const WorkControl control{.progress = &bar};
  const Result<std::size_t> r = streams ? input.forEachDistinct(writer, control) : input.removeDuplicates(control);
  if (!r) {
    bar.abandon();
    reportError("dedup failed: " + r.error());
    return kExitFailed;
  }
  bar.done();
  if (!streams) {
    if (!input.write(writer, options)) return kExitFailed;
  } else if (r.value() == 0) {
    // Like the source list, a file without duplicates keeps its order (the words have lost it:
    // the file is read again).
    writer.discard();
    if (input.isWords() && !input.read(in, LineWord::Text, options)) return kExitFailed;
    if (!input.write(out, options)) return kExitFailed;
  } else if (!writer.commit()) {
    return kExitFailed;
  }
  reportMessage(duplicatesRemovedMessage(r.value()));
  return kExitOk;
}

}  // namespace vornix::cli
