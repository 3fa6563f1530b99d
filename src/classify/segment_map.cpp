#include "classify/segment_map.h"

#include <absl/strings/string_view.h>

#include <utility>

namespace vornix {

const TAreaInfo* FindSegment(const SegmentRegionMap& map, std::string_view number) {
  const std::string_view segment = number.substr(0, 7);
  const auto it = map.find(absl::string_view(segment.data(), segment.size()));
  return it == map.end() ? nullptr : &it->second;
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
