#pragma once
// The encrypted stream of the brand file and the remote configuration: an 8-byte little-endian
// signed plaintext length, then AES blocks of 16 bytes, each deciphered on its own (ECB). The
// plaintext is zero-padded to whole blocks; the length says how much of it is meaningful.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

//! The AES variant: the key text is zero-padded or cut to 16, 24 or 32 bytes. The program
//! itself always uses Aes128.
enum class KeySize : std::uint8_t { Aes128 = 0, Aes192 = 1, Aes256 = 2 };

//! The only two failures DecryptStream reports; a lower-level cause never reaches the caller.
inline constexpr std::string_view kDestStreamNotCreated = "Dest stream not created.";
inline constexpr std::string_view kDecryptStreamError = "Decrypt stream error.";

//! Size of the length header in front of the blocks.
inline constexpr std::size_t kStreamHeaderSize = 8;

//! Deciphers `source` and appends exactly the header's number of plaintext bytes to
//! `destination`. No destination: kDestStreamNotCreated. kDecryptStreamError, with
//! `destination` left as it was, for a source shorter than the header, no block at all, a part
//! block, or a length that is negative or beyond the deciphered bytes. A wrong key is not
//! noticed here: it gives garbage of the header's length.
Result<void> DecryptStream(std::string_view source, std::string_view keyText, std::string* destination,
                           KeySize keySize = KeySize::Aes128);

//! The encrypted stream of `plaintext`: its length, then the zero-padded plaintext enciphered
//! (at least one block, so that DecryptStream accepts an empty plaintext too).
Result<std::string> sealStream(std::string_view plaintext, std::string_view keyText,
                               KeySize keySize = KeySize::Aes128);

}  // namespace vornix
