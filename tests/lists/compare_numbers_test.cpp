/*
 * Runs CompareNumbers over a table of text pairs and compares each pair in both orders. The
 * expected values are exact, so a result has to be -1, 0 or 1 and not just carry the right sign.
 */
#include "lists/compare_numbers.h"

#include <gtest/gtest.h>

namespace vornix {
namespace {

TEST(CompareNumbers, OrdersByValueWithNonNumbersAsZero) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
    const char* what;
  };
  const Case cases[] = {
      {"999", "1000", -1, "different lengths by value"},
      {"20", "3", 1, "not textual"},
      {"abc", "3", -1, "letters count as 0"},
      {"abc", "", 0, "letters and empty are both 0"},
      {"1234567890123456789012345", "1", -1, "25 digits are out of range: 0"},
      {"1234567890123456789012345", "0", 0, "25 digits equal 0"},
      {"01012345678", "075512345678", -1, "leading zeros do not count"},
      {"007", "7", 0, "leading zero"},
      {"-5", "0", -1, "negative"},
      {"9223372036854775807", "9223372036854775806", 1, "largest value"},
      {" 5", "0", 0, "a blank makes it no number"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNumbers(c.a, c.b), c.expected) << c.what;
    // Swapping the arguments must flip the sign; a pair expected to be 0 must stay 0 both ways.
    EXPECT_EQ(CompareNumbers(c.b, c.a), -c.expected) << c.what << " (swapped)";
  }
}

}  // namespace
}  // namespace vornix
