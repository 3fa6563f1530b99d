#pragma once
// One table to take numbers from: a CSV file, or a sheet of an XLSX workbook; its first rows for
// a preview, the column that looks most like numbers, and the sheet or column a user names.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lists/progress.h"
#include "platform/result.h"
#include "tables/csv_reader.h"
#include "tables/table.h"

namespace vornix {

struct TableSource {
  std::string path;
  TableKind kind = TableKind::Csv;
  std::size_t sheet = 0;  //!< XLSX: the sheet, from 0
  TableLimits limits;
};

//! Hands the rows of the table to `sink`. With a progress sink: start(bytes of the text),
//! position(bytes read so far) as the reading goes (the sheet's XML as inflated, for XLSX).
Result<void> readTableRows(const TableSource& source, const RowSink& sink, ProgressSink* progress = nullptr);
//! The same for one column (from 0): its cells that are not blank, in pieces made on every core.
Result<void> readTableColumn(const TableSource& source, std::size_t column, const ColumnSink& sink,
                             ProgressSink* progress = nullptr);

//! Rows kept for a preview and for guessing the column.
inline constexpr std::size_t kPreviewRows = 200;

struct TablePreview {
  std::vector<std::string> sheets;             //!< XLSX: the sheets' names; CSV: none
  std::vector<std::vector<std::string>> rows;  //!< the first rows of the table (of the sheet)
  std::size_t columns = 0;                     //!< cells of the widest of them
  std::optional<CsvDialect> dialect;           //!< CSV: how it was read
};

//! The sheets and the first `rows` rows of `source`.
Result<TablePreview> previewTable(const TableSource& source, std::size_t rows = kPreviewRows);

//! Whether a cell reads as a number (the normaliser gives one, or it is one already).
bool isNumberLikeCell(std::string_view cell);
//! The column (from 0) with the most number-like cells among `rows` (the first row left out
//! when it is a header); the first such column of a tie, 0 when no cell is number-like.
std::size_t guessNumberColumn(const std::vector<std::vector<std::string>>& rows, bool header);
//! Whether the first row looks like a header: its cell in `column` is no number while one of the
//! rows after it has one there.
bool guessHeader(const std::vector<std::vector<std::string>>& rows, std::size_t column);

//! A sheet named by its number (from 1) or its name: its index, or an error naming the choices.
Result<std::size_t> resolveSheet(const std::vector<std::string>& sheets, std::string_view wanted);
//! A column named by its number (from 1), its letters ("B") or, with a header, the text of its
//! first-row cell: its index, or an error.
Result<std::size_t> resolveColumn(const TablePreview& preview, std::string_view wanted, bool header);

}  // namespace vornix
