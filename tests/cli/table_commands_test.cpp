// vornix-cli normalize, import and export table: messy lists, CSV tables and workbooks made by
// openpyxl, and tables checked against what classify names.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_installation.h"
#include "cli/cli_run.h"
#include "support/encodings.h"
#include "support/temp_dir.h"
#include "tables/table_fixtures.h"

namespace vornix {
namespace {

using test::CliRun;
using test::runCli;

TEST(TableCommands, NormalizeKeepsEveryEntryInOrderAndListsTheUnreadable) {
  test::TempDir dir;
  const std::string in = dir.write("messy.txt",
                                   "+86 138 0013 8000\n138-0013-8000\n  13900139000  \n13700137000\t\n"
                                   "\xEF\xBC\x91\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x91"
                                   "\xEF\xBC\x93\xEF\xBC\x98\xEF\xBC\x90\xEF\xBC\x90\xEF\xBC\x90\r\n"  // full width
                                   "\n1.38001380E+10\n13800138000 13900139000\n(010)12345678\n13800138000 转123\n");
  const CliRun run = runCli(dir, {"--lf", "normalize", in, dir.file("out.txt"), "--rejects", dir.file("rejects.tsv")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // Ten lines again: an entry that cannot be read is kept as it stood and the empty one stays
  // empty, so line n of the output belongs to line n of IN.
  EXPECT_EQ(test::readFile(dir.file("out.txt")),
            "13800138000\n13800138000\n13900139000\n13700137000\n13800138000\n\n1.38001380E+10\n"
            "13800138000 13900139000\n01012345678\n13800138000 转123\n");
  // The first field is the line in IN, counted from 1 with the empty line included, which is why
  // the number in scientific notation is 7 and not 6.
  EXPECT_EQ(test::readFile(dir.file("rejects.tsv")),
            "7\t科学计数法，号码位数已丢失\t1.38001380E+10\n"
            "8\t含有多个号码\t13800138000 13900139000\n"
            "10\t带有分机号\t13800138000 转123\n");
  EXPECT_NE(run.err.find("6 normalized, 3 unreadable"), std::string::npos) << run.err;
}

TEST(TableCommands, AnOutputThatWouldSpoilAnotherIsAUsageErrorAndNothingIsWritten) {
  test::TempDir dir;
  const std::string in = dir.write("in.txt", "13800138000\n");
  const std::string table = dir.write("t.csv", "a,b\n1,13800138000\n");
  // The "/./" spells a path differently from the one it clashes with, so comparing the arguments
  // as text would miss the clash; both must be recognised as the same file. The other cases are
  // options that have no use with the given command or format.
  const std::vector<std::vector<std::string>> runs = {
      {"normalize", in, dir.file("out.txt"), "--rejects", dir.path().string() + "/./out.txt"},
      {"import", table, dir.file("out.txt"), "--rejects", dir.file("r.tsv")},  // no --normalize
      {"import", table, dir.file("out.txt"), "--sheet", "1"},                   // a CSV has no sheets
      {"export", "table", in, dir.path().string() + "/./in.txt"},
      {"normalize", in, dir.file("out.txt"), "--rejects", dir.path().string() + "/./in.txt"},  // IN lost
      {"import", table, dir.path().string() + "/./t.csv"},  // the other columns lost
      {"import", table, dir.file("out.txt"), "--normalize", "--rejects", dir.path().string() + "/./t.csv"},
  };
  // Taken once both inputs exist, so a file that a refused run left behind shows up as a
  // difference.
  const std::vector<std::string> before = test::filesUnder(dir);
  for (const auto& args : runs) {
    const CliRun run = runCli(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << ": " << run.err;
    EXPECT_EQ(test::filesUnder(dir), before) << args[0];
  }
  // The contents are read as well, because an input overwritten in place would keep its name.
  EXPECT_EQ(test::readFile(in), "13800138000\n");
  EXPECT_EQ(test::readFile(table), "a,b\n1,13800138000\n");
}

// The column of a GBK CSV table and of a sheet of a workbook that openpyxl wrote (numbers as
// numeric cells), chosen by guess, by header name, by letters; a sheet by name.
TEST(TableCommands, ImportTakesTheColumnOfACsvTableOrOfASheet) {
  test::TempDir dir;
  // 李四 has an empty cell, which gives no line in the output and is not counted: four people, but
  // "3 numbers". It still counts as a row, so 王五 is row 4 with the header as row 1.
  const std::string csv = dir.write("list.csv", test::toGbk("姓名,电话\r\n张三,+86 138 0013 8000\r\n李四,\r\n"
                                                            "王五,1.38001380E+10\r\n赵六,13900139000\r\n"));
  const std::string xlsx = dir.file("book.xlsx");
  // The JSON number 13800138000 becomes a numeric cell and the others text. The sheet wanted is
  // the second, so a run that ignored --sheet would read the wrong one.
  test::runWorkbooks(dir, {"write", xlsx, dir.write("sheets.json", R"({"sheets": [
      {"name": "空", "rows": [["x"]]},
      {"name": "名单", "rows": [["备注", "电话"], ["甲", 13800138000], ["乙", "139-0013-9000"], ["丙", "abc"]]}]})")});
  struct Case {
    std::vector<std::string> args;
    std::string out, rejects, summary;
  };
  // The first case names no column and must find 电话 by itself. The second has no --normalize and
  // takes the cells as they are. The third has no --header, so the heading 电话 is treated as data
  // and rejected as row 1. "1 normalized" counts only entries that were changed: 13900139000 and
  // the numeric cell were plain already.
  const std::vector<Case> cases = {
      {{"import", csv, dir.file("o"), "--header", "--normalize", "--rejects", dir.file("r")},
       "13800138000\n1.38001380E+10\n13900139000\n",
       "4\t科学计数法，号码位数已丢失\t1.38001380E+10\n",
       "3 numbers from column 2, 1 normalized, 1 unreadable"},
      {{"import", csv, dir.file("o"), "--header", "--column", "电话"},
       "+86 138 0013 8000\n1.38001380E+10\n13900139000\n", "", "3 numbers from column 2, 0 normalized"},
      {{"import", xlsx, dir.file("o"), "--sheet", "名单", "--column", "B", "--normalize", "--rejects", dir.file("r")},
       "电话\n13800138000\n13900139000\nabc\n", "1\t找不到号码\t电话\n4\t找不到号码\tabc\n", "4 numbers from column 2, 1 normalized, 2 unreadable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[3]);
    // The cases share the file "r", so what an earlier case wrote must not satisfy this one.
    std::filesystem::remove(dir.file("r"));
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--lf");
    const CliRun run = runCli(dir, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(test::readFile(dir.file("o")), c.out);
    // An empty text marks a case that ran without --rejects, where there is no file to read.
    if (!c.rejects.empty()) {
      EXPECT_EQ(test::readFile(dir.file("r")), c.rejects);
    }
    EXPECT_NE(run.err.find(c.summary), std::string::npos) << run.err;
  }
  const CliRun missing = runCli(dir, {"import", dir.file("none.csv"), dir.file("o2")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos) << missing.err;
  // A table that cannot be read must not leave an empty output behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("o2")));
}

// 1380755 and 1898900 have rows in the segments and 0755 and 010 in the area codes, while 1300000
// has a carrier prefix but no segment, so the export below also meets a number whose place is
// unknown.
constexpr const char* kSettings = "[config]\r\nhm=13;15;18\r\nydhm=134;135;138\r\nlthm=130;135;186\r\ndxhm=133;189\r\n";
constexpr const char* kRegions = "区号 省份-城市\r\n010 北京-北京\r\n0755 广东-深圳\r\n";
constexpr const char* kSegments = "province,city,number\n广东,深圳,1380755\n西藏,,1898900\n";

// Both formats and both modes, row by row against classify's lines (the XLSX read back by
// openpyxl); the list is left as it was.
TEST(TableCommands, ExportTableWritesWhatClassifyNames) {
  test::TempDir dir;
  test::writeInstallation(dir, kSettings, kRegions, kSegments);
  const std::string folder = dir.path().string();
  // Mobile numbers, an empty entry and landline numbers together, so that both modes meet entries
  // they can name and entries they cannot.
  const std::string input = "13807551234\n18989001234\n13000001234\n\n075512345678\n01012345678\n";
  const std::string in = dir.write("in.txt", input);
  for (const bool landline : {false, true}) {
    std::vector<std::string> mode = {"--appdir", folder};
    if (landline) mode.push_back("--landline");
    std::vector<std::string> classify = mode;
    classify.insert(classify.end(), {"--lf", "classify", in});
    // The expected tables are built from what classify prints in the same mode, not written out
    // here: the test holds the two commands together, whatever the names are.
    const CliRun classified = runCli(dir, classify);
    ASSERT_EQ(classified.exitCode, 0) << classified.err;
    // The CSV begins with a UTF-8 byte-order mark and ends its lines with CR LF. The sheet is
    // expected in the form of the dump: a line with the sheet's name, then rows with tabs.
    std::string csvRows = "\xEF\xBB\xBF号码,运营商,省份,城市\r\n", sheetRows = "#SHEET Sheet1\n号码\t运营商\t省份\t城市\n";
    std::istringstream lines(classified.out);
    for (std::string line; std::getline(lines, line);) {
      // Must come before the loop below, which turns the tabs of this same line into commas.
      sheetRows += line + "\n";
      for (char& c : line)
        if (c == '\t') c = ',';
      csvRows += line + "\r\n";
    }
    for (const std::string name : {"t.csv", "t.xlsx"}) {
      SCOPED_TRACE(std::string(landline ? "landline " : "mobile ") + name);
      std::vector<std::string> args = mode;
      args.insert(args.end(), {"export", "table", in, dir.file(name)});
      const CliRun run = runCli(dir, args);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      // Standard output names the file written and nothing else.
      EXPECT_EQ(run.out, dir.file(name) + "\n");
      // An XLSX cannot be compared as text, so openpyxl reads it back. The CSV is compared byte
      // for byte.
      const std::string written =
          name == "t.csv" ? test::readFile(dir.file(name)) : test::runWorkbooks(dir, {"dump", dir.file(name)});
      EXPECT_EQ(written, name == "t.csv" ? csvRows : sheetRows);
    }
  }
  EXPECT_EQ(test::readFile(in), input);
}

}  // namespace
}  // namespace vornix
