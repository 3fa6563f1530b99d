/*
 * Pins the edge cases of the text helpers and of `RandomIndex`. Most tests run a table of cases
 * through one helper and print the case's label or input on a failure, so a new edge case is a new
 * row. The helpers take plain values and share no state; `AppendWithSeparator` is the exception,
 * as it also changes the text handed to it. The random test can't compare with fixed results, so
 * it checks the range and that each value turns up.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include "common/random.h"

namespace vornix {
namespace {

TEST(SplitAt, CutsAtTheFirstSeparator) {
  struct Case {
    const char* what;
    std::string text, separator, left, right;
  };
  const Case cases[] = {
      {"area code and number", "021-123", "-", "021", "123"},
      {"separator absent: all on the right", "abc", "-", "", "abc"},
      {"separator last: empty right", "abc-", "-", "abc", ""},
      {"separator first: empty left", "-abc", "-", "", "abc"},
      {"only the first separator cuts", "a-b-c", "-", "a", "b-c"},
      {"empty text", "", "-", "", ""},
      {"blank separator", "0755 广东-深圳", " ", "0755", "广东-深圳"},
      {"longer separator: right starts one byte after its start", "a::b", "::", "a", ":b"},
  };
  for (const Case& c : cases) {
    // With "a::b" and "::" the cut is found at index 1: the left part is "a", the right part
    // starts at index 2 and keeps the second colon.
    auto [left, right] = SplitAt(c.text, c.separator);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(right, c.right) << c.what;
  }
}

TEST(AppendWithSeparator, SeparatesOnlyBetweenItems) {
  // Starts empty, which is how the helper knows that the first item takes no separator.
  std::string acc;
  EXPECT_EQ(AppendWithSeparator(acc, "x", " or "), "x");
  EXPECT_EQ(AppendWithSeparator(acc, "y", " or "), "x or y");
  EXPECT_EQ(acc, "x or y");
}

TEST(TextAfterLastAndBeforeLast, CutAtTheLastCharacter) {
  struct Case {
    const char* what;
    std::string text;
    std::string after, before;
  };
  const Case cases[] = {
      {"several dots", "archive.tar.gz", "gz", "archive.tar"},
      {"extension in capitals", "a.b.TXT", "TXT", "a.b"},
      {"no dot", "name", "", "name"},
      {"dot last", "name.", "", "name"},
      {"dot only first", ".txt", "txt", ""},
      {"empty text", "", "", ""},
      {"export name", "list.part1.txt", "txt", "list.part1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TextAfterLast(c.text, '.', ""), c.after) << c.what;
    EXPECT_EQ(TextBeforeLast(c.text, '.'), c.before) << c.what;
  }
  // The table passes "" as the fallback, which looks the same as nothing after a final dot. A
  // distinct fallback shows that it's returned when the character is absent.
  EXPECT_EQ(TextAfterLast("name", '.', "none"), "none");
}

TEST(WithTrailingBackslash, AppendsTheSeparatorOnce) {
  struct Case {
    const char* what;
    std::string path, expected;
  };
  // Empty and blank-only paths come back unchanged; adding the separator to an empty path would
  // turn it into the root folder.
  const Case cases[] = {
      {"folder without separator", "/opt/vornix", "/opt/vornix/"},
      {"folder with separator", "/opt/vornix/", "/opt/vornix/"},
      {"root", "/", "/"},
      {"ends in a Chinese character", "/data/号码", "/data/号码/"},
      {"three blanks", "   ", "   "},
      {"empty", "", ""},
      {"control characters only", "\t\r\n", "\t\r\n"},
      {"trailing blank is kept and followed", "/a ", "/a /"},
      {"a stray continuation byte is part of the last character", "/a/\x80", "/a/\x80/"},
  };
  for (const Case& c : cases) EXPECT_EQ(WithTrailingBackslash(c.path), c.expected) << c.what;
}

TEST(ParseInteger, AcceptsOnlyWholeDecimalIntegers) {
  struct Case {
    const char* text;
    long long expected;
  };
  // The largest `long long` parses, and one more gives the fallback instead of wrapping round. The
  // fallback is -1, so the negative row uses -42, which can't be mistaken for it.
  const Case cases[] = {
      {"13800138000", 13800138000LL}, {"-42", -42}, {"+7", 7}, {"007", 7},
      {"9223372036854775807", 9223372036854775807LL}, {"9223372036854775808", -1},
      {"1234567890123456789012345", -1}, {"", -1}, {"abc", -1}, {"12a", -1}, {" 5", -1}, {"5 ", -1},
      {"+", -1}, {"-", -1}, {"+-5", -1}, {"1.5", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(parseInteger(c.text, -1), c.expected) << '"' << c.text << '"';
  EXPECT_EQ(parseInt32("2147483647", 0), 2147483647);
  EXPECT_EQ(parseInt32("2147483648", 0), 0);
  // The smallest `int` is written as a difference because 2147483648 itself doesn't fit an `int`.
  EXPECT_EQ(parseInt32("-2147483648", 0), -2147483647 - 1);
}

TEST(RandomIndex, StaysWithinOneToN) {
  EXPECT_EQ(RandomIndex(1), 1);
  EXPECT_EQ(RandomIndex(0), 0);
  EXPECT_EQ(RandomIndex(-3), -3);
  // Indexed by the drawn value, so slot 0 stays unused. The range assertions come before the write
  // and keep a bad draw from indexing outside the array.
  bool seen[11] = {};
  for (int i = 0; i < 2000; ++i) {
    const int r = RandomIndex(10);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 10);
    seen[r] = true;
  }
  for (int v = 1; v <= 10; ++v) EXPECT_TRUE(seen[v]) << v << " was never drawn";
}

}  // namespace
}  // namespace vornix
