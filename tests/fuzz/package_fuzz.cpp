// Update packages: any bytes as the ZIP archive of a package. The entry check must accept only
// entries an install can place inside its folder (relative UTF-8 paths of real components, no
// staging name, each path once, no file where a folder is needed, no set-ID bits); an install
// of the bytes into a small installation must either place every checked entry there and leave
// nothing else behind, or fail and leave every byte as it was, with nothing outside the folder
// touched either way. The signature check must trust the bytes only under their own signature,
// and a package only as the role and version its statement was signed for.

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "remote/package_install.h"
#include "remote/package_signature.h"
#include "remote/update_statement.h"

using namespace vornix;
using vornix::fuzz::check;
using vornix::fuzz::shown;
namespace fs = std::filesystem;

namespace {

//! Every path below `root` with its kind, mode and content; links are not followed.
using Tree = std::map<std::string, std::string>;
Tree snapshot(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_mode);
    if (S_ISREG(st.st_mode)) {
      std::ifstream in(it->path(), std::ios::binary);
      what += ":" + std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    tree[fs::relative(it->path(), root).string()] = what;
  }
  return tree;
}

bool isUtf8(const std::string& s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

void checkEntries(const std::vector<PackageEntry>& entries) {
  std::set<std::string> seen, folders;
  for (const PackageEntry& e : entries) {
    const std::string& p = e.path;
    check(!p.empty() && p.front() != '/' && p.back() != '/', "an entry path " + shown(p));
    check(p.find('\\') == std::string::npos && p.find('\0') == std::string::npos, "a separator left in " + shown(p));
    check(isUtf8(p), "a path that is no UTF-8: " + shown(p));
    check(p.rfind(kStagingPrefix, 0) != 0, "the staging folder's name accepted: " + shown(p));
    std::size_t start = 0;
    for (;;) {
      const std::size_t end = p.find('/', start);
      const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
      check(!part.empty() && part != "." && part != "..", "a component " + shown(part) + " in " + shown(p));
      if (end == std::string::npos) break;
      folders.insert(p.substr(0, end));
      start = end + 1;
    }
    check(seen.insert(p).second, "a path given twice: " + shown(p));
    check(!e.mode || (*e.mode & ~0777u) == 0, "set-ID or sticky bits kept for " + shown(p));
  }
  for (const PackageEntry& e : entries)
    check(e.directory || !folders.count(e.path), "a file where a folder is needed: " + shown(e.path));
}

//! A folder of this process, in memory where there is a memory file system, removed at exit.
const fs::path& scratch() {
  static const struct Folder {
    fs::path path;
    Folder() {
      std::string name = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
      name += "/vornix-fuzz-package-XXXXXX";
      check(mkdtemp(name.data()) != nullptr, "mkdtemp");
      path = name;
    }
    ~Folder() { fs::remove_all(path); }
  } folder;
  return folder.path;
}

struct Keys {
  EVP_PKEY* key = nullptr;
  std::string publicKey;  //!< base64 of the raw 32 bytes
  Keys() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    check(ctx && EVP_PKEY_keygen_init(ctx) == 1 && EVP_PKEY_keygen(ctx, &key) == 1, "Ed25519 key");
    EVP_PKEY_CTX_free(ctx);
    unsigned char raw[32];
    std::size_t n = sizeof raw;
    check(EVP_PKEY_get_raw_public_key(key, raw, &n) == 1, "raw public key");
    publicKey = encodeBase64(std::string_view(reinterpret_cast<char*>(raw), n));
  }
  std::string sign(std::string_view bytes) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    unsigned char sig[64];
    std::size_t n = sizeof sig;
    check(EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
              EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1,
          "signing");
    EVP_MD_CTX_free(ctx);
    return encodeBase64(std::string_view(reinterpret_cast<char*>(sig), n));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string_view archive = in.rest();

  const Result<std::vector<PackageEntry>> entries = readPackageEntries(archive);
  if (entries) checkEntries(entries.value());

  if (choice & 1) {
    // An installation with a file, a folder and a read-only file, beside a file of its own.
    const fs::path root = scratch() / "run";
    fs::remove_all(root);
    const fs::path app = root / "app";
    fs::create_directories(app / "Data");
    std::ofstream(app / "Vornix") << "old program";
    std::ofstream(app / "Data" / "data.db") << "old database";
    std::ofstream(app / "readonly.txt") << "old read-only";
    fs::permissions(app / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    std::ofstream(root / "beside.txt") << "outside";
    const Tree before = snapshot(root);
    const Result<void> installed = installPackage(archive, app.string() + "/");
    const Tree after = snapshot(root);
    if (!installed) {
      check(after == before, "a failed install changed the installation: " + installed.error());
    } else {
      check(entries.ok(), "an archive whose entries are refused was installed");
      for (const auto& [path, what] : before)
        if (path.rfind("app", 0) != 0) check(after.count(path) && after.at(path) == what, "outside changed: " + path);
      for (const auto& [path, what] : after) {
        check(path.rfind("app", 0) == 0 || before.count(path), "a path outside the installation: " + shown(path));
        check(path.find(std::string(kStagingPrefix)) == std::string::npos, "a staging folder left: " + shown(path));
      }
      for (const PackageEntry& e : entries.value())
        check(after.count("app/" + e.path), "an entry that is not in place: " + shown(e.path));
    }
  }

  if (choice & 2) {
    static const Keys keys;
    const std::string signature = keys.sign(archive);
    check(verifySignature(archive, signature, keys.publicKey).ok(), "the bytes' own signature fails");
    if (!archive.empty()) {
      std::string changed(archive);
      changed[changed.size() / 2] ^= 0x01;
      check(!verifySignature(changed, signature, keys.publicKey).ok(), "a changed byte still verifies");
    }
    const std::string_view text = archive.substr(0, 100);
    check(!verifySignature(archive, text, keys.publicKey).ok() || text == signature, "a forged signature verifies");
    check(decodeBase64(encodeBase64(text)) == std::string(text), "base64 does not read back");

    // Signed as the main package of version 1.3: trusted as that, and as nothing else.
    const PackageClaim claim{PackageRole::Main, "1.3", keys.sign(updateStatement(PackageRole::Main, "1.3", archive))};
    check(verifyPackageClaim(archive, claim, keys.publicKey).ok(), "a package's own statement fails");
    for (const PackageClaim& other : {PackageClaim{PackageRole::Updater, "1.3", claim.signature},
                                      PackageClaim{PackageRole::Main, "1.3 ", claim.signature},
                                      PackageClaim{PackageRole::Main, "1.2", claim.signature}})
      check(!verifyPackageClaim(archive, other, keys.publicKey).ok(), "a statement verifies for another claim");
    check(!verifyPackageClaim(archive, PackageClaim{PackageRole::Main, "1.3", signature}, keys.publicKey).ok(),
          "the bytes' own signature passes for a statement");
    auto read = parseSignatureFile(formatSignatureFile(claim));
    check(read.ok() && read.value() == claim, "update.zip.sig does not read back");
  }
  return 0;
}
