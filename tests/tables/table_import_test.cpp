/*
 * Imports one column of numbers from tables and checks the steps around it: telling what kind of
 * file it is, previewing it, and finding the sheet, column and header. The same table is written
 * once as GBK text and once as a workbook, and both must give the same numbers and rejections, so
 * a difference between the two readers shows up here. Workbooks are made by the Python script
 * behind runWorkbooks before the code under test opens them. Broken and stopped imports must
 * return an error and not a partial list.
 */
#include "tables/table_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/encodings.h"
#include "support/number_lists.h"
#include "support/temp_dir.h"
#include "tables/table_fixtures.h"

namespace vornix {
namespace {

using test::contents;
using test::runWorkbooks;

// Sets only path and kind; whatever else TableSource holds keeps its default.
TableSource sourceOf(const std::string& path, TableKind kind) {
  TableSource source;
  source.path = path;
  source.kind = kind;
  return source;
}

// One table as CSV (GBK) and as a workbook: names, messy numbers in the second column, notes.
constexpr const char* kCsv =
    "姓名,电话,备注\r\n"
    "张三,+86 138 0013 8000,老客户\r\n"
    "李四,,\r\n"
    "王五,1.38001380E+10,表格转坏了\r\n"
    "赵六,13900139000,\r\n"
    "钱七,   ,空白\r\n"
    "孙八,010-12345678,\r\n"
    "周九,13700137000 13600136000,两个\r\n";
// The same rows as kCsv. A null stands where the CSV field is empty, and one phone number is a
// real number rather than text, so the import has to turn a numeric cell into the same digits.
constexpr const char* kSheets = R"({"sheets": [{"name": "名单", "rows": [
    ["姓名", "电话", "备注"],
    ["张三", "+86 138 0013 8000", "老客户"],
    ["李四", null, null],
    ["王五", "1.38001380E+10", "表格转坏了"],
    ["赵六", 13900139000, null],
    ["钱七", "   ", "空白"],
    ["孙八", "010-12345678", null],
    ["周九", "13700137000 13600136000", "两个"]]}]})";

TEST(TableImport, TakesTheColumnNormalisedAndListsWhatItCannotRead) {
  test::TempDir dir;
  const std::string csv = dir.write("list.csv", test::toGbk(kCsv));
  const std::string xlsx = dir.file("list.xlsx");
  runWorkbooks(dir, {"write", xlsx, dir.write("sheets.json", kSheets)});
  for (const TableSource& source : {sourceOf(csv, TableKind::Csv), sourceOf(xlsx, TableKind::Xlsx)}) {
    SCOPED_TRACE(source.path);
    // Columns count from 0, so 1 is the phone column.
    TableImportRequest request{source, 1, true, true};
    Result<TableImport> imported = importTableColumn(request);
    ASSERT_TRUE(imported) << imported.error();
    // Empty and blank cells are left out; what cannot be read is taken as it is.
    EXPECT_EQ(contents(imported.value().numbers),
              (std::vector<std::string>{"13800138000", "1.38001380E+10", "13900139000", "01012345678",
                                        "13700137000 13600136000"}));
    // Only "+86 138 0013 8000" and "010-12345678" changed. 13900139000 was already in its final
    // form, and the two rejected cells are taken unchanged and do not count.
    EXPECT_EQ(imported.value().rewritten, 2u);
    const std::vector<TableRejection>& rejected = imported.value().rejected;
    ASSERT_EQ(rejected.size(), 2u);
    // Row numbers are those of the table, with the header and the empty rows counted: 王五 stands in
    // row 4 although it gives only the second number.
    EXPECT_EQ(rejected[0].row, 4u);
    // 1.38001380E+10 shows nine significant digits of an eleven-digit number, so the last two
    // cannot be recovered.
    EXPECT_EQ(rejected[0].reason, NormalizeReason::ScientificDigitsLost);
    EXPECT_EQ(rejected[0].cell, "1.38001380E+10");
    EXPECT_EQ(rejected[1].row, 8u);
    EXPECT_EQ(rejected[1].reason, NormalizeReason::SeveralNumbers);

    // Not normalised, without a header: the cells as they are, the header among them.
    request.normalize = false;
    request.header = false;
    imported = importTableColumn(request);
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(contents(imported.value().numbers),
              (std::vector<std::string>{"电话", "+86 138 0013 8000", "1.38001380E+10", "13900139000", "010-12345678",
                                        "13700137000 13600136000"}));
    // Without normalising, no cell is judged, so even the exponent form and the cell with two
    // numbers are not reported.
    EXPECT_TRUE(imported.value().rejected.empty());
  }
}

// The header is the table's first row, whichever it is and whatever its cell in the column holds.
TEST(TableImport, TheHeaderIsTheFirstRowOfTheTable) {
  test::TempDir dir;
  const std::string xlsx = dir.file("late.xlsx");
  runWorkbooks(dir, {"raw", xlsx, dir.write("sheet.xml",
      R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
      R"(<row r="3"><c r="A3" t="inlineStr"><is><t>电话</t></is></c></row>)"
      R"(<row r="4"><c r="A4"><v>13800138000</v></c></row></sheetData></worksheet>)")});
  const std::string csv = dir.write("blank.csv", "姓名,\n张三,13900139000\n");
  const struct {
    TableSource source;
    std::size_t column;
    std::vector<std::string> numbers;
  } cases[] = {
      {sourceOf(xlsx, TableKind::Xlsx), 0, {"13800138000"}},
      {sourceOf(csv, TableKind::Csv), 1, {"13900139000"}},  // the header's cell is empty: nothing to leave out
  };
  for (const auto& c : cases) {
    Result<TableImport> imported = importTableColumn(TableImportRequest{c.source, c.column, true, true});
    ASSERT_TRUE(imported) << imported.error();
    EXPECT_EQ(contents(imported.value().numbers), c.numbers) << c.source.path;
  }
}

TEST(TableImport, ABrokenTableGivesAnErrorAndNoNumbers) {
  test::TempDir dir;
  std::string text = "电话\n";
  for (int i = 0; i < 5000; ++i) text += std::to_string(13800000000LL + i) + "\n";
  text += "\"13900139000\n";
  const Result<TableImport> imported =
      importTableColumn(TableImportRequest{sourceOf(dir.write("broken.csv", text), TableKind::Csv), 0, true, true});
  ASSERT_FALSE(imported);
  EXPECT_NE(imported.error().find("line 5002: a quoted field is not closed"), std::string::npos) << imported.error();
}

TEST(TableImport, AStopEndsItAsStopped) {
  test::TempDir dir;
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(13800000000LL + i) + "\n";
  // The flag is set before the import begins, so the outcome does not depend on timing. The error
  // kind lets a caller tell a stop from a real failure.
  StopFlag stop{true};
  const Result<TableImport> imported =
      importTableColumn(TableImportRequest{sourceOf(dir.write("t.csv", text), TableKind::Csv), 0, false, true},
                        WorkControl{nullptr, &stop});
  ASSERT_FALSE(imported);
  EXPECT_EQ(imported.errorKind(), ErrorKind::Stopped);
}

TEST(TableSource, TheColumnOfNumbersAndTheHeaderAreGuessed) {
  const std::vector<std::vector<std::string>> rows = {
      {"姓名", "电话", "手机"},
      {"张三", "010-12345678", "13800138000"},
      {"李四", "", "+86 139 0013 9000"},
      {"13700137000", "", "abc"},
  };
  // The last column wins with two mobile numbers, one of them written with +86 and spaces; the
  // first has only one.
  EXPECT_EQ(guessNumberColumn(rows, true), 2u);
  EXPECT_TRUE(guessHeader(rows, 2));
  const std::vector<std::vector<std::string>> tie = {{"13800138000", "13900139000"}, {"x", "y"}};
  // Both columns hold one number, and the lower index wins. The header guess is false because the
  // first cell is itself a number.
  EXPECT_EQ(guessNumberColumn(tie, false), 0u);
  EXPECT_FALSE(guessHeader(tie, 0));
  // With no number anywhere the answer is still 0, so a result of 0 does not prove that the column
  // holds numbers.
  EXPECT_EQ(guessNumberColumn({{"a", "b"}}, false), 0u);
}

TEST(TableSource, KindsByContentAndName) {
  test::TempDir dir;
  const std::string zip = dir.file("book.txt");
  runWorkbooks(dir, {"write", zip, dir.write("sheets.json", kSheets)});
  // Content and name work together. The ZIP bytes win over the .txt name, and .csv in either case
  // makes even a single column a table. The same two numbers without an extension are no table,
  // whereas lines with separators are one; under .txt such lines remain plain text.
  const struct {
    std::string path;
    TableKind kind;
  } cases[] = {
      {zip, TableKind::Xlsx},  // a workbook by its bytes, whatever its name
      {dir.write("a.csv", "13800138000\n"), TableKind::Csv},
      {dir.write("a.CSV", "x"), TableKind::Csv},
      {dir.write("b.txt", "a,b\n1,2\n3,4\n"), TableKind::NotATable},
      {dir.write("dropped", "姓名;电话\n张三;13800138000\n李四;13900139000\n"), TableKind::Csv},
      {dir.write("numbers", "13800138000\n13900139000\n"), TableKind::NotATable},
  };
  for (const auto& c : cases) {
    Result<TableKind> kind = detectTableKind(c.path);
    ASSERT_TRUE(kind) << kind.error();
    EXPECT_EQ(kind.value(), c.kind) << c.path;
  }
  // A file that cannot be opened is an error, not NotATable.
  EXPECT_FALSE(detectTableKind(dir.file("missing.csv")));
}

TEST(TableSource, PreviewAndNamedSheetsAndColumns) {
  test::TempDir dir;
  const std::string xlsx = dir.file("list.xlsx");
  runWorkbooks(dir, {"write", xlsx, dir.write("sheets.json", kSheets)});
  Result<TablePreview> preview = previewTable(sourceOf(xlsx, TableKind::Xlsx), 3);
  ASSERT_TRUE(preview) << preview.error();
  EXPECT_EQ(preview.value().sheets, std::vector<std::string>{"名单"});
  // The sheet has eight rows, and the preview stops at the three asked for, header included.
  ASSERT_EQ(preview.value().rows.size(), 3u);
  EXPECT_EQ(preview.value().rows[1], (std::vector<std::string>{"张三", "+86 138 0013 8000", "老客户"}));
  EXPECT_EQ(preview.value().columns, 3u);

  // The second sheet is named "2" and is also the second by position, so both readings agree. "1"
  // matches no name and is taken as a position counted from 1, giving index 0; "3" is past the
  // end.
  const std::vector<std::string> sheets = {"名单", "2"};
  const struct {
    std::string wanted;
    std::optional<std::size_t> index;
  } sheetCases[] = {{"名单", 0}, {"2", 1}, {"1", 0}, {"3", std::nullopt}, {"其他", std::nullopt}};
  for (const auto& c : sheetCases) {
    Result<std::size_t> r = resolveSheet(sheets, c.wanted);
    EXPECT_EQ(r ? std::optional<std::size_t>(r.value()) : std::nullopt, c.index) << c.wanted;
  }
  // A number counts from 1, so "2" is index 1 and "0" is refused. Header names match only when the
  // table is said to have a header. Letters are read as in a spreadsheet: "AA" comes after Z and
  // is index 26, accepted although the preview has only three columns.
  const struct {
    std::string wanted;
    bool header;
    std::optional<std::size_t> index;
  } columnCases[] = {{"2", false, 1}, {"电话", true, 1}, {"电话", false, std::nullopt}, {"C", false, 2},
                     {"AA", false, 26}, {"0", false, std::nullopt}, {"nope", true, std::nullopt}};
  for (const auto& c : columnCases) {
    Result<std::size_t> r = resolveColumn(preview.value(), c.wanted, c.header);
    EXPECT_EQ(r ? std::optional<std::size_t>(r.value()) : std::nullopt, c.index) << c.wanted;
  }
}

}  // namespace
}  // namespace vornix
