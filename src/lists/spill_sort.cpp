#include "lists/spill_sort.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/parallel.h"
#include "common/failure_text.h"

namespace vornix {
namespace {

//! What sorting a range read back holds, at most, for each byte of its file: the list's 16
//! bytes an entry of about 12 bytes, the sort's keys and the lines made of it.
constexpr std::uint64_t kSortBytesPerSpilledByte = 4;
//! Splits of a split range, at most: a sample of a file's own values leaves no range near as
//! large as the file, so a further level is rare and a fifth one a sign of something amiss
//! (what is left is then read back whole).
constexpr int kMaxSplits = 4;

Result<void> putSorted(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                       LineWriter& out, int depth, PartsProgress* told = nullptr);

//! Range `r`, too large to be read back at once, split by ranges of its own values: the order
//! of its entries is that of the new ranges in turn.
Result<void> putSortedSplit(const SpillPartitions& parts, std::size_t r, std::uint64_t memoryBytes, LineWriter& out,
                            int depth) {
  std::vector<std::int64_t> sample;
  auto keep = [&](std::string_view line) { sample.push_back(numberValue(line)); };
  const Result<void> sampled = sampleLines(parts.path(r), splitSample(memoryBytes), keep);
  if (!sampled) return sampled;
  const ValueRanges ranges(std::move(sample));
  SpillPartitions split(parts.folder(), parts.name() + std::to_string(r) + ".", ranges.count());
  Result<void> done = split.open();
  if (done)
    done = splitInto(parts.path(r), split, [&](std::string_view text) { return ranges.partOf(text); }, memoryBytes);
  if (!done) return done;
  // Its entries are all in the split now: its disk is given back at once.
  parts.folder().remove(parts.path(r));
  done = putSorted(split, ranges, memoryBytes, out, depth + 1);
  split.remove();
  return done;
}

//! `told`, of the first level only, moves after each range or group done.
Result<void> putSorted(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                       LineWriter& out, int depth, PartsProgress* told) {
  auto holds = [&](std::size_t r) { return kSortBytesPerSpilledByte * parts.bytes(r); };
  auto tooLarge = [&](std::size_t r) { return !ranges.single(r) && depth < kMaxSplits && holds(r) > memoryBytes; };
  for (std::size_t first = 0, last; first < ranges.count(); first = last) {
    last = first + 1;
    if (told && first > 0) told->reached(first);
    if (ranges.single(first)) {
      if (Result<void> copied = copyLines(parts.path(first), out, parts.readBlock(first)); !copied) return copied;
      continue;
    }
    if (tooLarge(first)) {
      if (Result<void> split = putSortedSplit(parts, first, memoryBytes, out, depth); !split) return split;
      continue;
    }
    // Neighbouring ranges that fit, at least one. Their values do not overlap: each is read back
    // and sorted on a thread of its own (lists of a range's size, whose memory the allocator
    // reuses, where one list of them all would take fresh pages each time), then written in order.
    for (std::uint64_t held = holds(first); last < ranges.count() && !ranges.single(last) && !tooLarge(last); ++last) {
      if (held + holds(last) > memoryBytes) break;
      held += holds(last);
    }
    std::vector<NumberList> texts(last - first);
    std::vector<std::optional<Error>> failed(last - first);
    parallelFor(last - first, [&](std::size_t k) {
      const std::size_t r = first + k;
      if (parts.texts(r) == 0) return;
      failed[k] = failureOf([&] {
        if (Result<void> read = appendNumberFile(parts.path(r), texts[k], EmptyLines::Keep, parts.readBlock(r)); !read)
          throw std::runtime_error(read.error());
        if (Result<void> sorted = sortNumbers(texts[k]); !sorted) throw std::runtime_error(sorted.error());
      });
    });
    for (std::size_t k = 0; k < last - first; ++k) {
      if (failed[k]) return *failed[k];
      putNumbers(out, texts[k]);
      texts[k] = NumberList();
    }
  }
  if (told) told->reached(ranges.count());
  return {};
}

}  // namespace

Result<void> putSortedSpilled(const SpillPartitions& parts, const ValueRanges& ranges, std::uint64_t memoryBytes,
                              LineWriter& out, ProgressSink* progress) {
  PartsProgress told(parts, progress);
  return putSorted(parts, ranges, memoryBytes, out, 0, &told);
}

}  // namespace vornix
