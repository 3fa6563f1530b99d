#pragma once
// Update packages as a server or an attacker would offer them: ZIP archives written entry by
// entry through libzip (names, systems and modes as given, however hostile), signed as a role
// and a version with the demo and test key, as vornix-pack signs them; and snapshots of a
// folder, to show that nothing in it changed.

#include <sys/stat.h>
#include <zip.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pack/package_tools.h"
#include "remote/update_statement.h"
#include "support/temp_dir.h"

namespace vornix::test {

struct ZipEntry {
  ZipEntry(std::string name, std::string content, std::optional<std::uint32_t> mode = {},
           zip_uint8_t system = ZIP_OPSYS_UNIX, zip_flags_t encoding = ZIP_FL_ENC_UTF_8)
      : name(std::move(name)), content(std::move(content)), mode(mode), system(system), encoding(encoding) {}
  static ZipEntry Folder(std::string name, std::optional<std::uint32_t> mode = {}) {
    ZipEntry e(std::move(name), {}, mode);
    e.folder = true;
    return e;
  }

  std::string name;                   //!< as stored: bytes in the encoding `encoding` says
  std::string content;                //!< unused for folders
  std::optional<std::uint32_t> mode;  //!< Unix st_mode (type and bits); none: 0100644 on Unix, 0 elsewhere
  zip_uint8_t system;
  zip_flags_t encoding;  //!< ZIP_FL_ENC_CP437 stores the bytes without the UTF-8 flag
  bool folder = false;
};

//! The archive of `entries`, in order, as bytes.
inline std::string makeZip(const std::vector<ZipEntry>& entries) {
  TempDir dir;
  const std::string path = dir.file("made.zip");
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  EXPECT_NE(zip, nullptr);
  if (!zip) return {};
  for (const ZipEntry& e : entries) {
    zip_int64_t index = -1;
    if (e.folder) {
      index = zip_dir_add(zip, e.name.c_str(), e.encoding);
    } else {
      zip_source_t* source = zip_source_buffer(zip, e.content.data(), e.content.size(), 0);
      index = zip_file_add(zip, e.name.c_str(), source, e.encoding);
    }
    EXPECT_GE(index, 0) << e.name << ": " << zip_strerror(zip);
    const std::uint32_t attributes = e.mode ? (*e.mode << 16) : (e.system == ZIP_OPSYS_UNIX ? (0100644u << 16) : 0u);
    zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, e.system, attributes);
  }
  EXPECT_EQ(zip_close(zip), 0);
  return readFile(path);
}

//! `zip` with both headers of the entry `name` declaring `size` as its unpacked size, as a
//! hostile package would (the data stays as it is).
inline std::string declareSize(std::string zip, const std::string& name, std::uint32_t size) {
  struct Header {
    std::string signature;
    std::size_t lengthAt, nameAt, sizeAt;  //!< offsets of the name's length, the name, the unpacked size
  };
  const Header headers[] = {{std::string("PK\3\4"), 26, 30, 22}, {std::string("PK\1\2"), 28, 46, 24}};
  int patched = 0;
  for (const Header& h : headers)
    for (std::size_t at = zip.find(h.signature); at != std::string::npos; at = zip.find(h.signature, at + 4)) {
      const std::size_t length = static_cast<unsigned char>(zip[at + h.lengthAt]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(zip[at + h.lengthAt + 1])) << 8;
      if (length != name.size() || zip.compare(at + h.nameAt, length, name) != 0) continue;
      for (std::size_t i = 0; i < 4; ++i) zip[at + h.sizeAt + i] = static_cast<char>(size >> (8 * i));
      ++patched;
    }
  EXPECT_EQ(patched, 2) << name;
  return zip;
}

inline std::string demoPrivateKey() { return readFile(VORNIX_TEST_DEMO_KEY); }
inline std::string demoPublicKey() { return pack::publicKeyBase64(readFile(VORNIX_TEST_DEMO_PUBLIC_KEY)).value(); }

//! The base64 signature of the statement of `bytes` as `role` and `version`, under the PEM key
//! `privatePem` (by default the demo key).
inline std::string sign(std::string_view bytes, PackageRole role, std::string_view version,
                        const std::string& privatePem = demoPrivateKey()) {
  auto signature = pack::signPackage(bytes, role, version, privatePem);
  EXPECT_TRUE(signature.ok()) << signature.error();
  return signature ? signature.value() : std::string();
}

//! "update.zip.sig" as the download writes it for `bytes` signed as the main package `version`.
inline std::string signatureFile(std::string_view bytes, const std::string& version,
                                 const std::string& privatePem = demoPrivateKey()) {
  return formatSignatureFile(PackageClaim{PackageRole::Main, version, sign(bytes, PackageRole::Main, version, privatePem)});
}

//! Another Ed25519 key pair: a private PEM text and its public key as base64.
struct KeyPair {
  std::string privatePem;
  std::string publicKey;
};
inline KeyPair otherKeyPair() {
  TempDir dir;
  EXPECT_TRUE(pack::generateKeyPair(dir.file("k"), dir.file("k.pub")).ok());
  return {readFile(dir.file("k")), pack::publicKeyBase64(readFile(dir.file("k.pub"))).value()};
}

//! What a folder holds: every path under it with its type and permission bits, and the bytes
//! of each file (the target of each link).
struct TreeEntry {
  unsigned mode = 0;
  std::string content;
  bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;

inline Tree snapshot(const std::filesystem::path& root) {
  Tree tree;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator();
       ++it) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    TreeEntry entry{static_cast<unsigned>(st.st_mode), {}};
    if (S_ISREG(st.st_mode)) entry.content = readFile(it->path().string());
    if (S_ISLNK(st.st_mode)) entry.content = std::filesystem::read_symlink(it->path()).string();
    tree[std::filesystem::relative(it->path(), root).string()] = entry;
  }
  return tree;
}

//! The paths in which two snapshots differ, for a failure message that fits on a screen.
inline std::string differences(const Tree& a, const Tree& b) {
  std::string out;
  auto note = [&](const std::string& path, const char* what) {
    if (out.size() < 2000) out += path + " (" + what + ")\n";
  };
  for (const auto& [path, entry] : a) {
    const auto other = b.find(path);
    if (other == b.end()) note(path, "only in the first");
    else if (!(other->second == entry)) note(path, "differs");
  }
  for (const auto& [path, entry] : b)
    if (!a.count(path)) note(path, "only in the second");
  return out;
}

inline std::ostream& operator<<(std::ostream& out, const TreeEntry& e) {
  return out << std::oct << e.mode << std::dec << " \"" << e.content.substr(0, 40) << "\"";
}

}  // namespace vornix::test
