#pragma once
// The segment map loader: reads every row of tbl_mob once, builds a SegmentRegionMap aside and
// publishes it whole. A failure ends the load quietly; what was read up to it is published, and
// lookups answer "其他" for the segments that are not in the map.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

#include "classify/segment_map.h"
#include "lists/progress.h"
#include "platform/result.h"
#include "platform/thread.h"
#include "segments/data_manager.h"

namespace vornix {

inline constexpr const char* kSegmentQuery = "select province,city,number from tbl_mob";

//! Runs the segment query on `manager` and publishes the map to `holder` (also after a failure
//! or a stop request); the value is the rows stored in the published map (duplicates counted
//! once each). Rows whose number is NULL or empty are skipped. Blocks until done; the stop flag
//! is looked at between rows. A failure or a stop (why it ended early, never shown to the user)
//! tells the rows published all the same (reached()).
Result<std::size_t> loadSegmentMap(TDataManager& manager, SegmentMapHolder& holder, const WorkControl& control = {});

//! TLoadMob: loadSegmentMap on a thread of its own with a connection of its own, started at
//! once. Destroying it asks it to stop and waits for it; the window keeps it until it closes.
class TLoadMob {
public:
  //! `holder` must outlive the loader; `manager` is only used here, to open the second connection.
  TLoadMob(const TDataManager& manager, SegmentMapHolder& holder);
  ~TLoadMob();
  TLoadMob(const TLoadMob&) = delete;
  TLoadMob& operator=(const TLoadMob&) = delete;

  bool finished() const { return finished_.load(std::memory_order_acquire); }
  //! Waits for the end and returns what happened.
  const Result<std::size_t>& wait();

private:
  StopFlag stop_{false};
  std::atomic<bool> finished_{false};
  Result<std::size_t> outcome_{std::size_t{0}};
  platform::Thread thread_;
};

}  // namespace vornix
