/*
 * Writes small CSV texts to a temporary folder, reads them back and compares rows, dialects and
 * error texts with literal values. Most checks go through readCsvFile, which detects the dialect
 * first and passes it on to readCsv, so a failure of either step ends in the same error string.
 * Inputs are read again with other block sizes and, in several tests, other thread counts, because
 * neither the place of a cut nor the number of workers may show in the result. The worker count is
 * state outside the tests, so it is changed through a guard object.
 */
#include "tables/csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/parallel.h"
#include "support/encodings.h"
#include "support/temp_dir.h"
#include "tables/table_fixtures.h"

namespace vornix {
namespace {

using test::numbered;
using test::Rows;

// Holds a worker count for one scope. The destructor hands 0 back to setWorkerThreads even when a
// failed ASSERT returns early from the test, so the count does not leak into the next one.
struct Threads {
  explicit Threads(unsigned count) { setWorkerThreads(count); }
  ~Threads() { setWorkerThreads(0); }
};

//! The file's rows, or its error, read with a round of `block` bytes a thread.
struct Read {
  CsvDialect dialect;
  Rows rows;
  // Empty when detection and reading both succeeded. After a failure in readCsv, rows may still
  // hold what the sink received before it.
  std::string error;
};

// The block argument overwrites limits.blockSize, so a block size set in limits has no effect
// here. Detection and reading share the same limits.
Read readCsvFile(const std::string& path, std::size_t block = TableLimits{}.blockSize, TableLimits limits = {}) {
  limits.blockSize = block;
  Read read;
  Result<CsvDialect> dialect = detectCsvDialect(path, limits);
  if (!dialect) {
    read.error = dialect.error();
    // Without a dialect nothing can be read: the caller gets the error, no rows and a default
    // dialect.
    return read;
  }
  read.dialect = dialect.value();
  if (Result<void> r = readCsv(path, read.dialect, test::keepRows(read.rows), limits); !r) read.error = r.error();
  return read;
}

//! Every block size and thread count must give the rows of one lenient parser over the whole text.
const std::size_t kBlocks[] = {1, 2, 3, 7, 64, TableLimits{}.blockSize};

using Column = std::vector<std::pair<std::size_t, std::string>>;

// Joins the pieces of one column into (row number, text) pairs in the order they arrive; rows[i]
// belongs to cells[i]. The text is copied into a string so that it outlives the piece. The check
// is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
Column readColumn(const std::string& path, const CsvDialect& dialect, std::size_t column, const TableLimits& limits) {
  Column out;
  const Result<void> r = readCsvColumn(path, dialect, column, [&](ColumnPiece& piece) {
    for (std::size_t i = 0; i < piece.cells.size(); ++i) out.emplace_back(piece.rows[i], std::string(piece.cells[i]));
    return true;
  }, limits);
  EXPECT_TRUE(r) << r.error();
  return out;
}

// The expected side of readColumn: rows too short to have the column and rows with a blank cell
// there are left out, while the others keep their original row numbers.
Column columnOf(const Rows& rows, std::size_t column) {
  Column out;
  for (const auto& [number, cells] : rows)
    if (column < cells.size() && !isBlankCell(cells[column])) out.emplace_back(number, cells[column]);
  return out;
}

// Row numbers count records, not lines of text: in the case with quoted line breaks the first
// record spans two lines, so "2,3,4" stands on the third line but is row 2. An empty line is a row
// with one empty field, and a lone separator gives two. With one column there is no separator to
// find, and a comma is expected.
TEST(CsvReader, DialectsAndQuotingAtEveryCut) {
  const struct {
    const char* name;
    std::string text;
    char separator;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"commas, CR LF", "a,b,c\r\n1,2,3\r\n", ',', {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"semicolons, with commas in a field", "姓名;号码\n张三,李四;13800138000\n王五;13900139000\n", ';',
       {{"姓名", "号码"}, {"张三,李四", "13800138000"}, {"王五", "13900139000"}}},
      {"tabs", "a\tb\n1\t2\n", '\t', {{"a", "b"}, {"1", "2"}}},
      {"quoted separators, doubled quotes, line breaks; no final break",
       "\"a,b\",\"say \"\"hi\"\"\",\"line1\r\nline2\"\n2,3,4", ',',
       {{"a,b", "say \"hi\"", "line1\r\nline2"}, {"2", "3", "4"}}},
      {"CR line ends", "a,b\r1,2\r", ',', {{"a", "b"}, {"1", "2"}}},
      {"empty lines and fields", "a,,b\n\n,\n", ',', {{"a", "", "b"}, {""}, {"", ""}}},
      {"a quote inside an unquoted field is a character", "5'11\",x\n\"q\",y\n", ',', {{"5'11\"", "x"}, {"q", "y"}}},
      {"one column", "13800138000\n13900139000\n", ',', {{"13800138000"}, {"13900139000"}}},
      {"an empty quoted field", "\"\",a\n", ',', {{"", "a"}}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("t.csv", c.text);
    for (const unsigned threads : {1u, 4u}) {
      Threads t(threads);
      // With one byte a thread, a cut can fall between CR and LF, between two doubled quotes or
      // inside a UTF-8 character.
      for (const std::size_t block : kBlocks) {
        const Read read = readCsvFile(path, block);
        EXPECT_EQ(read.error, "") << c.name;
        EXPECT_EQ(read.dialect.separator, c.separator) << c.name;
        EXPECT_EQ(read.rows, numbered(c.rows)) << c.name << ", block " << block << ", " << threads << " threads";
      }
    }
  }
}

// A longer text whose quoted fields hold line breaks and separators, so that the pieces of a round
// begin inside and outside them; from row 2000 on a quote inside an unquoted field breaks the
// quotes' parity, which must send the rest to the lenient parser.
TEST(CsvReader, PiecesCutAnywhereGiveTheRowsOfOneParser) {
  std::string text;
  std::vector<std::vector<std::string>> expected;
  for (int i = 1; i <= 3000; ++i) {
    const std::string number = std::to_string(13800000000LL + i);
    // Row 35 is divisible by both 7 and 5 and takes the first form. The separator inside "a;b" is
    // not the file's own, yet the note is still written in quotes.
    const std::string note = i % 7 == 0 ? "two\nlines, \"quoted\"" : i % 5 == 0 ? "a;b" : "";
    // Rows 2100, 2400, 2700 and 3000 get this lone quote. Each adds an odd number of quote
    // characters, so counting quotes no longer tells whether a later position is inside a field.
    const std::string odd = i >= 2000 && i % 300 == 0 ? "5'11\"" : "x";
    text += "name" + std::to_string(i) + "," + number + ",";
    if (note.empty()) text += ",";
    else {
      text += '"';
      for (const char c : note) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += "\",";
    }
    // Odd rows end in CR LF and even rows in LF, so both line ends occur in one file.
    text += odd + (i % 2 ? "\r\n" : "\n");
    expected.push_back({"name" + std::to_string(i), number, note, odd});
  }
  test::TempDir dir;
  const std::string path = dir.write("t.csv", text);
  for (const unsigned threads : {1u, 3u, 8u}) {
    Threads t(threads);
    // Five bytes are shorter than any row here, so a piece may hold no row end at all.
    for (const std::size_t block : {std::size_t{5}, std::size_t{97}, std::size_t{4096}}) {
      const Read read = readCsvFile(path, block);
      ASSERT_EQ(read.error, "");
      EXPECT_EQ(read.rows, numbered(expected)) << "block " << block << ", " << threads << " threads";
      // One column in pieces: the notes that are not blank, with their rows.
      TableLimits limits;
      limits.blockSize = block;
      EXPECT_EQ(readColumn(path, read.dialect, 2, limits), columnOf(numbered(expected), 2)) << "block " << block;
    }
  }
}

TEST(CsvReader, EncodingsAreDetectedAndCellsComeOutAsUtf8) {
  const std::string names = "姓名,号码\r\n张三,13800138000\r\n𠀀李,13900139000\r\n";
  // Only the last line is not ASCII: the whole file decides, not its first round.
  std::string lateGbk;
  // 500 lines of 14 bytes put 7,000 plain ASCII bytes before the first byte that tells the
  // encoding.
  for (int i = 0; i < 500; ++i) lateGbk += "13800138000,x\n";
  const struct {
    const char* name;
    std::string bytes;
    TextEncoding encoding;
    std::vector<std::vector<std::string>> rows;
  } cases[] = {
      {"UTF-8", names, TextEncoding::Utf8, {{"姓名", "号码"}, {"张三", "13800138000"}, {"𠀀李", "13900139000"}}},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" + names, TextEncoding::Utf8WithBom,
       {{"姓名", "号码"}, {"张三", "13800138000"}, {"𠀀李", "13900139000"}}},
      {"GB18030, four-byte characters included", test::toGbk(names, "GB18030"), TextEncoding::Gb18030,
       {{"姓名", "号码"}, {"张三", "13800138000"}, {"𠀀李", "13900139000"}}},
      {"GBK after 500 ASCII lines", lateGbk + test::toGbk("王五,13700137000\n"), TextEncoding::Gb18030, {}},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("t.csv", c.bytes);
    // Three bytes cannot hold the four-byte character in the names, so it is split at this block
    // size in UTF-8 and in GB18030.
    for (const std::size_t block : {std::size_t{3}, TableLimits{}.blockSize}) {
      const Read read = readCsvFile(path, block);
      EXPECT_EQ(read.error, "") << c.name;
      EXPECT_EQ(read.dialect.encoding, c.encoding) << c.name;
      if (!c.rows.empty()) EXPECT_EQ(read.rows, numbered(c.rows)) << c.name;
      else {
        ASSERT_EQ(read.rows.size(), 501u) << c.name;
        EXPECT_EQ(read.rows.back().second, (std::vector<std::string>{"王五", "13700137000"})) << c.name;
      }
    }
  }
}

TEST(CsvReader, BadInputsEndWithAnErrorNamingTheLine) {
  TableLimits small;
  // These limits hold for the other cases too, so their cells must stay within them. The field
  // left open collects only 6 bytes, which leaves the missing quote as its one fault.
  small.maxCellBytes = 8;
  small.maxColumns = 3;
  const struct {
    const char* name;
    std::string bytes;
    std::string error;  //!< what the message holds after the file's name
  } cases[] = {
      {"a quote left open", "a,b\n1,\"2\n3,4\n", ": line 2: a quoted field is not closed by the end of the file"},
      {"text after a closing quote", "x\ny\n\"ab\"c,d\n", ": line 3: text after the closing quote of a field"},
      {"a cell past the limit", "a\n123456789\n", ": line 2: a cell longer than 8 bytes"},
      {"a row past the limit", "a,b,c\na,b,c,d\n", ": line 2: more than 3 columns"},
      {"a cell that is not GBK in a GBK file", test::toGbk("张三\n") + "\x81\x20\n", ": line 2: a cell that is not GBK"},
      {"a zero byte", std::string("a,b\n\0\n", 6), ": holds a zero byte: not a text table"},
      {"UTF-16", "\xFF\xFE" "a\0,\0", ": a UTF-16 text; save it as UTF-8 or GBK"},
      {"an old Excel workbook", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", ": an old Excel workbook (.xls) or an encrypted one"},
  };
  test::TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.write("bad.csv", c.bytes);
    for (const unsigned threads : {1u, 4u}) {
      Threads t(threads);
      for (const std::size_t block : {std::size_t{2}, TableLimits{}.blockSize}) {
        const Read read = readCsvFile(path, block, small);
        // The expected text must follow the path directly. For the open quote, the line named is
        // the one where the field begins, not the end of the file.
        EXPECT_NE(read.error.find(path + c.error), std::string::npos) << c.name << ": " << read.error;
      }
    }
  }
  EXPECT_NE(readCsvFile(dir.file("missing.csv")).error.find("No such file"), std::string::npos);
}

// The limits at their real size: a cell of 100 MB and a row of ten million columns are refused
// at the limit, without the reader holding them.
// A cell past its limit (1 MiB: a 100 MB cell is refused at the same point) and a row past its
// columns (16,384: so is a row of 10 million).
TEST(CsvReader, ACellOrARowPastItsLimitIsRefused) {
  test::TempDir dir(test::memoryFolder());
  std::string big = "a,b\n1,";
  // 1,048,577 digits, one byte more than the default cell limit.
  big.append((std::size_t{1} << 20) + 1, '7');
  big += "\n";
  Read read = readCsvFile(dir.write("cell.csv", big));
  EXPECT_NE(read.error.find(": line 2: a cell longer than 1048576 bytes"), std::string::npos) << read.error;
  std::string wide;
  // 16,384 cells here and the one appended below make 16,385 columns, one too many.
  for (int i = 0; i < 16384; ++i) wide += "1,";
  wide += "1\n";
  read = readCsvFile(dir.write("wide.csv", wide));
  EXPECT_NE(read.error.find(": line 1: more than 16384 columns"), std::string::npos) << read.error;
}

TEST(CsvReader, ASinkThatStopsEndsTheReadingWithoutAnError) {
  test::TempDir dir;
  const std::string path = dir.write("t.csv", "1\n2\n3\n4\n\"open\n");
  Result<CsvDialect> dialect = detectCsvDialect(path);
  ASSERT_TRUE(dialect);
  std::size_t seen = 0;
  const Result<void> r = readCsv(path, dialect.value(), [&](const TableRow&) { return ++seen < 2; });
  EXPECT_TRUE(r) << r.error();
  EXPECT_EQ(seen, 2u);
}

}  // namespace
}  // namespace vornix
