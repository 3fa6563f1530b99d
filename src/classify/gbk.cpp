/*
 * Converts GBK text to UTF-8 with iconv in one growing buffer, and turns the first bad sequence
 * into an error that gives its line and byte offset.
 */
#include "classify/gbk.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vornix {
namespace {

struct IconvHandle {
  iconv_t cd;
  ~IconvHandle() {
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  }
};

std::string badInput(std::string_view bytes, std::size_t offset, const char* what) {
  // A GBK trail byte is never 0x0A, so the newlines counted before the offset are real line ends;
  // with none before it, the line is 1.
  const std::size_t line = 1 + static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + offset, '\n'));
  return std::string(what) + " in GBK text at line " + std::to_string(line) + " (byte " + std::to_string(offset) + ")";
}

}  // namespace

Result<std::string> GbkToUtf8(std::string_view bytes) {
  IconvHandle h{iconv_open("UTF-8", "GBK")};
  if (h.cd == reinterpret_cast<iconv_t>(-1)) return makeError(std::string("GBK conversion unavailable: ") + std::strerror(errno));
  // Two GBK bytes become at most three UTF-8 bytes; ASCII stays one byte.
  std::string out(bytes.size() + bytes.size() / 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t inLeft = bytes.size();
  std::size_t written = 0;
  while (inLeft > 0) {
    // Taken afresh in each round, because the resize below may move the buffer.
    char* dst = out.data() + written;
    std::size_t outLeft = out.size() - written;
    const std::size_t r = iconv(h.cd, &in, &inLeft, &dst, &outLeft);
    written = out.size() - outLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    const std::size_t offset = bytes.size() - inLeft;
    if (errno == E2BIG) {
      // iconv has advanced in and inLeft past what it converted, so the next round continues
      // there.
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

}  // namespace vornix
