#pragma once

#include <cstdint>
#include <string_view>

namespace vornix {

//! The value by which entries are ordered: the entry read as a signed 64-bit decimal integer;
//! an entry that is no valid integer (empty, letters, blanks, out of range) counts as 0.
std::int64_t numberValue(std::string_view entry);

//! 1 when a's value is the greater, -1 when it is the smaller, 0 when they are equal.
int CompareNumbers(std::string_view a, std::string_view b);

}  // namespace vornix
