/*
 * Converts between plaintext and a length-prefixed AES-ECB stream using OpenSSL. DecryptStream
 * checks the header and block sizes, deciphers through crypt and cuts the result to the stored
 * length; sealStream pads, enciphers through crypt and puts the length in front. Both share rawKey
 * and cipherFor, so the same key text and KeySize must be used in both directions.
 */
#include "remote/encrypted_stream.h"

#include <openssl/evp.h>

#include <array>
#include <climits>
#include <memory>

namespace vornix {
namespace {

constexpr std::size_t kBlock = 16;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

const EVP_CIPHER* cipherFor(KeySize keySize) {
  switch (keySize) {
    case KeySize::Aes128: return EVP_aes_128_ecb();
    case KeySize::Aes192: return EVP_aes_192_ecb();
    case KeySize::Aes256: return EVP_aes_256_ecb();
  }
  // Reached only by a value cast from outside the enum; crypt turns the null into a failure.
  return nullptr;
}

//! The key text copied into a zero-filled buffer of the variant's key size, cut if longer.
std::array<unsigned char, 32> rawKey(std::string_view keyText, KeySize keySize) {
  // The array has room for the largest variant. With Aes128 and a six-character key, bytes 0 to 5
  // hold the text, bytes 6 to 15 are zero key bytes, and the rest goes unused.
  std::array<unsigned char, 32> key{};
  const auto cipher = cipherFor(keySize);
  const std::size_t size = cipher ? static_cast<std::size_t>(EVP_CIPHER_key_length(cipher)) : 0;
  for (std::size_t i = 0; i < size && i < keyText.size(); ++i) key[i] = static_cast<unsigned char>(keyText[i]);
  return key;
}

//! Runs whole blocks through AES-ECB without padding; false on any failure of the library.
bool crypt(bool encrypt, std::string_view in, std::string_view keyText, KeySize keySize, std::string& out) {
  const EVP_CIPHER* cipher = cipherFor(keySize);
  // OpenSSL takes the length as an int, so a longer input is refused before the cast below.
  if (!cipher || in.size() % kBlock != 0 || in.size() > static_cast<std::size_t>(INT_MAX)) return false;
  CipherContext ctx(EVP_CIPHER_CTX_new());
  if (!ctx) return false;
  const auto key = rawKey(keyText, keySize);
  if (EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1) return false;
  // With padding left on, OpenSSL would add a block when enciphering and look for padding bytes
  // when deciphering, which the zero-filled blocks do not have.
  if (EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1) return false;
  // Without padding the output is exactly as long as the input, which the final comparison
  // confirms.
  out.resize(in.size());
  int written = 0;
  if (EVP_CipherUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                       reinterpret_cast<const unsigned char*>(in.data()), static_cast<int>(in.size())) != 1)
    return false;
  int last = 0;
  if (EVP_CipherFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + written, &last) != 1) return false;
  return static_cast<std::size_t>(written) + static_cast<std::size_t>(last) == in.size();
}

}  // namespace

Result<void> DecryptStream(std::string_view source, std::string_view keyText, std::string* destination,
                           KeySize keySize) {
  if (destination == nullptr) return makeError(std::string(kDestStreamNotCreated));
  const auto streamError = [] { return makeError(std::string(kDecryptStreamError)); };
  if (source.size() < kStreamHeaderSize) return streamError();
  std::uint64_t header = 0;
  // Byte i goes to bits 8*i and up: 05 01 followed by six zeros gives 5 + 256 = 261.
  for (std::size_t i = 0; i < kStreamHeaderSize; ++i)
    header |= static_cast<std::uint64_t>(static_cast<unsigned char>(source[i])) << (8 * i);
  const auto length = static_cast<std::int64_t>(header);
  const std::string_view blocks = source.substr(kStreamHeaderSize);
  if (blocks.empty() || blocks.size() % kBlock != 0) return streamError();
  // The sign is tested first, since a negative length cast to unsigned would be huge. With one
  // block, lengths 0 to 16 pass and 17 fails.
  if (length < 0 || static_cast<std::uint64_t>(length) > blocks.size()) return streamError();
  std::string plain;
  if (!crypt(false, blocks, keyText, keySize, plain)) return streamError();
  // Deciphering went into a local string, so destination is touched only here, after the last
  // possible failure; the padding is cut off.
  destination->append(plain, 0, static_cast<std::size_t>(length));
  return {};
}

Result<std::string> sealStream(std::string_view plaintext, std::string_view keyText, KeySize keySize) {
  // Rounds up to whole blocks: 16 bytes need (16 + 15) / 16 = 1, 17 need 2, and an empty text
  // still gets 1.
  const std::size_t blocks = plaintext.empty() ? 1 : (plaintext.size() + kBlock - 1) / kBlock;
  std::string padded(plaintext);
  padded.resize(blocks * kBlock, '\0');
  std::string sealed;
  if (!crypt(true, padded, keyText, keySize, sealed)) return makeError("AES encryption failed");
  std::string out(kStreamHeaderSize, '\0');
  const auto length = static_cast<std::uint64_t>(plaintext.size());
  for (std::size_t i = 0; i < kStreamHeaderSize; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xFF);
  out += sealed;
  return out;
}

}  // namespace vornix
