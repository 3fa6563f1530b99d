/*
 * Ranks entries by parsed value alone, so differently written texts can tie.
 */
#include "lists/compare_numbers.h"

#include "common/text.h"

namespace vornix {

std::int64_t numberValue(std::string_view entry) { return parseInteger(entry, 0); }

int CompareNumbers(std::string_view a, std::string_view b) {
  const std::int64_t x = numberValue(a);
  const std::int64_t y = numberValue(b);
  // Subtracting instead could overflow for values far apart.
  return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace vornix
