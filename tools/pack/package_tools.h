#pragma once
// What vornix-pack does, for the tool and the tests: Ed25519 key pairs as PEM files, the
// signatures of packages' statements, and packages zipped from a folder (OpenSSL EVP and libzip).

#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "remote/update_statement.h"

namespace vornix::pack {

//! A new Ed25519 key pair: the private key (PKCS#8 PEM, mode 0600) and the public key (PEM).
//! Existing files are never overwritten.
Result<void> generateKeyPair(const std::string& privateFile, const std::string& publicFile);

//! The signature of `bytes` under the PEM private key `privatePem`, as base64. A key protected by
//! a passphrase is opened with `passphrase`; without one it is refused (nothing asks on the
//! terminal), and so is a passphrase that does not open it.
Result<std::string> signBytes(std::string_view bytes, std::string_view privatePem,
                              const std::optional<std::string>& passphrase = std::nullopt);

//! The signature of the statement of `package` as `role` and `version` (update_statement.h),
//! as base64: the `sig` of the configuration's `main` or `update` element. A version that no
//! statement can carry is an error. The key is opened as by signBytes.
Result<std::string> signPackage(std::string_view package, PackageRole role, std::string_view version,
                                std::string_view privatePem,
                                const std::optional<std::string>& passphrase = std::nullopt);

//! The base64 body of a PEM public key: the form of the build setting VORNIX_UPDATE_PUBKEY.
Result<std::string> publicKeyBase64(std::string_view publicPem);

//! Zips every file and folder under `folder` into `out` (replaced only when complete), names
//! relative to `folder` in UTF-8, with their permission bits (set-ID bits dropped). A symbolic
//! link or a special file in the folder is an error, and so is a file that cannot be opened for
//! reading; each error names the file.
Result<void> zipFolder(const std::string& folder, const std::string& out);

}  // namespace vornix::pack
