#pragma once
// TextTally: how often each distinct text of a list occurs (part of the export by repeat count,
// not of the export interface).

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "lists/text_keys.h"
#include "platform/result.h"

namespace vornix {

class TextTally {
public:
  //! Counts every entry of `list`, which must outlive the tally. Reports position(i + 1) at every
  //! step-th (the control's; every entry when none) entry i and reads the stop flag there; an
  //! Error of the kind Stopped when it was set.
  Result<void> count(const NumberList& list, const WorkControl& control);

  //! Calls f(text, occurrences) once for each distinct text, in an order that depends only on
  //! the list; a view is valid during the call only.
  template <class F>
  void forEachDistinct(F&& f) const;

private:
  // Texts of up to 12 digits (every phone number, and the empty text) are counted by their
  // 8-byte key, which gives the text back: first spread over partitions by a hash of the key,
  // then counted partition by partition in a table that stays in the cache. A single table of
  // millions of numbers would miss the cache on nearly every entry.
  std::vector<std::uint64_t> digitKeys_;    //!< each distinct key once, partition after partition
  std::vector<std::uint32_t> digitCounts_;  //!< by the position in digitKeys_
  // Any other text: one table by the text (a view into the list), in order of first appearance.
  std::vector<absl::string_view> otherTexts_;
  std::vector<std::uint32_t> otherCounts_;
};

template <class F>
void TextTally::forEachDistinct(F&& f) const {
  char bytes[text_keys::kKeyBytes];
  for (std::size_t d = 0; d < digitKeys_.size(); ++d) f(text_keys::digitKeyText(digitKeys_[d], bytes), digitCounts_[d]);
  for (std::size_t d = 0; d < otherTexts_.size(); ++d)
    f(std::string_view(otherTexts_[d].data(), otherTexts_[d].size()), otherCounts_[d]);
}

}  // namespace vornix
