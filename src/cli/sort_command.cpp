// vornix-cli sort IN OUT: the entries in ascending order of their value. An IN larger than the
// memory allowed (--memory) goes through temporary files, by ranges of value.

#include <optional>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "cli/range_spill.h"
#include "lists/compare_numbers.h"
#include "lists/number_file.h"
#include "lists/spill.h"
#include "lists/spill_sort.h"

namespace vornix::cli {
namespace {

//! Sorts IN spilled by ranges into OUT; the exit status.
int sortSpilled(RangeSpill& spill, const std::string& out, StagedBar& bar) {
  NumberFileWriter writer(spill.options());
  if (!writer.open(out)) return kExitFailed;
  if (Result<void> sorted =
          putSortedSpilled(spill.parts(), spill.ranges(), memoryOf(spill.options()), writer.lines(), &bar);
      !sorted) {
    writer.discard();
    reportError("sort failed: " + sorted.error());
    return kExitFailed;
  }
  if (!writer.commit()) return kExitFailed;
  bar.done();
  return kExitOk;
}

}  // namespace

int runSort(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  const Options& options = invocation.options;
  NumberList list;
  bool streamRead = false;
  StagedBar spillBar(options.progress, "sort");
  if (const std::optional<int> spilled =
          throughValueRanges(in, out, options, list, streamRead, spillBar,
                             [&](RangeSpill& spill) { return sortSpilled(spill, out, spillBar); }))
    return *spilled;
  // A file of phone numbers is sorted as words (value and length), half the memory of a list;
  // any other file as the window's list is, in place (the list's own memory is its scratch).
  NumberInput input;
  if (streamRead) {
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
