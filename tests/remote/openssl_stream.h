#pragma once
// Encrypted streams made by the `openssl` command alone, the reference the program's own
// sealing and decryption are checked against.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/temp_dir.h"

namespace vornix::test {

inline std::string hexOf(std::string_view bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    hex += digits[static_cast<unsigned char>(c) >> 4];
    hex += digits[static_cast<unsigned char>(c) & 0xF];
  }
  return hex;
}

inline std::string lengthHeader(std::int64_t length) {
  std::string header(8, '\0');
  for (int i = 0; i < 8; ++i) header[i] = static_cast<char>((static_cast<std::uint64_t>(length) >> (8 * i)) & 0xFF);
  return header;
}

//! `openssl enc -aes-<bits>-ecb -nopad` of `plaintext` zero-padded to whole blocks, under the
//! raw key `rawKey` (already of the variant's size). Empty when the command fails.
inline std::string opensslEcb(std::string_view plaintext, std::string_view rawKey) {
  TempDir dir;
  std::string padded(plaintext);
  padded.resize((padded.size() + 15) / 16 * 16, '\0');
  const std::string in = dir.write("plain", padded);
  const std::string out = dir.file("cipher");
  const std::string command = std::string(VORNIX_TEST_OPENSSL) + " enc -aes-" + std::to_string(rawKey.size() * 8) +
                              "-ecb -nopad -K " + hexOf(rawKey) + " -in '" + in + "' -out '" + out + "'";
  if (std::system(command.c_str()) != 0) return {};
  return readFile(out);
}

//! A whole encrypted stream as the program reads it, made by openssl: header, then the blocks.
inline std::string opensslStream(std::string_view plaintext, std::string_view rawKey) {
  return lengthHeader(static_cast<std::int64_t>(plaintext.size())) + opensslEcb(plaintext, rawKey);
}

//! A key text as the raw key of `size` bytes: zero-padded or cut.
inline std::string rawKeyOf(std::string_view keyText, std::size_t size) {
  std::string key(keyText.substr(0, size));
  key.resize(size, '\0');
  return key;
}

}  // namespace vornix::test
