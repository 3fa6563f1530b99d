#pragma once
// Pieces of the XLSX reader shared by its files (not part of the interface).

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tables/xlsx_reader.h"
#include "tables/xml_part.h"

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

//! The rows of a sheet's XML (or of a run of its <row> elements): <row r="…"> holds
//! <c r="B2" t="…"> cells whose value is in <v> or, for inline strings, in the <t> of <is>.
class SheetHandler : public XmlHandler {
public:
  //! A row: its number, whether the sheet gave it (else it is the one after the row before), its
  //! cells. False stops the reading.
  using RowCallback = std::function<bool(std::size_t number, bool numbered, std::span<const std::string_view> cells)>;

  //! `rowBefore`: the number of the row before the first (a row without one follows it).
  SheetHandler(const XlsxWorkbook::SharedStrings& shared, const TableLimits& limits, RowCallback onRow,
               std::size_t rowBefore = 0);
  void start(std::string_view name, const XmlAttributes& a) override;
  void end(std::string_view name) override;
  void text(std::string_view t) override;

private:
  enum class CellType { Number, Shared, Inline, Boolean, Text };
  std::string where() const { return "row " + std::to_string(row_); }
  void startRow(const XmlAttributes& a);
  void startCell(const XmlAttributes& a);
  void endCell();
  void endRow();

  const XlsxWorkbook::SharedStrings& shared_;
  const TableLimits& limits_;
  RowCallback onRow_;
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
  std::size_t used_ = 0;  //!< cells of this row so far (through its last cell)
  std::size_t row_, column_ = 0, nextColumn_ = 0;
  bool numbered_ = false;
  CellType type_ = CellType::Number;
  std::string value_, number_;
  int phonetic_ = 0;
  bool inCell_ = false, inInline_ = false, collecting_ = false;
};

//! What a sheet is read for: every row, or the cells of one column.
struct SheetTarget {
  const RowSink* rows = nullptr;
  const ColumnSink* columns = nullptr;
  std::size_t column = 0;
};

//! Reads the rows of the sheet part `part`, cutting its XML between rows into pieces that are
//! parsed on every core at once (see xlsx_rounds.cpp).
Result<void> readSheetRows(void* zip, const std::string& part, const XlsxWorkbook::SharedStrings& shared,
                           const TableLimits& limits, const SheetTarget& target, ProgressSink* progress);

}  // namespace vornix
