/*
 * Checks how a number list is grouped and counted by carrier, province, city or leading
 * characters, and the totals kept beside the rows. The fixture owns a small region table and a
 * segment map, and the tests build classifiers from them for the mode they need. Rows are compared
 * as ordered name and count pairs, so a wrong sort fails just as a wrong count does. Further tests
 * hold one pass over several groupings to separate passes, many threads to one thread, and a
 * stopped run to its error.
 */
#include "classify/list_stats.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lists/parallel.h"

namespace vornix {
namespace {

using Rows = std::vector<std::pair<std::string, std::size_t>>;

// Keeps the order of the rows and drops every other field, so a comparison covers names, counts
// and sorting at once.
Rows rowsOf(const ListStats& s) {
  Rows out;
  for (const StatsRow& r : s.rows) out.emplace_back(r.group, r.count);
  return out;
}

NumberList listOf(std::initializer_list<std::string_view> items) {
  NumberList list;
  for (std::string_view s : items) list.append(s);
  return list;
}

class ListStatsTest : public ::testing::Test {
protected:
  // The map is filled through a non-const pointer and then kept as a pointer to const, so no test
  // can alter it after setup. 1398900 has an empty city on purpose: grouping by city must then
  // fall back to 西藏.
  void SetUp() override {
    auto map = std::make_shared<SegmentRegionMap>();
    map->insert("1380755", "广东", "深圳");
    map->insert("1330200", "广东", "广州");
    map->insert("1398900", "西藏", "");
    segments = map;
  }
  // The classifier is given the address of the fixture's table, which stays in place until the
  // test ends.
  Classifier classifier(NumberMode mode) const {
    return Classifier(PrefixTexts{"13", "138;139", "130", "133"}, mode, &areas, segments);
  }

  TAreaUnit areas = TAreaUnit::fromText("head\n0755 广东-深圳\n020 广东-广州\n010 北京-北京\n");
  std::shared_ptr<const SegmentRegionMap> segments;
};

TEST_F(ListStatsTest, GroupsAndTotals) {
  // Nine entries with one exact repeat. By carrier, 138 three times and 139 once make 移动 4, 133
  // makes 电信 1, and 186, abc and 0755 fall to 其他 3.
  const NumberList mobile = listOf({"13807551234", "13807551235", "13302001234", "13989001234", "18612345678", "",
                                    "abc", "13807551234", "075512345678"});
  const struct {
    const char* name;
    StatsBy by;
    NumberMode mode;
    Rows rows;
  } cases[] = {
      {"carrier", StatsBy::Carrier, NumberMode::Mobile, {{"移动", 4}, {"其他", 3}, {"电信", 1}}},
      {"province, unknown segments under 其他", StatsBy::Province, NumberMode::Mobile,
       {{"广东", 4}, {"其他", 3}, {"西藏", 1}}},
      {"city, an empty city named by its province", StatsBy::City, NumberMode::Mobile,
       {{"其他", 3}, {"深圳", 3}, {"广州", 1}, {"西藏", 1}}},
      {"prefix, a shorter entry under 其他", StatsBy::Prefix, NumberMode::Mobile,
       {{"1380", 3}, {"0755", 1}, {"1330", 1}, {"1398", 1}, {"1861", 1}, {"其他", 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The 4 is the length of the prefix used by StatsBy::Prefix: 13807551234 goes under 1380,
    // while abc is too short and goes under 其他.
    const ListStats s = computeStats(mobile, c.by, classifier(c.mode), 4).value();
    EXPECT_EQ(rowsOf(s), c.rows);
    EXPECT_EQ(s.entries, 9u);
    EXPECT_EQ(s.empty, 1u) << "an empty entry is in no group";
    EXPECT_EQ(s.grouped(), 8u);
    EXPECT_EQ(s.mobile, 5u) << "11 digits beginning 13 (hm): 1380755… twice, 1330200…, 1398900…";
    EXPECT_EQ(s.landline, 1u);
    // Nine entries less the repeated 13807551234 give 8, so the empty text counts as one distinct
    // text although it is in no group.
    EXPECT_EQ(s.distinct, 8u);
  }
}

TEST_F(ListStatsTest, SeveralGroupingsInOnePassGiveEachGroupingsRows) {
  const NumberList mobile = listOf({"13807551234", "13302001234", "", "abc", "13807551234", "13989001234"});
  const Classifier c = classifier(NumberMode::Mobile);
  const StatsBy by[] = {StatsBy::Carrier, StatsBy::Province, StatsBy::City};
  const std::vector<ListStats> together = computeStatsTogether(mobile, by, c, 0).value();
  ASSERT_EQ(together.size(), 3u);
  for (std::size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    const ListStats alone = computeStats(mobile, by[k], c, 0).value();
    // Only rows, entries and empty can be compared with a separate run; the other totals are
    // filled for the first grouping alone.
    EXPECT_EQ(rowsOf(together[k]), rowsOf(alone));
    EXPECT_EQ(together[k].entries, 6u);
    EXPECT_EQ(together[k].empty, 1u);
  }
  // The totals are counted once, with the first grouping.
  EXPECT_EQ(together[0].mobile, 4u);
  // The distinct texts are the three phone numbers, abc and the empty one.
  EXPECT_EQ(together[0].distinct, 5u);
  EXPECT_EQ(together[1].mobile, 0u);
  EXPECT_EQ(together[2].distinct, 0u);
}

TEST_F(ListStatsTest, ALandlineListByCityAndTheTable) {
  // 0571 is missing from the fixture's table, so that entry falls to 其他 and is not counted as a
  // landline number.
  const NumberList landline = listOf({"075512345678", "02012345678", "", "075587654321", "0571123456", "010"});
  const ListStats s = computeStats(landline, StatsBy::City, classifier(NumberMode::Landline)).value();
  EXPECT_EQ(rowsOf(s), (Rows{{"深圳", 2}, {"其他", 1}, {"北京", 1}, {"广州", 1}})) << "ties by name (bytes)";
  EXPECT_EQ(s.landline, 4u) << "the code alone is a landline number too";
  // The shares are of the five grouped entries: the empty one is in no group and in no share.
  EXPECT_EQ(statsTable(s), "分组\t数量\t占比\n深圳\t2\t40.00%\n其他\t1\t20.00%\n北京\t1\t20.00%\n广州\t1\t20.00%\n");
  // With a comma as separator the first column is quoted, header included, and the figures stay
  // bare.
  EXPECT_EQ(statsTable(s, ",", "\r\n"),
            "\"分组\",数量,占比\r\n\"深圳\",2,40.00%\r\n\"其他\",1,20.00%\r\n\"北京\",1,20.00%\r\n\"广州\",1,20.00%\r\n");
}

TEST_F(ListStatsTest, EveryThreadCountGivesOneThreadsFiguresAndProgress) {
  // Enough entries for several counters (a part is 16,384 entries at least): phone numbers
  // that repeat across the parts, letters, long texts and empty ones.
  NumberList list;
  for (std::size_t i = 0; i < 70000; ++i) {
    // 7919 and 30011 share no factor, so k runs through all 30011 values before it repeats. Equal
    // texts therefore lie 30011 entries apart, further than one smallest part.
    const std::size_t k = i * 7919 % 30011;
    if (i % 97 == 0) list.append("");
    else if (i % 89 == 0) list.append("abc" + std::to_string(k % 50));
    else if (i % 83 == 0) list.append(std::string(20, 'x') + std::to_string(k % 40));
    else list.append((k % 3 ? "1380755" : "1330200") + std::to_string(1000 + k % 9000));
  }
  class Recorder final : public ProgressSink {
  public:
    void start(std::int64_t total) override { calls.push_back(-total); }
    void position(std::int64_t reached) override { calls.push_back(reached); }
    void done() override { calls.push_back(0); }
    std::vector<std::int64_t> calls;
  };
  const Classifier c = classifier(NumberMode::Mobile);
  const StatsBy by[] = {StatsBy::Carrier, StatsBy::City, StatsBy::Prefix};
  std::vector<ListStats> one;
  std::vector<std::int64_t> oneCalls;
  // One thread must come first: its figures and progress calls are the reference for the later
  // rounds.
  for (const unsigned threads : {1u, 2u, 3u, 8u, 16u}) {
    SCOPED_TRACE(threads);
    setWorkerThreads(threads);
    Recorder progress;
    // A step of 4099 does not divide 16,384, so progress steps do not line up with the smallest
    // part.
    const std::vector<ListStats> got = computeStatsTogether(list, by, c, 5, {&progress, nullptr, 4099}).value();
    setWorkerThreads(0);
    if (threads == 1) {
      one = got;
      oneCalls = progress.calls;
      // A plain count of the distinct texts and of the mobile numbers.
      std::set<std::string_view> distinct;
      std::size_t mobile = 0;
      for (std::size_t i = 0; i < list.size(); ++i) {
        distinct.insert(list[i]);
        mobile += c.IsMobileNumber(list[i]);
      }
      EXPECT_EQ(got[0].distinct, distinct.size());
      EXPECT_EQ(got[0].mobile, mobile);
      // For 70000 entries this is 2 + 18 = 20 calls, the last step being a partial one.
      EXPECT_EQ(progress.calls.size(), 2 + (list.size() + 4098) / 4099) << "start, every step, done";
      continue;
    }
    EXPECT_EQ(progress.calls, oneCalls);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(rowsOf(got[k]), rowsOf(one[k])) << k;
      EXPECT_EQ(got[k].entries, one[k].entries);
      EXPECT_EQ(got[k].empty, one[k].empty);
    }
    EXPECT_EQ(got[0].distinct, one[0].distinct);
    EXPECT_EQ(got[0].mobile, one[0].mobile);
    EXPECT_EQ(got[0].landline, one[0].landline);
  }
}

TEST_F(ListStatsTest, StopsWhenAsked) {
  NumberList big;
  for (int i = 0; i < 1000; ++i) big.append("13807551234");
  // The flag is already set before the call, so the outcome does not depend on timing.
  StopFlag stop{true};
  const Result<ListStats> s = computeStats(big, StatsBy::Carrier, classifier(NumberMode::Mobile), 3, {nullptr, &stop, 100});
  ASSERT_FALSE(s) << "a stop gives no figures";
  EXPECT_EQ(s.errorKind(), ErrorKind::Stopped);
}

}  // namespace
}  // namespace vornix
