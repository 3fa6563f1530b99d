// A sheet's XML read in pieces against one parser over the whole part: any bytes as the sheet of
// a workbook (two shared strings), read in rounds of tiny blocks on several threads, so that
// pieces are cut after any row's end. The rows handed out, and whether the reading fails, must be
// what one parser with the sheet's handler gives; so must a column read in pieces.

#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "lists/parallel.h"
#include "tables/xlsx_detail.h"
#include "tables/xlsx_reader.h"

using namespace vornix;
using vornix::fuzz::check;

namespace {

using Rows = std::vector<std::pair<std::size_t, std::vector<std::string>>>;

constexpr char kWorkbook[] =
    R"(<workbook xmlns:r="r"><sheets><sheet name="S" r:id="rId1"/></sheets></workbook>)";
constexpr char kRels[] =
    R"(<Relationships><Relationship Id="rId1" Type="x/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="x/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";
constexpr char kShared[] = "<sst><si><t>甲</t></si><si><t>乙</t></si></sst>";

// Never destroyed: the handler at exit that removes the folder runs after the statics are gone.
const std::string& bookPath() {
  static const std::string* path = [] {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vx-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(bookPath()).parent_path()); });
    return new std::string((dir / "book.xlsx").string());
  }();
  return *path;
}

void writeBook(std::string_view sheet) {
  int error = 0;
  zip_t* z = zip_open(bookPath().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  check(z != nullptr, "zip_open");
  auto add = [&](const char* name, std::string_view bytes) {
    zip_source_t* source = zip_source_buffer(z, bytes.data(), bytes.size(), 0);
    check(source && zip_file_add(z, name, source, ZIP_FL_OVERWRITE) >= 0, "zip_file_add");
  };
  add("xl/workbook.xml", kWorkbook);
  add("xl/_rels/workbook.xml.rels", kRels);
  add("xl/sharedStrings.xml", kShared);
  add("xl/worksheets/sheet1.xml", sheet);
  check(zip_close(z) == 0, "zip_close");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  TableLimits limits;
  limits.blockSize = 1 + in.byte() % 64;
  const unsigned threads = 1 + in.byte() % 6;
  const std::size_t column = in.byte() % 4;
  if (in.flag()) limits.maxCellBytes = 1 + in.byte() % 16;
  const std::string sheet(in.rest());
  writeBook(sheet);

  // One parser over the whole part, with the sheet's own handler.
  XlsxWorkbook::SharedStrings shared;
  shared.text = "甲乙";
  shared.ends = {3, 6};
  Rows want;
  SheetHandler handler(shared, limits, [&](std::size_t number, bool, std::span<const std::string_view> cells) {
    want.emplace_back(number, std::vector<std::string>(cells.begin(), cells.end()));
    return true;
  });
  int zipError = 0;
  zip_t* z = zip_open(bookPath().c_str(), ZIP_RDONLY, &zipError);
  check(z != nullptr, "zip_open for the model");
  const bool wantOk = static_cast<bool>(parseXmlPart(z, "xl/worksheets/sheet1.xml", handler, 1 << 16));
  zip_discard(z);

  setWorkerThreads(threads);
  Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(bookPath(), limits);
  check(static_cast<bool>(book), "the workbook opens: " + (book ? std::string() : book.error()));
  Rows got;
  const Result<void> r = book.value()->readSheet(0, [&](const TableRow& row) {
    got.emplace_back(row.number, std::vector<std::string>(row.cells.begin(), row.cells.end()));
    return true;
  });
  check(got == want, "rows: " + std::to_string(got.size()) + " read, " + std::to_string(want.size()) + " by one parser");
  check(static_cast<bool>(r) == wantOk, "the reading fails as one parser's: " + (r ? std::string("ok") : r.error()));

  std::vector<std::pair<std::size_t, std::string>> cells, wanted;
  const Result<void> c = book.value()->readSheetColumn(0, column, [&](ColumnPiece& piece) {
    for (std::size_t i = 0; i < piece.cells.size(); ++i) cells.emplace_back(piece.rows[i], std::string(piece.cells[i]));
    return true;
  });
  check(static_cast<bool>(c) == wantOk, "the column read fails as one parser's");
  if (c) {
    for (const auto& [number, row] : want)
      if (column < row.size() && !isBlankCell(row[column])) wanted.emplace_back(number, row[column]);
    check(cells == wanted, "the column's cells");
  }
  setWorkerThreads(0);
  return 0;
}
