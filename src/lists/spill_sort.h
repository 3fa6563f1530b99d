#pragma once
// The sort by value larger than memory: the entries spilled into partitions by ranges of their
// value (numberValue), then each range read back, sorted on every thread and written out in
// the order of the ranges: the order of sortNumbers, equal values in the order they came.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lists/compare_numbers.h"
#include "lists/key_ranges.h"
#include "lists/line_writer.h"
#include "lists/spill.h"
#include "platform/result.h"

namespace vornix {

//! Ranges of value that cut entries into at most kValueRanges partitions of about equal size,
//! drawn from a sample of their values. A value that takes a partition's share of the sample
//! alone gets a range of its own: its entries, all of one value, are already in sorted order.
class ValueRanges {
public:
  static constexpr std::size_t kValueRanges = KeyRanges<std::int64_t>::kMaxRanges;

  explicit ValueRanges(std::vector<std::int64_t> sample) : ranges_(std::move(sample)) {}
  std::size_t count() const { return ranges_.count(); }
  //! The range of `text`'s value.
  std::size_t partOf(std::string_view text) const { return ranges_.partOf(numberValue(text)); }
  //! Whether every value of range `r` is one value.
  bool single(std::size_t r) const { return ranges_.single(r); }

private:
  KeyRanges<std::int64_t> ranges_;
};

//! Every text put into `parts` by the ranges of `ranges`, in sortNumbers' order, to `out`
//! (without committing it). Neighbouring ranges are read back and sorted together as many at a
//! time as fit in `memoryBytes`; a range of one value is copied as it was spilled; a range too
//! large alone is split again by ranges drawn from a sample of its own values (its entries in
//! the order they came), and so on, so that no more than the memory given is read back at once.
//! Progress as forEachDistinctSpilled's.
Result<void> putSortedSpilled(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                              LineWriter& out, ProgressSink* progress = nullptr);

}  // namespace vornix
