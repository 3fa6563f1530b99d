#include "export/text_tally.h"

#include <algorithm>
#include <bit>

namespace vornix {
namespace {

//! Keys per partition aimed at: a table of that many fits in a core's L2 cache.
constexpr std::size_t kKeysPerPartition = 8192;
constexpr unsigned kMaxPartitionBits = 12;

//! The partition of a key: the top bits of a multiplicative hash, the same on every run.
std::size_t partitionOf(std::uint64_t key, unsigned bits) {
  return bits == 0 ? 0 : static_cast<std::size_t>(((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
}

}  // namespace

Result<void> TextTally::count(const NumberList& list, const WorkControl& control) {
  const std::size_t step = std::max<std::size_t>(control.stepOr(1), 1);
  ProgressSink* const progress = control.progress;
  const std::size_t n = list.size();
  const unsigned bits = std::min<unsigned>(kMaxPartitionBits, std::bit_width(n / kKeysPerPartition));
  std::vector<std::size_t> start((std::size_t{1} << bits) + 1, 0);
  absl::flat_hash_map<absl::string_view, std::uint32_t> others;  // text -> its position in otherTexts_
  for (std::size_t i = 0; i < n; ++i) {
    if (i % step == 0) {
      if (progress) progress->position(static_cast<std::int64_t>(i + 1));
      if (control.stopRequested()) return stoppedError();
    }
    const std::string_view text = list[i];
    if (text_keys::isDigitText(text)) {
      ++start[partitionOf(text_keys::makeDigitKey(text), bits) + 1];
      continue;
    }
    const auto [at, added] =
        others.try_emplace(absl::string_view(text.data(), text.size()), static_cast<std::uint32_t>(otherTexts_.size()));
    if (added) {
      otherTexts_.push_back(at->first);
      otherCounts_.push_back(0);
    }
    ++otherCounts_[at->second];
  }
  for (std::size_t p = 1; p < start.size(); ++p) start[p] += start[p - 1];

  // The keys partition by partition, each in list order.
  std::vector<std::uint64_t> keys(start.back());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view text = list[i];
      if (!text_keys::isDigitText(text)) continue;
      const std::uint64_t key = text_keys::makeDigitKey(text);
      keys[next[partitionOf(key, bits)]++] = key;
    }
  }
  absl::flat_hash_map<std::uint64_t, std::uint32_t> table;  // key -> its position in digitKeys_
  for (std::size_t p = 0; p + 1 < start.size(); ++p) {
    table.clear();
    table.reserve(start[p + 1] - start[p]);
    for (std::size_t k = start[p]; k < start[p + 1]; ++k) {
      const auto [at, added] = table.try_emplace(keys[k], static_cast<std::uint32_t>(digitKeys_.size()));
      if (added) {
        digitKeys_.push_back(keys[k]);
        digitCounts_.push_back(0);
      }
      ++digitCounts_[at->second];
    }
  }
  return {};
}

}  // namespace vornix
