#include "tables/table_import.h"

#include "common/failure_text.h"
#include "normalize/normalize_list.h"

namespace vornix {

Result<TableImport> importTableColumn(const TableImportRequest& request, ProgressSink* progress, const StopFlag* stop) {
  TableImport result;
  try {
    std::vector<std::size_t> rowOf;  // the table row of each number
    const ColumnSink take = [&](ColumnPiece& piece) {
      if (stop && stop->load(std::memory_order_relaxed)) {
        result.stopped = true;
        return false;
      }
      std::size_t from = 0;
      if (request.header)
        while (from < piece.rows.size() && piece.rows[from] == piece.firstRow) ++from;
      result.numbers.append(piece.cells, from, piece.cells.size() - from);
      rowOf.insert(rowOf.end(), piece.rows.begin() + static_cast<std::ptrdiff_t>(from), piece.rows.end());
      return true;
    };
    if (Result<void> r = readTableColumn(request.source, request.column, take, progress); !r)
      return makeError(r.error());
    if (!result.stopped && request.normalize) {
      const ListNormalization n = normalizeList(result.numbers, progress, stop);
      if (!n.error.empty()) return makeError(n.error);
      result.stopped = n.stopped;
      result.rewritten = n.rewritten;
      result.rejected.reserve(n.rejected.size());
      for (const NormalizeRejection& r : n.rejected)
        result.rejected.push_back({rowOf[r.index], r.reason, std::string(result.numbers[r.index])});
    }
    if (result.stopped) {
      result.numbers.clear();
      result.rejected.clear();
      result.rewritten = 0;
    }
    return result;
  } catch (...) {
    return makeError(currentFailure());
  }
}

}  // namespace vornix
