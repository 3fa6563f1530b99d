/*
 * Decides from a file's first bytes whether it is a table, and sends reads of it to the CSV or the
 * XLSX reader by the kind in the TableSource. CSV reads detect the dialect first, while XLSX reads
 * open the workbook and pick a sheet. A preview keeps the first rows in memory; the guesses for
 * the number column and the header work on such rows, and the resolve functions turn what a user
 * typed into an index from 0.
 */
#include "tables/table_source.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cctype>
#include <map>

#include "lists/number_file.h"
#include "normalize/normalizer.h"
#include "tables/xlsx_reader.h"

namespace vornix {
namespace {

constexpr std::size_t kSniffBytes = std::size_t{1} << 16;

// The length check comes first, as stepping back from name.end() by a longer tail would leave the
// string.
bool endsWithNoCase(std::string_view name, std::string_view tail) {
  if (name.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

Result<std::string> readHead(const std::string& path) {
  Result<int> fd = openNumberFile(path);
  if (!fd) return makeError(fd.error());
  const ClosesFile closes{fd.value()};
  std::string head(kSniffBytes, '\0');
  std::size_t filled = 0;
  // One read may give fewer bytes than asked for, so it repeats until the buffer is full or the
  // file ends. A read broken off by a signal is tried again.
  while (filled < head.size()) {
    const ssize_t n = ::read(fd.value(), head.data() + filled, head.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return makeError(path + ": " + std::strerror(errno));
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  head.resize(filled);
  return head;
}

//! Whether most of the first records of `text` have the same count of fields, above one.
bool looksLikeColumns(std::string_view text) {
  // Counts how many records have each number of fields, over at most 50 records.
  const char separator = detectCsvSeparator(text);
  std::map<std::size_t, std::size_t> counts;
  std::size_t records = 0;
  CsvParser parser(separator, TableLimits{}, [&](std::size_t, std::span<std::string> cells) {
    // A record of one empty cell is an empty line and counts neither for nor against.
    if (!(cells.size() == 1 && cells[0].empty())) ++counts[cells.size()], ++records;
    return records < 50;
  });
  if (parser.feed(text)) parser.finish();
  std::size_t best = 0, fields = 0;
  for (const auto& [n, many] : counts)
    if (many > best) best = many, fields = n;
  // More than half must agree: with 50 records, 26 of three fields make a table and 25 do not.
  // Text without records leaves `fields` at 0 and is no table.
  return fields > 1 && best * 2 > records;
}

}  // namespace

Result<TableKind> detectTableKind(const std::string& path) {
  Result<std::string> head = readHead(path);
  if (!head) return makeError(head.error());
  const std::string_view bytes = head.value();
  // A workbook by its content, whatever its name; an old or encrypted one too, so that its
  // reader says what it is.
  if (bytes.starts_with("PK\x03\x04") || bytes.starts_with("PK\x05\x06") ||
      bytes.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
    return TableKind::Xlsx;
  // The name is asked only after the signatures, so a ZIP archive named .txt or .csv is still a
  // workbook. A .csv name is enough by itself, even with a single column, which the column check
  // would turn down.
  if (endsWithNoCase(path, ".csv")) return TableKind::Csv;
  // A zero byte marks content that is not plain text, so it is not tried as columns.
  if (endsWithNoCase(path, ".txt") || bytes.find('\0') != std::string_view::npos) return TableKind::NotATable;
  return looksLikeColumns(bytes) ? TableKind::Csv : TableKind::NotATable;
}

Result<void> readTableRows(const TableSource& source, const RowSink& sink, ProgressSink* progress) {
  if (source.kind == TableKind::Xlsx) {
    Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(source.path, source.limits);
    if (!book) return makeError(book.error());
    return book.value()->readSheet(source.sheet, sink, progress);
  }
  // The dialect is found from the path in a step of its own, before the reading proper starts.
  Result<CsvDialect> dialect = detectCsvDialect(source.path, source.limits);
  if (!dialect) return makeError(dialect.error());
  return readCsv(source.path, dialect.value(), sink, source.limits, progress);
}

Result<void> readTableColumn(const TableSource& source, std::size_t column, const ColumnSink& sink,
                             ProgressSink* progress) {
  if (source.kind == TableKind::Xlsx) {
    Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(source.path, source.limits);
    if (!book) return makeError(book.error());
    return book.value()->readSheetColumn(source.sheet, column, sink, progress);
  }
  Result<CsvDialect> dialect = detectCsvDialect(source.path, source.limits);
  if (!dialect) return makeError(dialect.error());
  return readCsvColumn(source.path, dialect.value(), column, sink, source.limits, progress);
}

Result<TablePreview> previewTable(const TableSource& source, std::size_t rows) {
  TablePreview preview;
  auto keep = [&](const TableRow& row) {
    // Matters when `rows` is 0: the first row offered is refused, not kept.
    if (preview.rows.size() >= rows) return false;
    // The cells are views valid only during the call, so they are copied into strings.
    preview.rows.emplace_back(row.cells.begin(), row.cells.end());
    preview.columns = std::max(preview.columns, row.cells.size());
    // False as soon as the last wanted row is in, so a large table is not read further for a
    // preview.
    return preview.rows.size() < rows;
  };
  if (source.kind == TableKind::Xlsx) {
    Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(source.path, source.limits);
    if (!book) return makeError(book.error());
    preview.sheets = book.value()->sheetNames();
    if (Result<void> r = book.value()->readSheet(source.sheet, keep); !r) return makeError(r.error());
    return preview;
  }
  Result<CsvDialect> dialect = detectCsvDialect(source.path, source.limits);
  if (!dialect) return makeError(dialect.error());
  preview.dialect = dialect.value();
  if (Result<void> r = readCsv(source.path, dialect.value(), keep, source.limits); !r) return makeError(r.error());
  return preview;
}

bool isNumberLikeCell(std::string_view cell) {
  // One normaliser per thread, kept between calls, so that calls from several threads do not share
  // one.
  thread_local Normalizer normalizer;
  const NormalizeOutcome outcome = normalizer.normalize(cell).outcome;
  return outcome == NormalizeOutcome::Canonical || outcome == NormalizeOutcome::Rewritten;
}

std::size_t guessNumberColumn(const std::vector<std::vector<std::string>>& rows, bool header) {
  std::vector<std::size_t> counts;
  for (std::size_t r = header ? 1 : 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < rows[r].size(); ++c) {
      // Rows may differ in length, so the counts grow to the widest row met; new ones start at 0.
      if (counts.size() <= c) counts.resize(c + 1);
      counts[c] += isNumberLikeCell(rows[r][c]);
    }
  // max_element gives the first of equal counts, and end() when there were no cells, which becomes
  // column 0.
  const auto best = std::max_element(counts.begin(), counts.end());
  return best == counts.end() || *best == 0 ? 0 : static_cast<std::size_t>(best - counts.begin());
}

bool guessHeader(const std::vector<std::vector<std::string>>& rows, std::size_t column) {
  // A row too short to have the column counts as holding no number there.
  auto numberAt = [&](std::size_t r) { return column < rows[r].size() && isNumberLikeCell(rows[r][column]); };
  // The empty check must come first, since numberAt(0) indexes the rows.
  if (rows.empty() || numberAt(0)) return false;
  for (std::size_t r = 1; r < rows.size(); ++r)
    if (numberAt(r)) return true;
  return false;
}

Result<std::size_t> resolveSheet(const std::vector<std::string>& sheets, std::string_view wanted) {
  // Names come before numbers: a sheet called "2" is chosen by "2" even when it is not the second
  // one.
  const auto named = std::find(sheets.begin(), sheets.end(), wanted);
  if (named != sheets.end()) return static_cast<std::size_t>(named - sheets.begin());
  std::size_t n = 0;
  // Fewer than 10 digits is at most 999999999, which stoul can always hold. A number outside 1 to
  // the sheet count falls through to the error.
  if (!wanted.empty() && std::all_of(wanted.begin(), wanted.end(), ::isdigit) && wanted.size() < 10) {
    n = std::stoul(std::string(wanted));
    if (n >= 1 && n <= sheets.size()) return n - 1;
  }
  std::string names;
  for (const std::string& s : sheets) names += (names.empty() ? "" : ", ") + ("\"" + s + "\"");
  return makeError("no sheet \"" + std::string(wanted) + "\" (the workbook has " + std::to_string(sheets.size()) +
                   ": " + names + ")");
}

Result<std::size_t> resolveColumn(const TablePreview& preview, std::string_view wanted, bool header) {
  // Here the number comes first, unlike for sheets: "2" is the second column even when a header
  // cell reads "2". "0" is no column number and goes on to be looked up as a header text.
  if (!wanted.empty() && wanted.size() < 10 && std::all_of(wanted.begin(), wanted.end(), ::isdigit)) {
    const std::size_t n = std::stoul(std::string(wanted));
    if (n >= 1) return n - 1;
  }
  // Header texts are tried before letters, so a header cell "B" wins over the second column.
  if (header && !preview.rows.empty()) {
    const std::vector<std::string>& first = preview.rows.front();
    const auto named = std::find(first.begin(), first.end(), wanted);
    if (named != first.end()) return static_cast<std::size_t>(named - first.begin());
  }
  if (!wanted.empty() && wanted.size() <= 3 && std::all_of(wanted.begin(), wanted.end(), ::isupper)) {
    std::size_t column = 0;
    // Letters count in base 26 with A as 1, not 0: "AB" gives 1, then 1 * 26 + 2 = 28, so index
    // 27. At least one letter is certain here, so taking 1 off cannot wrap.
    for (const char c : wanted) column = column * 26 + static_cast<std::size_t>(c - 'A' + 1);
    return column - 1;
  }
  return makeError("no column \"" + std::string(wanted) + "\"" + (header ? "" : " (a name needs the header row)"));
}

}  // namespace vornix
