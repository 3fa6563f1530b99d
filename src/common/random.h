#pragma once

#include <cstdint>

namespace vornix {

//! A value from 1 to n drawn from the process-wide generator, which is seeded afresh from the
//! high-resolution clock on every call; n itself (without a draw) when n is 0 or below.
std::int32_t RandomIndex(std::int32_t n);

}  // namespace vornix
