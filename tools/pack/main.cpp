// vornix-pack keygen PRIVATE PUBLIC | sign PACKAGE PRIVATE | zip FOLDER OUT.zip: the update
// packages and their signatures. `sign` prints the base64 signature for the configuration's
// `sig` attribute; the private key itself is never printed.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "pack/package_tools.h"
#include "platform/read_file.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: vornix-pack keygen PRIVATE PUBLIC\n"
               "       vornix-pack sign PACKAGE PRIVATE\n"
               "       vornix-pack zip FOLDER OUT.zip\n"
               "  keygen  writes a new Ed25519 key pair as PEM files (never over existing ones)\n"
               "  sign    prints the base64 Ed25519 signature of PACKAGE under the PEM key PRIVATE\n"
               "  zip     packs the files and folders under FOLDER into OUT.zip\n");
  return 2;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "vornix-pack: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() != 3) return usage();
  const std::string& command = args[0];
  if (command == "keygen") {
    auto made = vornix::pack::GenerateKeyPair(args[1], args[2]);
    return made ? 0 : fail(made.error());
  }
  if (command == "sign") {
    auto package = vornix::platform::readExistingFile(args[1]);
    if (!package) return fail(package.error());
    auto key = vornix::platform::readExistingFile(args[2]);
    if (!key) return fail(key.error());
    auto signature = vornix::pack::SignBytes(package.value(), key.value());
    if (!signature) return fail(signature.error());
    std::printf("%s\n", signature.value().c_str());
    return std::fflush(stdout) == 0 ? 0 : fail("standard output could not be written");
  }
  if (command == "zip") {
    auto zipped = vornix::pack::ZipFolder(args[1], args[2]);
    return zipped ? 0 : fail(zipped.error());
  }
  return usage();
}
