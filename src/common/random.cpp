/*
 * Draws a number from 1 to n under a lock, as all callers share one generator.
 */
#include "common/random.h"

#include <chrono>
#include <mutex>
#include <random>

namespace vornix {

std::int32_t RandomIndex(std::int32_t n) {
  if (n <= 0) return n;
  static std::mutex mutex;
  static std::mt19937 generator;
  std::lock_guard lock(mutex);
  const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
  // Folds the upper clock bits into the low 32, which alone seed mt19937.
  generator.seed(static_cast<std::mt19937::result_type>(ticks ^ (ticks >> 32)));
  std::uniform_int_distribution<std::int32_t> draw(0, n - 1);
  return draw(generator) + 1;
}

}  // namespace vornix
