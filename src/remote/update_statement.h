#pragma once
// What the signature of an update package covers: a fixed statement of the package's role, its
// version as the configuration offers it and the SHA-256 of its bytes, so that a package is
// trusted only as what it was signed for (never an older version, never the other program).
// Also the form of "update.zip.sig", through which Vornix hands the same claim to the updater.

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

enum class PackageRole { Main, Updater };

//! "main" or "updater", as the statement and "update.zip.sig" spell it.
std::string_view roleName(PackageRole role);
std::optional<PackageRole> roleFromName(std::string_view name);

//! A version a statement can carry: not empty, no control character (so no line break).
bool isStatementVersion(std::string_view version);

//! "vornix-update-v1\n<role>\n<version>\n<sha256 of package, lower-case hex>\n".
std::string updateStatement(PackageRole role, std::string_view version, std::string_view package);

//! What a package is offered as: its role, its version text exactly as offered, and the base64
//! Ed25519 signature of its statement.
struct PackageClaim {
  PackageRole role = PackageRole::Main;
  std::string version;
  std::string signature;
  bool operator==(const PackageClaim&) const = default;
};

//! Rebuilds the statement from the claim and the bytes and checks the claim's signature of it
//! against `publicKey`. An error says why the package is not trusted.
Result<void> verifyPackageClaim(std::string_view package, const PackageClaim& claim, std::string_view publicKey);

//! "update.zip.sig": the lines "role=…", "version=…" and "signature=…", each ended by "\n".
std::string formatSignatureFile(const PackageClaim& claim);
//! Reads that form back: each of the three keys exactly once (in any order, a line may end in
//! CR LF), nothing else; a role other than "main" or "updater" or a version no statement can
//! carry is an error.
Result<PackageClaim> parseSignatureFile(std::string_view text);

}  // namespace vornix
