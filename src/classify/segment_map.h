#pragma once
// SegmentRegionMap: 7-digit mobile segment -> its region record, filled from the segment
// database in the background and read by the lookups on the window's thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "classify/area_info.h"

namespace vornix {

//! Key: the segment text exactly as stored. A later record for a segment replaces the earlier.
using SegmentRegionMap = absl::flat_hash_map<std::string, TAreaInfo>;

//! The record of the number's segment (its first seven characters, or the whole text when
//! shorter), or nullptr.
const TAreaInfo* FindSegment(const SegmentRegionMap& map, std::string_view number);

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
