/*
 * Stores which region each mobile segment belongs to, and hands finished maps from the loader to
 * the readers. An insert first turns the region's names into an index, then files that index under
 * the segment: in a two-byte slot for seven digits, in the side table otherwise. The holder guards
 * only the shared pointer with its mutex; a published map is const, so readers use their snapshot
 * without a lock.
 */
#include "classify/segment_map.h"

#include <absl/strings/string_view.h>

#include <utility>

namespace vornix {

namespace {

//! Heap bytes of a text beyond the string object itself (none while it fits inline).
std::size_t heapBytes(const std::string& s) {
  // Compares with the capacity of an empty string, which is the inline room; the 1 added is for
  // the terminating zero.
  return s.capacity() > std::string().capacity() ? s.capacity() + 1 : 0;
}

//! Slots and control bytes of a hash map, its keys' heap bytes not included.
template <class Map>
std::size_t tableBytes(const Map& map) {
  return map.bucket_count() * (sizeof(typename Map::value_type) + 1);
}

}  // namespace

std::uint32_t SegmentRegionMap::intern(std::string_view province, std::string_view city) {
  // The bounds check matters for the first insert, when there is no region 0 yet.
  if (lastRegion_ < regions_.size() && regions_[lastRegion_].Province == province && regions_[lastRegion_].City == city)
    return lastRegion_;
  // The new index is the size before the record is appended, so index and position in regions_
  // agree.
  const auto [it, added] = regionIndex_.try_emplace(std::pair{std::string(province), std::string(city)},
                                                    static_cast<std::uint32_t>(regions_.size()));
  if (added) regions_.push_back(TAreaInfo{std::string(city), std::string(province), std::string()});
  return lastRegion_ = it->second;
}

void SegmentRegionMap::insert(std::string_view segment, std::string_view province, std::string_view city) {
  const std::uint32_t region = intern(province, city);
  std::uint32_t head, tail;
  if (!split(segment, head, tail)) {
    size_ += sideTable_.insert_or_assign(std::string(segment), region).second;
    return;
  }
  if (blockOf_[head] == 0) {
    slots_.resize(slots_.size() + kBlockSize);
    // Numbered from 1, as 0 means no block: the first segment 1390001 gives head 139 block 1 and
    // lands in slot (1 - 1) * 10000 + 1.
    blockOf_[head] = static_cast<std::uint16_t>(slots_.size() / kBlockSize);
  }
  std::uint16_t& slot = slots_[(blockOf_[head] - 1u) * kBlockSize + tail];
  if (slot == 0) ++size_;
  if (region + 1 < kInSideTable) {
    // The segment had its region in the side table until now; without the erase a dead entry would
    // stay there.
    if (slot == kInSideTable) sideTable_.erase(absl::string_view(segment.data(), segment.size()));
    slot = static_cast<std::uint16_t>(region + 1);
  } else {
    slot = kInSideTable;
    sideTable_.insert_or_assign(std::string(segment), region);
  }
}

const TAreaInfo* SegmentRegionMap::findInSideTable(std::string_view segment) const {
  const auto it = sideTable_.find(absl::string_view(segment.data(), segment.size()));
  return it == sideTable_.end() ? nullptr : &regions_[it->second];
}

std::size_t SegmentRegionMap::memoryBytes() const {
  std::size_t bytes = sizeof(*this) + slots_.capacity() * sizeof(std::uint16_t) +
                      regions_.capacity() * sizeof(TAreaInfo) + tableBytes(regionIndex_) + tableBytes(sideTable_);
  for (const TAreaInfo& r : regions_) bytes += heapBytes(r.Province) + heapBytes(r.City);
  for (const auto& [key, index] : regionIndex_) bytes += heapBytes(key.first) + heapBytes(key.second);
  for (const auto& [key, index] : sideTable_) bytes += heapBytes(key);
  return bytes;
}

SegmentMapHolder::SegmentMapHolder() : map_(std::make_shared<const SegmentRegionMap>()) {}

std::shared_ptr<const SegmentRegionMap> SegmentMapHolder::snapshot() const {
  std::lock_guard lock(mutex_);
  return map_;
}

void SegmentMapHolder::publish(std::shared_ptr<const SegmentRegionMap> map) {
  if (!map) map = std::make_shared<const SegmentRegionMap>();
  std::shared_ptr<const SegmentRegionMap> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(map_, std::move(map));
  }
  // `previous` may be the last owner of a large map: it is freed here, outside the lock.
}

}  // namespace vornix
