#pragma once
// The source of a segment database: UTF-8 CSV lines "province,city,number", an optional header
// line "province,city,number" first, an empty city for a row that stands for a whole province.

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vornix::mkdb {

struct SegmentRow {
  std::string province, city, number;
};

//! Every row of the text; the first malformed line is an error naming its line number, and so
//! is a text without any row. Empty lines are skipped; fields may be quoted ("a ""b""" for a
//! "b"); a UTF-8 byte-order mark before the first line is dropped.
Result<std::vector<SegmentRow>> parseSegmentCsv(std::string_view text);
//! The rows of the file at `path`; a file that is missing or cannot be read whole is an error.
Result<std::vector<SegmentRow>> readSegmentCsv(const std::string& path);

}  // namespace vornix::mkdb
