// Sort by numeric value, and shuffle.

#include <algorithm>
#include <array>
#include <bit>
#include <numeric>
#include <random>
#include <stdexcept>
#include <utility>

#include "lists/compare_numbers.h"
#include "lists/list_ops.h"
#include "lists/list_work_detail.h"

namespace vornix {
namespace {

using detail::failureOf;
using detail::stopRequested;

//! Entries between two looks at the stop flag in loops that report no progress.
constexpr std::size_t kStopCheckStep = std::size_t{1} << 16;

//! Sorts `keys` stably by their bits [low, low + bits), 8 bits a pass, least significant first;
//! a pass in which every key has the same digit is skipped. False when stopped between passes.
bool radixSortBits(std::vector<std::uint64_t>& keys, unsigned low, unsigned bits, const StopFlag* stop) {
  const unsigned passes = (bits + 7) / 8;
  if (passes == 0) return true;
  std::vector<std::array<std::size_t, 256>> counts(passes, std::array<std::size_t, 256>{});
  for (const std::uint64_t k : keys)
    for (unsigned p = 0; p < passes; ++p) ++counts[p][(k >> (low + 8 * p)) & 0xFF];

  std::vector<std::uint64_t> scratch;
  for (unsigned p = 0; p < passes; ++p) {
    auto& count = counts[p];
    if (std::find(count.begin(), count.end(), keys.size()) != count.end()) continue;
    if (stopRequested(stop)) return false;
    if (scratch.empty()) scratch.resize(keys.size());
    std::size_t sum = 0;
    for (std::size_t& c : count) sum += std::exchange(c, sum);  // counts become start offsets
    const unsigned shift = low + 8 * p;
    for (const std::uint64_t k : keys) scratch[count[(k >> shift) & 0xFF]++] = k;
    keys.swap(scratch);
  }
  return true;
}

}  // namespace

ListOrder numberSortOrder(const NumberList& list, const StopFlag* stop) {
  ListOrder out;
  out.error = failureOf([&] {
    const std::size_t n = list.size();
    if (n > UINT32_MAX) throw std::length_error("too many entries to sort");
    if (n < 2) {
      out.indices.resize(n);
      std::iota(out.indices.begin(), out.indices.end(), 0u);
      return;
    }
    // Values as unsigned numbers of the same order: the sign bit flipped.
    std::vector<std::uint64_t> keys(n);
    std::uint64_t lowest = UINT64_MAX, highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (i % kStopCheckStep == 0 && stopRequested(stop)) {
        out.stopped = true;
        return;
      }
      const std::uint64_t k = static_cast<std::uint64_t>(NumberValue(list[i])) ^ (std::uint64_t{1} << 63);
      keys[i] = k;
      lowest = std::min(lowest, k);
      highest = std::max(highest, k);
    }

    const auto indexBits = static_cast<unsigned>(std::bit_width(n - 1));
    const auto rangeBits = static_cast<unsigned>(std::bit_width(highest - lowest));
    out.indices.resize(n);
    if (indexBits + rangeBits <= 64) {
      // The common case (phone numbers span far less than 2^32 values): value above index in
      // one word, sorted by radix over the value's bits only.
      for (std::size_t i = 0; i < n; ++i) keys[i] = ((keys[i] - lowest) << indexBits) | i;
      if (!radixSortBits(keys, indexBits, rangeBits, stop)) {
        out.stopped = true;
        return;
      }
      const std::uint64_t mask = (std::uint64_t{1} << indexBits) - 1;
      for (std::size_t k = 0; k < n; ++k) out.indices[k] = static_cast<std::uint32_t>(keys[k] & mask);
      return;
    }
    struct Keyed {
      std::uint64_t value;
      std::uint32_t index;
    };
    std::vector<Keyed> keyed(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {keys[i], static_cast<std::uint32_t>(i)};
    std::vector<std::uint64_t>().swap(keys);
    if (stopRequested(stop)) {
      out.stopped = true;
      return;
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
      return a.value != b.value ? a.value < b.value : a.index < b.index;
    });
    for (std::size_t k = 0; k < n; ++k) out.indices[k] = keyed[k].index;
  });
  if (!out.complete()) out.indices.clear();
  return out;
}

ListWorkResult sortNumbers(NumberList& list, const StopFlag* stop) {
  ListWorkResult result;
  ListOrder order = numberSortOrder(list, stop);
  if (order.stopped) result.stopped = true;
  else if (!order.error.empty()) result.error = std::move(order.error);
  else result.error = failureOf([&] { list.permute(order.indices); });
  return result;
}

namespace {

template <class Generator>
void shuffleWith(NumberList& list, Generator& generator, const StopFlag* stop, ListWorkResult& result) {
  // Fisher-Yates: the entry for the last open place is drawn from the places still open.
  const std::size_t n = list.size();
  for (std::size_t open = n; open > 1; --open) {
    if ((n - open) % kStopCheckStep == 0 && stopRequested(stop)) {
      result.stopped = true;
      return;
    }
    std::uniform_int_distribution<std::size_t> draw(0, open - 1);
    list.exchange(open - 1, draw(generator));
  }
}

}  // namespace

ListWorkResult shuffleNumbers(NumberList& list, const StopFlag* stop) {
  ListWorkResult result;
  result.error = failureOf([&] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, stop, result);
  });
  return result;
}

ListWorkResult shuffleNumbers(NumberList& list, std::uint64_t seed, const StopFlag* stop) {
  ListWorkResult result;
  result.error = failureOf([&] {
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, stop, result);
  });
  return result;
}

}  // namespace vornix
