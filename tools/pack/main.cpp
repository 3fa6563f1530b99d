// vornix-pack keygen PRIVATE PUBLIC | sign PACKAGE PRIVATE --role ROLE --version VERSION
// [--passphrase-file FILE] | zip FOLDER OUT.zip: the update packages and their signatures. `sign`
// prints the base64 signature of the package's statement for the configuration's `sig`
// attribute; the private key and its passphrase are never printed, and nothing is asked on the
// terminal.
#include <openssl/crypto.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/package_tools.h"
#include "platform/read_file.h"

namespace {

// Exit status 2 stands for a wrong command line; fail() returns 1 for a command that was
// understood but did not succeed.
int usage() {
  std::fprintf(stderr,
               "usage: vornix-pack keygen PRIVATE PUBLIC\n"
               "       vornix-pack sign PACKAGE PRIVATE --role main|updater --version VERSION\n"
               "                        [--passphrase-file FILE]\n"
               "       vornix-pack zip FOLDER OUT.zip\n"
               "  keygen  writes a new Ed25519 key pair as PEM files (never over existing ones)\n"
               "  sign    prints the base64 Ed25519 signature, under the PEM key PRIVATE, of PACKAGE's\n"
               "          statement as the main package or the updater archive of version VERSION\n"
               "          (the configuration's `ver`, exactly); a key protected by a passphrase\n"
               "          needs --passphrase-file (one final line break of FILE is dropped)\n"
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
  if (!text) return text.failure();
  std::string passphrase = std::move(text.value());
  // The line feed goes before the carriage return, so a final "\r\n" is dropped as a pair. Of two
  // final line feeds one stays and counts as part of the passphrase.
  if (!passphrase.empty() && passphrase.back() == '\n') passphrase.pop_back();
  if (!passphrase.empty() && passphrase.back() == '\r') passphrase.pop_back();
  return passphrase;
}

// A complete command line for sign(): signRequest fills it only when both files, the role and the
// version were given and accepted, so the default role never stands in for a missing one.
struct SignRequest {
  std::string package, key, version;
  std::optional<std::string> passphraseFile;
  vornix::PackageRole role = vornix::PackageRole::Main;
};

//! PACKAGE PRIVATE with --role, --version and maybe --passphrase-file, in any order; nothing
//! when one is missing or wrong.
std::optional<SignRequest> signRequest(const std::vector<std::string>& args) {
  std::vector<std::string> positional;
  std::optional<std::string> role, version, passphraseFile;
  // Starts at 1 because args[0] is the command name.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--role" || args[i] == "--version" || args[i] == "--passphrase-file") {
      if (i + 1 >= args.size()) return std::nullopt;
      // The reference picks the variable that the next argument fills. That argument is taken as
      // it is, even if it starts with "--", and a repeated option replaces the earlier value.
      std::optional<std::string>& value =
          args[i] == "--role" ? role : args[i] == "--version" ? version : passphraseFile;
      value = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      // An unknown option is refused instead of being taken for a file name, so a file whose name
      // starts with "--" has to be given as "./--name".
      return std::nullopt;
    } else {
      positional.push_back(args[i]);
    }
  }
  if (positional.size() != 2 || !role || !version) return std::nullopt;
  const auto parsedRole = vornix::roleFromName(*role);
  // Checking the version here answers a bad one with the usage text, before any file is read.
  if (!parsedRole || !vornix::isStatementVersion(*version)) return std::nullopt;
  return SignRequest{positional[0], positional[1], *version, passphraseFile, *parsedRole};
}

// The passphrase file is read first, then the package, then the key; the first that cannot be read
// ends the command with its own message and nothing on standard output.
int sign(const SignRequest& request) {
  std::optional<std::string> passphrase;
  if (request.passphraseFile) {
    auto read = readPassphrase(*request.passphraseFile);
    if (!read) return fail(read.error());
    passphrase = std::move(read.value());
  }
  auto package = vornix::platform::readExistingFile(request.package);
  if (!package) return fail(package.error());
  auto key = vornix::platform::readExistingFile(request.key);
  if (!key) return fail(key.error());
  auto signature = vornix::pack::signPackage(package.value(), request.role, request.version, key.value(), passphrase);
  // A plain fill could be optimized away, as the string is not read again. It comes before the
  // result is looked at, so a failed signing passes through it too.
  if (passphrase) OPENSSL_cleanse(passphrase->data(), passphrase->size());
  if (!signature) return fail(signature.error());
  std::printf("%s\n", signature.value().c_str());
  // The output may sit in the buffer until this flush, so a full disk can show only here; without
  // the check a script could get status 0 and no signature.
  return std::fflush(stdout) == 0 ? 0 : fail("standard output could not be written");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string& command = args[0];
  // Handled before the count check below, because the options make the number of its arguments
  // vary.
  if (command == "sign") {
    const auto request = signRequest(args);
    return request ? sign(*request) : usage();
  }
  // The other two commands each take exactly two operands, which makes three with the command
  // name.
  if (args.size() != 3) return usage();
  if (command == "keygen") {
    auto made = vornix::pack::generateKeyPair(args[1], args[2]);
    return made ? 0 : fail(made.error());
  }
  if (command == "zip") {
    auto zipped = vornix::pack::zipFolder(args[1], args[2]);
    return zipped ? 0 : fail(zipped.error());
  }
  return usage();
}
