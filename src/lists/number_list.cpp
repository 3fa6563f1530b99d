#include "lists/number_list.h"

namespace vornix {

void NumberList::append(const NumberList& other) {
  if (&other == this) {
    const std::size_t n = entries_.size();
    entries_.reserve(n * 2);
    // Offsets point into this list's own arena, so the records can be copied unchanged.
    for (std::size_t i = 0; i < n; ++i) entries_.push_back(entries_[i]);
    return;
  }
  entries_.reserve(entries_.size() + other.entries_.size());
  if (other.arena_.empty()) {
    entries_.insert(entries_.end(), other.entries_.begin(), other.entries_.end());
    return;
  }
  for (const Entry& e : other.entries_) appendFrom(other, e);
}

void NumberList::append(const NumberList& other, std::size_t first, std::size_t count) {
  assert(&other != this && first + count <= other.entries_.size());
  const auto begin = other.entries_.begin() + static_cast<std::ptrdiff_t>(first);
  if (other.arena_.empty()) {
    entries_.insert(entries_.end(), begin, begin + static_cast<std::ptrdiff_t>(count));
    return;
  }
  for (std::size_t i = 0; i < count; ++i) appendFrom(other, other.entries_[first + i]);
}

void NumberList::clear() {
  std::vector<Entry>().swap(entries_);
  std::vector<char>().swap(arena_);
}

void NumberList::swap(NumberList& other) noexcept {
  entries_.swap(other.entries_);
  arena_.swap(other.arena_);
}

void NumberList::permute(std::span<const std::uint32_t> order) {
  assert(order.size() == entries_.size());
  std::vector<Entry> rearranged;
  rearranged.reserve(entries_.size());
  for (std::uint32_t from : order) rearranged.push_back(entries_[from]);
  entries_.swap(rearranged);
}

}  // namespace vornix
