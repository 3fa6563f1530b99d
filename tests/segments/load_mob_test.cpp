/*
 * Loads the segment table of a real encrypted database into a SegmentMapHolder, first by calling
 * loadSegmentMap directly, then through TLoadMob, which starts loading when constructed and gives
 * the outcome from wait(). Rows are read through a TDataManager, and the finished map goes into
 * the holder in one step. Readers take a snapshot() and look numbers up in it by their first seven
 * digits. They see either an empty map or a whole one, and a snapshot they hold stays usable after
 * a newer map is published. A load that fails at its query leaves the map empty.
 */
#include "segments/load_mob.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>
#include <vector>

#include "classify/classification.h"
#include "fixtures.h"
#include "mkdb/segment_csv.h"
#include "mkdb/segment_db_writer.h"

namespace vornix {
namespace {

// A temporary installation folder with its database and an open manager. Members are destroyed in
// reverse order, so the manager goes before the folder that holds its file. The manager stays null
// when creation fails, so tests assert on it first.
struct Installation {
  test::TempDir dir;
  std::unique_ptr<TDataManager> manager;

  //! The database vornix-mkdb builds from `csv`; no CSV: a table without rows, which the tool
  //! refuses to build.
  explicit Installation(const std::string& csv) {
    std::filesystem::create_directory(dir.file("Data"));
    const std::string db = dir.file("Data/data.db");
    if (csv.empty()) EXPECT_TRUE(mkdb::writeSegmentDatabase({}, db, databaseKey()).ok());
    else EXPECT_EQ(test::runMkdb(dir, csv, db).exitCode, 0);
    auto m = TDataManager::Create(kDatabaseFileName, dir.path().string() + "/");
    EXPECT_TRUE(m.ok());
    if (m.ok()) manager = std::move(m.value());
  }
};

TEST(LoadSegmentMap, PublishesEveryRowWithTheLastRowOfASegmentWinning) {
  Installation inst("province,city,number\n广东,深圳,1380013\n宁夏,,1350000\n广东,广州,1380020\n北京,北京,1380013\n");
  ASSERT_TRUE(inst.manager);
  SegmentMapHolder holder;
  const Result<std::size_t> outcome = loadSegmentMap(*inst.manager, holder);
  EXPECT_TRUE(outcome) << outcome.error();
  // Four rows give three segments, since 1380013 occurs twice; the outcome counts distinct
  // segments and not rows read.
  EXPECT_EQ(outcome.value(), 3u);
  const auto map = holder.snapshot();
  ASSERT_EQ(map->size(), 3u);
  EXPECT_EQ(MobileProvinceOf("13800131234", *map), "北京") << "the row read last";
  EXPECT_EQ(MobileCityOf("13500001234", *map), "宁夏") << "an empty city names the province";
  const TAreaInfo* r = map->find("1380020");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->City, "广州");
  EXPECT_EQ(r->Province, "广东");
}

TEST(LoadSegmentMap, SkipsRowsWithoutANumber) {
  Installation inst("广东,深圳,1380013\n");
  ASSERT_TRUE(inst.manager);
  // The rows are added with the same key while inst.manager is already open; the load finds them
  // because its query runs only afterwards. NULL and '' both read as empty text, so both rows are
  // skipped and the count stays 1.
  ASSERT_EQ(test::runSqlcipher(inst.dir.file("Data/data.db"), std::string(databaseKey()),
                               "insert into tbl_mob values('北京','北京',NULL); insert into tbl_mob values('上海','上海','');"),
            0);
  SegmentMapHolder holder;
  const Result<std::size_t> outcome = loadSegmentMap(*inst.manager, holder);
  EXPECT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(outcome.value(), 1u);
  const auto map = holder.snapshot();
  EXPECT_EQ(map->find(""), nullptr);
  EXPECT_EQ(MobileProvinceOf("", *map), "其他") << "an empty entry has no region";
  EXPECT_EQ(MobileProvinceOf("13800131234", *map), "广东");
}

TEST(LoadSegmentMap, EndsQuietlyOnAnEmptyTableAndOnAWrongKey) {
  {
    Installation inst("");
    ASSERT_TRUE(inst.manager);
    SegmentMapHolder holder;
    // No rows is a success with a count of zero, while the wrong key below is an error that still
    // carries the count it reached, also zero. Callers tell the two apart by the outcome, not by
    // the map, which is empty in both.
    const Result<std::size_t> outcome = loadSegmentMap(*inst.manager, holder);
    EXPECT_TRUE(outcome) << outcome.error();
    EXPECT_TRUE(holder.snapshot()->empty());
  }
  {
    Installation inst("广东,深圳,1380013\n");
    auto wrong = TDataManager::open(inst.dir.file("Data/data.db"), "wrong1");
    ASSERT_TRUE(wrong.ok());
    SegmentMapHolder holder;
    const Result<std::size_t> outcome = loadSegmentMap(*wrong.value(), holder);
    ASSERT_FALSE(outcome);
    EXPECT_NE(outcome.error().find("(error 26)"), std::string::npos) << outcome.error();
    ASSERT_NE(outcome.reached(), nullptr) << "the rows published all the same";
    EXPECT_EQ(*outcome.reached(), 0u);
    EXPECT_TRUE(holder.snapshot()->empty());
    EXPECT_EQ(MobileProvinceOf("13800131234", *holder.snapshot()), "其他");
  }
}

TEST(LoadSegmentMap, TheRealSizeDatabase) {
  auto rows = mkdb::readSegmentCsv(VORNIX_TEST_FULL_SEGMENTS "/segments.csv");
  ASSERT_TRUE(rows.ok()) << rows.error();
  auto manager = TDataManager::Create(kDatabaseFileName, VORNIX_TEST_FULL_SEGMENTS "/");
  ASSERT_TRUE(manager.ok()) << manager.error();
  SegmentMapHolder holder;
  const Result<std::size_t> outcome = loadSegmentMap(*manager.value(), holder);
  EXPECT_TRUE(outcome) << outcome.error();
  const auto map = holder.snapshot();
  // Equal sizes hold only while each number occurs once in the CSV, because a repeated segment
  // would take a single entry in the map.
  ASSERT_EQ(map->size(), rows.value().size());
  std::set<std::pair<std::string, std::string>> regions;
  // Mismatches are counted and asserted once, so a broken load gives one message and not one for
  // each row.
  std::size_t wrong = 0;
  for (const mkdb::SegmentRow& row : rows.value()) {
    regions.emplace(row.province, row.city);
    const TAreaInfo* r = map->find(row.number);
    if (!r || r->Province != row.province || r->City != row.city) ++wrong;
  }
  EXPECT_EQ(wrong, 0u) << "segments without their row's region";
  // Many segments share a region, and the map counts each province and city pair once, just as the
  // set does.
  EXPECT_EQ(map->regionCount(), regions.size());
}

TEST(TLoadMob, LoadsOnItsOwnConnectionWhileTheWindowQueries) {
  std::string csv;
  // The numbers run from 1380000 to 1399999, so all 20000 match the "13%" bound below.
  for (int i = 0; i < 20000; ++i) csv += "广东,深圳," + std::to_string(1380000 + i) + "\n";
  Installation inst(csv);
  ASSERT_TRUE(inst.manager);
  SegmentMapHolder holder;
  // Loading starts here and runs beside the loop below. The loop resets, fills and runs the query
  // held by inst.manager, which would mix with the loader's query if both used one connection
  // object.
  TLoadMob loader(*inst.manager, holder);
  // A picker query on the window's manager meanwhile: it neither waits for nor disturbs the loader.
  for (int i = 0; i < 20; ++i) {
    inst.manager->ResetQuery();
    inst.manager->setSQL("select count(*) from tbl_mob where number like ?1");
    inst.manager->bind("13%");
    Result<QueryTable> r = inst.manager->RunQuery();
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r.value().value(0, 0), "20000");
    const auto seen = holder.snapshot()->size();
    EXPECT_TRUE(seen == 0 || seen == 20000u) << "a reader sees no map but a whole one";
  }
  const Result<std::size_t>& outcome = loader.wait();
  EXPECT_TRUE(outcome) << outcome.error();
  EXPECT_TRUE(loader.finished());
  EXPECT_EQ(holder.snapshot()->size(), 20000u);
}

TEST(TLoadMob, ReadersLookUpWhileLoadersPublish) {
  // Two regions in alternating runs: a map that a reader saw half-built would miss segments or
  // name the wrong region for one.
  constexpr int kSegments = 20000;
  std::string csv;
  // For example 1380000 to 1380999 are 广东 and 1381000 to 1381999 are 北京, then the pattern repeats.
  // Readers work out the expected province from i alone by the same rule.
  for (int i = 0; i < kSegments; ++i) csv += (i % 2000 < 1000 ? "广东,深圳," : "北京,北京,") + std::to_string(1380000 + i) + "\n";
  Installation inst(csv);
  ASSERT_TRUE(inst.manager);
  SegmentMapHolder holder;
  std::atomic<bool> loading{true};
  std::atomic<int> wrong{0}, whole{0};
  std::vector<std::thread> readers;
  for (int r = 0; r < 4; ++r) {
    readers.emplace_back([&, r] {
      // Reading on while any loader runs, and a while after the last one has published.
      for (unsigned n = 0; loading.load() || n < 100; ++n) {
        // Taken anew on each pass and held to its end, so the size and the segment are checked on
        // one and the same map even if a loader publishes in between.
        const auto map = holder.snapshot();
        // Before the first load has published there is nothing to check. Such passes are left out
        // of the whole count, which must end above zero, so the test cannot succeed without a
        // single lookup.
        if (map->empty()) continue;
        whole.fetch_add(1);
        // 997 shares no factor with 20000, so the steps reach every segment before repeating, and
        // r gives each reader its own start. With r = 1 and n = 3, i is 2992, the number is
        // 1382992, and 2992 % 2000 = 992 means 广东. Unsigned arithmetic wraps without undefined
        // behaviour if n grows large.
        const int i = static_cast<int>((static_cast<unsigned>(r) + n * 997u) % kSegments);
        const TAreaInfo* found = findSegment(*map, std::to_string(1380000 + i) + "1234");
        if (map->size() != static_cast<std::size_t>(kSegments) || !found ||
            found->Province != (i % 2000 < 1000 ? "广东" : "北京"))
          wrong.fetch_add(1);
      }
    });
  }
  // Loaders one after another, as when the window opens a new installation, each publishing a
  // new map while the readers keep the ones they hold.
  for (int round = 0; round < 3; ++round) {
    TLoadMob loader(*inst.manager, holder);
    const Result<std::size_t>& outcome = loader.wait();
    // EXPECT and not ASSERT: returning from here would destroy threads that are still joinable,
    // which ends the process.
    EXPECT_TRUE(outcome) << outcome.error();
  }
  // Must come before the joins, since readers loop for as long as this is true.
  loading.store(false);
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(wrong.load(), 0) << "a reader saw a map that was not whole or not its own";
  EXPECT_GT(whole.load(), 0);
}

TEST(TLoadMob, ADatabaseWithoutItsFileLeavesTheMapEmpty) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.file("Data"));
  auto manager = TDataManager::Create(kDatabaseFileName, dir.path().string() + "/");
  ASSERT_TRUE(manager.ok());
  SegmentMapHolder holder;
  // The manager is created because the folder exists; the missing file shows only when the loader
  // runs its query, and wait() reports it.
  TLoadMob loader(*manager.value(), holder);
  EXPECT_FALSE(loader.wait());
  EXPECT_TRUE(holder.snapshot()->empty());
}

}  // namespace
}  // namespace vornix
