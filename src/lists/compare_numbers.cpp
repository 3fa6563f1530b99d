#include "lists/compare_numbers.h"

#include "common/text.h"

namespace vornix {

std::int64_t NumberValue(std::string_view entry) { return ParseInteger(entry, 0); }

int CompareNumbers(std::string_view a, std::string_view b) {
  const std::int64_t x = NumberValue(a);
  const std::int64_t y = NumberValue(b);
  return x > y ? 1 : (x < y ? -1 : 0);
}

}  // namespace vornix
