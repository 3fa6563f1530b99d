#include "tables/utf8_text.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/gbk.h"

namespace vornix {

bool isUtf8(std::string_view bytes) {
  // ICU counts in 32 bits: the bytes go in windows, each character read whole from where it starts.
  constexpr std::size_t kWindow = std::size_t{1} << 30;
  const auto* base = reinterpret_cast<const std::uint8_t*>(bytes.data());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint8_t* s = base + at;
    const std::size_t left = bytes.size() - at;
    const auto starts = static_cast<std::int32_t>(std::min(left, kWindow));
    const auto length = static_cast<std::int32_t>(std::min(left, kWindow + 4));
    std::int32_t i = 0;
    while (i < starts) {
      // Eight ASCII bytes at a time: the common case of numbers and separators.
      if (i + 8 <= starts) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        if ((word & 0x8080808080808080ull) == 0) {
          i += 8;
          continue;
        }
      }
      if (s[i] < 0x80) {
        ++i;
        continue;
      }
      UChar32 c;
      U8_NEXT(s, i, length, c);
      if (c < 0) return false;
    }
    at += static_cast<std::size_t>(i);
  }
  return true;
}

EntryText::EntryText() = default;
EntryText::~EntryText() = default;

std::string_view EntryText::of(std::string_view entry) {
  if (isUtf8(entry)) return entry;
  if (!gbk_) gbk_ = std::make_unique<GbkDecoder>();
  if (Result<std::string> decoded = gbk_->decode(entry)) {
    buffer_ = std::move(decoded.value());
    return buffer_;
  }
  // Neither: each character that is not UTF-8 is shown as the replacement character.
  buffer_.clear();
  const auto* s = reinterpret_cast<const std::uint8_t*>(entry.data());
  const auto length = static_cast<std::int32_t>(entry.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) buffer_.append("\xEF\xBF\xBD");
    else buffer_.append(entry.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
  }
  return buffer_;
}

}  // namespace vornix
