#include "tables/table_import.h"

#include "common/failure_text.h"
#include "normalize/normalize_list.h"

namespace vornix {
namespace {

//! Rows between two looks at the stop flag while reading.
constexpr std::size_t kStopLookRows = 4096;

bool isEmptyCell(std::string_view cell) { return cell.find_first_not_of(" \t\r\n") == std::string_view::npos; }

}  // namespace

Result<TableImport> importTableColumn(const TableImportRequest& request, ProgressSink* progress, const StopFlag* stop) {
  TableImport result;
  try {
    std::vector<std::size_t> rowOf;  // the table row of each number
    bool first = true;
    std::size_t seen = 0;
    const RowSink take = [&](const TableRow& row) {
      if (++seen % kStopLookRows == 0 && stop && stop->load(std::memory_order_relaxed)) {
        result.stopped = true;
        return false;
      }
      if (std::exchange(first, false) && request.header) return true;
      if (request.column >= row.cells.size() || isEmptyCell(row.cells[request.column])) return true;
      result.numbers.append(row.cells[request.column]);
      rowOf.push_back(row.number);
      return true;
    };
    if (Result<void> r = readTableRows(request.source, take, progress); !r) return makeError(r.error());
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
