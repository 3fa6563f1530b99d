/*
 * Expands a selection stored as all or none plus exceptions into ascending indices below the given
 * size.
 */
#include "app/list_selection.h"

#include <algorithm>

namespace vornix {

std::vector<std::size_t> ListSelection::indices(std::size_t size) const {
  std::vector<std::size_t> picked;
  picked.reserve(count(size));
  if (all_) {
    for (std::size_t i = 0; i < size; ++i)
      if (!toggled_.contains(i)) picked.push_back(i);
    return picked;
  }
  for (std::size_t i : toggled_)
    if (i < size) picked.push_back(i);
  // The hash set has no order, so its picks are sorted.
  std::sort(picked.begin(), picked.end());
  return picked;
}

}  // namespace vornix
