#pragma once
// TextSet: a set of byte strings with exact comparison (byte for byte, case-sensitive, no
// trimming). The texts live in a NumberList of the set; the hash table holds only their indices,
// so a set of phone numbers costs about 21 bytes a text and no allocation per text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <absl/container/flat_hash_set.h>

#include "lists/number_list.h"

namespace vornix {

class TextSet {
public:
  TextSet();
  //! Takes `texts` over as the set's content; repeated texts count once.
  explicit TextSet(NumberList texts);
  // The table's hash and comparison refer to texts_ of this very object.
  TextSet(const TextSet&) = delete;
  TextSet& operator=(const TextSet&) = delete;

  //! Adds `text`; false when it was already present.
  bool insert(std::string_view text);
  bool contains(std::string_view text) const { return index_.contains(text); }
  //! Number of distinct texts.
  std::size_t size() const { return index_.size(); }
  bool empty() const { return index_.empty(); }
  //! Empties the set and gives its memory back.
  void clear();

private:
  struct Hash {
    using is_transparent = void;
    const NumberList* texts;
    std::size_t operator()(std::uint32_t i) const { return (*this)((*texts)[i]); }
    std::size_t operator()(std::string_view text) const;
  };
  struct Equal {
    using is_transparent = void;
    const NumberList* texts;
    bool operator()(std::uint32_t a, std::uint32_t b) const { return (*texts)[a] == (*texts)[b]; }
    bool operator()(std::uint32_t a, std::string_view b) const { return (*texts)[a] == b; }
    bool operator()(std::string_view a, std::uint32_t b) const { return a == (*texts)[b]; }
  };
  void indexAll();

  NumberList texts_;  //!< every text added (for a set built from a list, repeats included)
  absl::flat_hash_set<std::uint32_t, Hash, Equal> index_;
};

}  // namespace vornix
