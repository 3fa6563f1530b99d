// The checks of a downloaded package: the CRC-32 of the configuration, and the Ed25519 signature
// of its statement (role, version, bytes) against the build's key; and "update.zip.sig", which
// hands the same claim to the updater.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "remote/file_crc32.h"
#include "remote/package_signature.h"
#include "remote/update_fixtures.h"
#include "remote/update_key.h"
#include "remote/update_statement.h"
#include "support/temp_dir.h"

namespace vornix {
namespace {

// Tests the checks on a package from the innermost outwards: the checksum of a file, a bare
// signature over some bytes, a signature over the statement built from role, version and SHA-256,
// and last the text that carries such a claim. The signature tests are tables in which a sound row
// comes first and the refused rows depart from it, so a failure message names the rule that gave
// way. They sign with key pairs from the fixtures, while the closing test looks at the key set in
// the build itself.
TEST(FileCrc32, TheCheckValueWhateverTheBlockSize) {
  test::TempDir dir;
  const std::string check = dir.write("check", "123456789");  // the CRC-32/ISO-HDLC check value
  std::string big;
  // 7 is odd, so i * 7 runs through all 256 byte values before it repeats, and i / 251 shifts the
  // run by 1 or 2 from one stretch of 256 to the next. Neighbouring stretches therefore differ,
  // and a block read twice or skipped would change the data.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>(i * 7 + i / 251);
  const std::string large = dir.write("large", big);
  const std::uint32_t largeCrc = FileCrc32(large);
  // In the nine-byte file, blocks of 4 leave a last block of one byte (4 + 4 + 1), 9 fits exactly
  // and 10 is larger than the file. The large file has no published value to meet: its results
  // must agree with the call above that names no block size.
  for (const std::size_t block : {kCrcBlockSize, std::size_t{1}, std::size_t{4}, std::size_t{9}, std::size_t{10}}) {
    EXPECT_EQ(FileCrc32(check, block), 0xCBF43926u) << "blocks of " << block;
    EXPECT_EQ(FileCrc32(large, block), largeCrc) << "blocks of " << block;
  }
}

TEST(FileCrc32, ZeroForWhatCannotBeRead) {
  test::TempDir dir;
  EXPECT_EQ(FileCrc32(dir.file("missing")), 0u);
  EXPECT_EQ(FileCrc32(dir.path().string()), 0u) << "a folder";
  // The CRC-32 of no bytes is 0 too, so a result of 0 cannot tell an empty file from a missing
  // one.
  EXPECT_EQ(FileCrc32(dir.write("empty", "")), 0u);
}

//! The signature of `message` itself (not of a statement), as the primitive sees it.
std::string signMessage(std::string_view message, const std::string& privatePem = test::demoPrivateKey()) {
  // No role or version goes in, so the result suits verifySignature but not verifyPackageClaim;
  // the row "a signature of the bytes alone" below relies on that.
  return pack::signBytes(message, privatePem).value();
}

TEST(PackageSignature, OnlyTheBuildKeysSignatureOfTheSameBytesVerifies) {
  const std::string bytes = "PK\x03\x04 package bytes";
  const std::string signature = signMessage(bytes);
  const std::string key = test::demoPublicKey();
  const std::string rawKey = encodeBase64(decodeBase64(key).value().substr(12));  // the 32 bytes after the DER header
  const test::KeyPair other = test::otherKeyPair();
  std::string tampered = bytes;
  // The last byte goes from 's' (0x73) to 'r' (0x72) and the length stays the same.
  tampered.back() ^= 1;
  struct Case {
    const char* what;
    std::string bytes, signature, key;
    bool trusted;
  };
  // An Ed25519 signature is 64 bytes, or 88 characters in base64. The first 44 of them still
  // decode, to 33 bytes, so in "cut short" the length is what is wrong. "Not base64" keeps the
  // length but starts with a character outside the alphabet. "AAAA" decodes to 3 bytes, which is
  // neither a raw key of 32 nor the DER form.
  const Case cases[] = {
      {"signed with the build's key", bytes, signature, key, true},
      {"the key as its 32 raw bytes", bytes, signature, rawKey, true},
      {"line breaks around the signature", bytes, "\n" + signature + "\r\n", key, true},
      {"one bit of the package changed", tampered, signature, key, false},
      {"signed with another key", bytes, signMessage(bytes, other.privatePem), key, false},
      {"trusted by another key", bytes, signature, other.publicKey, false},
      {"unsigned", bytes, "", key, false},
      {"not base64", bytes, "#" + signature.substr(1), key, false},
      {"cut short", bytes, signature.substr(0, 44), key, false},
      {"a build that trusts no key", bytes, signature, "", false},
      {"a key that is no Ed25519 key", bytes, signature, "AAAA", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verifySignature(c.bytes, c.signature, c.key).ok(), c.trusted) << c.what;
  }
}

// A package is trusted only as the role and the exact version its statement was signed for.
TEST(PackageStatement, TrustedOnlyAsTheRoleVersionAndBytesItWasSignedFor) {
  const std::string package = test::makeZip({{"smsa.dll", "new brand 1.3"}});
  const std::string older = test::makeZip({{"smsa.dll", "old brand 1.1"}});
  const std::string main13 = test::sign(package, PackageRole::Main, "1.3");
  const std::string key = test::demoPublicKey();
  // The signature covers this exact text, line ends included, so a change to its layout would
  // invalidate signatures already made.
  EXPECT_EQ(updateStatement(PackageRole::Main, "1.3", "abc"),
            "vornix-update-v1\nmain\n1.3\n"
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n")
      << "the SHA-256 of \"abc\" (FIPS 180-2)";
  struct Case {
    const char* what;
    std::string bytes;
    PackageClaim claim;
    bool trusted;
  };
  // The signature of the older package is genuine for its bytes; the version line alone gives it
  // away, which is what stops an old release from being passed off as a new one. The rows with a
  // space show that the version is not trimmed before the statement is built.
  const Case cases[] = {
      {"the package as it was signed", package, {PackageRole::Main, "1.3", main13}, true},
      {"an older package signed as 1.1, offered as 1.3", older,
       {PackageRole::Main, "1.3", test::sign(older, PackageRole::Main, "1.1")}, false},
      {"the 1.3 signature offered for version 1.4", package, {PackageRole::Main, "1.4", main13}, false},
      {"signed as the updater, offered as the main package", package,
       {PackageRole::Main, "1.3", test::sign(package, PackageRole::Updater, "1.3")}, false},
      {"signed as the main package, offered as the updater", package, {PackageRole::Updater, "1.3", main13}, false},
      {"other bytes under the package's signature", older, {PackageRole::Main, "1.3", main13}, false},
      {"the version text with a space after it", package, {PackageRole::Main, "1.3 ", main13}, false},
      {"the version text with a space before it", package, {PackageRole::Main, " 1.3", main13}, false},
      {"a signature of the bytes alone", package, {PackageRole::Main, "1.3", signMessage(package)}, false},
      {"no version", package, {PackageRole::Main, "", test::sign(package, PackageRole::Main, "x")}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verifyPackageClaim(c.bytes, c.claim, key).ok(), c.trusted) << c.what;
  }
}

TEST(SignatureFile, ReadsBackWhatTheDownloadWritesAndNothingElse) {
  const PackageClaim claim{PackageRole::Main, "1.3", "c2ln"};
  EXPECT_EQ(formatSignatureFile(claim), "role=main\nversion=1.3\nsignature=c2ln\n");
  // A line break left inside the signature would split the file's last line in two, and the reader
  // refuses lines it does not know.
  EXPECT_EQ(formatSignatureFile({PackageRole::Updater, "1.0.0.1", "\r\nc2ln \n"}),
            "role=updater\nversion=1.0.0.1\nsignature=c2ln\n")
      << "the signature as one line";
  struct Case {
    const char* what;
    std::string text;
    std::optional<PackageClaim> read;
  };
  // A leading space in the version survives the reading, so that verifyPackageClaim can refuse it.
  // A key given twice is an error, not a case of the last one winning, and the role is matched
  // with its case.
  const Case cases[] = {
      {"as written", "role=main\nversion=1.3\nsignature=c2ln\n", claim},
      {"CR LF and another order", "signature=c2ln\r\nversion=1.3\r\nrole=main\r\n", claim},
      {"the version kept exactly", "role=main\nversion= 1.3\nsignature=c2ln", PackageClaim{PackageRole::Main, " 1.3", "c2ln"}},
      {"the old form: the signature alone", "c2ln\n", std::nullopt},
      {"no version", "role=main\nsignature=c2ln\n", std::nullopt},
      {"an empty version", "role=main\nversion=\nsignature=c2ln\n", std::nullopt},
      {"a key given twice", "role=main\nversion=1.3\nversion=1.4\nsignature=c2ln\n", std::nullopt},
      {"an unknown key", "role=main\nversion=1.3\nsignature=c2ln\nextra=1\n", std::nullopt},
      {"an unknown role", "role=Main\nversion=1.3\nsignature=c2ln\n", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto read = parseSignatureFile(c.text);
    EXPECT_EQ(read.ok(), c.read.has_value()) << c.what;
    // EXPECT_EQ does not stop the test, so both sides are checked here: dereferencing an empty
    // optional is undefined.
    if (read && c.read) {
      EXPECT_EQ(read.value(), *c.read) << c.what;
    }
  }
}

TEST(UpdatePublicKey, IsEmptyOrAnEd25519Key) {
  const std::string_view key = updatePublicKey();
  // A build may have no key set, and then there is nothing more to check; the row "a build that
  // trusts no key" shows that such a build accepts no signature.
  if (!key.empty()) {
    EXPECT_TRUE(isPublicKey(key)) << "the build setting is no Ed25519 public key";
  }
}

}  // namespace
}  // namespace vornix
