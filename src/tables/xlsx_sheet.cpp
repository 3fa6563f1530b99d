// A sheet's rows, streamed from its XML: <row r="…"> holds <c r="B2" t="…"> cells whose value is
// in <v> or, for inline strings, in the <t> elements of <is>.

#include <charconv>
#include <cmath>
#include <cstring>

#include "tables/xlsx_detail.h"
#include "tables/xml_part.h"

namespace vornix {
namespace {

enum class CellType { Number, Shared, Inline, Boolean, Text };

CellType cellTypeOf(const char* t) {
  if (!t || std::strcmp(t, "n") == 0) return CellType::Number;
  if (std::strcmp(t, "s") == 0) return CellType::Shared;
  if (std::strcmp(t, "inlineStr") == 0) return CellType::Inline;
  if (std::strcmp(t, "b") == 0) return CellType::Boolean;
  return CellType::Text;  // "str" (a formula's text), "e" (an error), "d" (a date as text)
}

bool parseCount(std::string_view digits, std::size_t& value) {
  if (digits.empty() || digits.size() > 18) return false;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

class SheetHandler : public XmlHandler {
public:
  SheetHandler(const XlsxWorkbook::SharedStrings& shared, const TableLimits& limits, const RowSink& sink)
      : shared_(shared), limits_(limits), sink_(sink) {}

  void start(std::string_view name, const XmlAttributes& a) override {
    if (name == "c") startCell(a);
    else if (name == "v") collecting_ = inCell_;
    else if (name == "is") inInline_ = inCell_;
    else if (name == "rPh") ++phonetic_;
    else if (name == "t") collecting_ = inInline_ && phonetic_ == 0;
    else if (name == "row") startRow(a);
  }

  void end(std::string_view name) override {
    if (name == "v" || name == "t") collecting_ = false;
    else if (name == "is") inInline_ = false;
    else if (name == "rPh") --phonetic_;
    else if (name == "c") endCell();
    else if (name == "row") endRow();
  }

  void text(std::string_view t) override {
    if (!collecting_) return;
    if (value_.size() + t.size() > limits_.maxCellBytes)
      return fail(where() + ": a cell longer than " + std::to_string(limits_.maxCellBytes) + " bytes");
    value_.append(t);
  }

private:
  std::string where() const { return "row " + std::to_string(row_); }

  void startRow(const XmlAttributes& a) {
    std::size_t number = 0;
    const char* r = a.find("r");
    row_ = r && parseCount(r, number) && number > 0 ? number : row_ + 1;
    used_ = 0;
    nextColumn_ = 0;
  }

  void startCell(const XmlAttributes& a) {
    std::size_t column = nextColumn_;
    if (const char* r = a.find("r")) {
      column = 0;
      std::size_t letters = 0;
      for (; r[letters] >= 'A' && r[letters] <= 'Z' && letters < 4; ++letters) column = column * 26 + (r[letters] - 'A' + 1);
      if (letters == 0 || letters == 4) return fail(where() + ": a cell reference \"" + std::string(r) + "\"");
      --column;
    }
    if (column >= limits_.maxColumns)
      return fail(where() + ": more than " + std::to_string(limits_.maxColumns) + " columns");
    column_ = column;
    nextColumn_ = column + 1;
    type_ = cellTypeOf(a.find("t"));
    value_.clear();
    inCell_ = true;
  }

  void endCell() {
    inCell_ = collecting_ = inInline_ = false;
    if (cells_.size() <= column_) cells_.resize(column_ + 1);
    for (; used_ <= column_; ++used_) cells_[used_].clear();  // the cells the row leaves out are empty
    std::string& cell = cells_[column_];
    switch (type_) {
      case CellType::Shared: {
        std::size_t index = 0;
        if (!parseCount(value_, index) || index >= shared_.size())
          return fail(where() + ": a shared string " + value_ + " that the workbook does not have");
        cell.assign(shared_.at(index));
        break;
      }
      case CellType::Number: cell.assign(exactNumberText(value_, number_)); break;
      case CellType::Boolean: cell.assign(value_ == "1" ? "TRUE" : value_ == "0" ? "FALSE" : value_); break;
      case CellType::Inline:
      case CellType::Text: cell.swap(value_); break;
    }
  }

  void endRow() {
    views_.assign(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(used_));
    if (!sink_(TableRow{row_, views_})) stop();
  }

  const XlsxWorkbook::SharedStrings& shared_;
  const TableLimits& limits_;
  const RowSink& sink_;
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
  std::size_t used_ = 0;  //!< cells of this row so far (through its last cell)
  std::size_t row_ = 0, column_ = 0, nextColumn_ = 0;
  CellType type_ = CellType::Number;
  std::string value_, number_;
  int phonetic_ = 0;
  bool inCell_ = false, inInline_ = false, collecting_ = false;
};

}  // namespace

std::string_view exactNumberText(std::string_view value, std::string& buffer) {
  const bool digits = !value.empty() && value.find_first_not_of("0123456789", value[0] == '-' ? 1 : 0) == std::string_view::npos;
  if (digits) return value;
  double v = 0;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
  if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(v) || v != std::floor(v) ||
      std::fabs(v) >= 1e15)
    return value;
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, static_cast<long long>(v));
  buffer.assign(text, written.ptr);
  return buffer;
}

Result<void> XlsxWorkbook::readSheet(std::size_t index, const RowSink& sink, ProgressSink* progress) {
  if (index >= sheetParts_.size()) return makeError(path_ + ": no sheet " + std::to_string(index + 1));
  if (Result<void> r = loadSharedStrings(); !r) return r;
  SheetHandler handler(*shared_, limits_, sink);
  if (Result<void> r = parseXmlPart(zip_, sheetParts_[index], handler, limits_.blockSize, progress); !r)
    return makeError(path_ + ": sheet \"" + names_[index] + "\": " + r.error());
  return {};
}

}  // namespace vornix
