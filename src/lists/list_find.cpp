#include "lists/list_find.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "lists/parallel.h"

namespace vornix {
namespace {

//! Entries judged between two looks at the stop flag and at a match found earlier in the list.
constexpr std::size_t kFindBlock = std::size_t{1} << 14;

//! The first match in [begin, end), or end; parts after a match already found stop early.
std::size_t firstMatch(const NumberList& list, std::string_view text, std::size_t begin, std::size_t end,
                       const std::atomic<std::size_t>& best, const WorkControl& control) {
  for (std::size_t block = begin; block < end; block += kFindBlock) {
    if (best.load(std::memory_order_relaxed) < block || control.stopRequested()) return end;
    const std::size_t blockEnd = std::min(end, block + kFindBlock);
    for (std::size_t i = block; i < blockEnd; ++i)
      if (entryMatchesFind(list[i], text)) return i;
  }
  return end;
}

//! The first match in [begin, end) of the list, searched in parts at once.
std::optional<std::size_t> findIn(const NumberList& list, std::string_view text, std::size_t begin, std::size_t end,
                                  const WorkControl& control) {
  if (begin >= end) return std::nullopt;
  const std::size_t count = end - begin;
  const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(workerThreads() * 4, count / kFindBlock));
  std::atomic<std::size_t> best{end};
  parallelFor(parts, [&](std::size_t part) {
    const PartRange r = partRange(count, parts, part);
    const std::size_t found = firstMatch(list, text, begin + r.begin, begin + r.end, best, control);
    if (found == begin + r.end) return;
    std::size_t now = best.load();
    while (found < now && !best.compare_exchange_weak(now, found)) {
    }
  });
  if (best.load() == end) return std::nullopt;
  return best.load();
}

}  // namespace

bool entryMatchesFind(std::string_view entry, std::string_view text) {
  if (entry.size() < text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != '?' && text[i] != entry[i]) return false;
  return true;
}

Result<std::optional<std::size_t>> findEntry(const NumberList& list, std::string_view text, std::size_t from,
                                             const WorkControl& control) {
  if (text.empty() || list.empty()) return std::optional<std::size_t>();
  if (from >= list.size()) from = 0;
  std::optional<std::size_t> found = findIn(list, text, from, list.size(), control);
  if (!found) found = findIn(list, text, 0, from, control);
  if (control.stopRequested()) return stoppedError();
  return found;
}

}  // namespace vornix
