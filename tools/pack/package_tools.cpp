/*
 * Makes Ed25519 key pairs, signs update packages and packs a folder into a zip archive. To sign a
 * package, its role, version and bytes are first combined into a statement; the signature over
 * that statement is returned as base64. Keys pass through OpenSSL memory buffers as PEM text, and
 * new ones reach the disk only through a writer that refuses existing files. Failures come back as
 * error results with text from OpenSSL, errno or libzip. The functions share nothing but OpenSSL's
 * error queue, which is emptied whenever its text is used.
 */
#include "pack/package_tools.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "remote/openssl_handles.h"
#include "remote/package_signature.h"

namespace vornix::pack {
namespace {

namespace fs = std::filesystem;

using openssl::Bio;
using openssl::Key;

// Reports the oldest queued error and drops the rest, so that a later failure does not show a
// stale reason. With an empty queue only `what` is returned.
std::string opensslError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return what;
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return what + ": " + text;
}

//! A PEM file written with `mode`, never over an existing one.
Result<void> writeNewFile(const std::string& path, const std::string& text, mode_t mode) {
  // O_EXCL makes the test for an existing file and the creation one step, and refuses a symbolic
  // link as well. The mode holds from creation, so a 0600 key is at no time open to others.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return makeError(path + ": " + std::strerror(errno));
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    // An interrupted call wrote nothing, so the same rest is tried again; a short write instead
    // moves `rest` forward below.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close and unlink may change errno.
      const int e = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return makeError(path + ": " + std::strerror(e));
    }
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  // Some write errors show only here; the file is then removed, so that a damaged key does not
  // keep its name.
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int e = errno;
    ::unlink(path.c_str());
    return makeError(path + ": " + std::strerror(e));
  }
  return {};
}

//! What the key reader asked for and was given: the passphrase if one was supplied, else
//! nothing (OpenSSL's own callback would prompt on the terminal).
struct PassphraseAnswer {
  // Only a reference: the optional must outlive the read of the key, as the parameter of signBytes
  // does.
  const std::optional<std::string>& passphrase;
  bool asked = false;
};

// OpenSSL calls this only for an encrypted key, so `asked` later tells a protected key from text
// that is no key. The result is the length, without a terminating zero, or -1 for no answer; a
// passphrase longer than the buffer is refused, not cut.
int answerPassphrase(char* buffer, int size, int /*writing*/, void* answer) {
  auto& a = *static_cast<PassphraseAnswer*>(answer);
  a.asked = true;
  if (!a.passphrase || a.passphrase->size() > static_cast<std::size_t>(size)) return -1;
  std::memcpy(buffer, a.passphrase->data(), a.passphrase->size());
  return static_cast<int>(a.passphrase->size());
}

// The bytes still belong to the BIO, so they are copied out.
std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(n));
}

}  // namespace

// Both PEM texts are complete in memory before the first file is created, so a failure in OpenSSL
// leaves nothing on disk.
Result<void> generateKeyPair(const std::string& privateFile, const std::string& publicFile) {
  if (privateFile == publicFile) return makeError("the two key files must differ");
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  if (!key) return makeError(opensslError("no Ed25519 key could be made"));
  Bio priv(BIO_new(BIO_s_mem())), pub(BIO_new(BIO_s_mem()));
  // Without a cipher the private key is written unencrypted; its file mode is what guards it.
  if (!priv || !pub || PEM_write_bio_PrivateKey(priv.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      PEM_write_bio_PUBKEY(pub.get(), key.get()) != 1)
    return makeError(opensslError("the key could not be written as PEM"));
  // The public file first: if it cannot be written, no private key is left without its partner.
  if (auto written = writeNewFile(publicFile, bioText(pub.get()), 0644); !written) return written;
  // The public file can be removed on failure because writeNewFile has just created it: it is not
  // an older key of the user.
  if (auto written = writeNewFile(privateFile, bioText(priv.get()), 0600); !written) {
    ::unlink(publicFile.c_str());
    return written;
  }
  return {};
}

Result<std::string> signBytes(std::string_view bytes, std::string_view privatePem,
                              const std::optional<std::string>& passphrase) {
  Bio in(BIO_new_mem_buf(privatePem.data(), static_cast<int>(privatePem.size())));
  PassphraseAnswer answer{passphrase};
  Key key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, answerPassphrase, &answer) : nullptr);
  // Three failures are told apart: a protected key with no passphrase given, a passphrase that did
  // not open the key, and, when none was asked for, text that holds no private key.
  if (!key && answer.asked && !passphrase) {
    ERR_clear_error();
    return makeError("the private key is protected by a passphrase: give an unprotected key, or the passphrase "
                     "with --passphrase-file FILE");
  }
  if (!key && answer.asked) return makeError(opensslError("the passphrase does not open the private key"));
  if (!key) return makeError(opensslError("no PEM private key"));
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return makeError("the private key is not an Ed25519 key");
  openssl::Digest ctx(EVP_MD_CTX_new());
  // An Ed25519 signature has 64 bytes. `length` goes in as the room available and comes back as
  // the size used.
  std::string signature(64, '\0');
  std::size_t length = signature.size();
  // No digest is named because Ed25519 hashes internally; OpenSSL accepts it only through the
  // one-shot EVP_DigestSign, not through update calls.
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                     reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1)
    return makeError(opensslError("the package could not be signed"));
  signature.resize(length);
  return encodeBase64(signature);
}

// Role and version are signed along with the package, so a signature made for the main package of
// 1.3 does not fit the same bytes offered as the updater or as another version.
Result<std::string> signPackage(std::string_view package, PackageRole role, std::string_view version,
                                std::string_view privatePem, const std::optional<std::string>& passphrase) {
  if (!isStatementVersion(version)) return makeError("the version must be one line of text, not empty");
  return signBytes(updateStatement(role, version, package), privatePem, passphrase);
}

// Encodes the whole DER structure that names the algorithm, 44 bytes for Ed25519, not just the 32
// bytes of the key.
Result<std::string> publicKeyBase64(std::string_view publicPem) {
  Bio in(BIO_new_mem_buf(publicPem.data(), static_cast<int>(publicPem.size())));
  Key key(in ? PEM_read_bio_PUBKEY(in.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key) return makeError(opensslError("no PEM public key"));
  if (EVP_PKEY_id(key.get()) != EVP_PKEY_ED25519) return makeError("the public key is not an Ed25519 key");
  // A null pointer makes i2d_PUBKEY allocate the buffer, which is therefore freed below once the
  // text has been made from it.
  unsigned char* der = nullptr;
  const int n = i2d_PUBKEY(key.get(), &der);
  if (n <= 0) return makeError(opensslError("the public key could not be encoded"));
  std::string text = encodeBase64(std::string_view(reinterpret_cast<const char*>(der), static_cast<std::size_t>(n)));
  OPENSSL_free(der);
  return text;
}

Result<void> zipFolder(const std::string& folder, const std::string& out) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return makeError(folder + ": not a folder");
  // Sorted, so that the same folder always gives the same order of entries.
  std::vector<fs::path> paths;
  // increment(ec) reports an unreadable folder through `ec` where ++ would throw. Links to folders
  // are listed but not entered.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) paths.push_back(it->path());
  if (ec) return makeError(folder + ": " + ec.message());
  // Sorting also puts a folder before its contents: "docs" comes before "docs/notes.txt".
  std::sort(paths.begin(), paths.end());
  if (paths.empty()) return makeError(folder + ": nothing to pack");

  int error = 0;
  zip_t* zip = zip_open(out.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!zip) {
    // Without an open archive there is no handle to ask for the message, so it is built from the
    // bare error code.
    zip_error_t e;
    zip_error_init_with_code(&e, error);
    std::string why = zip_error_strerror(&e);
    zip_error_fini(&e);
    return makeError(out + ": " + why);
  }
  auto failed = [&](std::string why) {
    zip_discard(zip);  // the archive is written only by zip_close: nothing reaches OUT
    return makeError(std::move(why));
  };
  for (const fs::path& path : paths) {
    // lstat does not follow links, so a symbolic link ends in the last branch and stops the
    // packing.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return failed(path.string() + ": " + std::strerror(errno));
    // Names are relative to the folder: with "pkg" as the folder, "pkg/docs/notes.txt" is stored
    // as "docs/notes.txt".
    const std::string name = fs::relative(path, folder).generic_string();
    const zip_uint32_t mode = st.st_mode & 0777;
    zip_int64_t index = -1;
    if (S_ISDIR(st.st_mode)) {
      index = zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_UTF_8);
      if (index >= 0) zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, (S_IFDIR | mode) << 16);
    } else if (S_ISREG(st.st_mode)) {
      // The archive reads its files only when it is closed, and then names none of them: a file
      // that cannot be read is named here.
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return failed(path.string() + ": " + std::strerror(errno));
      ::close(fd);
      zip_source_t* source = zip_source_file(zip, path.c_str(), 0, -1);
      if (!source) return failed(path.string() + ": " + zip_strerror(zip));
      index = zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8);
      // The archive owns the source only once the file has been added, so it is freed here on
      // failure alone; freeing it after a success would free it twice.
      if (index < 0) zip_source_free(source);
      // The Unix mode belongs in the upper 16 bits: a regular file with 0644 has mode 0100644, or
      // 0x81A4, and is stored as 0x81A40000.
      if (index >= 0) zip_file_set_external_attributes(zip, index, 0, ZIP_OPSYS_UNIX, (S_IFREG | mode) << 16);
    } else {
      return failed(path.string() + ": only files and folders are packed");
    }
    if (index < 0) return failed(path.string() + ": " + zip_strerror(zip));
  }
  // A failed close leaves the archive open, so its message is read first and the handle then
  // discarded.
  if (zip_close(zip) != 0) {
    std::string why = zip_strerror(zip);
    zip_discard(zip);
    return makeError(out + ": " + why);
  }
  return {};
}

}  // namespace vornix::pack
