#include "lists/text_set.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <stdexcept>

namespace vornix {

using detail::kDigits;
using detail::kindOf;
using detail::kShort;

std::size_t TextSet::LongHash::operator()(std::string_view text) const {
  return absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size()));
}

TextSet::TextSet() : longs_(0, LongHash{&longTexts_}, LongEqual{&longTexts_}) {}

TextSet::TextSet(const NumberList& texts) : TextSet() {
  for (std::size_t i = 0; i < texts.size(); ++i) insert(texts[i]);
}

bool TextSet::insert(std::string_view text) {
  switch (kindOf(text)) {
    case kDigits:
      return digits_.insert(detail::makeDigitKey(text)).second;
    case kShort:
      return shorts_.insert(detail::makeTextKey(text)).second;
    default:
      if (longs_.contains(text)) return false;
      if (longTexts_.size() >= UINT32_MAX) throw std::length_error("too many texts for one set");
      longTexts_.append(text);
      longs_.insert(static_cast<std::uint32_t>(longTexts_.size() - 1));
      return true;
  }
}

bool TextSet::contains(std::string_view text) const {
  switch (kindOf(text)) {
    case kDigits:
      return digits_.contains(detail::makeDigitKey(text));
    case kShort:
      return shorts_.contains(detail::makeTextKey(text));
    default:
      return longs_.contains(text);
  }
}

void TextSet::prefetch(std::string_view text) const {
  switch (kindOf(text)) {
    case kDigits:
      digits_.prefetch(detail::makeDigitKey(text));
      break;
    case kShort:
      shorts_.prefetch(detail::makeTextKey(text));
      break;
    default:
      longs_.prefetch(text);
  }
}

void TextSet::clear() {
  decltype(digits_)().swap(digits_);
  decltype(shorts_)().swap(shorts_);
  longs_ = decltype(longs_)(0, LongHash{&longTexts_}, LongEqual{&longTexts_});
  longTexts_.clear();
}

}  // namespace vornix
