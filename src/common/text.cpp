/*
 * Splits, joins and extends byte strings and reads integers from them. The text functions return
 * new strings, except AppendWithSeparator, which changes its argument and returns a reference to
 * it. parseInt32 rests on parseInteger and narrows its range.
 */
#include "common/text.h"

#include <charconv>
#include <limits>

namespace vornix {

std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view separator) {
  if (text.empty()) return {};
  // find() would match an empty separator at 0 and the cut below would lose a byte, so it counts
  // as absent.
  const size_t p = separator.empty() ? std::string_view::npos : text.find(separator);
  if (p == std::string_view::npos) return {std::string(), std::string(text)};
  return {std::string(text.substr(0, p)), std::string(text.substr(p + 1))};
}

const std::string& AppendWithSeparator(std::string& accumulated, std::string_view item,
                                       std::string_view separator) {
  if (accumulated.empty()) {
    accumulated = item;
  } else {
    // item must not point into accumulated, since this append may move its storage.
    accumulated += separator;
    accumulated += item;
  }
  return accumulated;
}

std::string TextAfterLast(std::string_view text, char ch, std::string_view fallback) {
  const size_t p = text.rfind(ch);
  if (p == std::string_view::npos) return std::string(fallback);
  // p + 1 is at most the size, so a final ch gives an empty text.
  return std::string(text.substr(p + 1));
}

std::string TextBeforeLast(std::string_view text, char ch) {
  const size_t p = text.rfind(ch);
  if (p == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, p));
}

std::string WithTrailingBackslash(std::string_view path) {
  bool onlyBlanks = true;
  for (unsigned char c : path) {
    if (c > ' ') {
      onlyBlanks = false;
      break;
    }
  }
  // This also catches the empty path, for which size() - 1 below would wrap around.
  if (onlyBlanks) return std::string(path);
  // The last whole character starts at the last byte that is not a UTF-8 continuation byte.
  size_t start = path.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(path[start]) & 0xC0) == 0x80) --start;
  if (path.substr(start) == std::string_view(&kPathSeparator, 1)) return std::string(path);
  std::string result(path);
  result += kPathSeparator;
  return result;
}

long long parseInteger(std::string_view text, long long fallback) {
  // from_chars accepts a minus but no plus, so a plus is removed here.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return fallback;  // "+-5" is no number
  }
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
  if (ec != std::errc() || ptr != end || text.empty()) return fallback;
  return value;
}

int parseInt32(std::string_view text, int fallback) {
  // The sentinel lies below int's range, so a text that parseInteger rejects fails the range test
  // and gives fallback.
  const long long v = parseInteger(text, std::numeric_limits<long long>::min());
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return fallback;
  return static_cast<int>(v);
}

}  // namespace vornix
