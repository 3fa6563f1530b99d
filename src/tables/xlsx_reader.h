#pragma once
// XLSX workbooks (Office Open XML spreadsheets), read through libzip and expat: the workbook's
// sheets by name, and a sheet's rows streamed from its XML as it is inflated, so that a sheet of
// a million rows never needs its text in memory. Only the shared strings are held (as one block
// of text). Cells come out as text: shared and inline strings as written, numbers as their exact
// digits (13800138000, never 1.38E+10), booleans as TRUE or FALSE, errors as their code.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "lists/progress.h"
#include "platform/result.h"
#include "tables/table.h"

namespace vornix {

struct SheetTarget;

class XlsxWorkbook {
public:
  //! Opens the workbook and reads its list of sheets. A file that is no ZIP archive, or no
  //! workbook inside one, or whose parts are broken, is an error that says so.
  static Result<std::unique_ptr<XlsxWorkbook>> open(const std::string& path, const TableLimits& limits = {});
  ~XlsxWorkbook();
  XlsxWorkbook(const XlsxWorkbook&) = delete;
  XlsxWorkbook& operator=(const XlsxWorkbook&) = delete;

  //! The sheets' names in the workbook's order.
  const std::vector<std::string>& sheetNames() const { return names_; }
  //! Hands the rows of sheet `index` (from 0) to `sink`, in order, each with its number in the
  //! sheet; rows the sheet leaves out are not handed out. A cell or a row past the limits, or
  //! broken XML, is an error naming the sheet and the row. Progress: start(bytes of the sheet's
  //! XML), position(bytes inflated) after every block.
  Result<void> readSheet(std::size_t index, const RowSink& sink, ProgressSink* progress = nullptr);
  //! The same for one column (from 0): its cells that are not blank, in pieces.
  Result<void> readSheetColumn(std::size_t index, std::size_t column, const ColumnSink& sink,
                               ProgressSink* progress = nullptr);

  struct Part;
  struct SharedStrings;

private:
  XlsxWorkbook(std::string path, const TableLimits& limits);
  Result<void> readWorkbook();
  Result<void> loadSharedStrings();
  Result<void> read(std::size_t index, const SheetTarget& target, ProgressSink* progress);

  std::string path_;
  TableLimits limits_;
  void* zip_ = nullptr;  //!< the zip_t of libzip
  std::vector<std::string> names_;
  std::vector<std::string> sheetParts_;  //!< the part of each sheet, as named in the archive
  std::string sharedStringsPart_;        //!< empty when the workbook has none
  std::unique_ptr<SharedStrings> shared_;
};

}  // namespace vornix
