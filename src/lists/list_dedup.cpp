// De-duplication: one copy of every distinct text survives, in bucket order.
//
// The entries are first grouped by bucket (equal texts share one), then each bucket is
// de-duplicated with a hash set that fits in the cache and its survivors are sorted. Texts are
// compared through 16-byte keys (the first twelve bytes, big-endian, and the length) so that a
// phone number is never looked up in the list again once its key is made.

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "lists/list_ops.h"
#include "lists/list_work_detail.h"

namespace vornix {
namespace {

using detail::failureOf;
using detail::stopRequested;

constexpr std::size_t kStopCheckStep = std::size_t{1} << 16;

constexpr std::uint8_t crcStep(std::uint8_t c) { return static_cast<std::uint8_t>(c & 0x80 ? (c << 1) ^ 0x07 : c << 1); }

constexpr std::array<std::uint8_t, 256> makeCrcTable() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) {
    auto c = static_cast<std::uint8_t>(b);
    for (int bit = 0; bit < 8; ++bit) c = crcStep(c);
    table[b] = c;
  }
  return table;
}
constexpr std::array<std::uint8_t, 256> kCrcTable = makeCrcTable();

// Texts shorter than this enter the CRC with every byte.
constexpr std::size_t kUnsampledLength = 32;

// kCrcOfByteAt[d][b]: the CRC of byte b followed by d zero bytes. Without initial value and
// final exclusive-or the CRC is linear in the text's bits, so a text's CRC is the exclusive-or of
// these for each of its bytes: independent look-ups instead of a chain.
constexpr std::array<std::array<std::uint8_t, 256>, kUnsampledLength - 1> makeShiftedTables() {
  std::array<std::array<std::uint8_t, 256>, kUnsampledLength - 1> tables{};
  tables[0] = kCrcTable;
  for (std::size_t d = 1; d < tables.size(); ++d)
    for (unsigned b = 0; b < 256; ++b) tables[d][b] = kCrcTable[tables[d - 1][b]];
  return tables;
}
constexpr auto kCrcOfByteAt = makeShiftedTables();

// --- Keys ----------------------------------------------------------------------------------

constexpr std::size_t kKeyBytes = 12;
constexpr std::uint64_t kLongTail = ~std::uint64_t{0};

//! A text as two numbers whose order is the byte order of the text: head = bytes 0 to 7,
//! big-endian, zero-padded; tail = bytes 8 to 11 and the length, for texts of up to 12 bytes.
//! A longer text has tail kLongTail and is compared through the list.
struct SurvivorKey {
  std::uint64_t head;
  std::uint64_t tail;
  std::uint32_t index;
  bool isShort() const { return tail != kLongTail; }
};

SurvivorKey makeKey(std::string_view text, std::uint32_t index) {
  unsigned char bytes[kKeyBytes] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), kKeyBytes));
  std::uint64_t head;
  std::uint32_t rest;
  std::memcpy(&head, bytes, sizeof head);
  std::memcpy(&rest, bytes + 8, sizeof rest);
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    rest = __builtin_bswap32(rest);
  }
  const std::uint64_t tail = text.size() <= kKeyBytes ? (std::uint64_t{rest} << 32) | text.size() : kLongTail;
  return {head, tail, index};
}

struct BucketContext {
  const NumberList* list;
  const SurvivorKey* keys;  //!< the keys of the bucket being judged
};

struct KeyHash {
  const BucketContext* context;
  std::size_t operator()(std::uint32_t p) const {
    const SurvivorKey& k = context->keys[p];
    if (k.isShort()) return absl::Hash<std::pair<std::uint64_t, std::uint64_t>>{}({k.head, k.tail});
    const std::string_view text = (*context->list)[k.index];
    return absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size()));
  }
};

struct KeyEqual {
  const BucketContext* context;
  bool operator()(std::uint32_t a, std::uint32_t b) const {
    const SurvivorKey& x = context->keys[a];
    const SurvivorKey& y = context->keys[b];
    if (x.head != y.head || x.tail != y.tail) return false;
    return x.isShort() || (*context->list)[x.index] == (*context->list)[y.index];
  }
};

struct KeyLess {
  const NumberList* list;
  bool operator()(const SurvivorKey& x, const SurvivorKey& y) const {
    if (x.head != y.head) return x.head < y.head;
    if (x.isShort() && y.isShort()) return x.tail < y.tail;
    return (*list)[x.index] < (*list)[y.index];
  }
};

ListWorkResult removeDuplicatesIn(NumberList& list, ProgressSink* progress, const StopFlag* stop, std::size_t step,
                                  bool reorderAlways) {
  ListWorkResult result;
  ListOrder survivors = duplicateSurvivors(list, progress, stop, step);
  if (survivors.stopped) {
    result.stopped = true;
  } else if (!survivors.error.empty()) {
    result.error = std::move(survivors.error);
  } else {
    const std::size_t removed = list.size() - survivors.indices.size();
    if (removed > 0 || reorderAlways) {
      // Built beside the old list, so that a failure leaves the old one as it was.
      result.error = failureOf([&] {
        NumberList rebuilt;
        rebuilt.reserve(survivors.indices.size());
        for (const std::uint32_t i : survivors.indices) rebuilt.append(list[i]);
        list.swap(rebuilt);
      });
    }
    if (result.error.empty()) result.removed = removed;
  }
  if (progress) {
    std::string error = failureOf([&] { progress->done(); });
    if (result.error.empty()) result.error = std::move(error);
  }
  return result;
}

}  // namespace

std::uint8_t duplicateBucket(std::string_view text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::uint8_t crc = 0;
  if (length < kUnsampledLength) {
    for (std::size_t i = 0; i < length; ++i) crc ^= kCrcOfByteAt[length - 1 - i][bytes[i]];
    return crc;
  }
  const std::size_t stride = length / 32 + 1;
  for (std::size_t i = 0; i < length - 1; i += stride) crc = kCrcTable[crc ^ bytes[i]];
  return crc;
}

bool survivesBefore(std::string_view a, std::string_view b) {
  const std::uint8_t x = duplicateBucket(a), y = duplicateBucket(b);
  if (x != y) return x < y;
  return a < b;  // char_traits<char> compares bytes as unsigned
}

ListOrder duplicateSurvivors(const NumberList& list, ProgressSink* progress, const StopFlag* stop, std::size_t step) {
  ListOrder out;
  out.error = failureOf([&] {
    const std::size_t n = list.size();
    if (progress) progress->start(static_cast<std::int64_t>(n));
    if (n > UINT32_MAX) throw std::length_error("too many entries to de-duplicate");

    // Group the indices by bucket, ascending within each.
    std::array<std::size_t, 257> bucketStart{};
    std::vector<std::uint32_t> grouped(n);
    {
      std::vector<std::uint8_t> bucketOf(n);
      for (std::size_t i = 0; i < n; ++i) {
        bucketOf[i] = duplicateBucket(list[i]);
        ++bucketStart[bucketOf[i] + 1];
      }
      for (std::size_t b = 1; b < bucketStart.size(); ++b) bucketStart[b] += bucketStart[b - 1];
      std::array<std::size_t, 256> next;
      std::copy_n(bucketStart.begin(), 256, next.begin());
      for (std::size_t i = 0; i < n; ++i) grouped[next[bucketOf[i]]++] = static_cast<std::uint32_t>(i);
    }

    std::size_t largest = 0;
    for (std::size_t b = 0; b < 256; ++b) largest = std::max(largest, bucketStart[b + 1] - bucketStart[b]);
    std::vector<SurvivorKey> keys, kept;
    keys.reserve(largest);
    kept.reserve(largest);
    BucketContext context{&list, nullptr};
    absl::flat_hash_set<std::uint32_t, KeyHash, KeyEqual> seen(0, KeyHash{&context}, KeyEqual{&context});

    // Survivors are written back into `grouped`, never ahead of the bucket being read.
    const std::size_t checkEvery = step ? step : kStopCheckStep;
    std::size_t judged = 0, written = 0;
    for (std::size_t b = 0; b < 256; ++b) {
      keys.clear();
      for (std::size_t g = bucketStart[b]; g < bucketStart[b + 1]; ++g, ++judged) {
        if (judged % checkEvery == 0) {
          if (stopRequested(stop)) {
            out.stopped = true;
            return;
          }
          if (progress && step) progress->position(static_cast<std::int64_t>(judged + 1));
        }
        keys.push_back(makeKey(list[grouped[g]], grouped[g]));
      }
      context.keys = keys.data();
      seen.clear();
      seen.reserve(keys.size());
      kept.clear();
      for (std::uint32_t p = 0; p < keys.size(); ++p)
        if (seen.insert(p).second) kept.push_back(keys[p]);
      std::sort(kept.begin(), kept.end(), KeyLess{&list});
      for (const SurvivorKey& k : kept) grouped[written++] = k.index;
    }
    grouped.resize(written);
    out.indices = std::move(grouped);
  });
  if (!out.complete()) out.indices.clear();
  return out;
}

ListWorkResult removeDuplicates(NumberList& list, ProgressSink* progress, const StopFlag* stop, std::size_t step) {
  return removeDuplicatesIn(list, progress, stop, step, false);
}

ListWorkResult removeTargetDuplicates(NumberList& list, ProgressSink* gauge, const StopFlag* stop, std::size_t step) {
  return removeDuplicatesIn(list, gauge, stop, step, true);
}

std::string duplicatesRemovedMessage(std::size_t removed) {
  return "共清除[" + std::to_string(removed) + "]个重复号码！";
}

}  // namespace vornix
