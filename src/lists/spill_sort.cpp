#include "lists/spill_sort.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "lists/compare_numbers.h"
#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"

namespace vornix {
namespace {

//! What sorting a range read back holds, at most, for each byte of its file: the list's 16
//! bytes an entry of about 12 bytes, the sort's keys and the lines made of it.
constexpr std::uint64_t kSortBytesPerSpilledByte = 4;

}  // namespace

ValueRanges::ValueRanges(std::vector<std::int64_t> sample) {
  std::sort(sample.begin(), sample.end());
  // Each step takes at least `share` of the sample and makes at most two ranges; the last range
  // reaches the largest value.
  const std::size_t share = std::max<std::size_t>(1, (sample.size() + kValueRanges / 2 - 3) / (kValueRanges / 2 - 2));
  for (std::size_t i = 0; i < sample.size();) {
    const std::size_t j = std::min(i + share, sample.size()) - 1;
    const std::int64_t v = sample[j];
    const std::size_t from = static_cast<std::size_t>(std::lower_bound(sample.begin() + i, sample.end(), v) - sample.begin());
    const std::size_t to = static_cast<std::size_t>(std::upper_bound(sample.begin() + j, sample.end(), v) - sample.begin());
    if (to - from >= share && v > std::numeric_limits<std::int64_t>::min()) {
      if (from > i || highs_.empty() || highs_.back() < v - 1) highs_.push_back(v - 1);
      highs_.push_back(v);
    } else {
      highs_.push_back(v);
    }
    i = to;
  }
  if (highs_.empty() || highs_.back() != std::numeric_limits<std::int64_t>::max())
    highs_.push_back(std::numeric_limits<std::int64_t>::max());
}

std::size_t ValueRanges::partOf(std::string_view text) const {
  return static_cast<std::size_t>(std::lower_bound(highs_.begin(), highs_.end(), numberValue(text)) - highs_.begin());
}

Result<void> putSortedSpilled(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                              LineWriter& out, ProgressSink* progress) {
  PartsProgress told(parts, progress);
  for (std::size_t first = 0, last; first < ranges.count(); told.reached(last), first = last) {
    if (ranges.single(first)) {
      last = first + 1;
      if (Result<void> copied = copyLines(parts.path(first), out); !copied) return copied;
      continue;
    }
    // Neighbouring ranges that fit, at least one: sorted together they give what each gives.
    std::uint64_t holds = kSortBytesPerSpilledByte * parts.bytes(first);
    for (last = first + 1; last < ranges.count() && !ranges.single(last); ++last) {
      const std::uint64_t more = kSortBytesPerSpilledByte * parts.bytes(last);
      if (holds + more > memoryBytes) break;
      holds += more;
    }
    NumberList texts;
    for (std::size_t r = first; r < last; ++r) {
      if (parts.texts(r) == 0) continue;
      const std::size_t block = static_cast<std::size_t>(
          std::clamp<std::uint64_t>(parts.bytes(r) + 1, std::uint64_t{64} << 10, kNumberFileBlockSize));
      if (Result<void> read = appendNumberFile(parts.path(r), texts, EmptyLines::Keep, block); !read) return read;
    }
    if (Result<void> sorted = sortNumbers(texts); !sorted) return sorted;
    putNumbers(out, texts);
  }
  return {};
}

}  // namespace vornix
