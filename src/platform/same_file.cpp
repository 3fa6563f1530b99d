#include "platform/same_file.h"

#include <linux/magic.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vornix::platform {
namespace {

namespace fs = std::filesystem;

//! Links followed before giving up, as the kernel does (ELOOP).
constexpr int kMaxLinkHops = 40;

Error failure(const std::string& name, int error) { return makeError(name + ": " + std::strerror(error)); }

bool isProcLink(const fs::path& link) {
  struct statfs info {};
  const fs::path folder = link.parent_path();
  return ::statfs(folder.empty() ? "." : folder.c_str(), &info) == 0 && info.f_type == PROC_SUPER_MAGIC;
}

}  // namespace

Result<FollowedName> followLinks(const std::string& name) {
  fs::path path = name;
  for (int hops = 0;; ++hops) {
    FollowedName f;
    f.path = path.string();
    if (::lstat(f.path.c_str(), &f.st) != 0) {
      if (errno == ENOENT) return f;  // a new file (or a missing folder, which creating it reports)
      return failure(name, errno);
    }
    f.exists = true;
    if (!S_ISLNK(f.st.st_mode)) return f;
    if (isProcLink(path)) {
      if (::stat(f.path.c_str(), &f.st) != 0) return failure(name, errno);
      f.procLink = true;
      return f;
    }
    if (hops == kMaxLinkHops) return failure(name, ELOOP);
    std::error_code ec;
    const fs::path target = fs::read_symlink(path, ec);
    if (ec) return failure(name, ec.value());
    // Joined as the kernel reads it: relative to the link's folder, ".." after whatever that is.
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
}

std::optional<FileIdentity> identifyFile(const std::string& name) {
  const Result<FollowedName> followed = followLinks(name);
  if (!followed) return std::nullopt;
  const FollowedName& f = followed.value();
  FileIdentity id;
  if (f.exists) {
    id.exists = true;
    id.regular = S_ISREG(f.st.st_mode);
    id.device = f.st.st_dev;
    id.inode = f.st.st_ino;
    return id;
  }
  // The folder's existing part resolved (its links and ".."), the rest, which holds no link
  // since it is not there, taken as written.
  std::error_code ec;
  const fs::path absolute = fs::absolute(f.path, ec);
  if (ec) return std::nullopt;
  const fs::path resolved = fs::weakly_canonical(absolute, ec);
  if (ec) return std::nullopt;
  id.path = resolved.string();
  return id;
}

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  if (a.exists) return a.device == b.device && a.inode == b.inode;
  return a.path == b.path;
}

bool sameFile(const std::string& a, const std::string& b) {
  const std::optional<FileIdentity> x = identifyFile(a), y = identifyFile(b);
  return x && y && sameFile(*x, *y);
}

}  // namespace vornix::platform
