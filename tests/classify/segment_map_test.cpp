/*
 * Checks the map from phone number segments to regions and the holder that hands it to readers.
 * The map tests cover exact matching, replacement, more regions than a slot can number, and memory
 * use by blocks of segments. Lookups go through a helper that copies the region's texts, so most
 * comparisons are by value; one compares addresses to show that segments share a record. The
 * holder test publishes maps in turn and checks that a snapshot taken earlier keeps answering from
 * its own map.
 */
#include "classify/segment_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace vornix {
namespace {

struct Region {
  std::string province, city;
  bool operator==(const Region&) const = default;
};

// Turns the null pointer of a missing key into nullopt, so that a failed comparison differs from a
// region with empty texts.
std::optional<Region> lookUp(const SegmentRegionMap& map, std::string_view key) {
  const TAreaInfo* r = map.find(key);
  if (!r) return std::nullopt;
  return Region{r->Province, r->City};
}

TEST(SegmentRegionMap, KeysAreMatchedExactlyAndALaterInsertReplaces) {
  SegmentRegionMap map;
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.find("1380013"), nullptr);
  const struct {
    const char* segment;
    const char* province;
    const char* city;
  } inserts[] = {
      {"1380013", "广东", "深圳"}, {"1380014", "广东", "深圳"}, {"1380013", "北京", "北京"},
      {"1350000", "宁夏", ""},    {"1390001 ", "上海", "上海"}, {"1390001 ", "上海", "浦东"},
      {"1350", "短", "短"},       {"138001a", "字", "字"},     {"0000000", "零", "零"},
      {"9999999", "九", "九"},    {"1860200", "广东", "深圳"},
  };
  // Eleven inserts give nine keys, since 1380013 and the key with the trailing blank are each
  // inserted twice.
  for (const auto& i : inserts) map.insert(i.segment, i.province, i.city);

  const struct {
    const char* name;
    // This is a std::string and not a plain pointer because one key holds a zero byte, where a C
    // string would end.
    std::string key;
    std::optional<Region> region;
  } cases[] = {
      {"the later insert of a segment", "1380013", Region{"北京", "北京"}},
      {"its neighbour", "1380014", Region{"广东", "深圳"}},
      {"a free slot of a block in use", "1380012", std::nullopt},
      {"a block without any segment", "1370013", std::nullopt},
      {"an empty city", "1350000", Region{"宁夏", ""}},
      {"a key with a trailing blank, replaced", "1390001 ", Region{"上海", "浦东"}},
      {"that key without its blank", "1390001", std::nullopt},
      {"a key shorter than a segment", "1350", Region{"短", "短"}},
      {"a shorter text that is no key", "135", std::nullopt},
      {"seven characters, not all digits", "138001a", Region{"字", "字"}},
      {"the first segment of all", "0000000", Region{"零", "零"}},
      {"the last segment of all", "9999999", Region{"九", "九"}},
      {"a key longer than a segment", "13800130", std::nullopt},
      {"a zero byte is no digit", std::string("138\0" "013", 7), std::nullopt},
      {"the empty text", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(lookUp(map, c.key), c.region);
  }
  EXPECT_EQ(map.size(), 9u);
  EXPECT_EQ(map.regionCount(), 9u) << "上海-上海 still counts after its only segment moved on";
  // 1380014 and 1860200 were inserted separately with equal texts and still answer with the same
  // address.
  EXPECT_EQ(map.find("1380014"), map.find("1860200")) << "one record per region";
  // insert takes no area code, so the record's Code stays empty.
  EXPECT_EQ(map.find("1380014")->Code, "");
}

TEST(SegmentRegionMap, MoreRegionsThanASlotCanNumber) {
  // Slots number 65,534 regions; the segments of any further region still answer (through the
  // side table), and moving a segment between the two kinds of region keeps one entry.
  constexpr int kRegions = 70000;
  SegmentRegionMap map;
  // Every segment gets a city of its own, so the number of regions grows with i and region i
  // belongs to segment 1300000 + i.
  for (int i = 0; i < kRegions; ++i) map.insert(std::to_string(1300000 + i), "P", std::to_string(i));
  ASSERT_EQ(map.size(), static_cast<std::size_t>(kRegions));
  ASSERT_EQ(map.regionCount(), static_cast<std::size_t>(kRegions));
  // Counting from 0, 65533 is the last region a slot can number and 65534 the first one in the
  // side table; the neighbours catch an error of one.
  for (const int i : {0, 65532, 65533, 65534, 65535, kRegions - 1})
    EXPECT_EQ(lookUp(map, std::to_string(1300000 + i)), (Region{"P", std::to_string(i)})) << i;

  map.insert("1365535", "P", "0");             // from a side-table region to a slot
  map.insert("1300001", "P", "69999");         // from a slot to a side-table region
  map.insert("1365536", "P", "69998");         // from one side-table region to another
  EXPECT_EQ(lookUp(map, "1365535"), (Region{"P", "0"}));
  EXPECT_EQ(lookUp(map, "1300001"), (Region{"P", "69999"}));
  EXPECT_EQ(lookUp(map, "1365536"), (Region{"P", "69998"}));
  // Had a move left the old entry behind in the slot or the side table, the size would now exceed
  // 70000.
  EXPECT_EQ(map.size(), static_cast<std::size_t>(kRegions));
}

TEST(SegmentRegionMap, MemoryGrowsByBlocksOfSegments) {
  SegmentRegionMap map;
  const std::size_t empty = map.memoryBytes();
  map.insert("1380000", "广东", "深圳");
  const std::size_t oneBlock = map.memoryBytes();
  // A block has one 16-bit slot for each of 10000 segments, so the first insert costs at least
  // 20,000 bytes.
  EXPECT_GE(oneBlock - empty, 10000 * sizeof(std::uint16_t));
  // These are the other 9999 segments that begin with 138, all in the region already stored.
  for (int i = 1; i < 10000; ++i) map.insert(std::to_string(1380000 + i), "广东", "深圳");
  EXPECT_LT(map.memoryBytes() - oneBlock, 1000u) << "the segments of one block cost nothing more";
}

TEST(SegmentMapHolder, ReadersKeepTheirSnapshotAcrossAPublication) {
  SegmentMapHolder holder;
  const auto before = holder.snapshot();
  // A holder that has never been given a map still returns an empty one, so readers need no null
  // test.
  ASSERT_NE(before, nullptr);
  EXPECT_TRUE(before->empty());

  auto first = std::make_shared<SegmentRegionMap>();
  first->insert("1380013", "广东", "深圳");
  holder.publish(first);
  const auto kept = holder.snapshot();
  auto second = std::make_shared<SegmentRegionMap>();
  second->insert("1380013", "北京", "北京");
  second->insert("1380014", "北京", "北京");
  holder.publish(second);
  // The holder has moved on to the second map and the test drops its own pointer, so kept must
  // keep the first map alive by itself.
  first.reset();

  EXPECT_TRUE(before->empty());
  EXPECT_EQ(lookUp(*kept, "1380013"), (Region{"广东", "深圳"})) << "an older snapshot answers from its own map";
  EXPECT_EQ(kept->size(), 1u);
  EXPECT_EQ(lookUp(*holder.snapshot(), "1380013"), (Region{"北京", "北京"}));
  EXPECT_EQ(holder.snapshot()->size(), 2u);
  // Publishing null leads back to an empty map, not to a null snapshot.
  holder.publish(nullptr);
  ASSERT_NE(holder.snapshot(), nullptr);
  EXPECT_TRUE(holder.snapshot()->empty());
}

}  // namespace
}  // namespace vornix
