/*
 * Checks that decryption gives back what was sealed under an AES key, and that malformed streams
 * fail without output. A stream here is a length header followed by whole 16-byte blocks; the
 * length, not the padding, decides how much plaintext comes out. Most inputs come from sealStream
 * itself, so a mistake shared by both directions could pass; one test therefore compares with
 * streams made by openssl.
 */
#include "remote/encrypted_stream.h"

#include <gtest/gtest.h>

#include <optional>

#include "remote/openssl_stream.h"

namespace vornix {
namespace {

using test::lengthHeader;
using test::opensslStream;
using test::rawKeyOf;

// Six bytes, fewer than any AES key size, so its uses also exercise the zero padding of short
// keys.
constexpr std::string_view kKey = "ab12cd";

std::string sealed(std::string_view plaintext) { return sealStream(plaintext, kKey).value(); }

//! The blocks of `plaintext` (a whole number of them) under a header that says `length`.
std::string withHeader(std::int64_t length, std::string_view plaintext) {
  // The encrypted blocks stay valid, so the length is the only thing that can be wrong. With 16
  // characters under a header of 17, one byte more is asked for than the block holds.
  return lengthHeader(length) + sealed(plaintext).substr(kStreamHeaderSize);
}

TEST(DecryptStream, EdgeCasesOfTheFormat) {
  const std::string sixteen = "0123456789ABCDEF";
  struct Case {
    const char* name;
    std::string source;
    std::optional<std::string> plain;  //!< nothing: "Decrypt stream error."
  };
  // Sealing "abc" gives 8 + 16 bytes with a header of 3, so 13 pad bytes have to go.
  const Case cases[] = {
      {"empty source", "", std::nullopt},
      {"shorter than the header", std::string(5, '\0'), std::nullopt},
      {"header only, saying 0", lengthHeader(0), std::nullopt},
      {"header only, saying 5", lengthHeader(5), std::nullopt},
      {"a part block (8 + 17 bytes)", sealed(sixteen) + "x", std::nullopt},
      {"a negative length", withHeader(-1, sixteen), std::nullopt},
      {"a length beyond the blocks", withHeader(17, sixteen), std::nullopt},
      {"header shorter than the blocks: trailing pad dropped", sealed("abc"), "abc"},
      {"header of 0 over one block", withHeader(0, sixteen), ""},
      {"a whole block", sealed(sixteen), sixteen},
      {"several blocks, the last one partly used", sealed(sixteen + sixteen + "xyz"), sixteen + sixteen + "xyz"},
      {"zero bytes inside the plaintext are kept", sealed(std::string("a\0b", 3)), std::string("a\0b", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Text already in the destination tells appending from overwriting, and exposes a failure that
    // clears it.
    std::string out = "kept";
    const auto result = DecryptStream(c.source, kKey, &out);
    if (c.plain) {
      ASSERT_TRUE(result.ok()) << result.error();
      EXPECT_EQ(out, "kept" + *c.plain);  // appended at the destination's end
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error(), kDecryptStreamError);
      EXPECT_EQ(out, "kept");  // nothing partial
    }
  }
}

TEST(DecryptStream, NoDestination) {
  const auto result = DecryptStream(sealed("abc"), kKey, nullptr);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), kDestStreamNotCreated);
}

TEST(DecryptStream, ReadsStreamsMadeByOpensslForEachKeySize) {
  // 58 bytes: three full blocks and ten bytes of a fourth.
  const std::string plaintext = "first line\r\nsecond line, somewhat longer than one block\r\n3";
  struct Case {
    KeySize size;
    std::size_t keyBytes;
    std::string_view keyText;
  };
  const Case cases[] = {
      {KeySize::Aes128, 16, "ab12cd"},                                // padded with ten zero bytes
      {KeySize::Aes128, 16, "0123456789abcdefTAIL"},                  // cut after 16 bytes
      {KeySize::Aes192, 24, "ab12cd"},                                // padded to 24
      {KeySize::Aes192, 24, "0123456789abcdef01234567TAIL"},          // cut after 24
      {KeySize::Aes256, 32, "ab12cd"},                                // padded to 32
      {KeySize::Aes256, 32, "0123456789abcdef0123456789abcdefTAIL"},  // cut after 32
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keyText) + " / " + std::to_string(c.keyBytes));
    const std::string stream = opensslStream(plaintext, rawKeyOf(c.keyText, c.keyBytes));
    // A stream with nothing after its header means the helper failed; stopping here keeps that
    // from looking like a decryption fault.
    ASSERT_GT(stream.size(), kStreamHeaderSize) << "openssl failed";
    std::string out;
    ASSERT_TRUE(DecryptStream(stream, c.keyText, &out, c.size).ok());
    EXPECT_EQ(out, plaintext);
    // Sealing gives the very same bytes.
    EXPECT_EQ(sealStream(plaintext, c.keyText, c.size).value(), stream);
  }
}

TEST(DecryptStream, KeyTextRules) {
  const std::string stream = sealed("the plaintext");
  std::string padded;
  // The explicit 16 keeps the zeros; a string built from the bare literal would end at the first
  // one and be the six-character key again.
  ASSERT_TRUE(DecryptStream(stream, std::string("ab12cd\0\0\0\0\0\0\0\0\0\0", 16), &padded).ok());
  EXPECT_EQ(padded, "the plaintext");  // six characters are those bytes and ten zeros

  const std::string longKey = sealStream("the plaintext", "0123456789abcdefIGNORED").value();
  std::string cut;
  ASSERT_TRUE(DecryptStream(longKey, "0123456789abcdef", &cut).ok());
  EXPECT_EQ(cut, "the plaintext");

  // A wrong key or variant is not noticed: garbage of the header's length comes out.
  for (const auto& [key, size] : {std::pair{std::string_view("ab12ce"), KeySize::Aes128},
                                  std::pair{kKey, KeySize::Aes256}}) {
    std::string garbage;
    // Success is expected even so, and the header, which is not encrypted, still says 13 bytes.
    ASSERT_TRUE(DecryptStream(stream, key, &garbage, size).ok());
    EXPECT_EQ(garbage.size(), std::string("the plaintext").size());
    EXPECT_NE(garbage, "the plaintext");
  }
}

TEST(SealStream, EmptyPlaintextStillHasABlock) {
  const std::string stream = sealed("");
  EXPECT_EQ(stream.size(), kStreamHeaderSize + 16);
  std::string out = "x";
  ASSERT_TRUE(DecryptStream(stream, kKey, &out).ok());
  // The header of 0 drops the whole pad block, so nothing is appended.
  EXPECT_EQ(out, "x");
}

}  // namespace
}  // namespace vornix
