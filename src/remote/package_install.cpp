// The staged install: unpack into a staging folder, then replace the installation's files one by
// one with a backup of each, and put everything back when a step fails.

#include "remote/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "remote/package_archive.h"

namespace vornix {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kDefaultFileMode = 0644;
constexpr unsigned kDefaultFolderMode = 0755;

Error systemError(const std::string& what, int error) { return makeError(what + ": " + std::strerror(error)); }

//! The folder `path` exists (made now if missing, with `mode`), and is a real folder.
Result<bool> ensureFolder(const std::string& path, unsigned mode, const std::string& shown) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return false;
    return makeError(shown + ": is not a folder in the installation");
  }
  if (errno != ENOENT) return systemError(shown, errno);
  if (::mkdir(path.c_str(), mode) != 0) return systemError(shown, errno);
  return true;
}

//! Every folder above `relative` under `root`, made where missing; `made` hears of each new one.
Result<void> ensureParents(const std::string& root, const std::string& relative,
                           const std::function<void(const std::string&)>& made) {
  for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string shown = relative.substr(0, slash);
    auto created = ensureFolder(root + shown, kDefaultFolderMode, shown);
    if (!created) return makeError(created.error());
    if (created.value() && made) made(root + shown);
  }
  return {};
}

//! The staging folder inside the installation: "new" holds the unpacked package, "old" the
//! backups. Removed with everything in it unless released.
class Staging {
public:
  ~Staging() {
    if (!root_.empty() && !keep_) {
      std::error_code ignored;
      fs::remove_all(root_, ignored);
    }
  }

  Result<void> create(const std::string& installDir) {
    std::string pattern = installDir + std::string(kStagingPrefix) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) return systemError("the staging folder in " + installDir, errno);
    root_ = pattern + "/";
    if (::mkdir((root_ + "new").c_str(), 0700) != 0 || ::mkdir((root_ + "old").c_str(), 0700) != 0)
      return systemError("the staging folder " + root_, errno);
    return {};
  }

  std::string staged(const std::string& relative) const { return root_ + "new/" + relative; }
  std::string backup(const std::string& relative) const { return root_ + "old/" + relative; }
  const std::string& root() const { return root_; }
  //! Keeps the folder: it holds backups that could not be put back.
  void keep() { keep_ = true; }

private:
  std::string root_;
  bool keep_ = false;
};

//! Unpacks every entry into the staging folder, each file synced to disk.
Result<void> stage(PackageArchive& archive, const std::vector<PackageEntry>& entries, const Staging& staging,
                   const InstallProgress& progress) {
  const std::string root = staging.staged("");
  std::uint64_t total = 0, done = 0;
  for (const PackageEntry& e : entries) total += e.size;
  int shown = -1;
  auto report = [&](int percent) {
    if (progress && percent > shown) progress(shown = percent);
  };
  report(0);
  for (const PackageEntry& entry : entries) {
    if (auto parents = ensureParents(root, entry.path, {}); !parents) return parents;
    if (entry.directory) {
      auto made = ensureFolder(root + entry.path, 0700, entry.path);
      if (!made) return makeError(made.error());
      continue;
    }
    const int fd = ::open((root + entry.path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return systemError(entry.path, errno);
    auto unpacked = archive.unpack(entry, fd, [&](std::size_t n) {
      done += n;
      if (total > 0) report(static_cast<int>(done * 100 / total));
    });
    const bool synced = unpacked && ::fsync(fd) == 0;
    const int syncError = errno;
    ::close(fd);
    if (!unpacked) return unpacked;
    if (!synced) return systemError(entry.path, syncError);
  }
  report(100);
  return {};
}

//! The entries' declared sizes fit the cap and the free space of the installation's file system
//! (the staging folder lies on it; replaced files only move into it).
Result<void> checkRoom(const std::vector<PackageEntry>& entries, const std::string& installDir) {
  std::uint64_t total = 0;
  for (const PackageEntry& e : entries) {
    if (e.size > kMaxUnpackedSize - total)
      return makeError("the package declares more than " + std::to_string(kMaxUnpackedSize >> 30) +
                       " GiB of files, more than an update may hold");
    total += e.size;
  }
  struct statvfs space {};
  if (::statvfs(installDir.c_str(), &space) != 0) return systemError(installDir, errno);
  const std::uint64_t available = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
  if (total > available)
    return makeError("the package unpacks to " + std::to_string(total) + " bytes, more than the " +
                     std::to_string(available) + " bytes free in " + installDir);
  return {};
}

//! What the replacing did, in order, so that it can be undone in reverse.
class Journal {
public:
  void created(std::string folder) { steps_.push_back({Kind::CreatedFolder, std::move(folder), {}}); }
  void added(std::string file) { steps_.push_back({Kind::AddedFile, std::move(file), {}}); }
  void replaced(std::string file, std::string backup) {
    steps_.push_back({Kind::ReplacedFile, std::move(file), std::move(backup)});
  }

  //! Undoes every step; the paths that could not be restored, with why.
  std::string rollBack() {
    std::string failures;
    for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
      int result = 0;
      switch (step->kind) {
        case Kind::CreatedFolder: result = ::rmdir(step->path.c_str()); break;
        case Kind::AddedFile: result = ::unlink(step->path.c_str()); break;
        case Kind::ReplacedFile: result = ::rename(step->backup.c_str(), step->path.c_str()); break;
      }
      if (result != 0) failures += (failures.empty() ? "" : ", ") + step->path + " (" + std::strerror(errno) + ")";
    }
    steps_.clear();
    return failures;
  }

private:
  enum class Kind { CreatedFolder, AddedFile, ReplacedFile };
  struct Step {
    Kind kind;
    std::string path;
    std::string backup;
  };
  std::vector<Step> steps_;
};

//! Moves one staged file into the installation, keeping a backup of the file it replaces.
Result<void> replaceFile(const PackageEntry& entry, const std::string& installDir, const Staging& staging,
                         Journal& journal) {
  const std::string target = installDir + entry.path;
  const std::string staged = staging.staged(entry.path);
  struct stat st {};
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return systemError(entry.path, errno);
  if (exists && S_ISDIR(st.st_mode)) return makeError(entry.path + ": a folder of the installation where the package has a file");
  if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return makeError(entry.path + ": not a regular file");

  // A link of the installation is replaced as a link, never followed out of the folder.
  const bool keepsMode = exists && S_ISREG(st.st_mode);
  const unsigned mode = entry.mode.value_or(keepsMode ? (st.st_mode & 0777) : kDefaultFileMode);
  if (::chmod(staged.c_str(), mode) != 0) return systemError(entry.path, errno);
  if (keepsMode && ::geteuid() == 0 && ::lchown(staged.c_str(), st.st_uid, st.st_gid) != 0)
    return systemError(entry.path, errno);

  if (!exists) {
    if (::rename(staged.c_str(), target.c_str()) != 0) return systemError(entry.path, errno);
    journal.added(target);
    return {};
  }
  if (auto parents = ensureParents(staging.backup(""), entry.path, {}); !parents) return parents;
  const std::string backup = staging.backup(entry.path);
  if (::rename(target.c_str(), backup.c_str()) != 0) return systemError(entry.path, errno);
  journal.replaced(target, backup);
  if (::rename(staged.c_str(), target.c_str()) != 0) return systemError(entry.path, errno);
  return {};
}

Result<void> replaceAll(const std::vector<PackageEntry>& entries, const std::string& installDir,
                        const Staging& staging, Journal& journal) {
  // The modes of new folders are set last, so that a folder without write permission still
  // receives its files.
  std::vector<std::pair<std::string, unsigned>> folderModes;
  for (const PackageEntry& entry : entries) {
    auto parents = ensureParents(installDir, entry.path, [&](const std::string& made) { journal.created(made); });
    if (!parents) return parents;
    if (entry.directory) {
      auto made = ensureFolder(installDir + entry.path, kDefaultFolderMode, entry.path);
      if (!made) return makeError(made.error());
      if (made.value()) {
        journal.created(installDir + entry.path);
        if (entry.mode) folderModes.emplace_back(installDir + entry.path, *entry.mode);
      }
      continue;
    }
    if (auto replaced = replaceFile(entry, installDir, staging, journal); !replaced) return replaced;
  }
  for (const auto& [folder, mode] : folderModes)
    if (::chmod(folder.c_str(), mode) != 0) return systemError(folder, errno);
  return {};
}

}  // namespace

Result<void> installPackage(std::string_view archive, const std::string& installFolder,
                            const InstallProgress& progress) {
  if (installFolder.empty()) return makeError("no installation folder");
  const std::string installDir = installFolder.back() == '/' ? installFolder : installFolder + "/";
  auto opened = PackageArchive::open(archive);
  if (!opened) return makeError(opened.error());
  auto entries = opened.value()->entries();
  if (!entries) return makeError(entries.error());
  if (auto room = checkRoom(entries.value(), installDir); !room) return room;

  Staging staging;
  if (auto created = staging.create(installDir); !created) return created;
  if (auto staged = stage(*opened.value(), entries.value(), staging, progress); !staged) return staged;

  Journal journal;
  auto replaced = replaceAll(entries.value(), installDir, staging, journal);
  if (replaced) return {};
  const std::string notRestored = journal.rollBack();
  if (notRestored.empty()) return makeError(replaced.error() + "; the installation is as it was");
  staging.keep();
  return makeError(replaced.error() + "; these could not be put back: " + notRestored + "; the replaced files are in " +
                   staging.backup(""));
}

}  // namespace vornix
