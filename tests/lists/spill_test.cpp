// List work through temporary files within the memory given: a partition far larger than the
// memory (one text repeated, or a range drawn from a sample that tells nothing of the rest) is
// split again instead of being read back whole, and the result is still that of the work in
// memory. What is read back at once shows in the largest allocation.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "failing_allocation.h"
#include "lists/line_writer.h"
#include "lists/list_ops.h"
#include "lists/number_list.h"
#include "lists/parallel.h"
#include "lists/spill.h"
#include "lists/spill_sort.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

constexpr std::uint64_t kMemory = std::uint64_t{64} << 10;
//! Reading one of the skewed partitions whole takes an allocation of about half a megabyte (16 bytes
//! an entry); what the work holds within kMemory takes no allocation near this.
constexpr std::size_t kLargestWithin = std::size_t{300} << 10;

//! Compares what it is handed, as lines, with the lines it expects, without allocating.
class ExpectedLines final : public TextSink {
public:
  explicit ExpectedLines(std::string_view lines) : want_(lines) {}
  void put(std::string_view text) override {
    match(text);
    match("\n");
  }
  void putLines(std::string& lines) override { match(lines); }
  std::string_view lineEnd() const override { return "\n"; }
  bool complete() const { return !failed_ && at_ == want_.size(); }

private:
  void match(std::string_view bytes) {
    failed_ = failed_ || want_.substr(at_, bytes.size()) != bytes;
    at_ += bytes.size();
  }
  std::string_view want_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

std::string linesOf(const NumberList& list) {
  std::string lines;
  for (std::size_t i = 0; i < list.size(); ++i) lines.append(list[i]).push_back('\n');
  return lines;
}

class Threads {
public:
  explicit Threads(unsigned count) { setWorkerThreads(count); }
  ~Threads() { setWorkerThreads(0); }
};

TEST(SpillBeyondMemory, ASkewedPartitionIsSplitAndReadBackWithinTheMemoryGiven) {
  // De-duplication: one number that fills its bucket, beside numbers, empty lines, letters and
  // long texts. The sort: values that all fall into the last range of a sample of the smallest.
  NumberList repeated, ascending;
  for (int i = 0; i < 30000; ++i) {
    repeated.append(i % 20 ? "13800000042" : i % 60 == 0 ? std::string() : i % 100 == 0 ? "ab" + std::to_string(i % 7)
                                         : i % 140 == 0 ? std::string(30, 'x') + std::to_string(i % 11)
                                                        : std::to_string(13900000000LL + i * 7919LL % 3001));
    ascending.append(std::to_string(13000000000LL + (i * 7919LL % 30000) / 3 * 3) + (i % 40 ? "" : " "));
  }
  NumberList distinct;
  ListAppender appender(distinct);
  const Result<std::size_t> removed = forEachDistinct(repeated, appender);
  ASSERT_TRUE(removed);
  NumberList sorted = ascending;
  ASSERT_TRUE(sortNumbers(sorted));
  const std::string wantDistinct = linesOf(distinct), wantSorted = linesOf(sorted);
  std::vector<std::int64_t> head;
  for (int v = 0; v < 300; ++v) head.push_back(v);
  const ValueRanges ranges(head);

  for (const unsigned threads : {1u, 4u}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const Threads use(threads);
    test::TempDir dir;
    SpillFolder folder;
    ASSERT_TRUE(folder.create(dir.path().string()));
    SpillPartitions buckets(folder, "bucket-", 256), byValue(folder, "range-", ranges.count());
    ASSERT_TRUE(buckets.open());
    ASSERT_TRUE(byValue.open());
    for (std::size_t i = 0; i < repeated.size(); ++i) buckets.putByBucket(repeated[i]);
    for (std::size_t i = 0; i < ascending.size(); ++i) byValue.put(ranges.partOf(ascending[i]), ascending[i]);
    ASSERT_TRUE(buckets.finish());
    ASSERT_TRUE(byValue.finish());

    ExpectedLines survivors(wantDistinct);
    test::takeLargestAllocation();
    const Result<std::size_t> spilled = forEachDistinctSpilled(buckets, kMemory, survivors);
    EXPECT_LT(test::takeLargestAllocation(), kLargestWithin) << "dedup";
    ASSERT_TRUE(spilled) << spilled.error();
    EXPECT_EQ(spilled.value(), removed.value());
    EXPECT_TRUE(survivors.complete());

    LineWriter out("\n");
    ASSERT_TRUE(out.open(dir.file("sorted.txt")));
    test::takeLargestAllocation();
    const Result<void> put = putSortedSpilled(byValue, ranges, kMemory, out);
    EXPECT_LT(test::takeLargestAllocation(), kLargestWithin) << "sort";
    ASSERT_TRUE(put) << put.error();
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(test::readFile(dir.file("sorted.txt")) == wantSorted);
  }
}

}  // namespace
}  // namespace vornix
