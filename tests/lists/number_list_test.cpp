#include "lists/number_list.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/number_lists.h"

namespace vornix {
namespace {

using test::contents;

NumberList listOf(const std::vector<std::string>& items) {
  NumberList list;
  for (const auto& s : items) list.append(s);
  return list;
}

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

TEST(NumberList, AppendsARangeOfAnotherList) {
  const NumberList from = listOf(kMixed);
  NumberList to = listOf({"x"});
  to.append(from, 2, 3);
  to.append(from, 8, 0);
  EXPECT_EQ(contents(to), (std::vector<std::string>{"x", kMixed[2], kMixed[3], kMixed[4]}));
}

TEST(NumberList, ExchangesPermutesClearsAndSwaps) {
  NumberList list = listOf(kMixed);
  list.exchange(0, 4);
  EXPECT_EQ(list[0], kMixed[4]);
  EXPECT_EQ(list[4], kMixed[0]);
  list.exchange(0, 4);
  EXPECT_EQ(contents(list), kMixed);

  const std::vector<std::uint32_t> reversed = {7, 6, 5, 4, 3, 2, 1, 0};
  list.permute(reversed);
  EXPECT_EQ(contents(list), std::vector<std::string>(kMixed.rbegin(), kMixed.rend()));

  NumberList other = listOf({"x"});
  list.swap(other);
  EXPECT_EQ(contents(list), std::vector<std::string>{"x"});
  EXPECT_EQ(other.size(), kMixed.size());
  other.clear();
  EXPECT_TRUE(other.empty());
  EXPECT_EQ(other.memoryBytes(), 0u);
  other.append(std::string(30, 'k'));
  EXPECT_EQ(other[0], std::string(30, 'k'));
}

TEST(NumberList, RemoveIfKeepsTheOrderOfTheRest) {
  NumberList list = listOf(kMixed);
  const size_t removed = list.removeIf([](std::string_view s, size_t) { return s.size() > 11; });
  EXPECT_EQ(removed, 3u);
  EXPECT_EQ(contents(list), (std::vector<std::string>{"13800138000", "", std::string("a\0b", 3), "abc", "\xEF\xBB\xBF" "1"}));
}

TEST(NumberList, RemoveIfReportsEveryStep) {
  NumberList list;
  for (int i = 0; i < 10; ++i) list.append(std::to_string(i));
  RecordingSink sink;
  list.removeIf([](std::string_view s, size_t) { return s == "3"; }, &sink, 4);
  EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{1, 5, 9}));
  EXPECT_EQ(list.size(), 9u);
}

TEST(NumberList, RemoveIfBackwardSeesTheSizeOfAOneAtATimeWalk) {
  NumberList list = listOf({"a", "x", "b", "x", "x", "c"});
  std::vector<std::pair<size_t, size_t>> seen;  // index, size at that moment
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
  const size_t moved = from.moveIf([](std::string_view, size_t i) { return i == 1 || i == 4; }, to, &sink, 2);
  EXPECT_EQ(moved, 2u);
  EXPECT_EQ(contents(from), (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_EQ(contents(to),
            (std::vector<std::string>{"old", std::string(13, 'o'), std::string(20, '2'), "5" + std::string(15, '5')}));
  EXPECT_EQ(sink.positions, (std::vector<std::int64_t>{1, 3, 5}));
}

TEST(NumberList, EmptyListEditsAreHarmless) {
  NumberList list, to;
  EXPECT_EQ(list.removeIf([](std::string_view, size_t) { return true; }), 0u);
  EXPECT_EQ(list.removeIfBackward([](std::string_view, size_t, size_t) { return true; }), 0u);
  EXPECT_EQ(list.moveIf([](std::string_view, size_t) { return true; }, to), 0u);
  list.append(list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace vornix
