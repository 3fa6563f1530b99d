/*
 * Fills a fresh region map from the rows of the segment query and hands it to the holder in a
 * single publish, on the calling thread or on a thread with its own connection. That thread sets
 * finished_ with release order after storing outcome_, so a reader that sees finished() true may
 * rely on the outcome being complete.
 */
#include "segments/load_mob.h"

namespace vornix {

Result<std::size_t> loadSegmentMap(TDataManager& manager, SegmentMapHolder& holder, const WorkControl& control) {
  auto map = std::make_shared<SegmentRegionMap>();
  int province = -1, city = -1, number = -1;
  bool stopped = false;
  manager.ResetQuery();
  manager.setSQL(kSegmentQuery);
  Result<void> r = manager.forEachRow([&](const QueryRow& row) {
    if (control.stopRequested()) {
      stopped = true;
      return false;
    }
    // Column positions are looked up once, on the first row; -1 means not looked up yet.
    if (number < 0) {
      province = row.fieldIndex("province");
      city = row.fieldIndex("city");
      number = row.fieldIndex("number");
    }
    const std::string_view segment = row.fieldText(number);
    // A row without a number (NULL or empty) would be the region of every empty entry.
    if (segment.empty()) return true;
    map->insert(segment, row.fieldText(province), row.fieldText(city));
    return true;
  });
  // Counted before the move, which leaves map null.
  const std::size_t rows = map->size();
  holder.publish(std::move(map));
  if (!r) return Result<std::size_t>::failedAt(r.failure(), rows);
  if (stopped) return Result<std::size_t>::failedAt(stoppedError(), rows);
  return rows;
}

TLoadMob::TLoadMob(const TDataManager& manager, SegmentMapHolder& holder) {
  Result<std::unique_ptr<TDataManager>> own = manager.openAnother();
  if (!own) {
    outcome_ = Result<std::size_t>::failedAt(own.failure(), 0);
    finished_.store(true, std::memory_order_release);
    return;
  }
  thread_ = platform::Thread([this, &holder, connection = std::move(own.value())]() mutable {
    outcome_ = loadSegmentMap(*connection, holder, {.stop = &stop_});
    // The second manager is destroyed here, before the load counts as finished.
    connection.reset();
    finished_.store(true, std::memory_order_release);
  });
}

TLoadMob::~TLoadMob() {
  stop_.store(true, std::memory_order_relaxed);
  thread_.join();
}

const Result<std::size_t>& TLoadMob::wait() {
  thread_.join();
  return outcome_;
}

}  // namespace vornix
