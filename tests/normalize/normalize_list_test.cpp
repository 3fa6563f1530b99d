/*
 * Runs normalizeList over ten mixed entries and checks the rewritten list, the counts and the
 * refused entries, which must come out alike for each thread count and batch size tried. A
 * recording progress sink also triggers the stop: it sets the flag that the same WorkControl gives
 * to the work, so the stop falls at a known batch edge. A last test covers an entry that shrinks.
 */
#include "normalize/normalize_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/parallel.h"
#include "support/number_lists.h"

namespace vornix {
namespace {

using test::contents;
using test::listOf;

// Appends to `calls` without a lock, so the calls must arrive one at a time.
class RecordedProgress : public ProgressSink {
public:
  void start(std::int64_t total) override { calls.push_back("start " + std::to_string(total)); }
  void position(std::int64_t reached) override {
    calls.push_back("position " + std::to_string(reached));
    // The position is recorded before the flag is set, so the stopping position is the last call
    // if the work obeys at once.
    if (stop && reached >= stopAt) stop->store(true);
  }
  void done() override { calls.push_back("done"); }
  std::vector<std::string> calls;
  StopFlag* stop = nullptr;
  std::int64_t stopAt = 0;
};

// The order matters to the tests: entries 0, 3, 6 and 9 are rewritten, 1 is canonical, 2 and 5 are
// blank, and 4, 7 and 8 are refused.
NumberList messyList() {
  return listOf({"+86 138 0013 8000", "13900139000", "", "张三 13811112222", "1.38001380E+10", "  ",
                 "(010)12345678", "13800138000 13900139000", "abc", "138-0013-8000"});
}

TEST(NormalizeList, RewritesInPlaceKeepsTheRestAndListsTheUnreadable) {
  const std::vector<std::string> expected = {"13800138000", "13900139000", "", "13811112222", "1.38001380E+10", "  ",
                                             "01012345678", "13800138000 13900139000", "abc", "13800138000"};
  for (const unsigned threads : {1u, 4u}) {
    setWorkerThreads(threads);
    for (const std::size_t batch : {std::size_t{1}, std::size_t{3}, kNormalizeBatch}) {
      NumberList list = messyList();
      RecordedProgress progress;
      Result<ListNormalization> result = normalizeList(list, WorkControl{&progress, nullptr, batch});
      ASSERT_TRUE(result) << result.error();
      const ListNormalization& r = result.value();
      EXPECT_EQ(contents(list), expected) << threads << " threads, batch " << batch;
      EXPECT_EQ(r.rewritten, 4u);
      EXPECT_EQ(r.canonical, 1u);
      EXPECT_EQ(r.blank, 2u);
      ASSERT_EQ(r.rejected.size(), 3u);
      // Indexes count over the whole list: with batches of 3, entry 7 is the second of its batch
      // but is still reported as 7.
      EXPECT_EQ(r.rejected[0].index, 4u);
      EXPECT_EQ(r.rejected[0].reason, NormalizeReason::ScientificDigitsLost);
      EXPECT_EQ(r.rejected[1].index, 7u);
      EXPECT_EQ(r.rejected[1].reason, NormalizeReason::SeveralNumbers);
      EXPECT_EQ(r.rejected[2].index, 8u);
      EXPECT_EQ(r.rejected[2].reason, NormalizeReason::NoNumber);
      // Ten entries make batches of 3, 3, 3 and 1, so the last step is short.
      if (batch == 3) {
        EXPECT_EQ(progress.calls, (std::vector<std::string>{"start 10", "position 3", "position 6", "position 9",
                                                            "position 10", "done"}));
      }
    }
  }
  setWorkerThreads(0);
}

TEST(NormalizeList, AStopAfterTheFirstBatchLeavesTheWholeListAsItWas) {
  NumberList list = messyList();
  StopFlag stop{false};
  RecordedProgress progress;
  progress.stop = &stop;
  progress.stopAt = 3;
  // Entry 0 needs rewriting and lies in the first batch, so a rewrite made before the stop would
  // show in the comparison with a fresh list.
  const Result<ListNormalization> r = normalizeList(list, WorkControl{&progress, &stop, 3});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.errorKind(), ErrorKind::Stopped);
  EXPECT_EQ(contents(list), contents(messyList()));
  EXPECT_EQ(progress.calls.back(), "position 3");
}

TEST(NormalizeList, ALongEntryBecomesAShortOne) {
  // An entry kept out of line (over 12 bytes) whose number is rewritten inline.
  NumberList list = listOf({"客户：张三，电话 138 0013 8000，北京", "13900139000"});
  const Result<ListNormalization> r = normalizeList(list);
  EXPECT_EQ(contents(list), (std::vector<std::string>{"13800138000", "13900139000"}));
  ASSERT_TRUE(r);
  EXPECT_EQ(r.value().rewritten, 1u);
}

}  // namespace
}  // namespace vornix
