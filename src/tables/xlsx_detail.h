#pragma once
// Pieces of the XLSX reader shared by its files (not part of the interface).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tables/xlsx_reader.h"

namespace vornix {

//! The workbook's shared strings, one block of text.
struct XlsxWorkbook::SharedStrings {
  std::string text;
  std::vector<std::size_t> ends;  //!< where string i ends in `text`
  std::size_t size() const { return ends.size(); }
  std::string_view at(std::size_t i) const {
    const std::size_t from = i ? ends[i - 1] : 0;
    return std::string_view(text).substr(from, ends[i] - from);
  }
};

//! The exact text of a numeric cell: an integral value below 10^15 as its digits ("1.3800138E10"
//! and "13800138000.0" are "13800138000"), anything else as written.
std::string_view exactNumberText(std::string_view value, std::string& buffer);

}  // namespace vornix
