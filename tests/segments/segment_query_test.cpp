/*
 * Tests the lookup of segments by region, carrier and range, then the step from a segment to its
 * numbers and the check of a typed segment. A SegmentQuery holds an optional region, the prefix
 * items made by carrierConditionItems and an optional pair of bounds; querySegments runs it on the
 * manager and returns the segments in ascending order. The generation tests need no database: they
 * append ten thousand numbers for each segment and check typed ones against a Classifier.
 */
#include "segments/segment_query.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures.h"
#include "segments/generation.h"

namespace vornix {
namespace {

using Segments = std::vector<std::string>;

// A small table: a province with whole-province rows and cities, a municipality, a region
// named without "省", and a city whose name contains another province's name.
constexpr const char* kRows =
    "province,city,number\n"
    "广东,深圳,1380755\n"
    "广东,深圳,1330755\n"
    "广东,广州,1860200\n"
    "广东,,1390000\n"
    "北京,北京,1391000\n"
    "北京,,1301000\n"
    "内蒙古,,1514700\n"
    "青海,海南州,1399700\n"
    "海南,,1338980\n";

class SegmentQueryTest : public ::testing::Test {
protected:
  // SetUp returns void, so ASSERT can be used here, and a fatal failure keeps the test body from
  // running with a null manager.
  void SetUp() override {
    std::filesystem::create_directory(dir.file("Data"));
    ASSERT_EQ(test::runMkdb(dir, kRows, dir.file("Data/data.db")).exitCode, 0);
    auto m = TDataManager::Create(kDatabaseFileName, dir.path().string() + "/");
    ASSERT_TRUE(m.ok()) << m.error();
    manager = std::move(m.value());
  }
  // A failed query is recorded as a test failure before the empty list is returned, so it cannot
  // pass as a case that expects no segments.
  Segments query(const SegmentQuery& q) {
    Result<Segments> r = querySegments(*manager, q);
    EXPECT_TRUE(r.ok()) << r.error();
    return r.ok() ? r.value() : Segments{};
  }

  test::TempDir dir;
  std::unique_ptr<TDataManager> manager;
};

// A region lists the rows whose city contains the name, and the rows with an empty city whose
// province has that name. So 海南 finds 1399700 through the city 海南州 and 1338980 through the
// province, while 广东 leaves out its cities. Bounds compare as text: with "135" and "14", 1330755
// lies below the start and 1380755 lies between them.
TEST_F(SegmentQueryTest, RegionCarrierAndRange) {
  // The second, third and fourth texts serve ChinaMobile, ChinaUnicom and ChinaTelecom. The first
  // does not limit RangeChoice::All: 1514700 is listed although it starts with neither 13 nor 18.
  const PrefixTexts prefixes{"13;18", "138;139", "186;", "133"};
  const struct {
    const char* name;
    std::optional<std::string> region;
    RangeChoice choice;
    std::string start, end;
    Segments expected;
  } cases[] = {
      {"a province named with 省: its whole-province rows only", "广东省", RangeChoice::All, "", "", {"1390000"}},
      {"a province's name alone", "广东", RangeChoice::All, "", "", {"1390000"}},
      {"a city", "深圳", RangeChoice::All, "", "", {"1330755", "1380755"}},
      {"a municipality with 市", "北京市", RangeChoice::All, "", "", {"1301000", "1391000"}},
      {"a name ending otherwise is used whole", "内蒙古", RangeChoice::All, "", "", {"1514700"}},
      {"a city containing another region's name", "海南", RangeChoice::All, "", "", {"1338980", "1399700"}},
      {"a carrier narrows every row of the region", "北京", RangeChoice::ChinaMobile, "", "", {"1391000"}},
      {"a carrier setting with a final ; lists everything", "深圳", RangeChoice::ChinaUnicom, "", "",
       {"1330755", "1380755"}},
      {"another carrier", "深圳", RangeChoice::ChinaTelecom, "", "", {"1330755"}},
      {"a custom range, both bounds included", "深圳", RangeChoice::Custom, "1330755", "1380755",
       {"1330755", "1380755"}},
      {"start above end lists nothing", "深圳", RangeChoice::Custom, "1380755", "1330755", {}},
      {"bounds that are not seven digits are bounds all the same", "深圳", RangeChoice::Custom, "135", "14",
       {"1380755"}},
      {"every region", std::nullopt, RangeChoice::ChinaTelecom, "", "", {"1330755", "1338980"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SegmentQuery q{c.region, carrierConditionItems(c.choice, prefixes), std::nullopt};
    // Only a custom choice sets the bounds; in the other cases the range stays empty and does not
    // narrow the result.
    if (c.choice == RangeChoice::Custom) q.range = std::pair{c.start, c.end};
    EXPECT_EQ(query(q), c.expected);
  }
}

TEST_F(SegmentQueryTest, ValuesAreBoundAndMatchedLiterally) {
  // A region name or an item with quotes, wildcards or SQL of its own is only a value.
  for (const char* region : {"%", "_", "' or 1=1 --", "深圳'"}) {
    SCOPED_TRACE(region);
    // As patterns, "%" and "_" would match cities in the table, so the empty result shows that
    // wildcards in a name are taken as ordinary characters.
    EXPECT_EQ(query({std::string(region), {}, std::nullopt}), Segments{});
  }
  // As a pattern this would match both rows of the city, 1330755 and 1380755.
  EXPECT_EQ(query({std::string("深圳"), {"13_"}, std::nullopt}), Segments{});
  EXPECT_EQ(query({std::string("深圳"), {"%"}, std::nullopt}), Segments{});
  EXPECT_EQ(manager->SQL().find("深圳"), std::string::npos) << "the name is not part of the statement";
}

TEST_F(SegmentQueryTest, AFailingQueryIsAnError) {
  std::filesystem::remove(dir.file("Data/data.db"));
  // A new manager is opened after the removal because on Linux a removed file stays readable for a
  // connection that already has it open. Creation succeeds, as the folder is still there.
  auto m = TDataManager::Create(kDatabaseFileName, dir.path().string() + "/");
  ASSERT_TRUE(m.ok());
  EXPECT_FALSE(querySegments(*m.value(), {std::string("深圳"), {}, std::nullopt}).ok());
}

TEST(Generation, TenThousandNumbersPerSegmentInOrder) {
  EXPECT_EQ(PadSuffix(0), "0000");
  EXPECT_EQ(PadSuffix(42), "0042");
  EXPECT_EQ(PadSuffix(9999), "9999");
  NumberList list;
  list.append("old");
  AppendSegmentNumbers(list, "1380013");
  AppendSegmentNumbers(list, "07551234");
  // Appending keeps the entry already present: 1 + 2 * 10000. Number n of the first segment is
  // therefore at index 1 + n, and the second segment starts at 10001. Its eight digits give
  // numbers of twelve, so the length is not fixed.
  ASSERT_EQ(list.size(), 20001u);
  EXPECT_EQ(list[1], "13800130000");
  EXPECT_EQ(list[43], "13800130042");
  EXPECT_EQ(list[10000], "13800139999");
  EXPECT_EQ(list[10001], "075512340000");
  EXPECT_EQ(list[20000], "075512349999");

  std::string lines;
  appendSegmentLines(lines, "1380013", "\r\n");
  std::string expected;
  // The line end follows each number, the last one included.
  for (int n = 0; n < 10000; ++n) expected += "1380013" + PadSuffix(n) + "\r\n";
  EXPECT_EQ(lines, expected);
}

// A mobile segment has seven digits. A landline segment is a known area code and four digits, so
// 0755 gives eight and 010 gives seven. 1390013 is refused although it begins with "13", because
// no carrier text covers 139. A letter or blank counts as UnknownPrefix even when length and
// prefix fit.
TEST(Generation, TheTypedSegmentCheck) {
  TAreaUnit areas = TAreaUnit::fromText("head\n0755 广东-深圳\n010 北京-北京\n");
  // The classifier is built for mobile numbers, yet the landline cases use it too: the mode passed
  // to checkTypedSegment decides.
  const Classifier classifier(PrefixTexts{"13", "138", "130", "133"}, NumberMode::Mobile, &areas, nullptr);
  const struct {
    const char* segment;
    NumberMode mode;
    SegmentCheck check;
  } cases[] = {
      {"1380013", NumberMode::Mobile, SegmentCheck::Ok},
      {"138001", NumberMode::Mobile, SegmentCheck::TooShort},
      {"13800130", NumberMode::Mobile, SegmentCheck::TooLong},
      {"1390013", NumberMode::Mobile, SegmentCheck::UnknownPrefix},
      {"138ab13", NumberMode::Mobile, SegmentCheck::UnknownPrefix},
      {"1380 13", NumberMode::Mobile, SegmentCheck::UnknownPrefix},
      {"0755a234", NumberMode::Landline, SegmentCheck::UnknownPrefix},
      {"07551234", NumberMode::Landline, SegmentCheck::Ok},
      {"0101234", NumberMode::Landline, SegmentCheck::Ok},
      {"0571123", NumberMode::Landline, SegmentCheck::UnknownPrefix},
      {"075512345", NumberMode::Landline, SegmentCheck::TooLong},
      {"1380013", NumberMode::Landline, SegmentCheck::UnknownPrefix},
  };
  for (const auto& c : cases) EXPECT_EQ(checkTypedSegment(c.segment, c.mode, classifier), c.check) << c.segment;
}

}  // namespace
}  // namespace vornix
