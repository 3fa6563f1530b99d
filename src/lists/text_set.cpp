#include "lists/text_set.h"

#include <absl/hash/hash.h>
#include <absl/strings/string_view.h>

#include <stdexcept>

namespace vornix {

std::size_t TextSet::Hash::operator()(std::string_view text) const {
  return absl::Hash<absl::string_view>{}(absl::string_view(text.data(), text.size()));
}

TextSet::TextSet() : index_(0, Hash{&texts_}, Equal{&texts_}) {}

TextSet::TextSet(NumberList texts) : texts_(std::move(texts)), index_(0, Hash{&texts_}, Equal{&texts_}) {
  indexAll();
}

void TextSet::indexAll() {
  if (texts_.size() > UINT32_MAX) throw std::length_error("too many texts for one set");
  index_.reserve(texts_.size());
  for (std::size_t i = 0; i < texts_.size(); ++i) index_.insert(static_cast<std::uint32_t>(i));
}

bool TextSet::insert(std::string_view text) {
  if (index_.contains(text)) return false;
  if (texts_.size() >= UINT32_MAX) throw std::length_error("too many texts for one set");
  texts_.append(text);
  index_.insert(static_cast<std::uint32_t>(texts_.size() - 1));
  return true;
}

void TextSet::clear() {
  index_ = decltype(index_)(0, Hash{&texts_}, Equal{&texts_});
  texts_.clear();
}

}  // namespace vornix
