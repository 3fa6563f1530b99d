#pragma once
// SegmentRegionMap: mobile segment -> its region record, filled from the segment database in the
// background and read by the lookups on the window's thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "classify/area_info.h"

namespace vornix {

//! Keys are segment texts exactly as stored ("1390001 " and "1390001" are different keys).
//! Each distinct region (province, city) is kept once, as one TAreaInfo shared by all its
//! segments (its Code is empty). A key of seven ASCII digits costs two bytes: a slot in a block
//! of 10,000 region numbers, one block per first three digits that occur (a real table of about
//! 450,000 segments uses some fifty blocks, 1 MB in all), so a lookup reads two arrays. Any
//! other key is found by its exact text in a small side table.
class SegmentRegionMap {
public:
  //! Maps `segment` to the region; a later insert of the same segment replaces the earlier.
  //! Invalidates the records returned by find() before it.
  void insert(std::string_view segment, std::string_view province, std::string_view city);
  //! The region of exactly this key, or nullptr.
  const TAreaInfo* find(std::string_view segment) const;

  //! Distinct segments.
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  //! Distinct regions inserted (also those whose segments were all given another region since).
  std::size_t regionCount() const { return regions_.size(); }
  //! About how many bytes the map holds, its own heap memory included.
  std::size_t memoryBytes() const;

private:
  static constexpr std::uint32_t kHeads = 1000;
  static constexpr std::uint32_t kBlockSize = 10000;
  //! A slot holds the region's index + 1, 0 for no segment, or kInSideTable: the region's index
  //! does not fit in a slot and the segment is looked up in the side table (beyond 65,534
  //! distinct regions only).
  static constexpr std::uint16_t kInSideTable = 0xFFFF;

  //! Whether `segment` is seven ASCII digits; its first three as `head`, the other four as `tail`.
  static bool split(std::string_view segment, std::uint32_t& head, std::uint32_t& tail);
  std::uint32_t intern(std::string_view province, std::string_view city);
  const TAreaInfo* findInSideTable(std::string_view segment) const;

  //! For each first three digits: its block's index + 1, or 0 when it has none.
  std::array<std::uint16_t, kHeads> blockOf_{};
  std::vector<std::uint16_t> slots_;  //!< the blocks one after another
  std::vector<TAreaInfo> regions_;
  absl::flat_hash_map<std::pair<std::string, std::string>, std::uint32_t> regionIndex_;  //!< (province, city)
  std::uint32_t lastRegion_ = 0;  //!< the region of the previous insert: rows come in runs of one region
  absl::flat_hash_map<std::string, std::uint32_t> sideTable_;  //!< key text -> region index
  std::size_t size_ = 0;
};

inline bool SegmentRegionMap::split(std::string_view segment, std::uint32_t& head, std::uint32_t& tail) {
  if (segment.size() != 7) return false;
  std::uint32_t value = 0;
  for (const char c : segment) {
    const std::uint32_t digit = static_cast<std::uint32_t>(static_cast<unsigned char>(c)) - '0';
    if (digit > 9) return false;
    value = value * 10 + digit;
  }
  head = value / kBlockSize;
  tail = value % kBlockSize;
  return true;
}

inline const TAreaInfo* SegmentRegionMap::find(std::string_view segment) const {
  std::uint32_t head, tail;
  if (!split(segment, head, tail)) return findInSideTable(segment);
  const std::uint32_t block = blockOf_[head];
  if (block == 0) return nullptr;
  const std::uint16_t slot = slots_[(block - 1) * kBlockSize + tail];
  if (slot == 0) return nullptr;
  if (slot == kInSideTable) return findInSideTable(segment);
  return &regions_[slot - 1u];
}

//! The record of the number's segment (its first seven characters, or the whole text when
//! shorter), or nullptr.
inline const TAreaInfo* findSegment(const SegmentRegionMap& map, std::string_view number) {
  return map.find(number.substr(0, 7));
}

//! Where the loader hands over its map: the map is built aside and published complete, so a
//! reader sees either the previous map or the new one, never one being filled. A snapshot
//! stays valid (and unchanged) for as long as the reader keeps it.
class SegmentMapHolder {
public:
  SegmentMapHolder();

  //! The current map; never null (empty before the first publication).
  std::shared_ptr<const SegmentRegionMap> snapshot() const;
  //! Replaces the current map; null stands for an empty map. Safe from any thread.
  void publish(std::shared_ptr<const SegmentRegionMap> map);

private:
  mutable std::mutex mutex_;
  std::shared_ptr<const SegmentRegionMap> map_;
};

}  // namespace vornix
