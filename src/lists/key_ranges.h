#pragma once
// Ranges of an ordered key (a value, a text) that cut entries into partitions of about equal
// size, drawn from a sample of their keys: the partitions in order of their ranges are the
// entries in key order. A key that takes a partition's share of the sample alone gets a range
// of its own, whose entries, all of one key, need no sorting.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace vornix {

//! `Key` is what the ranges keep, `View` what they are asked about (a text's view for a kept
//! text); both ordered alike.
template <class Key, class View = Key>
class KeyRanges {
public:
  static constexpr std::size_t kMaxRanges = 256;

  explicit KeyRanges(std::vector<Key> sample) {
    std::sort(sample.begin(), sample.end());
    // Each step takes at least `share` of the sample and makes at most two bounds; the range
    // after the last bound holds every larger key.
    const std::size_t share = std::max<std::size_t>(1, (sample.size() + kMaxRanges / 2 - 3) / (kMaxRanges / 2 - 2));
    for (std::size_t i = 0; i < sample.size();) {
      const std::size_t j = std::min(i + share, sample.size()) - 1;
      const View v = sample[j];
      const std::size_t from = static_cast<std::size_t>(
          std::lower_bound(sample.begin() + i, sample.end(), v, [](const Key& a, View b) { return View(a) < b; }) -
          sample.begin());
      const std::size_t to = static_cast<std::size_t>(
          std::upper_bound(sample.begin() + j, sample.end(), v, [](View a, const Key& b) { return a < View(b); }) -
          sample.begin());
      if (to - from >= share) bounds_.push_back({sample[j], false});
      bounds_.push_back({std::move(sample[j]), true});
      i = to;
    }
  }

  std::size_t count() const { return bounds_.size() + 1; }
  //! The range of `key`: the first whose bound holds it.
  std::size_t partOf(View key) const {
    auto below = [&](const Bound& b) { return !(key < View(b.key) || (b.through && key == View(b.key))); };
    return static_cast<std::size_t>(std::partition_point(bounds_.begin(), bounds_.end(), below) - bounds_.begin());
  }
  //! Whether every key of range `r` is one key, keyOf(r).
  bool single(std::size_t r) const {
    return r > 0 && r < bounds_.size() && bounds_[r].through && !bounds_[r - 1].through &&
           View(bounds_[r].key) == View(bounds_[r - 1].key);
  }
  const Key& keyOf(std::size_t r) const { return bounds_[r].key; }

private:
  //! Range r holds the keys above bound r - 1 and below bound r, or up to it when `through`.
  struct Bound {
    Key key;
    bool through;
  };
  std::vector<Bound> bounds_;
};

}  // namespace vornix
