// Sort by numeric value, and shuffle.

#include <algorithm>
#include <array>
#include <bit>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "lists/compare_numbers.h"
#include "lists/list_ops.h"
#include "lists/list_work_detail.h"

namespace vornix {
namespace {

using detail::failureOf;
using detail::stopRequested;

//! The looks at the stop flag of one sort or shuffle, each reported to the progress sink.
class Checkpoints {
public:
  Checkpoints(const StopFlag* stop, ProgressSink* progress, std::size_t step, std::int64_t total)
      : stop_(stop), progress_(progress), step_(step ? step : 1) {
    if (progress_) progress_->start(total);
  }
  ~Checkpoints() {
    if (progress_) progress_->done();
  }
  //! True when the work is to stop; `index` counts within the pass, `passed` what came before.
  bool stopAt(std::size_t index, std::size_t passed = 0) {
    if (index % step_ != 0) return false;
    if (progress_) progress_->position(static_cast<std::int64_t>(passed + index + 1));
    return stopRequested(stop_);
  }
  bool stopNow() const { return stopRequested(stop_); }

private:
  const StopFlag* stop_;
  ProgressSink* progress_;
  std::size_t step_;
};

//! Sorts `keys` stably by their bits [low, low + bits), 8 bits a pass, least significant first;
//! a pass in which every key has the same digit is skipped. False when stopped between passes.
//! Sorts the n `keys` stably by their bits [low, low + bits), 8 bits a pass, least significant
//! first; a pass in which every key has the same digit is skipped. False when stopped between
//! passes.
bool radixSortBits(std::unique_ptr<std::uint64_t[]>& keys, std::size_t n, unsigned low, unsigned bits,
                   const Checkpoints& checks) {
  const unsigned passes = (bits + 7) / 8;
  if (passes == 0) return true;
  std::vector<std::array<std::size_t, 256>> counts(passes, std::array<std::size_t, 256>{});
  for (std::size_t i = 0; i < n; ++i)
    for (unsigned p = 0; p < passes; ++p) ++counts[p][(keys[i] >> (low + 8 * p)) & 0xFF];

  std::unique_ptr<std::uint64_t[]> scratch;
  for (unsigned p = 0; p < passes; ++p) {
    auto& count = counts[p];
    if (std::find(count.begin(), count.end(), n) != count.end()) continue;
    if (checks.stopNow()) return false;
    if (!scratch) scratch.reset(new std::uint64_t[n]);
    std::size_t sum = 0;
    for (std::size_t& c : count) sum += std::exchange(c, sum);  // counts become start offsets
    const unsigned shift = low + 8 * p;
    for (std::size_t i = 0; i < n; ++i) scratch[count[(keys[i] >> shift) & 0xFF]++] = keys[i];
    keys.swap(scratch);
  }
  return true;
}

}  // namespace

namespace {

//! Longest all-digit text whose value is always in range: such a text is its value, written
//! with leading zeros to its length, and need not be looked up in the list again.
constexpr std::size_t kRebuiltDigits = 18;

//! Length of a text of only decimal digits, up to kRebuiltDigits; 0 for any other text.
std::size_t rebuildableLength(std::string_view text) {
  if (text.empty() || text.size() > kRebuiltDigits) return 0;
  for (const char c : text)
    if (c < '0' || c > '9') return 0;
  return text.size();
}

void putDigits(TextSink& out, std::uint64_t value, std::size_t length) {
  char digits[kRebuiltDigits];
  for (std::size_t p = length; p-- > 0; value /= 10) digits[p] = static_cast<char>('0' + value % 10);
  out.put(std::string_view(digits, length));
}

//! The general case: values spanning too many bits to share a word with the entry's position.
void sortWide(const NumberList& list, std::unique_ptr<std::uint64_t[]>& keys, TextSink& out, Checkpoints& checks,
              ListWorkResult& result) {
  struct Keyed {
    std::uint64_t value;
    std::uint32_t index;
  };
  std::vector<Keyed> keyed(list.size());
  for (std::size_t i = 0; i < keyed.size(); ++i) keyed[i] = {keys[i], static_cast<std::uint32_t>(i)};
  keys.reset();
  if (checks.stopNow()) {
    result.stopped = true;
    return;
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    return a.value != b.value ? a.value < b.value : a.index < b.index;
  });
  for (std::size_t k = 0; k < keyed.size(); ++k) {
    if (checks.stopAt(k, keyed.size())) {
      result.stopped = true;
      return;
    }
    out.put(list[keyed[k].index]);
  }
}

}  // namespace

ListWorkResult forEachInNumberOrder(const NumberList& list, TextSink& out, const StopFlag* stop,
                                    ProgressSink* progress, std::size_t step) {
  ListWorkResult result;
  result.error = failureOf([&] {
    const std::size_t n = list.size();
    Checkpoints checks(stop, progress, step, static_cast<std::int64_t>(n) * 2);
    if (n > UINT32_MAX) throw std::length_error("too many entries to sort");
    // Values as unsigned numbers of the same order: the sign bit flipped.
    std::unique_ptr<std::uint64_t[]> keys(new std::uint64_t[n]);  // each written before it is read
    std::uint64_t lowest = UINT64_MAX, highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (checks.stopAt(i)) {
        result.stopped = true;
        return;
      }
      const std::uint64_t k = static_cast<std::uint64_t>(NumberValue(list[i])) ^ (std::uint64_t{1} << 63);
      keys[i] = k;
      lowest = std::min(lowest, k);
      highest = std::max(highest, k);
    }
    if (n == 0) return;

    // One word per entry: the value above a payload that says how to write the entry back,
    // either (length << 1 | 1) for a text of digits, rebuilt from the value, or (index << 1)
    // for any other text, taken from the list.
    const unsigned payloadBits =
        1 + std::max(static_cast<unsigned>(std::bit_width(n - 1)), static_cast<unsigned>(std::bit_width(kRebuiltDigits)));
    const auto rangeBits = static_cast<unsigned>(std::bit_width(highest - lowest));
    if (payloadBits + rangeBits > 64) {
      sortWide(list, keys, out, checks, result);
      return;
    }
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t digits = rebuildableLength(list[i]);
      const std::uint64_t payload = digits ? (std::uint64_t{digits} << 1) | 1 : std::uint64_t{i} << 1;
      keys[i] = ((keys[i] - lowest) << payloadBits) | payload;
    }
    if (!radixSortBits(keys, n, payloadBits, rangeBits, checks)) {
      result.stopped = true;
      return;
    }
    const std::uint64_t payloadMask = (std::uint64_t{1} << payloadBits) - 1;
    for (std::size_t k = 0; k < n; ++k) {
      if (checks.stopAt(k, n)) {
        result.stopped = true;
        return;
      }
      const std::uint64_t payload = keys[k] & payloadMask;
      if (payload & 1) {
        const std::uint64_t value = ((keys[k] >> payloadBits) + lowest) ^ (std::uint64_t{1} << 63);
        putDigits(out, value, static_cast<std::size_t>(payload >> 1));
      } else {
        out.put(list[payload >> 1]);
      }
    }
  });
  return result;
}

ListWorkResult sortNumbers(NumberList& list, const StopFlag* stop, ProgressSink* progress, std::size_t step) {
  ListWorkResult result;
  NumberList sorted;
  std::string reserveError = failureOf([&] { sorted.reserve(list.size()); });
  if (!reserveError.empty()) {
    result.error = std::move(reserveError);
    return result;
  }
  ListAppender appender(sorted);
  result = forEachInNumberOrder(list, appender, stop, progress, step);
  if (!result.stopped && !result.failed()) list.swap(sorted);
  return result;
}

namespace {

template <class Generator>
void shuffleWith(NumberList& list, Generator& generator, const StopFlag* stop, ProgressSink* progress,
                 std::size_t step, ListWorkResult& result) {
  // Fisher-Yates: the entry for the last open place is drawn from the places still open.
  const std::size_t n = list.size();
  Checkpoints checks(stop, progress, step, static_cast<std::int64_t>(n));
  for (std::size_t open = n; open > 1; --open) {
    if (checks.stopAt(n - open)) {
      result.stopped = true;
      return;
    }
    std::uniform_int_distribution<std::size_t> draw(0, open - 1);
    list.exchange(open - 1, draw(generator));
  }
}

}  // namespace

ListWorkResult shuffleNumbers(NumberList& list, const StopFlag* stop, ProgressSink* progress, std::size_t step) {
  ListWorkResult result;
  result.error = failureOf([&] {
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, stop, progress, step, result);
  });
  return result;
}

ListWorkResult shuffleNumbers(NumberList& list, std::uint64_t seed, const StopFlag* stop, ProgressSink* progress,
                              std::size_t step) {
  ListWorkResult result;
  result.error = failureOf([&] {
    std::mt19937_64 generator(seed);
    shuffleWith(list, generator, stop, progress, step, result);
  });
  return result;
}

}  // namespace vornix
