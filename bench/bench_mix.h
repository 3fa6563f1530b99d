#pragma once
// A reproducible spread of 64-bit values for the benchmarks' generated numbers (splitmix64's
// finaliser of i + 1).

#include <cstdint>

namespace vornix::bench {

inline std::uint64_t mix(std::uint64_t i) {
  std::uint64_t x = (i + 1) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  return x ^ (x >> 32);
}

}  // namespace vornix::bench
