#pragma once
// Writes a segment database: table tbl_mob(province TEXT, city TEXT, number TEXT), one row per
// segment in the given order, keyed with `key`. The file is built under a temporary name beside
// `outPath` and renamed into place only when complete; a failure leaves no file behind.

#include <string>
#include <string_view>
#include <vector>

#include "mkdb/segment_csv.h"
#include "platform/result.h"

namespace vornix::mkdb {

Result<void> WriteSegmentDatabase(const std::vector<SegmentRow>& rows, const std::string& outPath, std::string_view key);

}  // namespace vornix::mkdb
