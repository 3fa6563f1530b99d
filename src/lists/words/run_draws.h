#pragma once
// The random runs that the shuffle of words scatters its words into (words only).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <random>

namespace vornix {

//! Run numbers of `bits` bits each, uniform and independent, for the shuffle of words: the bits
//! of the generator's words, taken a number at a time.
class RunDraws {
public:
  RunDraws(std::uint64_t seed, unsigned bits) : generator_(seed), bits_(bits), mask_((std::uint64_t{1} << bits) - 1) {}
  std::size_t next() {
    if (left_ < bits_) {
      word_ = generator_();
      left_ = 64;
    }
    const auto r = static_cast<std::size_t>(word_ & mask_);
    word_ >>= bits_;
    left_ -= bits_;
    return r;
  }

private:
  std::mt19937_64 generator_;
  unsigned bits_;
  std::uint64_t mask_;
  std::uint64_t word_ = 0;
  unsigned left_ = 0;
};

//! The bits of a run number when n words are scattered into runs of about `wordsPerRun`: at
//! most 12 (4096 runs), since more would scatter into more streams than the caches keep apart.
inline unsigned randomRunBits(std::size_t n, std::size_t wordsPerRun) {
  if (n <= wordsPerRun) return 0;
  return std::min(12u, static_cast<unsigned>(std::bit_width((n - 1) / std::max<std::size_t>(wordsPerRun, 1))));
}

}  // namespace vornix
