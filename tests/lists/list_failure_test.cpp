// Memory that runs out at any allocation of a list command: the command says so and leaves the
// list exactly as it was, or (when the failed allocation was not needed) does its whole work.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "failing_allocation.h"
#include "lists/list_ops.h"
#include "lists/parallel.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

bool sameEntries(const NumberList& a, const NumberList& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return false;
  return true;
}

//! Phone numbers in falling order, each twice, and some long texts that are no number; the sort
//! and the shuffle take enough of them for their parallel paths (several slices, the parallel
//! radix scatter, merges of shuffled chunks).
NumberList failureFixture(long long entries) {
  NumberList list;
  for (long long i = 0; i < entries; ++i) {
    if (i % 997 == 0) list.append("not a number " + std::to_string(i));
    else list.append(std::to_string(13999999999LL - (i % (entries / 2)) * 1000 - i % 2));
  }
  return list;
}

TEST(ListWorkFailures, AnAllocationFailingAnywhereLeavesTheListAsItWas) {
  test::TempDir dir;
  std::string filterLines;
  for (int i = 0; i < 3000; ++i) filterLines += std::to_string(13999999999LL - i * 3000) + "\n";
  filterLines += "not a number 997\nshort\n\n";  // every kind of text the filter's set holds
  const std::string filterFile = dir.write("filter.txt", filterLines);
  NullProgress quiet;  // with a sink the filter reads its file on a thread of its own
  struct Command {
    const char* name;
    long long entries;
    std::function<Result<void>(NumberList&)> run;
  };
  //! A command that counts what it removed, with the count left aside.
  auto uncounted = [](Result<std::size_t> r) -> Result<void> {
    if (!r) return r.failure();
    return {};
  };
  const Command commands[] = {
      {"sort", 140000, [](NumberList& l) { return sortNumbers(l); }},
      {"shuffle", 140000, [](NumberList& l) { return shuffleNumbers(l, 99, 4096); }},
      {"de-duplication", 600, [&](NumberList& l) { return uncounted(removeDuplicates(l)); }},
      {"target de-duplication", 600, [&](NumberList& l) { return uncounted(removeTargetDuplicates(l)); }},
      {"filter", 40000, [&](NumberList& l) { return uncounted(filterNumbers(l, filterFile, {.progress = &quiet})); }},
  };
  // The results do not depend on the thread count: made on one thread, they leave the pool of
  // threads unstarted. Each command then runs on more threads than the one before, so that
  // starting its threads is among its allocations that fail; and then on one thread.
  std::vector<NumberList> inputs, expected;
  setWorkerThreads(1);
  for (const Command& c : commands) {
    inputs.push_back(failureFixture(c.entries));
    expected.push_back(inputs.back());
    ASSERT_TRUE(c.run(expected.back())) << c.name;
    ASSERT_FALSE(sameEntries(expected.back(), inputs.back())) << c.name << " must change the list";
  }
  for (bool many : {true, false}) {
    for (std::size_t k = 0; k < std::size(commands); ++k) {
      const Command& c = commands[k];
      const unsigned threads = many ? static_cast<unsigned>(2 + k) : 1;
      setWorkerThreads(threads);
      SCOPED_TRACE(testing::Message() << c.name << " on " << threads << " threads");
      for (std::size_t skip = 0;; ++skip) {
        ASSERT_LT(skip, 100000u);
        NumberList list = inputs[k];
        test::failAllocation({skip});
        const Result<void> r = c.run(list);
        const bool failedAnAllocation = !test::allocationFailurePending();
        test::cancelAllocationFailure();
        if (!r) {
          EXPECT_EQ(r.failure(), outOfMemoryError()) << "allocation " << skip;
          ASSERT_TRUE(sameEntries(list, inputs[k])) << "allocation " << skip << " failed and changed the list";
        } else {
          ASSERT_TRUE(sameEntries(list, expected[k])) << "allocation " << skip << " failed and the result is wrong";
        }
        if (!failedAnAllocation) break;  // every allocation of the command has failed once
      }
    }
  }
  setWorkerThreads(0);
}

}  // namespace
}  // namespace vornix
