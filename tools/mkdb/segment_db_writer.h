#pragma once
// Writes a segment database: table tbl_mob(province TEXT, city TEXT, number TEXT), one row per
// segment in the given order, keyed with `key`. The file is built through a platform::AtomicFile
// (a temporary name beside `outPath`, renamed into place only when complete, the replaced file's
// mode kept, a link followed); a failure leaves no file behind. `outPath` must be a regular file.

#include <string>
#include <string_view>
#include <vector>

#include "mkdb/segment_csv.h"
#include "platform/result.h"

namespace vornix::mkdb {

Result<void> writeSegmentDatabase(const std::vector<SegmentRow>& rows, const std::string& outPath, std::string_view key);

}  // namespace vornix::mkdb
