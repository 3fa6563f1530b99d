#pragma once
// Tables read row by row: a CSV file or a sheet of an XLSX workbook, streamed so that a table of
// a million rows never needs its text in memory. Cells are UTF-8 text.

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

//! What a reader accepts before it gives up with an error; tests shrink them.
struct TableLimits {
  //! Columns of one row: XLSX's last column is XFD, the 16384th.
  std::size_t maxColumns = 16384;
  //! Bytes of one cell (a spreadsheet holds at most 32,767 characters in one).
  std::size_t maxCellBytes = std::size_t{1} << 20;
  //! Bytes read (or inflated) at a time.
  std::size_t blockSize = std::size_t{1} << 18;
};

//! One row: its number in the file or sheet (from 1) and its cells, from the first column to
//! the last that the row has (cells between that the file leaves out are empty).
struct TableRow {
  std::size_t number;
  std::span<const std::string_view> cells;
};

//! Called with every row in order; the cells are valid during the call. Returning false stops
//! the reading (which then succeeds).
using RowSink = std::function<bool(const TableRow&)>;

//! A cell with nothing but blanks in it (or nothing at all).
inline bool isBlankCell(std::string_view cell) { return cell.find_first_not_of(" \t\r\n") == std::string_view::npos; }

//! One column of a run of rows: the cells that hold something, in order, each with its row's
//! number. Readers make such pieces on every core at once, so that taking a column does not
//! cost a call per row.
struct ColumnPiece {
  NumberList cells;
  std::vector<std::size_t> rows;
  std::size_t firstRow = 0;  //!< the number of the table's first row (a header's), whatever it holds
};
//! Called with the pieces of a column in order; the sink may take their contents. Returning
//! false stops the reading (which then succeeds).
using ColumnSink = std::function<bool(ColumnPiece&)>;

enum class TableKind { NotATable, Csv, Xlsx };

//! What the file at `path` is by its content: a ZIP archive is an XLSX workbook (the reader then
//! says whether it is one); text is a CSV table when its name ends in ".csv" or, unless it ends
//! in ".txt" (a number file, read as it always was), when its first lines have at least two
//! columns by the same separator. A missing or unreadable file is an error.
Result<TableKind> detectTableKind(const std::string& path);

}  // namespace vornix
