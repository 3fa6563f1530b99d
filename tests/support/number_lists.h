#pragma once
// Number lists as plain vectors of texts, for comparisons in tests.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "lists/number_list.h"

namespace vornix::test {

inline std::vector<std::string> contents(const NumberList& list) {
  std::vector<std::string> out;
  out.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) out.emplace_back(list[i]);
  return out;
}

inline NumberList listOf(std::initializer_list<std::string_view> items) {
  NumberList list;
  for (std::string_view s : items) list.append(s);
  return list;
}

}  // namespace vornix::test
