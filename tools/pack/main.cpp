// vornix-pack keygen PRIVATE PUBLIC | sign [--passphrase-file FILE] PACKAGE PRIVATE | zip FOLDER
// OUT.zip: the update packages and their signatures. `sign` prints the base64 signature for the
// configuration's `sig` attribute; the private key and its passphrase are never printed, and
// nothing is asked on the terminal.
#include <openssl/crypto.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/package_tools.h"
#include "platform/read_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vornix-pack keygen PRIVATE PUBLIC\n"
               "       vornix-pack sign [--passphrase-file FILE] PACKAGE PRIVATE\n"
               "       vornix-pack zip FOLDER OUT.zip\n"
               "  keygen  writes a new Ed25519 key pair as PEM files (never over existing ones)\n"
               "  sign    prints the base64 Ed25519 signature of PACKAGE under the PEM key PRIVATE;\n"
               "          a key protected by a passphrase needs --passphrase-file (one final line\n"
               "          break of FILE is dropped)\n"
               "  zip     packs the files and folders under FOLDER into OUT.zip\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "vornix-pack: %s\n", message.c_str());
  return 1;
}

//! The passphrase held by `path`, without one final line break.
vornix::Result<std::string> readPassphrase(const std::string& path) {
  auto text = vornix::platform::readExistingFile(path);
  if (!text) return vornix::makeError(text.error());
  std::string passphrase = std::move(text.value());
  if (!passphrase.empty() && passphrase.back() == '\n') passphrase.pop_back();
  if (!passphrase.empty() && passphrase.back() == '\r') passphrase.pop_back();
  return passphrase;
}

int sign(const std::string& packageFile, const std::string& keyFile, const std::optional<std::string>& passphraseFile) {
  std::optional<std::string> passphrase;
  if (passphraseFile) {
    auto read = readPassphrase(*passphraseFile);
    if (!read) return fail(read.error());
    passphrase = std::move(read.value());
  }
  auto package = vornix::platform::readExistingFile(packageFile);
  if (!package) return fail(package.error());
  auto key = vornix::platform::readExistingFile(keyFile);
  if (!key) return fail(key.error());
  auto signature = vornix::pack::signBytes(package.value(), key.value(), passphrase);
  if (passphrase) OPENSSL_cleanse(passphrase->data(), passphrase->size());
  if (!signature) return fail(signature.error());
  std::printf("%s\n", signature.value().c_str());
  return std::fflush(stdout) == 0 ? 0 : fail("standard output could not be written");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "sign" && args[1] == "--passphrase-file") return sign(args[3], args[4], args[2]);
  if (args.size() != 3) return usage();
  const std::string& command = args[0];
  if (command == "keygen") {
    auto made = vornix::pack::generateKeyPair(args[1], args[2]);
    return made ? 0 : fail(made.error());
  }
  if (command == "sign") return sign(args[1], args[2], std::nullopt);
  if (command == "zip") {
    auto zipped = vornix::pack::zipFolder(args[1], args[2]);
    return zipped ? 0 : fail(zipped.error());
  }
  return usage();
}
