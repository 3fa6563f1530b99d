#pragma once

#include <cstdint>

namespace vornix {

//! The window's working mode: which kind of number the commands and lookups are about.
enum class NumberMode : std::uint8_t { Mobile = 0, Landline = 1 };

}  // namespace vornix
