#pragma once
// The sort by value larger than memory: the entries spilled into partitions by ranges of their
// value (numberValue), then each range read back, sorted on every thread and written out in
// the order of the ranges: the order of sortNumbers, equal values in the order they came.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lists/line_writer.h"
#include "lists/spill.h"
#include "platform/result.h"

namespace vornix {

//! Ranges of value that cut entries into at most kValueRanges partitions of about equal size,
//! drawn from a sample of their values. A value that takes a partition's share of the sample
//! alone gets a range of its own: its entries, all of one value, are already in sorted order.
class ValueRanges {
public:
  static constexpr std::size_t kValueRanges = 256;

  explicit ValueRanges(std::vector<std::int64_t> sample);
  std::size_t count() const { return highs_.size(); }
  //! The range of `text`'s value.
  std::size_t partOf(std::string_view text) const;
  //! Whether every value of range `r` is one value.
  bool single(std::size_t r) const { return r > 0 && highs_[r] == highs_[r - 1] + 1; }

private:
  std::vector<std::int64_t> highs_;  //!< range r: the values above highs_[r - 1], up to highs_[r]
};

//! Every text put into `parts` by the ranges of `ranges`, in sortNumbers' order, to `out`
//! (without committing it). Neighbouring ranges are read back and sorted together as many at a
//! time as fit in `memoryBytes` (at least one); a range of one value is copied as it was spilled.
//! Progress as forEachDistinctSpilled's.
Result<void> putSortedSpilled(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                              LineWriter& out, ProgressSink* progress = nullptr);

}  // namespace vornix
