#include "lists/text_set.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <vector>

#include "lists/parallel.h"

namespace vornix {

using text_keys::kDigits;
using text_keys::kindOf;
using text_keys::kShort;

namespace {

//! The top bits of a multiplicative hash: which shard a key belongs to (the tables' own hash
//! mixes the key anew, so the shards' tables stay evenly filled).
std::size_t topBits(std::uint64_t x) { return static_cast<std::size_t>((x * 0x9E3779B97F4A7C15ull) >> 58); }

//! Texts a thread sorts into shards at a time.
constexpr std::size_t kShardSlice = std::size_t{1} << 14;

//! A bucket count for a table that takes `texts` texts without growing (its tables fill up to
//! 7/8 of their capacity).
std::size_t tableRoomFor(std::size_t texts) { return texts + texts / 7 + 1; }

}  // namespace

std::size_t TextSet::LongHash::operator()(std::string_view text) const {
  return absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size()));
}

std::size_t TextSet::shardOf(std::string_view text) { return shardOf(text, kindOf(text)); }

std::size_t TextSet::shardOf(std::string_view text, text_keys::Kind kind) {
  static_assert(kShards == 64);
  switch (kind) {
    case kDigits:
      return topBits(text_keys::makeDigitKey(text));
    case kShort: {
      const text_keys::TextKey key = text_keys::makeTextKey(text);
      return topBits(key.head ^ (key.tail * 0xC2B2AE3D27D4EB4Full));
    }
    default:
      return topBits(absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size())));
  }
}

TextSet::TextSet() : shards_(new Shard[kShards]) {}

TextSet::TextSet(const NumberList& texts) : TextSet() {
  // Each text's shard (and how many of each kind a shard gets), then the texts' positions
  // grouped by shard (in list order), then every shard filled on its own.
  const std::size_t n = texts.size();
  if (n > UINT32_MAX) throw std::length_error("too many texts for one set");
  const std::size_t slices = (n + kShardSlice - 1) / kShardSlice;
  std::vector<std::uint8_t> shardOfText(n);
  std::vector<std::array<std::uint32_t, kShards>> at(slices);
  using KindCounts = std::array<std::array<std::uint32_t, 3>, kShards>;
  std::vector<KindCounts> kindsAt(slices);
  parallelFor(slices, [&](std::size_t s) {
    std::array<std::uint32_t, kShards> count{};
    KindCounts kinds{};
    for (std::size_t i = s * kShardSlice; i < std::min(n, (s + 1) * kShardSlice); ++i) {
      const text_keys::Kind kind = kindOf(texts[i]);
      const std::size_t h = shardOf(texts[i], kind);
      shardOfText[i] = static_cast<std::uint8_t>(h);
      ++count[h];
      ++kinds[h][kind];
    }
    at[s] = count;
    kindsAt[s] = kinds;
  });
  std::array<std::size_t, kShards + 1> start{};
  for (std::size_t h = 0; h < kShards; ++h) {
    std::size_t sum = start[h];
    for (std::size_t s = 0; s < slices; ++s) sum += std::exchange(at[s][h], static_cast<std::uint32_t>(sum));
    start[h + 1] = sum;
  }
  std::vector<std::uint32_t> grouped(n);
  parallelFor(slices, [&](std::size_t s) {
    std::array<std::uint32_t, kShards> next = at[s];
    for (std::size_t i = s * kShardSlice; i < std::min(n, (s + 1) * kShardSlice); ++i)
      grouped[next[shardOfText[i]]++] = static_cast<std::uint32_t>(i);
  });
  parallelFor(kShards, [&](std::size_t h) {
    Shard& shard = shards_[h];
    // Each table is made with room for all of its texts, so that no insert below grows one:
    // a table that cannot grow for want of memory is left broken (freeing it corrupts the
    // heap), while one that cannot be made is simply not there.
    std::array<std::size_t, 3> count{};
    for (const KindCounts& kinds : kindsAt)
      for (std::size_t kind = 0; kind < 3; ++kind) count[kind] += kinds[h][kind];
    if (count[kDigits]) shard.digits = decltype(shard.digits)(tableRoomFor(count[kDigits]));
    if (count[kShort]) shard.shorts = decltype(shard.shorts)(tableRoomFor(count[kShort]));
    if (count[text_keys::kLong]) {
      shard.longTexts.reserve(count[text_keys::kLong]);
      shard.longs = decltype(shard.longs)(tableRoomFor(count[text_keys::kLong]), LongHash{&shard.longTexts},
                                          LongEqual{&shard.longTexts});
    }
    for (std::size_t k = start[h]; k < start[h + 1]; ++k) insertInto(shard, texts[grouped[k]]);
  });
}

std::size_t TextSet::size() const {
  std::size_t total = 0;
  for (std::size_t h = 0; h < kShards; ++h)
    total += shards_[h].digits.size() + shards_[h].shorts.size() + shards_[h].longs.size();
  return total;
}

bool TextSet::insert(std::string_view text) { return insertInto(shards_[shardOf(text)], text); }

bool TextSet::insertInto(Shard& shard, std::string_view text) {
  switch (kindOf(text)) {
    case kDigits:
      return shard.digits.insert(text_keys::makeDigitKey(text)).second;
    case kShort:
      return shard.shorts.insert(text_keys::makeTextKey(text)).second;
    default:
      if (shard.longs.contains(text)) return false;
      if (shard.longTexts.size() >= UINT32_MAX) throw std::length_error("too many texts for one set");
      shard.longTexts.append(text);
      shard.longs.insert(static_cast<std::uint32_t>(shard.longTexts.size() - 1));
      return true;
  }
}

bool TextSet::contains(std::string_view text) const {
  const Shard& shard = shards_[shardOf(text)];
  switch (kindOf(text)) {
    case kDigits:
      return shard.digits.contains(text_keys::makeDigitKey(text));
    case kShort:
      return shard.shorts.contains(text_keys::makeTextKey(text));
    default:
      return shard.longs.contains(text);
  }
}

void TextSet::prefetch(std::string_view text) const {
  const Shard& shard = shards_[shardOf(text)];
  switch (kindOf(text)) {
    case kDigits:
      shard.digits.prefetch(text_keys::makeDigitKey(text));
      break;
    case kShort:
      shard.shorts.prefetch(text_keys::makeTextKey(text));
      break;
    default:
      shard.longs.prefetch(text);
  }
}

void TextSet::clear() { shards_.reset(new Shard[kShards]); }

}  // namespace vornix
