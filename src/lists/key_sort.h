#pragma once
// Radix sorts of fixed-size keys, the work under de-duplication's buckets and the sort by value,
// of lists and of words alike: a byte a pass, least significant first, stable, skipping passes
// in which every key has the same byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "lists/text_keys.h"

namespace vornix {

//! The bytes of a key that can differ, least significant first, for sortKeys: of a digit key.
struct DigitKeyBytes {
  static constexpr std::size_t kCount = 6;  // 48 bits of places
  static unsigned at(std::uint64_t k, std::size_t d) { return static_cast<unsigned>(k >> (8 * d)) & 0xFF; }
};
//! The same of a TextKey.
struct TextKeyBytes {
  // The length, text bytes 11 to 8 (tail), text bytes 7 to 0 (head).
  static constexpr std::size_t kCount = 13;
  static unsigned at(const text_keys::TextKey& k, std::size_t d) {
    constexpr unsigned shift[kCount] = {0, 32, 40, 48, 56, 0, 8, 16, 24, 32, 40, 48, 56};
    return static_cast<unsigned>((d < 5 ? k.tail : k.head) >> shift[d]) & 0xFF;
  }
};

//! Below this many keys a comparison sort is cheaper than the radix passes.
constexpr std::size_t kRadixMinimum = 256;

//! Sorts keys[0, count) by a stable radix sort, a byte a pass, skipping bytes that all keys
//! share; `scratch` holds at least `count` keys.
template <class Bytes, class Key>
void sortKeys(Key* keys, std::size_t count, Key* scratch) {
  if (count < kRadixMinimum) {
    std::sort(keys, keys + count);
    return;
  }
  std::array<std::array<std::uint32_t, 256>, Bytes::kCount> counts{};
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t d = 0; d < Bytes::kCount; ++d) ++counts[d][Bytes::at(keys[i], d)];
  Key* from = keys;
  Key* to = scratch;
  for (std::size_t d = 0; d < Bytes::kCount; ++d) {
    auto& c = counts[d];
    if (std::find(c.begin(), c.end(), static_cast<std::uint32_t>(count)) != c.end()) continue;
    std::uint32_t sum = 0;
    for (std::uint32_t& v : c) sum += std::exchange(v, sum);  // counts become start offsets
    for (std::size_t i = 0; i < count; ++i) to[c[Bytes::at(from[i], d)]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

//! Entries of a batch of buckets sorted at once, unless a bucket a thread is more: what a
//! batch holds stays small beside the list.
constexpr std::size_t kBatchEntries = std::size_t{1} << 18;

//! The end of the batch of buckets that begins at `first`, below `last`: a bucket a thread, or
//! more while they hold no more than kBatchEntries together.
template <class EntriesIn>
std::size_t batchEnd(std::size_t first, std::size_t last, std::size_t threads, const EntriesIn& entriesIn) {
  std::size_t end = first, entries = 0;
  for (; end < last; entries += entriesIn(end++))
    if (end - first >= threads && entries + entriesIn(end) > kBatchEntries) break;
  return end;
}

//! The digit counts of the chunks that sortKeysInParallel scatters n keys in, made before the
//! keys are sorted, so that the sort itself allocates nothing (a list sorted in its own memory
//! must not fail half-way).
using ChunkCounts = std::vector<std::array<std::size_t, 256>>;
ChunkCounts chunkCountsFor(std::size_t n);

//! Sorts the n keys at `keys` stably by their bits [low, low + bits) through `scratch` (n keys),
//! back into `keys`, on every thread: the top 8 bits scatter the keys into 256 runs (the chunks
//! of `at`, chunkCountsFor(n), in parallel, each run in list order), and the runs are then
//! sorted by the remaining bits, each on its own. Allocates nothing once the pool has its
//! threads (prepareWorkerThreads).
void sortKeysInParallel(std::uint64_t* keys, std::uint64_t* scratch, std::size_t n, unsigned low, unsigned bits,
                        ChunkCounts& at);

}  // namespace vornix
