/*
 * Has the Python script make workbooks and reads them back through XlsxWorkbook: open first, then
 * the sheet names, then the rows of each sheet or a single column. Some workbooks come from
 * openpyxl, others wrap hand-written sheet XML in order to reach forms that openpyxl does not
 * write. A long sheet is read with several block sizes and thread counts and must give the same
 * rows each time. Faulty files are checked by the text of their error, which has to name the place
 * of the fault.
 */
#include "tables/xlsx_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/parallel.h"
#include "support/temp_dir.h"
#include "tables/table_fixtures.h"
#include "tables/xlsx_detail.h"

namespace vornix {
namespace {

using test::Row;
using test::Rows;
using test::runWorkbooks;

// Covers the cell types in one table: text, whole and fractional numbers, booleans, an empty
// string and nulls. The null in place of a row leaves row 3 out of the sheet.
constexpr const char* kSheets = R"({"sheets": [
  {"name": "客户", "rows": [
    ["姓名", "号码", "备注", "金额"],
    ["张三", 13800138000, "+86 139 0013 9000", 12.5],
    null,
    ["李四", 13700137000, null, true],
    [" 王五 ", "", 1e20, false]]},
  {"name": "Sheet2", "rows": [["x"], [null, 13900139000]]}]})";

// Row 3 is missing, not empty, and the numbers after it keep their gap. A null inside a row
// becomes an empty cell so that later cells stay in their columns, spaces around text are kept,
// and booleans come out as TRUE and FALSE.
const Rows kFirstSheet = {
    {1, {"姓名", "号码", "备注", "金额"}},
    {2, {"张三", "13800138000", "+86 139 0013 9000", "12.5"}},
    {4, {"李四", "13700137000", "", "TRUE"}},
    {5, {" 王五 ", "", "1e+20", "FALSE"}},
};
const Rows kSecondSheet = {{1, {"x"}}, {2, {"", "13900139000"}}};

// rows[i] belongs to names[i]. After an error, rows can be shorter than names, and its last entry
// may hold only part of a sheet.
struct Sheets {
  std::vector<std::string> names;
  std::vector<Rows> rows;
  std::string error;
};

// Reads a whole workbook and folds a failed open and a failed sheet into one error string, so the
// tests need not care which step found the fault.
Sheets readWorkbook(const std::string& path, const TableLimits& limits = {}) {
  Sheets out;
  Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(path, limits);
  if (!book) {
    out.error = book.error();
    return out;
  }
  out.names = book.value()->sheetNames();
  for (std::size_t s = 0; s < out.names.size(); ++s) {
    // The list is added before reading because the sink keeps a reference to it. That reference
    // stays valid since out.rows does not grow again until readSheet has returned.
    out.rows.emplace_back();
    if (Result<void> r = book.value()->readSheet(s, test::keepRows(out.rows.back())); !r) {
      out.error = r.error();
      break;
    }
  }
  return out;
}

TEST(XlsxReader, ReadsWhatOpenpyxlWritesWithInlineOrSharedStrings) {
  test::TempDir dir;
  const std::string sheetsFile = dir.write("sheets.json", kSheets);
  // The way strings are stored must not show in the result: the same rows are expected for inline
  // strings, shared strings and shared strings with phonetic guides, whose text must not be mixed
  // into the cell.
  for (const std::vector<std::string>& flags :
       {std::vector<std::string>{}, {"--shared"}, {"--shared", "--phonetic"}}) {
    const std::string path = dir.file("book.xlsx");
    std::vector<std::string> args = {"write", path, sheetsFile};
    args.insert(args.end(), flags.begin(), flags.end());
    runWorkbooks(dir, args);
    const Sheets sheets = readWorkbook(path);
    const std::string form = flags.empty() ? "inline" : flags.back();
    EXPECT_EQ(sheets.error, "") << form;
    EXPECT_EQ(sheets.names, (std::vector<std::string>{"客户", "Sheet2"})) << form;
    ASSERT_EQ(sheets.rows.size(), 2u) << form;
    EXPECT_EQ(sheets.rows[0], kFirstSheet) << form;
    EXPECT_EQ(sheets.rows[1], kSecondSheet) << form;
  }
}

TEST(XlsxReader, NumericCellsAreTheirExactDigits) {
  const struct {
    std::string written, text;
  } cases[] = {
      {"13800138000", "13800138000"}, {"1.3800138E10", "13800138000"}, {"1.3800138E+10", "13800138000"},
      {"13800138000.0", "13800138000"}, {"4.0", "4"}, {"-5", "-5"}, {"0.5", "0.5"}, {"1E+20", "1E+20"},
      {"999999999999999", "999999999999999"}, {"x1", "x1"}, {"", ""},
  };
  std::string buffer;
  // The buffer is reused, so each result is compared before the next call can overwrite it.
  for (const auto& c : cases) EXPECT_EQ(exactNumberText(c.written, buffer), c.text) << c.written;
}

// What other writers do: prefixed element names, cells without references, rich inline text,
// formula results, numbers in exponent form, rows out of the writer's usual shape.
TEST(XlsxReader, SheetsOfOtherWritersShapes) {
  test::TempDir dir;
  // Row 2 has no cell references, so its cells fill columns A to D in order; the three runs of the
  // second join to 13800139000, and the formula cell gives its stored value. The next row has no
  // number and becomes 3, where C3 leaves two empty cells before it. In row 7 the cell after B7
  // falls into column C.
  const std::string sheet = dir.write("sheet.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><x:sheetData>
<x:row r="2"><x:c><x:v>1.3800138E10</x:v></x:c><x:c t="inlineStr"><x:is><x:r><x:t>138</x:t></x:r><x:r><x:t>0013</x:t></x:r><x:r><x:t>9000</x:t></x:r></x:is></x:c><x:c t="str"><x:f>A2&amp;""</x:f><x:v>13800138000</x:v></x:c><x:c t="e"><x:v>#N/A</x:v></x:c></x:row>
<x:row><x:c r="C3" t="s"><x:v>1</x:v></x:c></x:row>
<x:row r="7"><x:c r="B7"><x:v>13800138000.0</x:v></x:c><x:c><x:v>7</x:v></x:c></x:row>
</x:sheetData></x:worksheet>)");
  // Shared strings are indexed from 0, so the sheet's index 1 means the second entry. Its two runs
  // make 张三, and the phonetic "zhang" is left out.
  const std::string shared = dir.write("shared.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>zero</t></si><si><r><t>张</t></r><r><t>三</t></r><rPh sb="0" eb="1"><t>zhang</t></rPh></si></sst>)");
  const std::string path = dir.file("raw.xlsx");
  runWorkbooks(dir, {"raw", path, sheet, shared});
  const Sheets sheets = readWorkbook(path);
  ASSERT_EQ(sheets.error, "");
  ASSERT_EQ(sheets.rows.size(), 1u);
  EXPECT_EQ(sheets.rows[0], (Rows{{2, {"13800138000", "13800139000", "13800138000", "#N/A"}},
                                  {3, {"", "", "张三"}},
                                  {7, {"", "13800138000", "7"}}}));
}

// A sheet long enough to be cut into pieces at every block size: prefixed names, rows without a
// number (the one after the row before), gaps, escaped text, and from row 2500 on a comment,
// which sends the rest to one parser.
TEST(XlsxReader, PiecesCutAnywhereGiveTheRowsOfOneParser) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>)" "\n"
                    R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                    R"(<x:dimension ref="A1:D3000"/><x:sheetData>)" "\n";
  Rows expected;
  for (std::size_t i = 1; i <= 3000; ++i) {
    // Every tenth row is missing from the XML, so the row numbers have gaps that the pieces must
    // carry over correctly.
    if (i % 10 == 0) continue;
    // A row without a number is taken as the one after the row before, so it may not follow a gap.
    // Row 7 can go without, but row 21 comes after the missing row 20 and would be read as 20, so
    // it keeps its number.
    const bool unnumbered = i % 7 == 0 && i % 10 != 1;
    const std::string number = std::to_string(13800000000ull + i);
    xml += unnumbered ? "<x:row>" : "<x:row r=\"" + std::to_string(i) + "\">";
    xml += "<x:c r=\"A" + std::to_string(i) + "\" t=\"inlineStr\"><x:is><x:t>名字" + std::to_string(i) +
           " &lt;&amp;&gt;</x:t></x:is></x:c><x:c r=\"B" + std::to_string(i) + "\"><x:v>" + number +
           "</x:v></x:c><x:c r=\"C" + std::to_string(i) + "\" t=\"s\"><x:v>" + std::to_string(i % 2) + "</x:v></x:c>";
    // The reader must turn the escapes back into <&>. The shared index i % 2 picks 〇 for even rows
    // and 一 for odd ones, in the order of the shared strings below.
    std::vector<std::string> cells = {"名字" + std::to_string(i) + " <&>", number, i % 2 ? "一" : "〇"};
    if (i % 3 == 0) {
      xml += "<x:c><x:v>" + std::to_string(i) + "</x:v></x:c>";  // no reference: the column after C
      cells.push_back(std::to_string(i));
    }
    xml += "</x:row>";
    if (i % 4 == 0) xml += "\n";
    if (i == 2500) xml += "<!-- a comment between rows -->";
    expected.emplace_back(i, cells);
  }
  xml += "</x:sheetData><x:pageMargins left=\"0.7\"/></x:worksheet>\n";
  test::TempDir dir;
  const std::string path = dir.file("long.xlsx");
  runWorkbooks(dir, {"raw", path, dir.write("sheet.xml", xml),
                     dir.write("shared.xml", R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                                             "<si><t>〇</t></si><si><t>一</t></si></sst>")});
  for (const unsigned threads : {1u, 4u}) {
    setWorkerThreads(threads);
    // 61 bytes are less than the XML of one row, so cuts fall inside tags, attributes and escapes,
    // and a piece may hold no complete row.
    for (const std::size_t block : {std::size_t{61}, std::size_t{4096}, TableLimits{}.blockSize}) {
      TableLimits limits;
      limits.blockSize = block;
      const Sheets sheets = readWorkbook(path, limits);
      ASSERT_EQ(sheets.error, "");
      EXPECT_EQ(sheets.rows[0], expected) << "block " << block << ", " << threads << " threads";
      // One column in pieces: D, which only every third row has.
      Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(path, limits);
      ASSERT_TRUE(book);
      std::vector<std::pair<std::size_t, std::string>> column, wanted;
      // Sheet 0, column 3, both counted from 0. The sink checks with EXPECT because an ASSERT
      // cannot return from a lambda that yields a bool.
      ASSERT_TRUE(book.value()->readSheetColumn(0, 3, [&](ColumnPiece& piece) {
        // This is the first row of the whole sheet, the same for each piece, not the first row
        // within the piece.
        EXPECT_EQ(piece.firstRow, 1u);
        for (std::size_t i = 0; i < piece.cells.size(); ++i) column.emplace_back(piece.rows[i], std::string(piece.cells[i]));
        return true;
      }));
      // Only rows divisible by 3 were given a fourth cell, so the others must be absent from the
      // column rather than appear as empty cells.
      for (const auto& [number, cells] : expected)
        if (cells.size() > 3) wanted.emplace_back(number, cells[3]);
      EXPECT_EQ(column, wanted) << "block " << block << ", " << threads << " threads";
    }
  }
  setWorkerThreads(0);
}

// Faults of the XML name their true line, whether found in a piece or by the one parser.
TEST(XlsxReader, AFaultInALongSheetNamesItsLine) {
  std::string xml = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" "\n";
  for (int i = 1; i <= 2000; ++i) {
    xml += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i) + "</v></c></row>\n";
    if (i == 1500) xml += "<row r=\"1501\"><c><v>1</c></row>\n";  // line 1502: a mismatched tag
  }
  xml += "</sheetData></worksheet>";
  test::TempDir dir;
  const std::string path = dir.file("bad.xlsx");
  runWorkbooks(dir, {"raw", path, dir.write("sheet.xml", xml)});
  // The small block cuts the sheet into many pieces, so the line has to be counted across all
  // those before the fault.
  for (const std::size_t block : {std::size_t{64}, TableLimits{}.blockSize}) {
    TableLimits limits;
    limits.blockSize = block;
    const Sheets sheets = readWorkbook(path, limits);
    EXPECT_NE(sheets.error.find("xl/worksheets/sheet1.xml: line 1502: mismatched tag"), std::string::npos)
        << sheets.error;
  }
}

TEST(XlsxReader, BadWorkbooksEndWithAClearError) {
  test::TempDir dir;
  // Wraps the given sheet XML in a workbook and returns its path. The shared strings part is
  // passed to the script only when there is some text for it.
  auto raw = [&](const std::string& name, const std::string& sheetXml, const std::string& sharedXml = "") {
    const std::string path = dir.file(name);
    std::vector<std::string> args = {"raw", path, dir.write(name + ".sheet", sheetXml)};
    if (!sharedXml.empty()) args.push_back(dir.write(name + ".shared", sharedXml));
    runWorkbooks(dir, args);
    return path;
  };
  const std::string head = R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)";
  const std::string zipOfText = dir.file("notes.zip");
  // Runs the system's zip command through the shell, so the test needs that tool installed. The
  // result is a valid archive without any workbook inside.
  ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && echo hello > a.txt && zip -q notes.zip a.txt").c_str()), 0);
  const std::string wide = dir.file("wide.xlsx");
  // Just past the limits: 10 million columns or a cell of 100 MB are refused at the same point.
  runWorkbooks(dir, {"wide", wide, "16385"});
  // The same oversized text of 1,048,577 bytes in both places where a cell's text can be stored.
  // The inline one is reported with its row, the shared one by its index, since a shared string
  // belongs to no single row.
  const std::string bigInline = dir.file("big-inline.xlsx"), bigShared = dir.file("big-shared.xlsx");
  runWorkbooks(dir, {"bigcell", bigInline, std::to_string((1 << 20) + 1), "inline"});
  runWorkbooks(dir, {"bigcell", bigShared, std::to_string((1 << 20) + 1), "shared"});
  // XFD is the last column, number 16,384, so a reference to XFE is refused although the row has
  // only one cell. The shared string case asks for index 5 in row 4, and the message must name
  // both numbers.
  const struct {
    const char* name;
    std::string path;
    std::string error;  //!< what the message holds
  } cases[] = {
      {"a ZIP that is no workbook", zipOfText, "notes.zip: not an XLSX workbook (no xl/workbook.xml)"},
      {"no ZIP at all", dir.write("text.xlsx", "13800138000\n"), "text.xlsx: not an XLSX workbook (no ZIP archive)"},
      {"an old Excel workbook", dir.write("old.xlsx", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest"),
       "old.xlsx: an old Excel workbook (.xls) or an encrypted one"},
      {"XML cut off", raw("cut.xlsx", head + "<row r=\"1\"><c><v>1</v></c>"), "sheet \"Sheet1\": xl/worksheets/sheet1.xml: line 1:"},
      {"a shared string the workbook lacks", raw("index.xlsx", head + R"(<row r="4"><c t="s"><v>5</v></c></row></sheetData></worksheet>)"),
       "row 4: a shared string 5 that the workbook does not have"},
      {"a document type", raw("doctype.xlsx", "<!DOCTYPE worksheet [<!ENTITY a \"b\">]>" + head + "</sheetData></worksheet>"),
       "a document type declaration"},
      {"a column past XFD", raw("xfe.xlsx", head + R"(<row r="1"><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>)"),
       "row 1: more than 16384 columns"},
      {"16,385 columns in one row, no references", wide, "row 1: more than 16384 columns"},
      {"an inline cell past 1 MiB", bigInline, "row 1: a cell longer than 1048576 bytes"},
      {"a shared string past 1 MiB", bigShared, "shared string 0 is longer than 1048576 bytes"},
      {"no such file", dir.file("missing.xlsx"), "missing.xlsx: No such file"},
  };
  for (const auto& c : cases) {
    const Sheets sheets = readWorkbook(c.path);
    EXPECT_NE(sheets.error.find(c.error), std::string::npos) << c.name << ": " << sheets.error;
  }
}

TEST(XlsxReader, ASinkThatStopsEndsTheReadingWithoutAnError) {
  test::TempDir dir;
  const std::string path = dir.file("book.xlsx");
  runWorkbooks(dir, {"write", path, dir.write("sheets.json", kSheets)});
  Result<std::unique_ptr<XlsxWorkbook>> book = XlsxWorkbook::open(path);
  ASSERT_TRUE(book) << book.error();
  Rows rows;
  const Result<void> r = book.value()->readSheet(0, [&](const TableRow& row) {
    rows.emplace_back(row.number, std::vector<std::string>(row.cells.begin(), row.cells.end()));
    // The row is stored before the answer is given, so the row at which the sink stops is kept as
    // well: the second call returns false, and exactly rows 1 and 2 remain.
    return rows.size() < 2;
  });
  EXPECT_TRUE(r) << r.error();
  EXPECT_EQ(rows, (Rows{kFirstSheet[0], kFirstSheet[1]}));
}

}  // namespace
}  // namespace vornix
