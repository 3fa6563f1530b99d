/*
 * Checks which index findEntry returns for a text, a prefix or a mask with '?', searched from a
 * start index on and wrapping to the front. A small table covers the matching rules; a large list
 * then checks that the answer stays the same on 1, 2 and 7 threads, and that a set stop flag ends
 * the search.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/list_find.h"
#include "lists/parallel.h"

namespace vornix {
namespace {

NumberList listOf(const std::vector<std::string>& entries) {
  NumberList list;
  for (const std::string& e : entries) list.append(e);
  return list;
}

TEST(FindEntry, AnEntryAPrefixOrAMaskFromAnIndexOnWrappingToTheStart) {
  const NumberList list = listOf({"13800000001", "", "0755123456", "13912345678", "13800000001", "1381234"});
  // A mask matches as a prefix too: "?3" from index 2 skips "0755123456" and finds "13912345678"
  // at 3. The empty text finds nothing, although entry 1 is empty, and a start index past the end
  // (99) begins at 0.
  const struct {
    const char* text;
    std::size_t from;
    std::optional<std::size_t> found;
  } cases[] = {
      {"13800000001", 0, 0},  {"13800000001", 1, 4},    {"13800000001", 5, 0}, {"139", 0, 3},
      {"0755", 3, 2},         {"138????0001", 1, 4},   {"1381234", 0, 5},     {"13812345", 0, std::nullopt},
      {"?", 0, 0},            {"?3", 2, 3},            {"", 0, std::nullopt}, {"9", 0, std::nullopt},
      {"13800000001", 99, 0},
  };
  for (const auto& c : cases) {
    const Result<std::optional<std::size_t>> r = findEntry(list, c.text, c.from);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value(), c.found) << "\"" << c.text << "\" from " << c.from;
  }
}

// Cut into parts on several threads, the first match in list order still wins, whichever part
// finds one first; a stop ends the find as stopped.
TEST(FindEntry, TheFirstMatchInListOrderWinsOnEveryThreadCount) {
  NumberList list;
  // Entry i is 13800000000 + i, so the last digits of a number give its index.
  for (int i = 0; i < 100000; ++i) list.append(std::to_string(13800000000LL + i));
  list.append("19900000000");  // near the end: every part before it searches in vain
  for (int i = 0; i < 3; ++i) list.append("19900000000");
  for (unsigned threads : {1u, 2u, 7u}) {
    setWorkerThreads(threads);
    EXPECT_EQ(findEntry(list, "199", 0).value(), std::optional<std::size_t>(100000)) << threads;
    // Starting at the second of the four equal entries must give that one, not the first.
    EXPECT_EQ(findEntry(list, "199", 100001).value(), std::optional<std::size_t>(100001)) << threads;
    EXPECT_EQ(findEntry(list, "138000000??", 50).value(), std::optional<std::size_t>(50)) << threads;
    // None of the entries from 100000 on match this mask, so the search wraps and finds index 0.
    EXPECT_EQ(findEntry(list, "138000000??", 100000).value(), std::optional<std::size_t>(0)) << threads;
  }
  setWorkerThreads(0);
  StopFlag stop{true};
  const Result<std::optional<std::size_t>> stopped = findEntry(list, "199", 0, WorkControl{nullptr, &stop});
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.errorKind(), ErrorKind::Stopped);
}

}  // namespace
}  // namespace vornix
