/*
 * Checks the table of area codes, each with its province and city: how its text is read, in which
 * order its records are listed and how a number finds its code. Most tests build the table with
 * fromText from UTF-8 literals; the last two go through load, which reads GBK bytes from a file
 * and converts them. Two helpers copy a table into plain values, so that a whole table is compared
 * at once. The listing order matters beyond display, since a number belongs to the first listed
 * code that it begins with.
 */
#include "classify/area_unit.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vornix {
namespace {

// A copy of one table entry that compares by value; GoogleTest finds PrintTo by argument lookup
// and prints readable records when a comparison fails.
struct Record {
  std::string code, province, city;
  bool operator==(const Record&) const = default;
  friend void PrintTo(const Record& r, std::ostream* os) { *os << r.code << " " << r.province << "-" << r.city; }
};

std::vector<Record> recordsOf(const TAreaUnit& t) {
  std::vector<Record> out;
  for (std::size_t i = 0; i < t.codeCount(); ++i) out.push_back({t.codeAt(i).Code, t.codeAt(i).Province, t.codeAt(i).City});
  return out;
}

// Keeps the table's own order of provinces and cities, which the tests expect to be that of the
// file, unlike the order of the codes.
std::vector<std::pair<std::string, std::vector<std::string>>> provincesOf(const TAreaUnit& t) {
  std::vector<std::pair<std::string, std::vector<std::string>>> out;
  for (const AreaProvince& p : t.provinces()) out.emplace_back(p.Province, p.Cities);
  return out;
}

struct LineCase {
  const char* name;
  std::string text;
  std::vector<Record> records;  // in enumeration order
};

// A record is split at its first blank and then at the first dash after it, which is why a city
// may hold both: "0755 广东-深圳 南山-西" gives the city "深圳 南山-西". Code, province and city must each be
// non-empty, so a line with a leading blank is ignored. The end marker counts only when the whole
// line equals it; one asterisk less and reading goes on.
const std::vector<LineCase> kLineCases = {
    {"the first line is skipped even when it is a record", "010 北京-北京\n020 广东-广州\n", {{"020", "广东", "广州"}}},
    {"a file of one line is empty", "010 北京-北京", {}},
    {"separators are skipped, the end marker ends reading",
     "区号\n010 北京-北京\n**** *************\n020 广东-广州\n**** 手机号段********\n1390000 北京-北京\n021 上海-上海\n",
     {{"010", "北京", "北京"}, {"020", "广东", "广州"}}},
    {"a near-separator is an ordinary (ignored) line, the marker must match exactly",
     "h\n**** ************* \n**** 手机号段*******\n010 北京-北京\n",
     {{"010", "北京", "北京"}}},
    {"malformed lines are ignored one by one",
     "h\n0755 广东深圳\n 0755 广东-深圳\n0755\n0755 -深圳\n0755 广东-\n\n0756 广东-珠海\n",
     {{"0756", "广东", "珠海"}}},
    {"a city keeps blanks and further dashes; nothing is trimmed",
     "h\n0755 广东-深圳 南山-西\n010 北京 -北京 \n",
     {{"010", "北京 ", "北京 "}, {"0755", "广东", "深圳 南山-西"}}},
    {"CR LF, CR and LF all end lines", "h\r\n010 北京-北京\r020 广东-广州\r\n021 上海-上海",
     {{"010", "北京", "北京"}, {"020", "广东", "广州"}, {"021", "上海", "上海"}}},
};

TEST(TAreaUnit, LineRules) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    const TAreaUnit t = TAreaUnit::fromText(c.text);
    EXPECT_EQ(recordsOf(t), c.records);
  }
}

TEST(TAreaUnit, ProvincesCitiesAndLookups) {
  const TAreaUnit t = TAreaUnit::fromText("区号 省份-城市\n0755 广东-深圳\n020 广东-广州\n010 北京-北京\n");
  using Provinces = std::vector<std::pair<std::string, std::vector<std::string>>>;
  // 广东 and its city 深圳 come first because their line does, although the code 020 is listed before
  // 0755.
  EXPECT_EQ(provincesOf(t), (Provinces{{"广东", {"深圳", "广州"}}, {"北京", {"北京"}}}));

  // A number may be just the code, as 010 is, but 01 is shorter than every code here and finds
  // nothing. Unknown numbers get the name 其他, so HasAreaCode is the direct way to ask whether a
  // code matched.
  const struct {
    std::string number;
    std::string_view city, province;
    bool known;
  } lookups[] = {
      {"075512345678", "深圳", "广东", true},
      {"02012345678", "广州", "广东", true},
      {"05712345678", "其他", "其他", false},
      {"010", "北京", "北京", true},
      {"01", "其他", "其他", false},
      {"", "其他", "其他", false},
  };
  for (const auto& l : lookups) {
    SCOPED_TRACE(l.number);
    EXPECT_EQ(t.AreaCityOf(l.number), l.city);
    EXPECT_EQ(t.AreaProvinceOf(l.number), l.province);
    EXPECT_EQ(t.HasAreaCode(l.number), l.known);
  }

  EXPECT_EQ(t.CodesOfArea("广东"), (std::vector<std::string>{"020", "0755"}));
  EXPECT_EQ(t.CodesOfArea("深圳"), (std::vector<std::string>{"0755"}));
  EXPECT_EQ(t.CodesOfArea("北京"), (std::vector<std::string>{"010"})) << "city and province of one record: once";
  EXPECT_TRUE(t.CodesOfArea("上海").empty());
}

TEST(TAreaUnit, TheLongestCodeWinsAndACodeOnSeveralLinesAnswersWithItsFirst) {
  const TAreaUnit t = TAreaUnit::fromText(
      "h\n010 北京-北京\n0101 北京-甲\n0102 北京-乙\n0728 湖北-仙桃\n0728 湖北-潜江\n020 广东-广州\n");
  // Codes ascend as text, except that a longer code goes before the one it extends: 0101 and 0102
  // before 010. Equal codes keep the order of their lines.
  EXPECT_EQ(recordsOf(t), (std::vector<Record>{{"0101", "北京", "甲"},
                                               {"0102", "北京", "乙"},
                                               {"010", "北京", "北京"},
                                               {"020", "广东", "广州"},
                                               {"0728", "湖北", "仙桃"},
                                               {"0728", "湖北", "潜江"}}));
  EXPECT_EQ(t.AreaCityOf("01012345678"), "甲");
  EXPECT_EQ(t.AreaCityOf("01022345678"), "乙");
  // No 0103 exists, so the lookup falls back to the shorter 010.
  EXPECT_EQ(t.AreaCityOf("01032345678"), "北京");
  EXPECT_EQ(t.AreaCityOf("07281234567"), "仙桃");
  // The second line of 0728 never answers for a number, yet its city still leads back to the code.
  EXPECT_EQ(t.CodesOfArea("潜江"), (std::vector<std::string>{"0728"}));
  EXPECT_EQ(t.CodesOfArea("湖北"), (std::vector<std::string>{"0728"}));
  ASSERT_EQ(t.provinces().size(), 3u);
  EXPECT_EQ(t.provinces()[1].Cities, (std::vector<std::string>{"仙桃", "潜江"}));
}

// The fixed seed makes a failure repeatable, since the standard fixes what mt19937 returns. Only
// three codes of one digit exist, so 200 draws are bound to repeat some codes and cover the
// first-line rule too.
TEST(TAreaUnit, HashedLookupEqualsTheFirstMatchOfAScanInEnumerationOrder) {
  // Codes of many lengths over a small alphabet, so that codes often begin one another.
  std::mt19937 random(12345);
  auto randomText = [&](std::size_t length) {
    std::string s;
    for (std::size_t i = 0; i < length; ++i) s += static_cast<char>('0' + random() % 3);
    return s;
  };
  std::string file = "h\n";
  for (int i = 0; i < 200; ++i) file += randomText(1 + random() % 5) + " P" + std::to_string(i) + "-C" + std::to_string(i) + "\n";
  const TAreaUnit t = TAreaUnit::fromText(file);
  for (int i = 0; i < 5000; ++i) {
    // Lengths run from 0 to 7, so the empty text and numbers shorter than many codes are tried as
    // well.
    const std::string number = randomText(random() % 8);
    const TAreaInfo* scanned = nullptr;
    for (std::size_t k = 0; k < t.codeCount() && !scanned; ++k)
      if (number.compare(0, t.codeAt(k).Code.size(), t.codeAt(k).Code) == 0 && number.size() >= t.codeAt(k).Code.size())
        scanned = &t.codeAt(k);
    // Compares addresses, not contents: for a repeated code the lookup must return the very entry
    // the scan met first, and null where the scan found none.
    ASSERT_EQ(t.matchCode(number), scanned) << number;
  }
}

TEST(TAreaUnit, LoadsGbkAndTellsMissingFromBroken) {
  test::TempDir dir;
  // "区号 省份-城市", "010 北京-北京", the end marker, then a record that must not load.
  const std::string gbk =
      "\xC7\xF8\xBA\xC5 \xCA\xA1\xB7\xDD-\xB3\xC7\xCA\xD0\r\n"
      "010 \xB1\xB1\xBE\xA9-\xB1\xB1\xBE\xA9\r\n"
      "**** \xCA\xD6\xBB\xFA\xBA\xC5\xB6\xCE********\r\n"
      "0755 \xB9\xE3\xB6\xAB-\xC9\xEE\xDB\xDA\r\n";
  Result<TAreaUnit> loaded = TAreaUnit::load(dir.write("des.dll", gbk));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  EXPECT_EQ(recordsOf(loaded.value()), (std::vector<Record>{{"010", "北京", "北京"}}));

  Result<TAreaUnit> missing = TAreaUnit::load(dir.file("absent.dll"));
  ASSERT_TRUE(missing.ok()) << "a missing file is an empty table, not an error";
  EXPECT_EQ(missing.value().codeCount(), 0u);
  EXPECT_TRUE(missing.value().provinces().empty());

  // A directory exists under the name but cannot be read as a file, which must be an error and not
  // an empty table.
  std::filesystem::create_directory(dir.file("folder.dll"));
  EXPECT_FALSE(TAreaUnit::load(dir.file("folder.dll")).ok()) << "an existing file that cannot be read";
}

// An odd byte pair costs at most its own record line: the rest of the table loads.
TEST(TAreaUnit, ALineThatIsNotGbkIsLeftOutAlone) {
  test::TempDir dir;
  const std::string beijing = "010 \xB1\xB1\xBE\xA9-\xB1\xB1\xBE\xA9\r\n";
  const std::string marker = "**** \xCA\xD6\xBB\xFA\xBA\xC5\xB6\xCE********\r\n";
  // In each case the 010 record has to survive next to the damage. A line is dropped whole, even
  // when its province decodes and only the city is bad. User-defined pairs are valid: AA A1 is the
  // first, U+E000, and the six rows AA to AF hold 6 x 94 = 564 characters, so F8 A1 follows at
  // U+E234, in UTF-8 EE 88 B4.
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Record> records;
  } cases[] = {
      {"a bad pair on the skipped first line", "\xFF\xFF head\r\n" + beijing, {{"010", "北京", "北京"}}},
      {"a bad pair after the end marker", "head\r\n" + beijing + marker + "020 \xFF\xFF-x\r\n", {{"010", "北京", "北京"}}},
      {"a record line with a bad pair", "head\r\n020 \xB9\xE3-\xFF\xFF\r\n" + beijing, {{"010", "北京", "北京"}}},
      {"a lead byte cut off at the end", "head\r\n" + beijing + "020 \xB9\xE3-\xB1", {{"010", "北京", "北京"}}},
      {"a lead byte before one that cannot end a character", "head\r\n020 \xB1\x7F-x\r\n" + beijing,
       {{"010", "北京", "北京"}}},
      {"a user-defined pair of code page 936", "head\r\n0999 \xAA\xA1-\xF8\xA1\r\n" + beijing,
       {{"010", "北京", "北京"}, {"0999", "\xEE\x80\x80", "\xEE\x88\xB4"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<TAreaUnit> r = TAreaUnit::load(dir.write("des.dll", c.bytes));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(recordsOf(r.value()), c.records);
  }
}

}  // namespace
}  // namespace vornix
