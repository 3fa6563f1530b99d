#pragma once
// Texts in the program's other code page, for tests that feed it GBK.

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace vornix::test {

//! `utf8` in `encoding` (GBK unless told), checked: a character the code page lacks fails the test.
inline std::string toGbk(const std::string& utf8, const char* encoding = "GBK") {
  iconv_t cd = iconv_open(encoding, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t inLeft = utf8.size(), outLeft = out.size();
  char* o = out.data();
  EXPECT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), static_cast<size_t>(-1));
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace vornix::test
