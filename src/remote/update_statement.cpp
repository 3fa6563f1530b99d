/*
 * Builds the text that a package signature covers, checks a signature against it, and writes and
 * reads the small key=value file that carries the same claim. Verification rebuilds the statement
 * from the claim and the package bytes, so a changed role, version or content gives a different
 * text that the signature no longer matches. Both formats are split by line breaks, which is why a
 * version is checked before it is verified and again after it is parsed.
 */
#include "remote/update_statement.h"

#include <openssl/evp.h>

#include "remote/package_signature.h"

namespace vornix {
namespace {

constexpr std::string_view kStatementHeader = "vornix-update-v1\n";

std::string sha256Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  for (unsigned int i = 0; i < length; ++i) {
    // High half first, so the byte 0x3F becomes "3f". The digits are part of the signed text, so
    // their case and order must stay as they are.
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0xF];
  }
  return hex;
}

//! The signature as one line: what surrounds it and line breaks inside go (base64 ignores them).
std::string oneLine(std::string_view signature) {
  std::string line;
  for (const char c : signature)
    if (c != '\r' && c != '\n') line += c;
  // Only blanks can still surround the text here: " ab\r\ncd " has become " abcd " and leaves as
  // "abcd". A blank signature gives empty text.
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string_view roleName(PackageRole role) { return role == PackageRole::Main ? "main" : "updater"; }

std::optional<PackageRole> roleFromName(std::string_view name) {
  if (name == "main") return PackageRole::Main;
  if (name == "updater") return PackageRole::Updater;
  return std::nullopt;
}

bool isStatementVersion(std::string_view version) {
  if (version.empty()) return false;
  // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
  // control characters.
  for (const char c : version)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return true;
}

std::string updateStatement(PackageRole role, std::string_view version, std::string_view package) {
  std::string statement(kStatementHeader);
  statement += roleName(role);
  statement += '\n';
  statement += version;
  statement += '\n';
  statement += sha256Hex(package);
  statement += '\n';
  return statement;
}

Result<void> verifyPackageClaim(std::string_view package, const PackageClaim& claim, std::string_view publicKey) {
  // The statement takes the version unescaped, so a line break in it would shift the lines that
  // follow.
  if (!isStatementVersion(claim.version)) return makeError("the package is offered without a version it can be signed for");
  const std::string statement = updateStatement(claim.role, claim.version, package);
  if (auto verified = verifySignature(statement, claim.signature, publicKey); !verified)
    return makeError(verified.error() + " for " + std::string(roleName(claim.role)) + " version \"" + claim.version + "\"");
  return {};
}

std::string formatSignatureFile(const PackageClaim& claim) {
  return "role=" + std::string(roleName(claim.role)) + "\nversion=" + claim.version + "\nsignature=" +
         oneLine(claim.signature) + "\n";
}

Result<PackageClaim> parseSignatureFile(std::string_view text) {
  std::optional<std::string> role, version, signature;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a line break is still read; the text then becomes empty and ends the
    // loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    // The first "=" splits, so base64 padding stays in the value: "signature=ab==" gives "ab==".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return makeError("update.zip.sig: a line that is no key=value");
    const std::string_view key = line.substr(0, eq);
    std::optional<std::string>* slot = key == "role"        ? &role
                                       : key == "version"   ? &version
                                       : key == "signature" ? &signature
                                                            : nullptr;
    if (!slot) return makeError("update.zip.sig: an unknown key \"" + std::string(key) + "\"");
    // The optional tells a key given with an empty value from one not given, so a repeated
    // "version=" is caught too.
    if (*slot) return makeError("update.zip.sig: \"" + std::string(key) + "\" given twice");
    *slot = std::string(line.substr(eq + 1));
  }
  if (!role || !version || !signature) return makeError("update.zip.sig: role, version and signature are not all given");
  const auto parsedRole = roleFromName(*role);
  if (!parsedRole) return makeError("update.zip.sig: an unknown role \"" + *role + "\"");
  if (!isStatementVersion(*version)) return makeError("update.zip.sig: no version");
  return PackageClaim{*parsedRole, std::move(*version), std::move(*signature)};
}

}  // namespace vornix
