#pragma once
// Documents as a configuration server or an installation would carry them: UTF-8 source text
// converted to GBK and sealed.

#include <iconv.h>

#include <stdexcept>
#include <string>
#include <string_view>

#include "remote/encrypted_stream.h"

namespace vornix::test {

//! The key the tests seal their documents with (the program's own comes from the build).
inline constexpr std::string_view kTestKey = "t3stk9";

inline std::string toGbk(std::string_view utf8) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no GBK converter");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error("text not convertible to GBK");
  out.resize(out.size() - outLeft);
  return out;
}

//! `utf8` as GBK, sealed with `key`.
inline std::string sealGbk(std::string_view utf8, std::string_view key = kTestKey) {
  return sealStream(toGbk(utf8), key).value();
}

}  // namespace vornix::test
