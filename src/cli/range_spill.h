#pragma once
// An IN larger than the memory allowed spilled into temporary files by ranges of value
// (lists/spill_sort.h), for the commands that work on it in order of value: sort and the
// export by repeat count.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/number_list.h"
#include "lists/spill.h"
#include "lists/spill_sort.h"

namespace vornix::cli {

//! IN spilled into the files of a temporary folder by ranges of value.
class RangeSpill {
public:
  RangeSpill(const Options& options, std::vector<std::int64_t> sample)
      : options_(options), ranges_(std::move(sample)), parts_(folder_, "range-", ranges_.count()) {}
  //! Makes the folder and its files beside `out`. Reports a failure and returns false.
  bool start(const std::string& out);
  void add(std::string_view line) { parts_.put(ranges_.partOf(line), line); }
  void addPieces(std::span<const NumberList> pieces) {
    parts_.putBy(pieces, [this](std::string_view text) { return ranges_.partOf(text); });
  }
  //! Writes out the files. Reports a failure and returns false.
  bool finish();

  const Options& options() const { return options_; }
  SpillFolder& folder() { return folder_; }
  const ValueRanges& ranges() const { return ranges_; }
  const SpillPartitions& parts() const { return parts_; }

private:
  const Options& options_;
  SpillFolder folder_;
  ValueRanges ranges_;
  SpillPartitions parts_;
};

//! Runs `work` on IN spilled by ranges of value, when it does not fit: a regular IN larger than
//! the memory allowed (read once for a sample of its values, once more to spill it), or a
//! stream whose list would pass a third of it (the ranges drawn from what was read before).
//! `out` is where the temporary folder goes (spillParent). The exit status; no value when IN
//! fits: a stream was then read whole into `list` (`streamRead`), a file not at all. `bar` moves
//! through the reads of IN; `work` is its last stage (a file's: about IN's bytes).
std::optional<int> throughValueRanges(const std::string& in, const std::string& out, const Options& options,
                                      NumberList& list, bool& streamRead, StagedBar& bar,
                                      const std::function<int(RangeSpill&)>& work);

}  // namespace vornix::cli
