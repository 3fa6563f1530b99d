#include "lists/number_list.h"

#include <sys/mman.h>

#include <algorithm>

#include "lists/parallel.h"

namespace vornix {

namespace detail {

namespace {
constexpr std::size_t kHugePage = std::size_t{2} << 20;
}

void* allocateLarge(std::size_t bytes) {
  void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  if (bytes >= kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);  // only advice: without it the pages are small
#endif
  return p;
}

void freeLarge(void* p, std::size_t bytes) noexcept { ::munmap(p, bytes); }

}  // namespace detail

void NumberList::reserveToAppend(const NumberList& other) {
  // Offsets of a list appended to itself point into its own arena: it needs room for records only.
  const std::size_t arenaNeed = &other == this ? 0 : other.arena_.size();
  entries_.reserve(entries_.size() + other.entries_.size());
  // At least doubled when it grows, so that many appends of lists with long entries are not
  // copied whole at each one.
  if (arena_.size() + arenaNeed > arena_.capacity()) arena_.reserve(std::max(arena_.size() + arenaNeed, 2 * arena_.capacity()));
}

void NumberList::append(const NumberList& other) {
  reserveToAppend(other);
  if (&other == this) {
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) entries_.push_back(entries_[i]);
    return;
  }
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

NumberList NumberList::parallelCopy() const {
  NumberList copy;
  parallelCopyTo(copy);
  return copy;
}

void NumberList::parallelCopyTo(NumberList& copy) const {
  assert(&copy != this);
  copy.entries_.resize(entries_.size());  // left unset: every slice is written below
  copy.arena_.resize(arena_.size());
  constexpr std::size_t kSliceBytes = std::size_t{4} << 20;
  const std::size_t entryBytes = entries_.size() * sizeof(Entry);
  const std::size_t entrySlices = (entryBytes + kSliceBytes - 1) / kSliceBytes;
  const std::size_t arenaSlices = (arena_.size() + kSliceBytes - 1) / kSliceBytes;
  auto slice = [](char* to, const char* from, std::size_t bytes, std::size_t parts, std::size_t part) {
    const PartRange r = partRange(bytes, parts, part);
    if (r.end > r.begin) std::memcpy(to + r.begin, from + r.begin, r.end - r.begin);
  };
  parallelFor(entrySlices + arenaSlices, [&](std::size_t part) {
    if (part < entrySlices)
      slice(reinterpret_cast<char*>(copy.entries_.data()), reinterpret_cast<const char*>(entries_.data()), entryBytes,
            entrySlices, part);
    else
      slice(copy.arena_.data(), arena_.data(), arena_.size(), arenaSlices, part - entrySlices);
  });
}

void NumberList::appendAll(std::span<const NumberList> parts) {
  std::vector<std::size_t> entryAt(parts.size() + 1), arenaAt(parts.size() + 1);
  entryAt[0] = entries_.size();
  arenaAt[0] = arena_.size();
  for (std::size_t p = 0; p < parts.size(); ++p) {
    assert(&parts[p] != this);
    entryAt[p + 1] = entryAt[p] + parts[p].entries_.size();
    arenaAt[p + 1] = arenaAt[p] + parts[p].arena_.size();
  }
  // Both reserved first, so that a failure leaves the list as it was; at least doubled when
  // they grow, so that a list filled by many calls (a file read round by round) is not copied
  // whole at each one.
  auto grow = [](auto& v, std::size_t need) {
    if (need > v.capacity()) v.reserve(std::max(need, 2 * v.capacity()));
  };
  grow(entries_, entryAt.back());
  grow(arena_, arenaAt.back());
  entries_.resize(entryAt.back());
  arena_.resize(arenaAt.back());
  parallelFor(parts.size(), [&](std::size_t p) {
    const NumberList& part = parts[p];
    Entry* to = entries_.data() + entryAt[p];
    if (part.arena_.empty()) {
      if (!part.entries_.empty()) std::memcpy(to, part.entries_.data(), part.entries_.size() * sizeof(Entry));
      return;
    }
    std::memcpy(arena_.data() + arenaAt[p], part.arena_.data(), part.arena_.size());
    for (const Entry& e : part.entries_) {
      *to = e;
      if (e.length > kInlineLimit) to->setOffset(e.offset() + arenaAt[p]);
      ++to;
    }
  });
}

void NumberList::clear() {
  decltype(entries_)().swap(entries_);
  decltype(arena_)().swap(arena_);
}

void NumberList::swap(NumberList& other) noexcept {
  entries_.swap(other.entries_);
  arena_.swap(other.arena_);
}

void NumberList::permute(std::span<const std::uint32_t> order) {
  assert(order.size() == entries_.size());
  decltype(entries_) rearranged;
  rearranged.reserve(entries_.size());
  for (std::uint32_t from : order) rearranged.push_back(entries_[from]);
  entries_.swap(rearranged);
}

}  // namespace vornix
