/*
 * Gathers one column through a sink that readTableColumn calls piece by piece, then normalises the
 * gathered numbers in one pass. A row number is kept beside each number, so a rejection's index
 * leads back to its table row. Exceptions end as errors in the result.
 */
#include "tables/table_import.h"

#include "common/failure_text.h"
#include "normalize/normalize_list.h"

namespace vornix {

Result<TableImport> importTableColumn(const TableImportRequest& request, const WorkControl& control) {
  TableImport result;
  // A sink that returns false ends the reading as a success, so this flag is what tells a stop
  // from a finished column.
  bool stopped = false;
  try {
    // The table row of each number, only to name the cells the normaliser cannot read.
    std::vector<std::size_t> rowOf;
    const ColumnSink take = [&](ColumnPiece& piece) {
      if (control.stopRequested()) {
        stopped = true;
        return false;
      }
      std::size_t from = 0;
      // Blank cells are not in the piece, so the header is known by its row number, not by being
      // first. When the header cell is blank, nothing is skipped.
      if (request.header)
        while (from < piece.rows.size() && piece.rows[from] == piece.firstRow) ++from;
      result.numbers.append(piece.cells, from, piece.cells.size() - from);
      // Skips the same cells as the append above: rowOf[i] must stay the row of numbers[i].
      if (request.normalize)
        rowOf.insert(rowOf.end(), piece.rows.begin() + static_cast<std::ptrdiff_t>(from), piece.rows.end());
      return true;
    };
    if (Result<void> r = readTableColumn(request.source, request.column, take, control.progress); !r)
      return r.failure();
    if (stopped) return stoppedError();
    if (request.normalize) {
      Result<ListNormalization> n = normalizeList(result.numbers, control);
      if (!n) return n.failure();
      result.rewritten = n.value().rewritten;
      result.rejected.reserve(n.value().rejected.size());
      for (const NormalizeRejection& r : n.value().rejected)
        result.rejected.push_back({rowOf[r.index], r.reason, std::string(result.numbers[r.index])});
    }
    return result;
  } catch (...) {
    return currentError();
  }
}

}  // namespace vornix
