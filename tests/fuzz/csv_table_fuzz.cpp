// The CSV reader against one lenient parser over the whole text: any bytes, read in rounds of
// tiny blocks on several threads (so that pieces begin anywhere, inside quotes too), with small
// limits on cells and columns. The rows handed out, the error and its line, and a column read in
// pieces (which decodes only its own cells) must be what the one parser gives.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/gbk.h"
#include "fuzz_support.h"
#include "lists/parallel.h"
#include "tables/csv_reader.h"

using namespace vornix;
using vornix::fuzz::check;

namespace {

using Rows = std::vector<std::vector<std::string>>;

struct Model {
  Rows rows;
  std::string error;  //!< after the file's name
};

//! The rows by one parser; with `only`, only that column's cells are decoded (a column read
//! does not look at the others).
Model model(std::string_view text, const CsvDialect& dialect, const TableLimits& limits,
            std::optional<std::size_t> only = std::nullopt) {
  if (dialect.encoding == TextEncoding::Utf8WithBom && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Model m;
  GbkDecoder gbk;
  std::size_t badLine = 0;
  CsvParser parser(dialect.separator, limits, [&](std::size_t line, std::span<std::string> cells) {
    std::vector<std::string> row;
    for (const std::string& cell : cells) {
      if (only && row.size() != *only) {
        row.push_back(cell);
        continue;
      }
      const bool ascii = std::all_of(cell.begin(), cell.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
      if (dialect.encoding != TextEncoding::Gb18030 || ascii) {
        row.push_back(cell);
        continue;
      }
      Result<std::string> decoded = gbk.decode(cell);
      if (!decoded) {
        badLine = line;
        return false;
      }
      row.push_back(decoded.value());
    }
    m.rows.push_back(std::move(row));
    return true;
  });
  const bool ok = parser.feed(text) && parser.finish();
  if (badLine) m.error = "line " + std::to_string(badLine) + ": a cell that is not GBK";
  else if (!ok) m.error = parser.error();
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  TableLimits limits;
  limits.blockSize = 1 + in.byte() % 48;
  const unsigned threads = 1 + in.byte() % 6;
  const std::uint8_t cellLimit = in.byte(), columnLimit = in.byte();
  if (cellLimit < 128) limits.maxCellBytes = 1 + cellLimit % 32;
  if (columnLimit < 128) limits.maxColumns = 1 + columnLimit % 8;
  const std::size_t column = in.byte() % 4;
  const std::string_view text = in.rest();
  const fuzz::MemoryFile file(text);
  setWorkerThreads(threads);

  Result<CsvDialect> dialect = detectCsvDialect(file.path(), limits);
  if (!dialect) {
    const bool refusable = text.find('\0') != std::string_view::npos || text.starts_with("\xFF\xFE") ||
                           text.starts_with("\xFE\xFF") || text.starts_with("PK\x03\x04") ||
                           text.starts_with("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");
    check(refusable, "a text refused: " + dialect.error());
    return 0;
  }
  const Model want = model(text, dialect.value(), limits);
  Rows got;
  const Result<void> r = readCsv(file.path(), dialect.value(), [&](const TableRow& row) {
    got.emplace_back(row.cells.begin(), row.cells.end());
    return true;
  }, limits);
  check(got == want.rows, "rows: " + std::to_string(got.size()) + " read, " + std::to_string(want.rows.size()) +
                              " by one parser");
  check(r ? want.error.empty() : r.error() == file.path() + ": " + want.error,
        "error: \"" + (r ? std::string() : r.error()) + "\", one parser: \"" + want.error + "\"");

  std::vector<std::pair<std::size_t, std::string>> cells, wanted;
  const Result<void> c = readCsvColumn(file.path(), dialect.value(), column, [&](ColumnPiece& piece) {
    for (std::size_t i = 0; i < piece.cells.size(); ++i) cells.emplace_back(piece.rows[i], std::string(piece.cells[i]));
    return true;
  }, limits);
  const Model wantColumn = model(text, dialect.value(), limits, column);
  check(c ? wantColumn.error.empty() : c.error() == file.path() + ": " + wantColumn.error,
        "column error: \"" + (c ? std::string() : c.error()) + "\", one parser: \"" + wantColumn.error + "\"");
  if (c) {
    for (std::size_t i = 0; i < wantColumn.rows.size(); ++i) {
      const std::vector<std::string>& row = wantColumn.rows[i];
      if (column < row.size() && !isBlankCell(row[column])) wanted.emplace_back(i + 1, row[column]);
    }
    check(cells == wanted, "the column's cells");
  }
  setWorkerThreads(0);
  return 0;
}
