/*
 * Tests how segment CSV text becomes rows and how the vornix-mkdb tool turns a CSV into an
 * encrypted database. The parser is called directly and gives either all rows or an error that
 * stops at the first bad line. The tool is run as a separate process through the fixtures, and is
 * judged by its exit code, its error text and what is left in the folder. A failed run leaves no
 * new file and keeps an existing database byte for byte.
 */
#include "mkdb/segment_csv.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "fixtures.h"

namespace vornix {
namespace {

using mkdb::parseSegmentCsv;
using mkdb::SegmentRow;

// Joins each row into one string so that whole results compare and print simply; an empty city
// shows as two bars together, as in "宁夏||1350000".
std::vector<std::string> flat(const std::vector<SegmentRow>& rows) {
  std::vector<std::string> out;
  for (const SegmentRow& r : rows) out.push_back(r.province + "|" + r.city + "|" + r.number);
  return out;
}

// A leading byte order mark must not hide the header, and the last line needs no line end. Inside
// quotes a comma belongs to the field and a doubled quote stands for one, so "a""b" is read as
// a"b.
TEST(SegmentCsv, Rows) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> rows;
  } cases[] = {
      {"with a header", "province,city,number\n广东,深圳,1380013\n", {"广东|深圳|1380013"}},
      {"without a header", "广东,深圳,1380013", {"广东|深圳|1380013"}},
      {"an empty city, CR LF, empty lines", "\xEF\xBB\xBFprovince,city,number\r\n\r\n宁夏,,1350000\r\n\r\n",
       {"宁夏||1350000"}},
      {"quoted fields", "\"广东\",\"深圳, 南山\",\"1380013\"\n\"a\"\"b\",,1380014\n",
       {"广东|深圳, 南山|1380013", "a\"b||1380014"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parseSegmentCsv(c.text);
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(flat(r.value()), c.rows);
  }
}

TEST(SegmentCsv, MalformedLinesNameTheirLine) {
  const struct {
    const char* name;
    std::string text;
    const char* error;
  } cases[] = {
      {"two fields", "province,city,number\n广东,深圳,1380013\n广东,1380014\n", "line 3: expected 3 fields"},
      {"four fields", "广东,深圳,1380013,x\n", "line 1: expected 3 fields"},
      {"an empty province", "\n,深圳,1380013\n", "line 2: the province is empty"},
      {"six digits", "广东,深圳,138001\n", "line 1: the number is not a segment"},
      {"a trailing blank", "广东,深圳,1380013 \n", "line 1: the number is not a segment"},
      {"a letter", "广东,深圳,138001a\n", "line 1: the number is not a segment"},
      {"a header after the first line", "广东,深圳,1380013\nprovince,city,number\n", "line 2: the number is not"},
      {"an unclosed quote", "\"广东,深圳,1380013\n", "line 1: a quoted field is not closed"},
      {"text after a closing quote", "\"广东\"x,深圳,1380013\n", "line 1: text after a closing quote"},
      {"not UTF-8", "\xB9\xE3\xB6\xAB,x,1380013\n", "line 1: not valid UTF-8"},
      {"a zero byte", std::string("广东,深圳,1380013\n\0", 23), "a zero byte"},
      {"no rows", "province,city,number\r\n\r\n", "no segment rows"},
      {"nothing", "", "no segment rows"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = parseSegmentCsv(c.text);
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
  }
}

TEST(VornixMkdb, AMalformedLineLeavesNoFileBehind) {
  test::TempDir dir;
  const std::string out = dir.file("data.db");
  const test::ToolRun run = test::runMkdb(dir, "广东,深圳,1380013\n广东,深圳\n", out);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.errors.find("line 2"), std::string::npos) << run.errors;
  // runMkdb has already removed its in.csv and mkdb.err, so anything found here would come from
  // the tool.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no output and no temporary file";

  // An existing database is replaced only by a complete one.
  ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", out).exitCode, 0);
  const std::string before = test::readFile(out);
  EXPECT_NE(test::runMkdb(dir, "广东,深圳,1380013\nbad\n", out).exitCode, 0);
  // SQLCipher puts a fresh random salt in each new file, so even a rewrite with the same rows
  // would change these bytes.
  EXPECT_EQ(test::readFile(out), before);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST(VornixMkdb, AnInputThatCannotBeReadWholeLeavesNoDatabase) {
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    const char* in;
    // A plain function pointer is enough, as lambdas without captures convert to it.
    void (*make)(const std::string& path);
    const char* error;
  } cases[] = {
      {"a folder", "folder.csv", [](const std::string& p) { fs::create_directory(p); }, "folder.csv: is a folder"},
      // Reading the memory of the reading process at address 0 fails with an I/O error.
      {"a read error", "mem.csv", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
       "mem.csv: Input/output error"},
      {"no file", "missing.csv", [](const std::string&) {}, "missing.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string in = dir.file(c.in);
    c.make(in);
    // runMkdbOn takes the path as it is, where runMkdb would write a regular file of its own as
    // input.
    const test::ToolRun run = test::runMkdbOn(dir, in, dir.file("data.db"));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    // Only the input may remain; for the missing file the folder is empty and the loop body does
    // not run.
    for (const auto& e : fs::directory_iterator(dir.path()))
      EXPECT_EQ(e.path().filename(), c.in) << "no database and no temporary file";
  }
}

TEST(VornixMkdb, ReplacesADatabaseThroughALinkKeepingItsMode) {
  namespace fs = std::filesystem;
  test::TempDir dir;
  fs::create_directory(dir.file("data"));
  const std::string db = dir.file("data/data.db");
  ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", db).exitCode, 0);
  // Sets a mode that a newly created file would not usually have, so finding it afterwards shows
  // that it was carried over to the replacement.
  ASSERT_EQ(::chmod(db.c_str(), 0600), 0);
  // The relative target is resolved from the folder of the link, so it leads to data/data.db.
  // Renaming a new file onto the link itself would replace the link and leave that database as it
  // was.
  fs::create_symlink("data/data.db", dir.file("current.db"));
  const test::ToolRun run = test::runMkdb(dir, "广东,深圳,1380013\n广东,深圳,1380014\n", dir.file("current.db"));
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(fs::is_symlink(dir.file("current.db")));
  EXPECT_EQ(fs::status(db).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(test::runSqlcipher(db, std::string(databaseKey()), "select count(*) from tbl_mob;"), 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.file("data")), {}), 1) << "no temporary file";

  // 255 bytes is the longest file name on common Linux file systems, so a temporary name made by
  // adding to this one could not be created.
  const std::string longName = dir.file(std::string(255, 'd'));
  EXPECT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", longName).exitCode, 0);
  EXPECT_TRUE(fs::exists(longName));
}

TEST(VornixMkdb, TheOutputIsEncryptedWithTheBuildKey) {
  test::TempDir dir;
  const std::string out = dir.file("data.db");
  ASSERT_EQ(test::runMkdb(dir, "广东,深圳,1380013\n", out).exitCode, 0);
  // An unencrypted SQLite file begins with this text. The search covers the whole file, as does
  // the one for the number.
  EXPECT_EQ(test::readFile(out).find("SQLite format 3"), std::string::npos) << "no plain SQLite header";
  EXPECT_EQ(test::readFile(out).find("1380013"), std::string::npos);
  // The shell's output is discarded, so the exit code alone shows that the key opens the file and
  // the table exists.
  EXPECT_EQ(test::runSqlcipher(out, std::string(databaseKey()), "select count(*) from tbl_mob;"), 0);
  EXPECT_NE(test::runSqlcipher(out, "wrong1", "select count(*) from tbl_mob;"), 0);
}

}  // namespace
}  // namespace vornix
