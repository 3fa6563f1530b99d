// The staged install: check the package against the installation, unpack it into a staging
// folder with its journal, then finish it forward (or back when a step fails).

#include "remote/package_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "remote/package_archive.h"

namespace vornix {
namespace {

constexpr unsigned kDefaultFileMode = 0644;

Error systemError(const std::string& what, int error) { return makeError(what + ": " + std::strerror(error)); }

//! What staging gives a file besides its bytes.
struct FileSetup {
  unsigned mode = kDefaultFileMode;
  bool keepsOwner = false;  //!< root replacing a file: the new one keeps its owner and group
  uid_t uid = 0;
  gid_t gid = 0;
};

//! The journal's plan and, for each of its files, how it is staged.
struct Plan {
  InstallPlan journal;
  std::vector<FileSetup> files;
};

//! Every folder the entries need and every file they bring, checked against the installation as
//! it is: a folder of the installation is never replaced by a file, nor a file by a folder, and
//! only regular files and links are replaced.
class Planner {
public:
  explicit Planner(const std::string& installDir) : installDir_(installDir) {}

  Result<Plan> plan(const std::vector<PackageEntry>& entries) {
    for (const PackageEntry& entry : entries) {
      for (std::size_t slash = entry.path.find('/'); slash != std::string::npos; slash = entry.path.find('/', slash + 1))
        if (auto needed = folder(entry.path.substr(0, slash), std::nullopt); !needed) return needed.failure();
      auto planned = entry.directory ? folder(entry.path, entry.mode) : file(entry);
      if (!planned) return planned.failure();
    }
    return std::move(plan_);
  }

private:
  Result<void> folder(const std::string& path, std::optional<unsigned> mode) {
    auto [at, added] = folders_.try_emplace(path, plan_.journal.folders.size());
    if (added) {
      struct stat st {};
      bool made = false;
      if (::lstat((installDir_ + path).c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode)) return makeError(path + ": is not a folder in the installation");
      } else if (errno == ENOENT) {
        made = true;
      } else {
        return systemError(path, errno);
      }
      plan_.journal.folders.push_back({path, made, std::nullopt});
    }
    JournalFolder& f = plan_.journal.folders[at->second];
    if (mode && f.made) f.mode = mode;
    return {};
  }

  Result<void> file(const PackageEntry& entry) {
    struct stat st {};
    const bool exists = ::lstat((installDir_ + entry.path).c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return systemError(entry.path, errno);
    if (exists && S_ISDIR(st.st_mode))
      return makeError(entry.path + ": a folder of the installation where the package has a file");
    if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return makeError(entry.path + ": not a regular file");
    // A link of the installation is replaced as a link, never followed out of the folder.
    const bool keepsMode = exists && S_ISREG(st.st_mode);
    FileSetup setup;
    setup.mode = entry.mode.value_or(keepsMode ? (st.st_mode & 0777) : kDefaultFileMode);
    setup.keepsOwner = keepsMode && ::geteuid() == 0;
    setup.uid = st.st_uid;
    setup.gid = st.st_gid;
    plan_.journal.files.push_back({entry.path, exists});
    plan_.files.push_back(setup);
    return {};
  }

  const std::string& installDir_;
  std::map<std::string, std::size_t> folders_;
  Plan plan_;
};

//! The folders above `relative` under `root` (a folder of the staging folder), made where missing.
Result<void> stagingParents(const std::string& root, const std::string& relative) {
  for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
    const std::string folder = root + relative.substr(0, slash);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return systemError(folder, errno);
  }
  return {};
}

//! Unpacks every file into the staging folder with its mode (and owner), and makes the folders
//! its backup will need.
Result<void> stage(PackageArchive& archive, const std::vector<PackageEntry>& entries, const Plan& plan,
                   const StagingFolder& staging, const InstallProgress& progress, const InstallStepHook& hook) {
  std::uint64_t total = 0, done = 0;
  for (const PackageEntry& e : entries) total += e.size;
  int shown = -1;
  auto report = [&](int percent) {
    if (progress && percent > shown) progress(shown = percent);
  };
  report(0);
  std::size_t index = 0;
  for (const PackageEntry& entry : entries) {
    if (entry.directory) continue;
    const FileSetup& setup = plan.files[index];
    const bool replaces = plan.journal.files[index].replaces;
    ++index;
    if (auto parents = stagingParents(staging.staged(""), entry.path); !parents) return parents;
    if (replaces)
      if (auto parents = stagingParents(staging.backup(""), entry.path); !parents) return parents;
    const int fd = ::open(staging.staged(entry.path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return systemError(entry.path, errno);
    auto unpacked = archive.unpack(entry, fd, [&](std::size_t n) {
      done += n;
      if (total > 0) report(static_cast<int>(done * 100 / total));
    });
    bool set = unpacked && (!setup.keepsOwner || ::fchown(fd, setup.uid, setup.gid) == 0);
    set = set && ::fchmod(fd, setup.mode) == 0;
    const int setError = errno;
    ::close(fd);
    if (!unpacked) return unpacked;
    if (!set) return systemError(entry.path, setError);
    if (hook) hook("staging", index);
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

//! Everything staged and on disk, and the journal saying so: from here on the install is
//! finished forward, even by another start.
Result<void> stageAll(PackageArchive& archive, const std::vector<PackageEntry>& entries, const Plan& plan,
                      StagingFolder& staging, const InstallProgress& progress, const InstallStepHook& hook) {
  if (auto written = staging.writeJournal(JournalState::Staging, {}); !written) return written;
  if (hook) hook("staging", 0);
  if (auto staged = stage(archive, entries, plan, staging, progress, hook); !staged) return staged;
  if (auto synced = staging.syncStaged(); !synced) return synced;
  if (auto written = staging.writeJournal(JournalState::Staged, plan.journal); !written) return written;
  if (hook) hook("staged", 0);
  return {};
}

}  // namespace

Result<void> installPackage(std::string_view archive, const std::string& installFolder,
                            const InstallProgress& progress, const InstallStepHook& step) {
  if (installFolder.empty()) return makeError("no installation folder");
  const std::string installDir = installFolder.back() == '/' ? installFolder : installFolder + "/";
  auto opened = PackageArchive::open(archive);
  if (!opened) return opened.failure();
  auto entries = opened.value()->entries();
  if (!entries) return entries.failure();
  if (auto room = checkRoom(entries.value(), installDir); !room) return room;
  auto plan = Planner(installDir).plan(entries.value());
  if (!plan) return makeError(plan.error() + "; the installation is as it was");

  auto created = StagingFolder::create(installDir);
  if (!created) return created.failure();
  StagingFolder staging = std::move(created).value();
  // A failure before the journal says Staged only has to remove the staging folder.
  if (auto staged = stageAll(*opened.value(), entries.value(), plan.value(), staging, progress, step); !staged)
    return staged;

  auto forward = staging.rollForward(installDir, plan.value().journal, step);
  if (forward) {
    staging.remove(step);
    return {};
  }
  auto back = staging.rollBack(installDir, plan.value().journal, step);
  if (back) {
    staging.remove(step);
    return makeError(forward.error() + "; the installation is as it was");
  }
  staging.keep();
  return makeError(forward.error() + "; these could not be put back: " + back.error() + "; the replaced files are in " +
                   staging.backup(""));
}

}  // namespace vornix
