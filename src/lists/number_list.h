#pragma once
// NumberList: the one list type of the program (source, target, clipboard, filter sets).
//
// Each entry takes 16 bytes: its length and, for entries of up to 12 bytes (every mobile and
// landline number), the bytes themselves; longer entries keep their bytes in an arena owned by
// the list. Entries are byte strings kept exactly as they came in. A view returned by at() or
// operator[] stays valid until the list is next changed.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "lists/progress.h"

#ifndef VORNIX_NUMBERLIST_INLINE_LIMIT
#define VORNIX_NUMBERLIST_INLINE_LIMIT 12
#endif

namespace vornix {

namespace detail {
//! Blocks of at least this size are mapped from the system on their own, so that freeing one
//! gives its memory back at once (memory the allocator kept would count in the peak of the
//! process), and asked to be backed by huge pages: the first touch of a list of millions of
//! entries then takes a few hundred page faults instead of tens of thousands.
inline constexpr std::size_t kLargeBlockBytes = std::size_t{1} << 20;
void* allocateLarge(std::size_t bytes);
void freeLarge(void* p, std::size_t bytes) noexcept;
}  // namespace detail

//! An allocator that leaves new elements of trivial types uninitialised, so that growing a
//! vector that is about to be overwritten does not write it twice (and the threads that fill
//! it are the ones that first touch its pages); large blocks go to huge pages.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UninitializedAllocator<U>;
  };
  UninitializedAllocator() = default;
  template <class U>
  UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) {
    if (n * sizeof(T) < detail::kLargeBlockBytes) return std::allocator<T>::allocate(n);
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    return static_cast<T*>(detail::allocateLarge(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n * sizeof(T) < detail::kLargeBlockBytes) std::allocator<T>::deallocate(p, n);
    else detail::freeLarge(p, n * sizeof(T));
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

class NumberList {
public:
  //! Entries up to this many bytes are stored inline; a build setting lowers it to 0 so that
  //! the tests run every entry through the arena.
  static constexpr std::uint32_t kInlineLimit = VORNIX_NUMBERLIST_INLINE_LIMIT;
  static_assert(kInlineLimit <= 12);
  //! The longest entry: its length is kept in 32 bits.
  static constexpr std::size_t kMaxEntryBytes = UINT32_MAX;

  NumberList() = default;
  NumberList(const NumberList&) = default;
  NumberList& operator=(const NumberList&) = default;
  NumberList(NumberList&&) noexcept = default;
  NumberList& operator=(NumberList&&) noexcept = default;

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  std::string_view operator[](std::size_t i) const { return view(entries_[i]); }
  std::string_view at(std::size_t i) const {
    assert(i < entries_.size());
    return view(entries_[i]);
  }

  //! Throws std::length_error for a text longer than kMaxEntryBytes, which would be cut.
  void append(std::string_view text);
  //! Appends every entry of `other` (which may be this list itself) in order; when memory runs
  //! out, nothing is appended.
  void append(const NumberList& other);
  //! Appends entries [first, first + count) of `other`, a list other than this one.
  void append(const NumberList& other, std::size_t first, std::size_t count);
  void reserve(std::size_t count) { entries_.reserve(count); }
  //! Makes room for every entry of `other` (which may be this list itself), so that appending
  //! them, whole or in parts, allocates nothing. Throws, changing nothing, when memory runs out.
  void reserveToAppend(const NumberList& other);
  //! A copy of the list made by every thread of list work at once, each a slice of the records and
  //! of the arena (they keep their places, so the records stay valid): a large list is copied in a
  //! fraction of the time one thread takes, and its pages are first touched by those threads.
  NumberList parallelCopy() const;
  //! The same into `to`, whose memory is reused where it has room (no page of it is new then).
  void parallelCopyTo(NumberList& to) const;
  //! Appends the entries of every list of `parts`, in order; the parts are copied in parallel.
  void appendAll(std::span<const NumberList> parts);
  //! Appends `count` entries, unset, and room for `arenaBytes` bytes of long entries, for
  //! threads that then fill ranges of their own with placeAt() (every new entry must be
  //! placed); the pages are first touched by those threads. Returns where the room begins.
  std::size_t appendUnset(std::size_t count, std::size_t arenaBytes) {
    const std::size_t at = arena_.size();
    // Both reserved first, so that a failure leaves the list as it was.
    entries_.reserve(entries_.size() + count);
    arena_.reserve(at + arenaBytes);
    entries_.resize(entries_.size() + count);
    arena_.resize(at + arenaBytes);
    return at;
  }
  //! Makes entry i `text`; a text longer than kInlineLimit goes to the arena at `arenaAt`,
  //! which is moved past it (within room made by appendUnset).
  void placeAt(std::size_t i, std::string_view text, std::size_t& arenaAt) {
    Entry& e = entries_[i];
    e.length = static_cast<std::uint32_t>(text.size());
    std::memset(e.bytes, 0, sizeof e.bytes);
    if (e.length <= kInlineLimit) {
      if (e.length) std::memcpy(e.bytes, text.data(), e.length);
      return;
    }
    assert(arenaAt + text.size() <= arena_.size());
    e.setOffset(arenaAt);
    std::memcpy(arena_.data() + arenaAt, text.data(), text.size());
    arenaAt += text.size();
  }
  //! Where the list ends now: rollBack() removes what is appended after it.
  struct Mark {
    std::size_t entries = 0;
    std::size_t arenaBytes = 0;
  };
  Mark mark() const { return {entries_.size(), arena_.size()}; }
  //! Removes every entry appended since `mark` was taken; nothing else may have changed the
  //! list in between. Allocates nothing.
  void rollBack(const Mark& mark) noexcept {
    assert(mark.entries <= entries_.size() && mark.arenaBytes <= arena_.size());
    entries_.resize(mark.entries);
    arena_.resize(mark.arenaBytes);
  }
  //! Empties the list and gives its memory back.
  void clear();
  //! Empties the list but keeps its memory for the next entries.
  void reset() {
    entries_.clear();
    arena_.clear();
  }
  void swap(NumberList& other) noexcept;

  //! Exchanges the entries at i and j.
  void exchange(std::size_t i, std::size_t j) { std::swap(entries_[i], entries_[j]); }
  //! Rearranges the list so that new entry k is old entry order[k]; `order` is a permutation.
  void permute(std::span<const std::uint32_t> order);

  //! Removes every entry for which pred(text, index) holds, keeping the order of the rest:
  //! one pass, as if the entries were deleted one at a time. With a progress sink and a step,
  //! every index i with i % step == 0 reports position(i + 1) before its entry is judged (the
  //! stop flag is not read). Returns the count removed.
  //! When pred or the sink throws at an entry, the exception passes on and the list holds every
  //! entry not removed by then, once each, in order: those judged and kept, then that entry and
  //! the ones after it.
  template <class Pred>
  std::size_t removeIf(Pred&& pred, const WorkControl& control = {});

  //! Like removeIf, but walks from the last entry to the first (the order in which a
  //! one-at-a-time deletion keeps indices valid): decide(text, index, sizeNow) sees the size
  //! the list would have at that moment in such a walk, before entry index is deleted.
  //! Entries below `index` are not moved until they are visited, so decide may read them.
  template <class Decide>
  std::size_t removeIfBackward(Decide&& decide);

  //! Moves every entry for which pred(text, index) holds to the end of `to`, in this list's
  //! order; the rest keep theirs. Progress as in removeIf. Returns the count moved. When pred,
  //! the sink or the growth of `to` throws at an entry, the exception passes on; `to` holds the
  //! entries moved by then, and this list, as in removeIf, every other entry once, in order.
  template <class Pred>
  std::size_t moveIf(Pred&& pred, NumberList& to, const WorkControl& control = {});

  //! An entry's 16-byte record as stored, for rearranging entries in place: valid for this list
  //! as long as its arena stays.
  struct Record {
    unsigned char bytes[16];
  };
  Record record(std::size_t i) const {
    Record r;
    std::memcpy(r.bytes, &entries_[i], sizeof r.bytes);
    return r;
  }
  void setRecord(std::size_t i, const Record& r) { std::memcpy(&entries_[i], r.bytes, sizeof r.bytes); }
  //! Makes entry i `text`, of at most kInlineLimit bytes.
  void setShort(std::size_t i, std::string_view text) {
    assert(text.size() <= kInlineLimit);
    Entry& e = entries_[i];
    e.length = static_cast<std::uint32_t>(text.size());
    std::memset(e.bytes, 0, sizeof e.bytes);
    if (!text.empty()) std::memcpy(e.bytes, text.data(), text.size());
  }
  //! The memory of the records (16 bytes an entry), for work that rewrites every record
  //! afterwards with setShort or setRecord and may use it as scratch space meanwhile.
  void* recordMemory() { return entries_.data(); }

  //! Bytes the list holds for its entries and arena (capacity included).
  std::size_t memoryBytes() const { return entries_.capacity() * sizeof(Entry) + arena_.capacity(); }

private:
  //! The bytes of a short entry, or (bytes 4 to 11) the offset of a long one in arena_.
  struct Entry {
    std::uint32_t length;
    char bytes[12];

    std::uint64_t offset() const {
      std::uint64_t o;
      std::memcpy(&o, bytes + 4, sizeof o);
      return o;
    }
    void setOffset(std::uint64_t o) { std::memcpy(bytes + 4, &o, sizeof o); }
  };
  static_assert(sizeof(Entry) == 16);

  std::string_view view(const Entry& e) const {
    return e.length <= kInlineLimit ? std::string_view(e.bytes, e.length)
                                    : std::string_view(arena_.data() + e.offset(), e.length);
  }
  void appendFrom(const NumberList& source, const Entry& e) { append(source.view(e)); }
  //! Ends a compacting pass cut short before entry `next`, with [0, kept) kept: the entries not
  //! yet visited slide down behind the kept ones, so that no stale copy stays in between.
  void closeGap(std::size_t kept, std::size_t next) noexcept {
    const std::size_t rest = entries_.size() - next;
    if (kept != next) std::memmove(entries_.data() + kept, entries_.data() + next, rest * sizeof(Entry));
    entries_.resize(kept + rest);  // shrinks: allocates nothing
  }

  std::vector<Entry, UninitializedAllocator<Entry>> entries_;
  std::vector<char, UninitializedAllocator<char>> arena_;
};

inline void NumberList::append(std::string_view text) {
  if (text.size() > kMaxEntryBytes) throw std::length_error("an entry of 4 GiB or more");
  Entry e;
  e.length = static_cast<std::uint32_t>(text.size());
  std::memset(e.bytes, 0, sizeof e.bytes);
  if (e.length <= kInlineLimit) {
    if (e.length) std::memcpy(e.bytes, text.data(), e.length);  // before the push: text may live here
  } else {
    const char* base = arena_.data();
    const bool own = !arena_.empty() && text.data() >= base && text.data() < base + arena_.size();
    const std::size_t sourceOffset = own ? static_cast<std::size_t>(text.data() - base) : 0;
    const std::size_t offset = arena_.size();
    e.setOffset(offset);
    arena_.resize(offset + text.size());
    std::memcpy(arena_.data() + offset, own ? arena_.data() + sourceOffset : text.data(), text.size());
  }
  entries_.push_back(e);
}

template <class Pred>
std::size_t NumberList::removeIf(Pred&& pred, const WorkControl& control) {
  ProgressSink* const sink = control.progress;
  const std::size_t step = control.stepOr(0);
  const std::size_t n = entries_.size();
  std::size_t kept = 0, i = 0;
  try {
    for (; i < n; ++i) {
      if (sink && step && i % step == 0) sink->position(static_cast<std::int64_t>(i + 1));
      if (!pred(view(entries_[i]), i)) entries_[kept++] = entries_[i];
    }
  } catch (...) {
    closeGap(kept, i);
    throw;
  }
  entries_.resize(kept);
  return n - kept;
}

template <class Decide>
std::size_t NumberList::removeIfBackward(Decide&& decide) {
  // Survivors are packed towards the end, then slid to the front in one move.
  const std::size_t n = entries_.size();
  std::size_t write = n;  // survivors occupy [write, n)
  for (std::size_t i = n; i-- > 0;) {
    const std::size_t sizeNow = i + 1 + (n - write);
    const Entry e = entries_[i];
    if (!decide(view(e), i, sizeNow)) entries_[--write] = e;
  }
  const std::size_t kept = n - write;
  if (write) std::memmove(entries_.data(), entries_.data() + write, kept * sizeof(Entry));
  entries_.resize(kept);
  return n - kept;
}

template <class Pred>
std::size_t NumberList::moveIf(Pred&& pred, NumberList& to, const WorkControl& control) {
  assert(&to != this);
  ProgressSink* const sink = control.progress;
  const std::size_t step = control.stepOr(0);
  const std::size_t n = entries_.size();
  std::size_t kept = 0, i = 0;
  try {
    for (; i < n; ++i) {
      if (sink && step && i % step == 0) sink->position(static_cast<std::int64_t>(i + 1));
      const Entry e = entries_[i];
      // Entry i is still in place here: a failing append leaves it unvisited.
      if (pred(view(e), i)) to.appendFrom(*this, e);
      else entries_[kept++] = e;
    }
  } catch (...) {
    closeGap(kept, i);
    throw;
  }
  entries_.resize(kept);
  return n - kept;
}

}  // namespace vornix
