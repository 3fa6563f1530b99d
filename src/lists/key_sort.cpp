#include "lists/key_sort.h"

#include "lists/parallel.h"

namespace vornix {
namespace {

//! Sorts the n keys at `keys` stably by their bits [low, low + bits), 8 bits a pass, least
//! significant first, through `scratch` (n keys); a pass in which every key has the same digit
//! is skipped. Returns where the sorted keys are: `keys` or `scratch`. Allocates nothing.
std::uint64_t* radixSortBits(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n, unsigned low, unsigned bits) {
  const unsigned passes = std::min((bits + 7) / 8, 8u);
  if (passes == 0) return keys;
  std::array<std::array<std::size_t, 256>, 8> counts;
  for (unsigned p = 0; p < passes; ++p) counts[p].fill(0);
  for (std::size_t i = 0; i < n; ++i)
    for (unsigned p = 0; p < passes; ++p) ++counts[p][(keys[i] >> (low + 8 * p)) & 0xFF];
  for (unsigned p = 0; p < passes; ++p) {
    auto& count = counts[p];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    std::size_t sum = 0;
    for (std::size_t& c : count) sum += std::exchange(c, sum);  // counts become start offsets
    const unsigned shift = low + 8 * p;
    for (std::size_t i = 0; i < n; ++i) scratch[count[(keys[i] >> shift) & 0xFF]++] = keys[i];
    std::swap(keys, scratch);
  }
  return keys;
}

//! Below this many keys one thread sorts them all.
constexpr std::size_t kParallelSortMinimum = std::size_t{1} << 16;

}  // namespace

ChunkCounts chunkCountsFor(std::size_t n) {
  if (n < kParallelSortMinimum) return {};
  return ChunkCounts(std::clamp<std::size_t>(n / kParallelSortMinimum, 1, 4 * workerThreads()));
}

void sortKeysInParallel(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n, unsigned low, unsigned bits,
                        ChunkCounts& at) {
  if (bits <= 8 || at.empty()) {
    if (radixSortBits(keys, scratch, n, low, bits) != keys) std::copy(scratch, scratch + n, keys);
    return;
  }
  const unsigned shift = low + bits - 8;
  const std::size_t chunks = at.size();
  parallelFor(chunks, [&](std::size_t c) {
    std::array<std::size_t, 256> count{};
    const auto [begin, end] = partRange(n, chunks, c);
    for (std::size_t i = begin; i < end; ++i) ++count[(keys[i] >> shift) & 0xFF];
    at[c] = count;
  });
  std::array<std::size_t, 257> runStart{};
  for (std::size_t b = 0; b < 256; ++b) {
    std::size_t sum = runStart[b];
    for (std::size_t c = 0; c < chunks; ++c) sum += std::exchange(at[c][b], sum);
    runStart[b + 1] = sum;
  }
  parallelFor(chunks, [&](std::size_t c) {
    std::array<std::size_t, 256> next = at[c];
    const auto [begin, end] = partRange(n, chunks, c);
    for (std::size_t i = begin; i < end; ++i) scratch[next[(keys[i] >> shift) & 0xFF]++] = keys[i];
  });
  parallelFor(256, [&](std::size_t b) {
    const std::size_t first = runStart[b], count = runStart[b + 1] - first;
    if (radixSortBits(scratch + first, keys + first, count, low, bits - 8) != keys + first)
      std::copy(scratch + first, scratch + first + count, keys + first);
  });
}

}  // namespace vornix
