/*
 * Converts GBK text to UTF-8 through one iconv descriptor that the object opens once and closes
 * when destroyed. decode() first resets the descriptor, then converts into a buffer sized from the
 * input and cuts it to the bytes written. Because the descriptor carries state, one decoder must
 * not run on two threads at once.
 */
#include "common/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vornix {
namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

std::string badInput(std::string_view bytes, std::size_t offset, const char* what) {
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
  return std::string(what) + " in GBK text at line " + std::to_string(line) + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

GbkDecoder::GbkDecoder() : cd_(iconv_open("UTF-8", "GB18030")) {}

GbkDecoder::~GbkDecoder() {
  if (static_cast<iconv_t>(cd_) != kNoConverter) iconv_close(static_cast<iconv_t>(cd_));
}

Result<std::string> GbkDecoder::decode(std::string_view bytes) {
  const auto cd = static_cast<iconv_t>(cd_);
  if (cd == kNoConverter) return makeError(std::string("GBK conversion unavailable: ") + std::strerror(EINVAL));
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh start for every text
  // Two GBK bytes become at most three UTF-8 bytes (four GB18030 bytes at most four).
  std::string out(bytes.size() + bytes.size() / 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::size_t written = 0;
  while (inLeft > 0) {
    char* dst = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    // iconv has moved in and inLeft past what it converted, so after a failure written and offset
    // both mark the stopping point.
    written = out.size() - outLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    const std::size_t offset = bytes.size() - inLeft;
    if (errno == E2BIG) {
      // resize may move the buffer, so dst is taken anew from written on the next pass; no input
      // is converted twice.
      out.resize(out.size() * 2);
    } else if (errno == EILSEQ) {
      return makeError(badInput(bytes, offset, "invalid byte sequence"));
    } else if (errno == EINVAL) {
      return makeError(badInput(bytes, offset, "incomplete character"));
    } else {
      return makeError(badInput(bytes, offset, std::strerror(errno)));
    }
  }
  out.resize(written);
  return out;
}

Result<std::string> gbkToUtf8(std::string_view bytes) {
  GbkDecoder decoder;
  return decoder.decode(bytes);
}

}  // namespace vornix
