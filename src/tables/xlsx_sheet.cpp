// The handler of a sheet's rows, and the exact text of numeric cells.

#include <charconv>
#include <cmath>
#include <cstring>

#include "tables/xlsx_detail.h"

namespace vornix {
namespace {

// Turns a sheet's XML events into rows of text cells and hands each finished row to a callback. A
// cell's type and column are fixed at its start tag, its raw text gathers in value_, and its end
// tag converts that text into its slot in cells_, whose strings are reused from row to row. The
// same code rewrites whole numbers in exponent or decimal form as plain digits. The public read
// calls end in XlsxWorkbook::read, which loads the shared strings before any row is parsed.
bool parseCount(std::string_view digits, std::size_t& value) {
  if (digits.empty() || digits.size() > 18) return false;
  const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

}  // namespace

// Numbering goes on from rowBefore, so a first row without a number of its own becomes rowBefore +
// 1.
SheetHandler::SheetHandler(const XlsxWorkbook::SharedStrings& shared, const TableLimits& limits, RowCallback onRow,
                           std::size_t rowBefore)
    : shared_(shared), limits_(limits), onRow_(std::move(onRow)), row_(rowBefore) {}

// Text is collected from v inside a cell, or from t inside an inline string; a formula's own text
// matches no branch and is dropped.
void SheetHandler::start(std::string_view name, const XmlAttributes& a) {
  if (name == "c") startCell(a);
  else if (name == "v") collecting_ = inCell_;
  else if (name == "is") inInline_ = inCell_;
  else if (name == "rPh") ++phonetic_;  // the reading of an East Asian text, not part of it
  else if (name == "t") collecting_ = inInline_ && phonetic_ == 0;
  else if (name == "row") startRow(a);
}

void SheetHandler::end(std::string_view name) {
  if (name == "v" || name == "t") collecting_ = false;
  else if (name == "is") inInline_ = false;
  else if (name == "rPh") --phonetic_;
  else if (name == "c") endCell();
  else if (name == "row") endRow();
}

void SheetHandler::text(std::string_view t) {
  if (!collecting_) return;
  // Checked before appending, because the text of one cell can arrive in several pieces.
  if (value_.size() + t.size() > limits_.maxCellBytes)
    return fail(where() + ": a cell longer than " + std::to_string(limits_.maxCellBytes) + " bytes");
  value_.append(t);
}

void SheetHandler::startRow(const XmlAttributes& a) {
  std::size_t number = 0;
  const char* r = a.find("r");
  // A missing, unreadable or zero number makes the row follow the one before it. The callback gets
  // numbered_ as well, since a parser that starts in the middle of a sheet cannot know the true
  // count.
  numbered_ = r && parseCount(r, number) && number > 0;
  row_ = numbered_ ? number : row_ + 1;
  used_ = 0;
  nextColumn_ = 0;
}

void SheetHandler::startCell(const XmlAttributes& a) {
  std::size_t column = nextColumn_;
  if (const char* r = a.find("r")) {
    column = 0;
    std::size_t letters = 0;
    // Letters are digits in base 26 counted from A = 1: "AB12" gives 1 * 26 + 2 = 28, then 27
    // counted from zero. The loop stops at a fourth letter, which marks the reference as invalid.
    // The row digits are not read.
    for (; r[letters] >= 'A' && r[letters] <= 'Z' && letters < 4; ++letters)
      column = column * 26 + static_cast<std::size_t>(r[letters] - 'A' + 1);
    if (letters == 0 || letters == 4) return fail(where() + ": a cell reference \"" + std::string(r) + "\"");
    --column;
  }
  // Must come before the column is stored, since endCell grows cells_ up to it.
  if (column >= limits_.maxColumns)
    return fail(where() + ": more than " + std::to_string(limits_.maxColumns) + " columns");
  column_ = column;
  nextColumn_ = column + 1;
  const char* t = a.find("t");
  if (!t || std::strcmp(t, "n") == 0) type_ = CellType::Number;
  else if (std::strcmp(t, "s") == 0) type_ = CellType::Shared;
  else if (std::strcmp(t, "inlineStr") == 0) type_ = CellType::Inline;
  else if (std::strcmp(t, "b") == 0) type_ = CellType::Boolean;
  else type_ = CellType::Text;  // "str" (a formula's text), "e" (an error), "d" (a date as text)
  value_.clear();
  inCell_ = true;
}

void SheetHandler::endCell() {
  inCell_ = collecting_ = inInline_ = false;
  if (cells_.size() <= column_) cells_.resize(column_ + 1);
  // These slots may still hold text of an earlier row. With A and D present, used_ is 1 when D
  // ends, so B, C and D are cleared before D is filled.
  for (; used_ <= column_; ++used_) cells_[used_].clear();  // the cells the row leaves out are empty
  std::string& cell = cells_[column_];
  switch (type_) {
    case CellType::Shared: {
      std::size_t index = 0;
      // An empty or non-numeric index is refused just like one past the end.
      if (!parseCount(value_, index) || index >= shared_.size())
        return fail(where() + ": a shared string " + value_ + " that the workbook does not have");
      cell.assign(shared_.at(index));
      break;
    }
    case CellType::Number: cell.assign(exactNumberText(value_, number_)); break;
    case CellType::Boolean: cell.assign(value_ == "1" ? "TRUE" : value_ == "0" ? "FALSE" : value_); break;
    case CellType::Inline:
    // The swap avoids a copy; value_ receives the slot's old buffer, which startCell clears.
    case CellType::Text: cell.swap(value_); break;
  }
}

void SheetHandler::endRow() {
  // The views point into cells_ and hold only during the callback. They stop at used_, so
  // leftovers of a longer earlier row stay hidden.
  views_.assign(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(used_));
  if (!onRow_(row_, numbered_, views_)) stop();
}

// The result refers either to value or to buffer, so it must be copied before either changes.
std::string_view exactNumberText(std::string_view value, std::string& buffer) {
  const bool digits =
      !value.empty() && value.find_first_not_of("0123456789", value[0] == '-' ? 1 : 0) == std::string_view::npos;
  // Plain digits are returned untouched, which keeps leading zeros and numbers too long for a
  // double.
  if (digits) return value;
  double v = 0;
  const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
  // "1.38E+10" becomes 13800000000, while "0.5" and "1e15" stay as written. Below 1e15 a double
  // holds whole numbers exactly, so the conversion to an integer loses nothing.
  if (r.ec != std::errc() || r.ptr != value.data() + value.size() || !std::isfinite(v) || v != std::floor(v) ||
      std::fabs(v) >= 1e15)
    return value;
  char text[24];
  const auto written = std::to_chars(text, text + sizeof text, static_cast<long long>(v));
  buffer.assign(text, written.ptr);
  return buffer;
}

Result<void> XlsxWorkbook::read(std::size_t index, const SheetTarget& target, ProgressSink* progress) {
  if (index >= sheetParts_.size()) return makeError(path_ + ": no sheet " + std::to_string(index + 1));
  // Must precede the dereference of shared_ below; its error already carries the path.
  if (Result<void> r = loadSharedStrings(); !r) return r;
  if (Result<void> r = readSheetRows(zip_, sheetParts_[index], *shared_, limits_, target, progress); !r)
    return makeError(path_ + ": sheet \"" + names_[index] + "\": " + r.error());
  return {};
}

Result<void> XlsxWorkbook::readSheet(std::size_t index, const RowSink& sink, ProgressSink* progress) {
  // The pointer that is not null selects whole rows or a single column.
  const SheetTarget target{&sink, nullptr, 0};
  return read(index, target, progress);
}

Result<void> XlsxWorkbook::readSheetColumn(std::size_t index, std::size_t column, const ColumnSink& sink,
                                           ProgressSink* progress) {
  const SheetTarget target{nullptr, &sink, column};
  return read(index, target, progress);
}

}  // namespace vornix
