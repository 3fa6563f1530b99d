// Reading a package: the ZIP archive through libzip, its entries checked and their names decoded.

#include "remote/package_archive.h"

#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "common/gbk.h"

namespace vornix {
namespace {

// What the archive's "made by" system says about the external attributes and the names.
bool madeOnUnix(zip_uint8_t opsys) { return opsys == ZIP_OPSYS_UNIX || opsys == ZIP_OPSYS_OS_X; }

constexpr zip_uint32_t kDosDirectory = 0x10;

bool isAscii(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

bool isUtf8(std::string_view text) {
  iconv_t cd = iconv_open("UTF-8", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string out(text.size() + 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != static_cast<std::size_t>(-1) && inLeft == 0;
  iconv_close(cd);
  return ok;
}

std::string zipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

Error refused(const std::string& name, const std::string& why) { return makeError("entry \"" + name + "\": " + why); }

//! The entry's name as UTF-8: a name the archive declares UTF-8 must be UTF-8; an undeclared one
//! from a Unix system is taken as UTF-8 when it is; any other is GBK, the code page of the
//! systems that made packages without the flag.
Result<std::string> entryName(zip_t* zip, zip_uint64_t index, zip_uint8_t opsys, GbkDecoder& gbk) {
  const char* rawName = zip_get_name(zip, index, ZIP_FL_ENC_RAW);
  if (!rawName) return makeError("entry " + std::to_string(index) + ": " + zip_strerror(zip));
  const std::string raw = rawName;
  if (isAscii(raw)) return raw;
  const char* strict = zip_get_name(zip, index, ZIP_FL_ENC_STRICT);
  // Read strictly, an undeclared name is converted from CP437, which changes every byte over 0x7F.
  const bool declaredUtf8 = strict && raw == strict;
  if (declaredUtf8 || (madeOnUnix(opsys) && isUtf8(raw))) {
    if (!isUtf8(raw)) return refused(raw, "the name is declared UTF-8 but is not");
    return raw;
  }
  auto decoded = gbk.decode(raw);
  if (!decoded) return refused(raw, "the name is neither UTF-8 nor GBK text");
  return std::move(decoded).value();
}

//! The name as a relative path of checked components; `directory` is set by a final "/".
Result<std::string> relativePath(const std::string& name, bool& directory) {
  std::string path = name;
  for (char& c : path)
    if (c == '\\') c = '/';  // names written on Windows may use its separator (after decoding: a GBK
                             // trail byte can be 0x5C)
  if (path.empty()) return refused(name, "the name is empty");
  if (path.front() == '/') return refused(name, "an absolute path");
  directory = path.back() == '/';
  if (directory) path.pop_back();
  if (path.empty()) return refused(name, "the name is empty");
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view component = std::string_view(path).substr(start, end == std::string::npos ? end : end - start);
    if (component.empty()) return refused(name, "an empty path component");
    if (component == "." || component == "..") return refused(name, "a path that leaves its folder");
    if (start == 0 && component.substr(0, kStagingPrefix.size()) == kStagingPrefix)
      return refused(name, "a name the install keeps for its staging folder");
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return path;
}

//! The entry's kind and permission bits from its external attributes.
Result<void> entryKind(zip_t* zip, zip_uint64_t index, const std::string& name, PackageEntry& entry) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0)
    return refused(name, zip_strerror(zip));
  const bool namedFolder = entry.directory;
  if (madeOnUnix(opsys)) {
    const mode_t mode = attributes >> 16;
    switch (mode & S_IFMT) {
      case 0:
        break;  // no type given: the name says
      case S_IFREG:
        if (namedFolder) return refused(name, "a file named as a folder");
        break;
      case S_IFDIR:
        entry.directory = true;
        break;
      case S_IFLNK:
        return refused(name, "a symbolic link");
      default:
        return refused(name, "a device or other special file");
    }
    // Set-user-ID, set-group-ID and sticky bits are never restored.
    if ((mode & 07777) != 0) entry.mode = static_cast<unsigned>(mode & 0777);
  } else if (attributes & kDosDirectory) {
    entry.directory = true;
  }
  return {};
}

}  // namespace

PackageArchive::~PackageArchive() {
  if (zip_) zip_discard(zip_);
}

Result<std::unique_ptr<PackageArchive>> PackageArchive::open(std::string_view bytes) {
  // libzip takes an empty file for an empty archive; neither is a package.
  if (bytes.empty()) return makeError("the package is empty");
  zip_error_t error;
  zip_error_init(&error);
  // The source only borrows the bytes; the archive owns the source from here on.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) {
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return makeError("the package cannot be read: " + why);
  }
  zip_t* zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!zip) {
    zip_source_free(source);
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    return makeError("the package is not a whole ZIP archive: " + why);
  }
  zip_error_fini(&error);
  auto archive = std::unique_ptr<PackageArchive>(new PackageArchive());
  archive->zip_ = zip;
  return archive;
}

Result<std::vector<PackageEntry>> PackageArchive::entries() {
  const zip_int64_t count = zip_get_num_entries(zip_, 0);
  if (count < 0) return makeError("the package's entries cannot be read");
  if (count == 0) return makeError("the package holds nothing");
  GbkDecoder gbk;
  std::vector<PackageEntry> entries;
  std::set<std::string> files, explicitFolders, impliedFolders;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_uint8_t opsys = 0;
    if (zip_file_get_external_attributes(zip_, i, 0, &opsys, nullptr) != 0)
      return makeError("entry " + std::to_string(i) + ": " + zip_strerror(zip_));
    auto name = entryName(zip_, i, opsys, gbk);
    if (!name) return name.failure();
    PackageEntry entry;
    entry.index = i;
    auto path = relativePath(name.value(), entry.directory);
    if (!path) return path.failure();
    entry.path = std::move(path).value();
    if (auto kind = entryKind(zip_, i, name.value(), entry); !kind) return kind.failure();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(zip_, i, 0, &st) != 0) return refused(name.value(), zip_strerror(zip_));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
      return refused(name.value(), "an encrypted entry");
    if (!entry.directory) entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;

    // Each path once, and no file where an entry needs a folder.
    if (files.count(entry.path) || explicitFolders.count(entry.path))
      return refused(name.value(), "a second entry of the same name");
    if (!entry.directory && impliedFolders.count(entry.path))
      return refused(name.value(), "a file where another entry needs a folder");
    (entry.directory ? explicitFolders : files).insert(entry.path);
    for (std::size_t slash = entry.path.find('/'); slash != std::string::npos; slash = entry.path.find('/', slash + 1)) {
      const std::string parent = entry.path.substr(0, slash);
      if (files.count(parent)) return refused(name.value(), "lies in a folder that another entry makes a file");
      impliedFolders.insert(parent);
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

Result<void> PackageArchive::unpack(const PackageEntry& entry, int fd, const std::function<void(std::size_t)>& written) {
  zip_file_t* file = zip_fopen_index(zip_, entry.index, 0);
  if (!file) return makeError(entry.path + ": " + zip_strerror(zip_));
  char buffer[1 << 16];
  std::uint64_t total = 0;
  for (;;) {
    // At most one byte past the recorded size is asked for: enough to tell an entry that
    // inflates beyond it, which stops here before any of the excess is written.
    const std::uint64_t left = entry.size - total;
    const zip_uint64_t ask = left < sizeof buffer ? left + 1 : sizeof buffer;
    const zip_int64_t n = zip_fread(file, buffer, ask);
    if (n < 0) {
      // A damaged entry (its CRC-32 differs, its data is cut off) is noticed here.
      const std::string why = zip_file_strerror(file);
      zip_fclose(file);
      return makeError(entry.path + ": " + why);
    }
    if (n == 0) break;
    if (static_cast<std::uint64_t>(n) > left) {
      zip_fclose(file);
      return makeError(entry.path + ": the entry's data is longer than its recorded size");
    }
    for (zip_int64_t done = 0; done < n;) {
      const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) {
        const int e = errno;
        zip_fclose(file);
        return makeError(entry.path + ": " + std::strerror(e));
      }
      done += w;
    }
    total += static_cast<std::uint64_t>(n);
    if (written) written(static_cast<std::size_t>(n));
  }
  const int closed = zip_fclose(file);
  if (closed != 0) return makeError(entry.path + ": " + zipError(closed));
  if (total != entry.size) return makeError(entry.path + ": the entry's data is not of its recorded size");
  return {};
}

Result<std::vector<PackageEntry>> readPackageEntries(std::string_view archive) {
  auto opened = PackageArchive::open(archive);
  if (!opened) return opened.failure();
  return opened.value()->entries();
}

}  // namespace vornix
