/*
 * Decodes base64 text into Ed25519 keys and signatures and verifies a signature over a message
 * through OpenSSL's EVP calls. Keys and signatures both pass through decodeBase64, and isPublicKey
 * and verifySignature share parsePublicKey, so both accept the same key texts. No state is kept
 * between calls; bad input comes back as nullopt, a null key or an error.
 */
#include "remote/package_signature.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "remote/openssl_handles.h"

namespace vornix {
namespace {

constexpr std::size_t kRawKeySize = 32;
constexpr std::size_t kSignatureSize = 64;

struct DecodeFree {
  void operator()(EVP_ENCODE_CTX* ctx) const { EVP_ENCODE_CTX_free(ctx); }
};
using openssl::Key;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

Key parsePublicKey(std::string_view publicKey) {
  const auto der = decodeBase64(publicKey);
  // Blank text decodes to an empty string, not to nullopt, so emptiness is tested separately.
  if (!der || der->empty()) return nullptr;
  const auto* bytes = reinterpret_cast<const unsigned char*>(der->data());
  // The decoded length picks the form: 32 bytes are the raw key, while the DER form of an Ed25519
  // key has 44, so the two cannot be confused.
  if (der->size() == kRawKeySize) return Key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes, kRawKeySize));
  const unsigned char* p = bytes;
  Key key(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
  // d2i_PUBKEY moves p past what it read, so p short of the end means trailing bytes. An RSA key
  // parses well here and is turned away by its type.
  if (!key || p != bytes + der->size() || EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) {
    ERR_clear_error();  // the refusal is the answer; nothing is left queued for later calls
    return nullptr;
  }
  return key;
}

}  // namespace

std::optional<std::string> decodeBase64(std::string_view text) {
  text = trimmed(text);
  // Spaces and tabs are gone from the ends by now; one inside the text is refused, while inner
  // line breaks pass.
  for (const char c : text) {
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                          c == '/' || c == '=' || c == '\r' || c == '\n';
    if (!alphabet) return std::nullopt;
  }
  std::unique_ptr<EVP_ENCODE_CTX, DecodeFree> ctx(EVP_ENCODE_CTX_new());
  if (!ctx) return std::nullopt;
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  int n = 0, last = 0;
  EVP_DecodeInit(ctx.get());
  if (EVP_DecodeUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char*>(text.data()),
                       static_cast<int>(text.size())) < 0)
    return std::nullopt;
  if (EVP_DecodeFinal(ctx.get(), dst + n, &last) != 1) return std::nullopt;
  // EVP's decoder takes a missing final padding quietly; the length must be whole quads.
  std::size_t quads = 0;
  // Padding counts as characters: a 64-byte signature is 86 characters plus "==", 88 in all;
  // without the "==" 86 % 4 is 2 and the text is refused.
  for (const char c : text)
    if (!isBlank(c)) ++quads;
  if (quads % 4 != 0) return std::nullopt;
  out.resize(static_cast<std::size_t>(n + last));
  return out;
}

std::string encodeBase64(std::string_view bytes) {
  // The extra byte holds the NUL that EVP_EncodeBlock appends: 64 bytes need 4 * 22 + 1 = 89. The
  // returned 88 leaves it out, so the resize drops it.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

bool isPublicKey(std::string_view publicKey) { return parsePublicKey(publicKey) != nullptr; }

Result<void> verifySignature(std::string_view message, std::string_view signature, std::string_view publicKey) {
  if (trimmed(publicKey).empty()) return makeError("this build trusts no update key");
  const Key key = parsePublicKey(publicKey);
  if (!key) return makeError("the build's update key is not an Ed25519 public key");
  if (trimmed(signature).empty()) return makeError("the package is not signed");
  const auto raw = decodeBase64(signature);
  if (!raw || raw->size() != kSignatureSize) return makeError("the signature is malformed");
  openssl::Digest ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return makeError("the signature check could not be prepared");
  const int verified = EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(raw->data()), raw->size(),
                                        reinterpret_cast<const unsigned char*>(message.data()), message.size());
  // Only 1 means verified; 0 and negative results both end as a refusal.
  if (verified != 1) return makeError("the signature does not verify");
  return {};
}

}  // namespace vornix
