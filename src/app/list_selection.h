#pragma once
// The selection of one whole list, not only of the page a view shows: every entry or none, with
// the entries picked out against that (a click, a Ctrl+click, a drag on some page). The view's
// own selection shows the part on its page; paging keeps the rest.

#include <absl/container/flat_hash_set.h>

#include <cstddef>
#include <vector>

namespace vornix {

class ListSelection {
public:
  //! Nothing selected.
  void clear() {
    all_ = false;
    toggled_.clear();
  }
  //! Every entry of the list selected.
  void selectAll() {
    all_ = true;
    toggled_.clear();
  }
  bool contains(std::size_t i) const { return all_ != toggled_.contains(i); }
  void set(std::size_t i, bool selected) {
    if (selected != all_) toggled_.insert(i);
    else toggled_.erase(i);
  }
  //! How many of a list of `size` entries are selected.
  std::size_t count(std::size_t size) const { return all_ ? size - toggled_.size() : toggled_.size(); }
  //! The selected entries of a list of `size` entries, in list order.
  std::vector<std::size_t> indices(std::size_t size) const;

private:
  bool all_ = false;
  absl::flat_hash_set<std::size_t> toggled_;  //!< the entries whose state differs from all_
};

}  // namespace vornix
