/*
 * Checks how NumberList stores, copies and edits its entries, by comparing its contents with plain
 * vectors of strings. Most tests start from kMixed, whose entries lie on both sides of the longest
 * inline length, so that short entries and those in the arena go through the same calls. The edits
 * that take a predicate are checked for what they remove or move, for the order of what stays and
 * for the progress they report. The last part makes predicates, sinks and allocations fail midway
 * and checks that no entry is lost or doubled.
 */
#include "lists/number_list.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "failing_allocation.h"
#include "support/number_lists.h"

namespace vornix {
namespace {

using test::contents;

NumberList listOf(const std::vector<std::string>& items) {
  NumberList list;
  for (const auto& s : items) list.append(s);
  return list;
}

// Keeps the reported positions in order, so that a test can compare the whole sequence and not
// just the last one.
class RecordingSink : public ProgressSink {
public:
  std::vector<std::int64_t> positions;
  void start(std::int64_t) override {}
  void position(std::int64_t p) override { positions.push_back(p); }
  void done() override {}
};

// Short and long entries side by side: 12 bytes is the longest inline entry.
const std::vector<std::string> kMixed = {
    "13800138000", "", "075512345678", "0755123456789", std::string(300, 'x'), std::string("a\0b", 3), "abc", "\xEF\xBB\xBF" "1",
};

TEST(NumberList, KeepsEntriesByteForByte) {
  NumberList list = listOf(kMixed);
  // Without the length of 3 the view would end before the zero byte and hold a single z.
  list.append(std::string_view("z\0z", 3));
  ASSERT_EQ(list.size(), kMixed.size() + 1);
  std::vector<std::string> all = contents(list);
  EXPECT_EQ(all.back(), std::string("z\0z", 3));
  all.pop_back();
  EXPECT_EQ(all, kMixed);
}

TEST(NumberList, RefusesAnEntryItsLengthCannotHold) {
  // Address space without memory behind it: the entry is refused before a byte of it is read.
  const std::size_t size = NumberList::kMaxEntryBytes + 1;
  // The size is one byte past the limit. A read-only private mapping provides a valid range that
  // long without the memory being filled first, as a std::string would need.
  void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(bytes, MAP_FAILED);
  NumberList list = listOf({"1"});
  EXPECT_THROW(list.append(std::string_view(static_cast<const char*>(bytes), size)), std::length_error);
  ::munmap(bytes, size);
  EXPECT_EQ(contents(list), std::vector<std::string>{"1"});
}

TEST(NumberList, AppendsListsIncludingItself) {
  NumberList a = listOf(kMixed);
  NumberList b = listOf({"1", std::string(20, 'y')});
  a.append(b);
  // The list is source and target at once: only the 10 entries present at the call may be copied,
  // giving 20, although the list grows meanwhile.
  a.append(a);
  std::vector<std::string> expected = kMixed;
  expected.push_back("1");
  expected.push_back(std::string(20, 'y'));
  std::vector<std::string> twice = expected;
  twice.insert(twice.end(), expected.begin(), expected.end());
  EXPECT_EQ(contents(a), twice);
  EXPECT_EQ(contents(b), (std::vector<std::string>{"1", std::string(20, 'y')}));

  // An entry appended from a view into the same list survives the list's growth.
  NumberList c = listOf({std::string(50, 'q')});
  for (int i = 0; i < 100; ++i) c.append(c[0]);
  for (size_t i = 0; i < c.size(); ++i) ASSERT_EQ(c[i], std::string(50, 'q'));
}

TEST(NumberList, AParallelCopyHoldsEveryEntryOfSlicesLargerThanOne) {
  // Records and arena of several slices each, long entries among short ones.
  NumberList list;
  // Each third entry has 20 to 26 bytes and lies in the arena; the others are 11 digits and stay
  // inline.
  for (int i = 0; i < 400000; ++i) list.append(i % 3 ? std::to_string(13800000000LL + i) : std::string(20 + i % 7, 'a' + i % 26));
  const NumberList copy = list.parallelCopy();
  EXPECT_EQ(test::contents(copy), test::contents(list));
  EXPECT_TRUE(NumberList().parallelCopy().empty());
}

TEST(NumberList, AppendsARangeOfAnotherList) {
  const NumberList from = listOf(kMixed);
  NumberList to = listOf({"x"});
  to.append(from, 2, 3);
  // Index 8 is one past the last entry of kMixed, which is a valid start for a count of 0 and adds
  // nothing.
  to.append(from, 8, 0);
  EXPECT_EQ(contents(to), (std::vector<std::string>{"x", kMixed[2], kMixed[3], kMixed[4]}));
}

TEST(NumberList, ExchangesPermutesClearsAndSwaps) {
  NumberList list = listOf(kMixed);
  // Entry 0 is inline and entry 4 has 300 bytes, so the exchange crosses the two ways of storing;
  // a second one must undo it.
  list.exchange(0, 4);
  EXPECT_EQ(list[0], kMixed[4]);
  EXPECT_EQ(list[4], kMixed[0]);
  list.exchange(0, 4);
  EXPECT_EQ(contents(list), kMixed);

  const std::vector<std::uint32_t> reversed = {7, 6, 5, 4, 3, 2, 1, 0};
  // A reversal is its own inverse, so reading the indices as sources or as targets gives the same
  // order.
  list.permute(reversed);
  EXPECT_EQ(contents(list), std::vector<std::string>(kMixed.rbegin(), kMixed.rend()));

  NumberList other = listOf({"x"});
  list.swap(other);
  EXPECT_EQ(contents(list), std::vector<std::string>{"x"});
  EXPECT_EQ(other.size(), kMixed.size());
  other.clear();
  EXPECT_TRUE(other.empty());
  // clear() has to give the memory back, not just set the size to 0, and the list must then be
  // able to grow again from nothing.
  EXPECT_EQ(other.memoryBytes(), 0u);
  other.append(std::string(30, 'k'));
  EXPECT_EQ(other[0], std::string(30, 'k'));
}

TEST(NumberList, RemoveIfKeepsTheOrderOfTheRest) {
  NumberList list = listOf(kMixed);
  // Entries 2, 3 and 4 go, with 12, 13 and 300 bytes; the number of exactly 11 digits stays.
  const size_t removed = list.removeIf([](std::string_view s, size_t) { return s.size() > 11; });
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(contents(list), (std::vector<std::string>{"13800138000", "", std::string("a\0b", 3), "abc", "\xEF\xBB\xBF" "1"}));
}

TEST(NumberList, RemoveIfReportsEveryStep) {
  NumberList list;
  for (int i = 0; i < 10; ++i) list.append(std::to_string(i));
  RecordingSink sink;
  list.removeIf([](std::string_view s, size_t) { return s == "3"; }, {.progress = &sink, .step = 4});
  // Positions count from 1 and follow the entries walked, not those kept: a step of 4 over 10
  // entries reports 1, 5 and 9, and removing the fourth entry shifts nothing.
  EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{1, 5, 9}));
  EXPECT_EQ(list.size(), 9u);
}

TEST(NumberList, RemoveIfBackwardSeesTheSizeOfAOneAtATimeWalk) {
  NumberList list = listOf({"a", "x", "b", "x", "x", "c"});
  std::vector<std::pair<size_t, size_t>> seen;  // index, size at that moment
  // The size passed in drops only after a removal: the x at index 1 still sees 4, and a at index 0
  // then sees 3.
  const size_t removed = list.removeIfBackward([&](std::string_view s, size_t i, size_t sizeNow) {
    seen.emplace_back(i, sizeNow);
    return s == "x";
  });
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(contents(list), (std::vector<std::string>{"a", "b", "c"}));
  // Walking back and deleting: 6 entries at "c", then 6 at index 4 (deleted), 5 at index 3 ...
  const std::vector<std::pair<size_t, size_t>> expected = {{5, 6}, {4, 6}, {3, 5}, {2, 4}, {1, 4}, {0, 3}};
  EXPECT_EQ(seen, expected);
}

TEST(NumberList, MoveIfAppendsMatchesInTheirOrder) {
  NumberList from = listOf({"1", std::string(20, '2'), "3", "4", "5" + std::string(15, '5')});
  NumberList to = listOf({"old", std::string(13, 'o')});
  RecordingSink sink;
  // The predicate gets indices from before the edit, so index 4 still means the last entry after
  // entry 1 has been moved out.
  const size_t moved = from.moveIf([](std::string_view, size_t i) { return i == 1 || i == 4; }, to, {.progress = &sink, .step = 2});
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(contents(from), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(contents(to),
            (std::vector<std::string>{"old", std::string(13, 'o'), std::string(20, '2'), "5" + std::string(15, '5')}));
  EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{1, 3, 5}));
}

TEST(NumberList, AnEditCutShortLeavesEveryEntryOnceInOrder) {
  // Entries at even indices match; the failure comes as entry `failAt` is reached or judged.
  // Whatever fails, `from` must end as its unmatched entries before failAt and then every entry
  // from failAt on, with no stale copy of a moved entry left between them.
  std::vector<std::string> entries = kMixed;
  entries.insert(entries.end(), {"13800138000", std::string(40, 'L'), "7", "8", std::string(13, 'm'), "9"});
  enum class Failure { Predicate, Sink, TargetGrowth };
  struct Case {
    const char* name;
    bool move;  // moveIf, else removeIf
    Failure failure;
    size_t failAt;
  };
  const std::vector<Case> cases = {
      {"moveIf: the predicate throws", true, Failure::Predicate, 7},
      {"moveIf: the sink throws", true, Failure::Sink, 9},
      {"moveIf: the target cannot grow", true, Failure::TargetGrowth, 8},
      {"moveIf: a failure at the first entry", true, Failure::Predicate, 0},
      {"moveIf: a failure at the last entry", true, Failure::TargetGrowth, 12},
      {"removeIf: the predicate throws", false, Failure::Predicate, 7},
      {"removeIf: the sink throws", false, Failure::Sink, 4},
  };
  // The failAt values depend on this length: 12 is the last index that matches. A growth failure
  // needs an even failAt, because only a matching entry is moved into the target.
  ASSERT_EQ(entries.size(), 14u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NumberList from = listOf(entries);
    NumberList to = listOf({"old", std::string(20, 'o')});
    std::vector<std::string> expectedTo = contents(to), expectedFrom;
    for (size_t i = 0; i < c.failAt; ++i) (i % 2 == 0 ? expectedTo : expectedFrom).push_back(entries[i]);
    expectedFrom.insert(expectedFrom.end(), entries.begin() + static_cast<std::ptrdiff_t>(c.failAt), entries.end());
    // removeIf drops its matches and never touches `to`.
    if (!c.move) expectedTo = contents(to);
    // Room for the moves before failAt only: the move at failAt has to grow the target.
    to.reserve(to.size() + (c.failAt + 1) / 2);

    // Positions count from 1, so entry failAt is reported as failAt + 1; the -1 of the other cases
    // matches no position. The report must come before the entry is removed, since in the removeIf
    // case entry 4 matches and is still expected in `from`.
    class ThrowingSink : public ProgressSink {
    public:
      explicit ThrowingSink(std::int64_t at) : at_(at) {}
      void start(std::int64_t) override {}
      void position(std::int64_t p) override {
        if (p == at_) throw std::runtime_error("sink failed");
      }
      void done() override {}

    private:
      std::int64_t at_;
    } sink(c.failure == Failure::Sink ? static_cast<std::int64_t>(c.failAt + 1) : -1);
    auto pred = [&](std::string_view, size_t i) {
      if (i == c.failAt && c.failure == Failure::Predicate) throw std::runtime_error("predicate failed");
      // Armed just before the match is returned, so that the next allocation is the one by which
      // the target grows.
      if (i == c.failAt && c.failure == Failure::TargetGrowth) test::failNextAllocation();
      return i % 2 == 0;
    };
    if (c.move) EXPECT_ANY_THROW(from.moveIf(pred, to, {.progress = &sink, .step = 1}));
    else EXPECT_ANY_THROW(from.removeIf(pred, {.progress = &sink, .step = 1}));
    EXPECT_EQ(contents(from), expectedFrom);
    EXPECT_EQ(contents(to), expectedTo);
    // The lists stay usable: the walk can be finished.
    from.moveIf([](std::string_view, size_t) { return true; }, to);
    EXPECT_TRUE(from.empty());
    EXPECT_EQ(to.size(), expectedTo.size() + expectedFrom.size());
  }
}

TEST(NumberList, AnAppendThatRunsOutOfMemoryAppendsNothing) {
  // Long entries make the arena grow again and again; whichever allocation fails, the list
  // either gains every entry or stays as it was.
  std::vector<std::string> added;
  for (int i = 0; i < 40; ++i) added.push_back(i % 3 ? std::to_string(i) : std::string(20 + i, 'a' + i % 26));
  const NumberList from = listOf(added);
  const std::vector<std::string> before = {"13800138000", std::string(30, 'x')};
  std::vector<std::string> after = before;
  after.insert(after.end(), added.begin(), added.end());
  // Each pass starts from a fresh list and lets one more allocation succeed before the failure.
  // The loop ends with the first pass in which append finishes before the failure comes due; the
  // bound of 1000 keeps it from running forever.
  for (std::size_t skip = 0;; ++skip) {
    ASSERT_LT(skip, 1000u);
    NumberList to = listOf(before);
    test::failAllocation({skip});
    bool threw = false;
    try {
      to.append(from);
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    // This has to be read before the cancel, which clears the pending state, and the cancel has to
    // come before contents(), which allocates too.
    const bool failed = !test::allocationFailurePending();
    test::cancelAllocationFailure();
    // The choice rests on `threw`: an append that returns normally must have added everything,
    // even if an allocation failed on the way.
    EXPECT_EQ(contents(to), threw ? before : after) << "allocation " << skip;
    if (!failed) break;
  }
}

TEST(NumberList, EmptyListEditsAreHarmless) {
  NumberList list, to;
  // The predicates match everything, so a count of 0 can come only from the list having no
  // entries.
  EXPECT_EQ(list.removeIf([](std::string_view, size_t) { return true; }), 0u);
  EXPECT_EQ(list.removeIfBackward([](std::string_view, size_t, size_t) { return true; }), 0u);
  EXPECT_EQ(list.moveIf([](std::string_view, size_t) { return true; }, to), 0u);
  list.append(list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vornix
