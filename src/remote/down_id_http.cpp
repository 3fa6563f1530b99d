/*
 * Fetches one file over HTTP into a hidden temporary file, checks it there, and then either
 * renames it to its destination or installs its contents into the destination's folder.
 * TDownIdHttp::run drives the sequence in a fixed order: create, fetch, flush, CRC-32, signature,
 * placement. PartFile owns the temporary file, and its destructor removes it on each early return,
 * so a failed step needs no cleanup of its own. State and the returned Result are set together
 * through fail.
 */
#include "remote/down_id_http.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/atomic_file.h"
#include "remote/file_crc32.h"
#include "remote/package_file.h"
#include "remote/package_install.h"
#include "remote/update_files.h"

namespace vornix {
namespace {

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    const char c = text[i];
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (lower != prefix[i]) return false;
  }
  return true;
}

//! The body on its way: a hidden file beside the destination, removed unless handed on.
class PartFile {
public:
  ~PartFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }

  // The temporary file lies in the destination's own folder because rename cannot cross file
  // systems. For "/opt/app/a.zip" the pattern is "/opt/app/.a.zip.XXXXXX", whose last six
  // characters mkostemp replaces. path_ is set only on success, so after a failure the destructor
  // has nothing to remove.
  Result<void> create(const std::string& destination) {
    const std::filesystem::path dest(destination);
    std::string pattern = (dest.parent_path() / ("." + dest.filename().string() + ".XXXXXX")).string();
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return makeError(destination + ": " + std::strerror(errno));
    path_ = pattern;
    return {};
  }

  bool write(std::string_view piece) {
    // write may take only part of the piece, so the loop continues with the rest; an interrupted
    // call is repeated.
    while (!piece.empty()) {
      const ssize_t n = ::write(fd_, piece.data(), piece.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      piece.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  //! On disk and closed: ready to be checked.
  Result<void> finish() {
    const bool ok = ::fsync(fd_) == 0;
    // Saved before close, which may overwrite errno.
    const int e = errno;
    ::close(fd_);
    // Keeps the destructor from closing the number again, when another thread may already have
    // been given it.
    fd_ = -1;
    if (!ok) return makeError(path_ + ": " + std::strerror(e));
    return {};
  }

  //! Renames it to `destination`; from then on it is no longer removed.
  Result<void> moveTo(const std::string& destination) {
    if (::rename(path_.c_str(), destination.c_str()) != 0) return makeError(destination + ": " + std::strerror(errno));
    // An empty path tells the destructor that the file has been handed on.
    path_.clear();
    return {};
  }

  const std::string& path() const { return path_; }

private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace

HttpGetOptions downloadRequestOptions() {
  HttpGetOptions options;
  options.userAgent = std::string(kDownloadUserAgent);
  options.timeout = kDownloadDeadline;
  options.stallTimeout = kDownloadStallTimeout;
  // 256 << 20 is 268435456 bytes; a body of exactly that size still passes.
  options.maxBody = kMaxPackageSize;
  options.followRedirects = true;
  options.failOnHttpError = true;
  return options;
}

TDownIdHttp::TDownIdHttp(std::string url, std::string fileName, std::uint8_t kind, std::uint32_t crc,
                         PackageClaim claim, std::string publicKey, HttpGetOptions options)
    : Url(std::move(url)),
      FileName(std::move(fileName)),
      Kind(kind),
      Crc(crc),
      Claim(std::move(claim)),
      PublicKey(std::move(publicKey)),
      Options(std::move(options)) {}

Result<void> TDownIdHttp::fail(std::uint8_t state, Error why) {
  State = state;
  return why;
}

Result<void> TDownIdHttp::run(HttpStop* stop) {
  State = kDownNotCompleted;
  if (!startsWithIgnoringCase(Url, "http://") && !startsWithIgnoringCase(Url, "https://"))
    return fail(kDownNotCompleted, "not an http:// or https:// address");
  if (Kind != kSaveOnly && Kind != kSaveAndUnpack) return fail(kDownNotCompleted, "unknown kind");

  PartFile part;
  if (auto created = part.create(FileName); !created) return fail(kDownNotCompleted, created.failure());
  auto fetched = httpGetInto(Url, Options, [&](std::string_view piece) { return part.write(piece); }, stop);
  // httpGetInto reports a stop as an ordinary error, so the stop itself is asked in order to
  // return the distinct stopped error.
  if (!fetched) return fail(kDownNotCompleted, stop && stop->requested() ? stoppedError() : fetched.failure());
  if (auto finished = part.finish(); !finished) return fail(kDownNotCompleted, finished.failure());

  // FileCrc32 gives 0 for a file it cannot read, which differs from the nonzero Crc and so counts
  // as a mismatch.
  if (Crc != 0 && FileCrc32(part.path()) != Crc) return fail(kDownCrcMismatch, "the CRC-32 differs");
  auto package = PackageFile::open(part.path());
  if (!package) return fail(kDownNotCompleted, package.failure());
  // Comes before the branch on Kind, so neither a rename nor an installation happens without a
  // verified claim.
  if (auto trusted = verifyPackageClaim(package.value().bytes(), Claim, PublicKey); !trusted)
    return fail(kDownUntrusted, trusted.failure());

  if (Kind == kSaveOnly) {
    // The package is moved first and its claim written second; if the second step fails, the first
    // is undone by deleting the package.
    if (auto moved = part.moveTo(FileName); !moved) return fail(kDownNotCompleted, moved.failure());
    const std::string signatureFile = FileName + kPackageSignatureSuffix;
    if (auto saved = platform::writeFileAtomically(signatureFile, formatSignatureFile(Claim)); !saved) {
      ::unlink(FileName.c_str());  // a package without its claim would never be installed
      return fail(kDownNotCompleted, saved.failure());
    }
  } else {
    // parent_path drops the separator, so it is put back: "/opt/app/a.zip" gives "/opt/app/". The
    // part file is not moved in this branch, and its destructor deletes it.
    const std::string folder = std::filesystem::path(FileName).parent_path().string() + "/";
    if (auto installed = installPackage(package.value().bytes(), folder); !installed)
      return fail(kDownNotCompleted, installed.failure());
    ::unlink(FileName.c_str());  // an archive of that name left by an earlier run goes too
  }
  State = kDownCompleted;
  return {};
}

}  // namespace vornix
