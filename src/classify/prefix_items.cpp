/*
 * Turns a ";"-separated prefix setting into its items and keeps them in a set for exact matching.
 * One left-to-right pass reads an item, quoted or bare, then steps over blanks and at most one
 * ";". The set is built from the default reading, so it holds no empty item.
 */
#include "classify/prefix_items.h"

#include <absl/strings/string_view.h>

namespace vornix {
namespace {

bool isBlank(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= ' ';
}

}  // namespace

std::vector<std::string> readPrefixItems(std::string_view text, EmptyItems empties) {
  const bool keepEmpty = empties == EmptyItems::Keep;
  if (const std::size_t zero = text.find('\0'); zero != std::string_view::npos) text = text.substr(0, zero);
  std::vector<std::string> items;
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && isBlank(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string item;
    if (text[i] == '"') {
      for (++i; i < n; ++i) {
        if (text[i] != '"') {
          item += text[i];
        } else if (i + 1 < n && text[i + 1] == '"') {
          item += '"';
          ++i;
        } else {
          // Ends the item at the closing quote; text right behind it starts a new item, so "13"9
          // gives 13 and 9.
          ++i;
          break;
        }
      }
    } else {
      const std::size_t start = i;
      while (i < n && !isBlank(text[i]) && text[i] != ';') ++i;
      item.assign(text.substr(start, i - start));
    }
    if (keepEmpty || !item.empty()) items.push_back(std::move(item));
    skipBlanks();
    if (i < n && text[i] == ';') {
      ++i;
      // Tested before the blanks are skipped: under Keep, "13;" gives 13 and an empty item, "13; "
      // only 13.
      if (keepEmpty && i == n) items.emplace_back();  // a ";" that ends the text
      skipBlanks();
    }
  }
  return items;
}

PrefixItemSet::PrefixItemSet(std::string_view text) {
  for (std::string& item : readPrefixItems(text)) items_.insert(std::move(item));
}

bool PrefixItemSet::contains(std::string_view prefix) const {
  return items_.contains(absl::string_view(prefix.data(), prefix.size()));
}

}  // namespace vornix
