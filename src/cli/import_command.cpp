// vornix-cli import TABLE OUT: the numbers of one column of a CSV table or of a sheet of an XLSX
// workbook, as the window's "导入表格" takes them: empty cells left out, normalised with
// --normalize (a cell that reads as no number is taken as it is, and listed with --rejects).

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/rejects.h"
#include "tables/table_import.h"
#include "tables/table_source.h"
#include "tables/xlsx_reader.h"

namespace vornix::cli {
namespace {

//! The sheet --sheet names (the first without it). A usage error's text in `usage`, or a
//! failure reported; nothing then.
std::optional<std::size_t> chosenSheet(const TableSource& source, const Options& options, std::string& usage) {
  if (!options.sheet) return 0;
  if (source.kind != TableKind::Xlsx) {
    usage = "--sheet goes with an XLSX workbook";
    return std::nullopt;
  }
  Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(source.path, source.limits);
  if (!book) {
    reportError("cannot read " + book.error());
    return std::nullopt;
  }
  Result<std::size_t> sheet = resolveSheet(book.value()->sheetNames(), *options.sheet);
  if (!sheet) {
    usage = "--sheet: " + sheet.error();
    return std::nullopt;
  }
  return sheet.value();
}

//! The column --column names, else the one with the most numbers among the first rows.
std::optional<std::size_t> chosenColumn(const TableSource& source, const Options& options, std::string& usage) {
  Result<TablePreview> preview = previewTable(source);
  if (!preview) {
    reportError("cannot read " + preview.error());
    return std::nullopt;
  }
  if (!options.column) return guessNumberColumn(preview.value().rows, options.header);
  Result<std::size_t> column = resolveColumn(preview.value(), *options.column, options.header);
  if (!column) {
    usage = "--column: " + column.error();
    return std::nullopt;
  }
  return column.value();
}

}  // namespace

int runImport(const Invocation& invocation) {
  const Options& options = invocation.options;
  const std::string& table = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  if (options.rejectsFile && !options.normalize) return reportUsageError("--rejects goes with import --normalize");
  if (const std::string clash = rejectsClash("import", table, out, options); !clash.empty()) return reportUsageError(clash);
  // OUT holds one column as a list: written over the table, it would lose every other column.
  if (sameFile(table, FileRole::In, out, FileRole::Out)) return reportUsageError("import: OUT names the TABLE");
  const Result<TableKind> kind = detectTableKind(table);
  if (!kind) {
    reportError("cannot read " + kind.error());
    return kExitFailed;
  }
  if (kind.value() == TableKind::NotATable) {
    reportError(table + ": neither a CSV table nor an XLSX workbook");
    return kExitFailed;
  }
  TableImportRequest request{TableSource{table, kind.value(), 0, {}}, 0, options.header, options.normalize};
  std::string usage;
  const std::optional<std::size_t> sheet = chosenSheet(request.source, options, usage);
  if (!sheet) return usage.empty() ? kExitFailed : reportUsageError(usage);
  request.source.sheet = *sheet;
  const std::optional<std::size_t> column = chosenColumn(request.source, options, usage);
  if (!column) return usage.empty() ? kExitFailed : reportUsageError(usage);
  request.column = *column;

  ProgressBar bar(options.progress, "import");
  Result<TableImport> imported = importTableColumn(request, {.progress = &bar});
  if (!imported) {
    bar.abandon();
    reportError(imported.error());
    return kExitFailed;
  }
  const TableImport& result = imported.value();
  std::vector<std::string> rejects;
  if (options.rejectsFile) {
    rejects.reserve(result.rejected.size());
    for (const TableRejection& r : result.rejected) rejects.push_back(rejectLine(r.row, r.reason, r.cell));
  }
  if (!writeNumbersAndRejects(out, result.numbers, rejects, options)) return kExitFailed;
  std::fprintf(stderr, "%zu numbers from column %zu, %zu normalized, %zu unreadable\n", result.numbers.size(),
               request.column + 1, result.rewritten, result.rejected.size());
  return kExitOk;
}

}  // namespace vornix::cli
