#include "remote/web_pages.h"

#include <gtest/gtest.h>

namespace vornix {
namespace {

TEST(IsSourceFileAddress, ExtensionTxtInAnyCase) {
  const std::pair<const char*, bool> cases[] = {
      {"file:///home/op/numbers.txt", true},
      {"/home/op/numbers.TXT", true},
      {"http://h/list.Txt", true},
      {"file:///home/op/list.part1.txt", true},
      {"http://h/list.txt?page=2", false},  // the query is part of the text after the last "."
      {"http://h/list.txt#top", false},
      {"http://h/list.csv", false},
      {"http://h/overlay.html", false},
      {"numbers", false},
      {"numbers.txt.", false},
      {"http://h.txt/", false},
      {"", false},
  };
  for (const auto& [address, intercepted] : cases) EXPECT_EQ(isSourceFileAddress(address), intercepted) << address;
}

}  // namespace
}  // namespace vornix
