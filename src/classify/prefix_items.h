#pragma once
// The two readings of a ";"-separated prefix setting.
//
// Item reading: the text is cut into items at every ";" and at every run of blanks (bytes 1 to
// 32); an item in double quotes keeps the blanks and ";" inside it (a doubled quote stands for
// one quote, an unclosed quote runs to the end); empty items are dropped; a zero byte ends the
// text. A prefix matches when it equals an item exactly.
// Substring reading: a prefix matches when it occurs anywhere in the raw text.

#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_set.h>

namespace vornix {

enum class EmptyItems {
  Drop,  //!< the classification's reading: an empty item is no item
  Keep,  //!< the segment picker's reading: an empty item between two ";", before a first ";"
         //!< or after a ";" that ends the text counts (and then begins every text)
};

//! The items of `text` by the item reading, in order.
std::vector<std::string> readPrefixItems(std::string_view text, EmptyItems empties = EmptyItems::Drop);

//! The items of a setting, read once, for exact-match tests without allocation.
class PrefixItemSet {
public:
  PrefixItemSet() = default;
  explicit PrefixItemSet(std::string_view text);
  bool contains(std::string_view prefix) const;
  bool empty() const { return items_.empty(); }

private:
  absl::flat_hash_set<std::string> items_;
};

}  // namespace vornix
