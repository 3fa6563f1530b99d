#pragma once
// Ed25519 signatures (OpenSSL EVP) and their base64 form. An update package is trusted only when
// the signature of its statement (update_statement.h) verifies against the build's public key;
// there is no other way in.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

//! Standard base64 with padding; surrounding ASCII white space and line breaks are ignored.
//! Nothing for any other character or a broken length.
std::optional<std::string> decodeBase64(std::string_view text);
std::string encodeBase64(std::string_view bytes);

//! Whether `publicKey` (base64 of the 32-byte key, or of its DER SubjectPublicKeyInfo as a PEM
//! file holds it) is an Ed25519 key.
bool isPublicKey(std::string_view publicKey);

//! Checks `signature` (base64 of 64 bytes) of `message` against `publicKey`. An error says why
//! the message is not trusted: no key, no signature, a malformed one, or one that does not verify.
Result<void> verifySignature(std::string_view message, std::string_view signature, std::string_view publicKey);

}  // namespace vornix
