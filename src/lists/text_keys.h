#pragma once
// Texts as fixed-size keys whose order is the texts' byte order, a text before any longer text
// that begins with it: what de-duplication, TextSet, the words and the exports key texts by. A
// text is one of three kinds: empty or up to 12 decimal digits (an 8-byte key), any other text of
// up to 12 bytes (a 16-byte key), or longer (no key).

#include <absl/hash/hash.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace vornix::text_keys {

enum Kind : std::uint8_t { kDigits, kShort, kLong };
inline constexpr std::size_t kKinds = 3;
inline constexpr std::size_t kKeyBytes = 12;

// Texts of 8 to 12 bytes (every phone number) are read as two words, the first 8 bytes and
// the last 4 (overlapping), and worked on a byte per lane.
inline constexpr std::uint64_t kLanes = 0x0101010101010101;

inline std::uint64_t load64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline std::uint32_t load32(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

//! Whether every byte lane of `w` holds a decimal digit: high nibble 3, low nibble 0 to 9.
inline bool allDigits(std::uint64_t w, std::uint64_t lanes) {
  return (w & (0xF0 * lanes)) == 0x30 * lanes && (((w & (0x0F * lanes)) + 0x06 * lanes) & (0xF0 * lanes)) == 0;
}

//! Whether `text` is empty or up to 12 decimal digits.
inline bool isDigitText(std::string_view text) {
  const std::size_t length = text.size();
  if (length > kKeyBytes) return false;
  if (length >= 8) return allDigits(load64(text.data()), kLanes) && allDigits(load32(text.data() + length - 4), 0x01010101);
  for (const char c : text)
    if (static_cast<unsigned char>(c - '0') > 9) return false;
  return true;
}

inline Kind kindOf(std::string_view text) {
  if (isDigitText(text)) return kDigits;
  return text.size() <= kKeyBytes ? kShort : kLong;
}

//! The digits of a big-endian word of digit bytes as nibbles (digit + 1), first digit on top.
inline std::uint64_t packDigits(std::uint64_t bigEndian) {
  std::uint64_t x = (bigEndian & (0x0F * kLanes)) + kLanes;
  x = (x | (x >> 4)) & 0x00FF00FF00FF00FF;
  x = (x | (x >> 8)) & 0x0000FFFF0000FFFF;
  return (x | (x >> 16)) & 0xFFFFFFFF;
}

//! A text of digits as one number in the text's byte order: a nibble per place from the top,
//! holding the digit + 1; places after the text's end hold 0, so a text comes before any
//! longer text that begins with it.
inline std::uint64_t makeDigitKey(std::string_view text) {
  const std::size_t length = text.size();
  if (length >= 8) {
    std::uint64_t head = load64(text.data());
    std::uint64_t tail = load32(text.data() + length - 4);  // text bytes length-4 to length-1
    if constexpr (std::endian::native == std::endian::little) {
      head = __builtin_bswap64(head);
      tail = __builtin_bswap32(static_cast<std::uint32_t>(tail));
    }
    // Of the tail's four digits only the last length-8 follow the head's eight.
    const std::uint64_t tailDigits = packDigits(tail) & ((std::uint64_t{1} << (4 * (length - 8))) - 1);
    return (packDigits(head) << 16) | (tailDigits << (4 * (kKeyBytes - length)));
  }
  std::uint64_t key = 0;
  for (const char c : text) key = (key << 4) | static_cast<unsigned>(c - '0' + 1);
  return key << (4 * (kKeyBytes - length));
}

inline std::string_view digitKeyText(std::uint64_t key, char (&bytes)[kKeyBytes]) {
  // Places 0 to 7 and 8 to 11 spread back to a nibble a byte lane, then made characters
  // (places after the text's end become '/', past the returned length).
  std::uint64_t head = key >> 16;
  head = (head | (head << 16)) & 0x0000FFFF0000FFFF;
  head = (head | (head << 8)) & 0x00FF00FF00FF00FF;
  head = ((head | (head << 4)) & (0x0F * kLanes)) + ('0' - 1) * kLanes;
  std::uint32_t tail = static_cast<std::uint32_t>(key & 0xFFFF);
  tail = (tail | (tail << 8)) & 0x00FF00FF;
  tail = ((tail | (tail << 4)) & 0x0F0F0F0F) + ('0' - 1) * 0x01010101u;
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    tail = __builtin_bswap32(tail);
  }
  std::memcpy(bytes, &head, sizeof head);
  std::memcpy(bytes + 8, &tail, sizeof tail);
  // The places after the text are the key's trailing zero nibbles.
  const std::size_t length = key ? kKeyBytes - static_cast<std::size_t>(std::countr_zero(key)) / 4 : 0;
  return std::string_view(bytes, length);
}

//! `value`'s decimal digits with leading zeros to `length`, into to[0, length).
inline std::string_view writeDigits(std::uint64_t value, std::size_t length, char* to) {
  for (std::size_t p = length; p-- > 0; value /= 10) to[p] = static_cast<char>('0' + value % 10);
  return std::string_view(to, length);
}

//! Any other text of up to 12 bytes as two numbers in the text's byte order: head = bytes 0 to
//! 7, big-endian, zero-padded; tail = bytes 8 to 11, big-endian, then three zero bytes and the
//! length.
struct TextKey {
  std::uint64_t head;
  std::uint64_t tail;
  friend bool operator==(const TextKey&, const TextKey&) = default;
  bool operator<(const TextKey& o) const { return head != o.head ? head < o.head : tail < o.tail; }
  template <class H>
  friend H AbslHashValue(H h, const TextKey& k) {
    return H::combine(std::move(h), k.head, k.tail);
  }
};

inline TextKey makeTextKey(std::string_view text) {
  unsigned char bytes[kKeyBytes] = {};
  std::memcpy(bytes, text.data(), std::min(text.size(), kKeyBytes));
  std::uint64_t head;
  std::uint32_t rest;
  std::memcpy(&head, bytes, sizeof head);
  std::memcpy(&rest, bytes + 8, sizeof rest);
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    rest = __builtin_bswap32(rest);
  }
  return {head, (std::uint64_t{rest} << 32) | text.size()};
}

inline std::string_view textKeyText(const TextKey& key, char (&bytes)[kKeyBytes]) {
  std::uint64_t head = key.head;
  auto rest = static_cast<std::uint32_t>(key.tail >> 32);
  if constexpr (std::endian::native == std::endian::little) {
    head = __builtin_bswap64(head);
    rest = __builtin_bswap32(rest);
  }
  std::memcpy(bytes, &head, sizeof head);
  std::memcpy(bytes + 8, &rest, sizeof rest);
  return std::string_view(bytes, static_cast<std::size_t>(key.tail & 0xFF));
}

}  // namespace vornix::text_keys
