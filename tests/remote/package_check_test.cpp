// The two checks of a downloaded package: the CRC-32 of the configuration and the Ed25519
// signature against the build's key.

#include <gtest/gtest.h>

#include <filesystem>

#include "remote/file_crc32.h"
#include "remote/package_signature.h"
#include "remote/update_fixtures.h"
#include "remote/update_key.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

TEST(FileCrc32, TheCheckValueWhateverTheBlockSize) {
  test::TempDir dir;
  const std::string check = dir.write("check", "123456789");  // the CRC-32/ISO-HDLC check value
  std::string big;
  for (int i = 0; i < 200000; ++i) big += static_cast<char>(i * 7 + i / 251);
  const std::string large = dir.write("large", big);
  const std::uint32_t largeCrc = FileCrc32(large);
  for (const std::size_t block : {kCrcBlockSize, std::size_t{1}, std::size_t{4}, std::size_t{9}, std::size_t{10}}) {
    EXPECT_EQ(FileCrc32(check, block), 0xCBF43926u) << "blocks of " << block;
    EXPECT_EQ(FileCrc32(large, block), largeCrc) << "blocks of " << block;
  }
}

TEST(FileCrc32, ZeroForWhatCannotBeRead) {
  test::TempDir dir;
  EXPECT_EQ(FileCrc32(dir.file("missing")), 0u);
  EXPECT_EQ(FileCrc32(dir.path().string()), 0u) << "a folder";
  EXPECT_EQ(FileCrc32(dir.write("empty", "")), 0u);
}

TEST(PackageSignature, OnlyTheBuildKeysSignatureOfTheSameBytesVerifies) {
  const std::string bytes = "PK\x03\x04 package bytes";
  const std::string signature = test::sign(bytes);
  const std::string key = test::demoPublicKey();
  const std::string rawKey = encodeBase64(decodeBase64(key).value().substr(12));  // the 32 bytes after the DER header
  const test::KeyPair other = test::otherKeyPair();
  std::string tampered = bytes;
  tampered.back() ^= 1;
  struct Case {
    const char* what;
    std::string bytes, signature, key;
    bool trusted;
  };
  const Case cases[] = {
      {"signed with the build's key", bytes, signature, key, true},
      {"the key as its 32 raw bytes", bytes, signature, rawKey, true},
      {"line breaks around the signature", bytes, "\n" + signature + "\r\n", key, true},
      {"one bit of the package changed", tampered, signature, key, false},
      {"signed with another key", bytes, test::sign(bytes, other.privatePem), key, false},
      {"trusted by another key", bytes, signature, other.publicKey, false},
      {"unsigned", bytes, "", key, false},
      {"not base64", bytes, "#" + signature.substr(1), key, false},
      {"cut short", bytes, signature.substr(0, 44), key, false},
      {"a build that trusts no key", bytes, signature, "", false},
      {"a key that is no Ed25519 key", bytes, signature, "AAAA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verifyPackageSignature(c.bytes, c.signature, c.key).ok(), c.trusted) << c.what;
  }
}

TEST(UpdatePublicKey, IsEmptyOrAnEd25519Key) {
  const std::string_view key = updatePublicKey();
  if (!key.empty()) {
    EXPECT_TRUE(isPublicKey(key)) << "the build setting is no Ed25519 public key";
  }
}

}  // namespace
}  // namespace vornix
