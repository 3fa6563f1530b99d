// The install journal and the two ways to finish an install: forward from the staged files,
// back from the backups. Each step looks at what exists before it acts, so a repeat after a kill
// does only what is left.

#include "remote/install_journal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

namespace vornix {
namespace {

namespace fs = std::filesystem;

constexpr const char* kJournalName = "journal";
constexpr const char* kJournalTemporary = "journal.tmp";
constexpr std::string_view kJournalHeader = "vornix-install-journal-v1";

Error systemError(const std::string& what, int error) { return makeError(what + ": " + std::strerror(error)); }

//! Something is at `path` (a link counts as itself).
bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

//! Whether something is at `path` (a link counts as itself); an error for anything but "no".
Result<bool> exists(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  if (errno == ENOENT || errno == ENOTDIR) return false;  // ENOTDIR: a folder on the way is none
  return systemError(path, errno);
}

std::string_view stateName(JournalState state) {
  switch (state) {
    case JournalState::Staging: return "staging";
    case JournalState::Staged: return "staged";
    case JournalState::RollingBack: return "rolling-back";
  }
  return "";
}

std::optional<JournalState> stateFromName(std::string_view name) {
  for (const JournalState s : {JournalState::Staging, JournalState::Staged, JournalState::RollingBack})
    if (stateName(s) == name) return s;
  return std::nullopt;
}

//! A path as one word of a journal line: control bytes and "%" as %XX.
std::string escaped(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : path) {
    const auto b = static_cast<unsigned char>(c);
    if (b <= 0x20 || b == 0x7F || c == '%') {
      out += '%';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> unescaped(std::string_view word) {
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] != '%') {
      out += word[i];
      continue;
    }
    if (i + 2 >= word.size() || digit(word[i + 1]) < 0 || digit(word[i + 2]) < 0) return std::nullopt;
    out += static_cast<char>(digit(word[i + 1]) * 16 + digit(word[i + 2]));
    i += 2;
  }
  return out;
}

//! A relative path of real components: nothing a journal may name outside the installation.
bool isInstallPath(std::string_view path) {
  if (path.empty() || path.front() == '/') return false;
  for (std::size_t start = 0;;) {
    const std::size_t end = path.find('/', start);
    const std::string_view part = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

//! One line of a journal after its state: "folder MADE MODE PATH" or "file REPLACES PATH".
bool readPlanLine(std::string_view line, InstallPlan& plan) {
  auto word = [&line]() {
    const std::size_t space = line.find(' ');
    const std::string_view w = line.substr(0, space);
    line = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
    return w;
  };
  const std::string_view kind = word();
  const std::string_view flag = word();
  if (flag != "0" && flag != "1") return false;
  std::optional<unsigned> mode;
  if (kind == "folder") {
    const std::string modeText(word());
    if (modeText != "-") {
      char* end = nullptr;
      const unsigned long value = std::strtoul(modeText.c_str(), &end, 8);
      if (modeText.empty() || *end != '\0' || value > 0777) return false;
      mode = static_cast<unsigned>(value);
    }
  } else if (kind != "file") {
    return false;
  }
  const auto path = unescaped(line);
  if (!path || !isInstallPath(*path)) return false;
  if (kind == "folder") plan.folders.push_back({*path, flag == "1", mode});
  else plan.files.push_back({*path, flag == "1"});
  return true;
}

std::string parentOf(const std::string& relative) {
  const std::size_t slash = relative.rfind('/');
  return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

//! Syncs the folders of the installation that the plan changes, so that its renames are on disk.
Result<void> syncFolders(const std::string& installDir, const InstallPlan& plan) {
  std::set<std::string> folders{installDir};
  for (const JournalFolder& f : plan.folders) folders.insert(installDir + f.path + "/");
  for (const JournalFile& f : plan.files) folders.insert(installDir + parentOf(f.path));
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder put back as absent; one whose own mode (set last) no longer lets it be read had its
    // entries synced before that mode was set.
    if (fd < 0 && (errno == ENOENT || errno == EACCES)) continue;
    if (fd < 0) return systemError(folder, errno);
    const bool synced = ::fsync(fd) == 0;
    const int e = errno;
    ::close(fd);
    if (!synced) return systemError(folder, e);
  }
  return {};
}

}  // namespace

Result<StagingFolder> StagingFolder::create(const std::string& installDir) {
  std::string pattern = installDir + std::string(kStagingPrefix) + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return systemError("the staging folder in " + installDir, errno);
  StagingFolder folder;
  folder.root_ = pattern + "/";
  folder.fd_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder.fd_ < 0 || ::flock(folder.fd_, LOCK_EX | LOCK_NB) != 0)
    return systemError("the staging folder " + folder.root_, errno);
  if (::mkdirat(folder.fd_, "new", 0700) != 0 || ::mkdirat(folder.fd_, "old", 0700) != 0)
    return systemError("the staging folder " + folder.root_, errno);
  return folder;
}

Result<std::optional<StagingFolder>> StagingFolder::adopt(const std::string& root, std::chrono::milliseconds wait) {
  StagingFolder folder;
  folder.root_ = root;
  folder.keep_ = true;  // until it is known to be ours
  folder.fd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder.fd_ < 0 && errno == ENOENT) return std::optional<StagingFolder>();
  if (folder.fd_ < 0) return systemError(root, errno);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(folder.fd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return systemError(root, errno);
    if (std::chrono::steady_clock::now() >= deadline) return makeError(root + ": an install that is running holds it");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  struct stat st {};
  if (::fstat(folder.fd_, &st) != 0) return systemError(root, errno);
  if (st.st_nlink == 0) return std::optional<StagingFolder>();  // finished by the holder meanwhile
  folder.keep_ = false;
  return std::optional<StagingFolder>(std::move(folder));
}

StagingFolder::~StagingFolder() {
  if (!root_.empty() && !keep_) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  release();
}

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : root_(std::exchange(other.root_, {})), fd_(std::exchange(other.fd_, -1)), keep_(other.keep_) {}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
  if (this != &other) {
    release();
    root_ = std::exchange(other.root_, {});
    fd_ = std::exchange(other.fd_, -1);
    keep_ = other.keep_;
  }
  return *this;
}

void StagingFolder::release() {
  if (fd_ >= 0) ::close(fd_);  // the lock goes with it
  fd_ = -1;
}

Result<void> StagingFolder::writeJournal(JournalState state, const InstallPlan& plan) {
  std::string text = std::string(kJournalHeader) + "\nstate " + std::string(stateName(state)) + "\n";
  for (const JournalFolder& f : plan.folders) {
    char mode[8] = "-";
    if (f.mode) std::snprintf(mode, sizeof mode, "%03o", *f.mode);
    text += "folder " + std::string(f.made ? "1 " : "0 ") + mode + " " + escaped(f.path) + "\n";
  }
  for (const JournalFile& f : plan.files) text += "file " + std::string(f.replaces ? "1 " : "0 ") + escaped(f.path) + "\n";
  text += "end\n";

  const std::string shown = root_ + kJournalName;
  const int fd = ::openat(fd_, kJournalTemporary, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return systemError(shown, errno);
  std::string_view rest = text;
  bool ok = true;
  while (ok && !rest.empty()) {
    const ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) rest.remove_prefix(static_cast<std::size_t>(n));
  }
  ok = ok && ::fsync(fd) == 0;
  const int e = errno;
  ::close(fd);
  if (!ok) return systemError(shown, e);
  // The rename replaces the journal in one step; the folder's sync makes it last.
  if (::renameat(fd_, kJournalTemporary, fd_, kJournalName) != 0 || ::fsync(fd_) != 0) return systemError(shown, errno);
  return {};
}

Result<std::optional<std::pair<JournalState, InstallPlan>>> StagingFolder::readJournal() const {
  const std::string shown = root_ + kJournalName;
  const int fd = ::openat(fd_, kJournalName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return std::optional<std::pair<JournalState, InstallPlan>>();
  if (fd < 0) return systemError(shown, errno);
  std::string text;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return systemError(shown, e);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);

  std::vector<std::string_view> lines;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    if (end == std::string_view::npos) return makeError(shown + ": cut off");
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  const auto broken = [&shown] { return makeError(shown + ": not a journal of this program"); };
  if (lines.size() < 3 || lines.front() != kJournalHeader || lines.back() != "end") return broken();
  if (lines[1].substr(0, 6) != "state ") return broken();
  const auto state = stateFromName(lines[1].substr(6));
  if (!state) return broken();
  InstallPlan plan;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i)
    if (!readPlanLine(lines[i], plan)) return broken();
  return std::optional<std::pair<JournalState, InstallPlan>>(std::make_pair(*state, std::move(plan)));
}

Result<void> StagingFolder::syncStaged() const {
  if (::syncfs(fd_) != 0) return systemError(root_, errno);
  return {};
}

Result<void> StagingFolder::rollForward(const std::string& installDir, const InstallPlan& plan,
                                        const InstallStepHook& hook) {
  std::uint64_t changes = 0;
  const auto changed = [&] {
    if (hook) hook("replacing", ++changes);
  };
  for (const JournalFolder& f : plan.folders) {
    if (!f.made) continue;
    const std::string path = installDir + f.path;
    if (::mkdir(path.c_str(), 0755) == 0) {
      changed();
      continue;
    }
    struct stat st {};
    if (errno != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
      return makeError(f.path + ": the folder cannot be made");
  }
  for (const JournalFile& f : plan.files) {
    const std::string target = installDir + f.path, staged = this->staged(f.path);
    auto pending = exists(staged);
    if (!pending) return pending.failure();
    if (!pending.value()) continue;  // already in place
    if (f.replaces) {
      auto backedUp = exists(backup(f.path));
      if (!backedUp) return backedUp.failure();
      if (!backedUp.value()) {
        if (::rename(target.c_str(), backup(f.path).c_str()) == 0) changed();
        else if (errno != ENOENT) return systemError(f.path, errno);
      }
    }
    if (::rename(staged.c_str(), target.c_str()) != 0) return systemError(f.path, errno);
    changed();
  }
  // The renames on disk while every folder can still be opened; the modes last, so that a folder
  // without write permission still received its files (a mode is its own inode's: fsync'd alone).
  if (auto synced = syncFolders(installDir, plan); !synced) return synced;
  for (const JournalFolder& f : plan.folders) {
    if (!f.made || !f.mode) continue;
    const std::string path = installDir + f.path;
    if (::chmod(path.c_str(), *f.mode) != 0) return systemError(f.path, errno);
    if (const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
      ::fsync(fd);
      ::close(fd);
    }
    changed();
  }
  if (hook) hook("replaced", 0);
  return {};
}

Result<void> StagingFolder::rollBack(const std::string& installDir, const InstallPlan& plan,
                                     const InstallStepHook& hook) {
  // Once a backup is back the new file is gone: from here on the install may only go back.
  if (auto marked = writeJournal(JournalState::RollingBack, plan); !marked) return marked;
  if (hook) hook("rolling-back", 0);
  std::uint64_t changes = 0;
  std::string failures;
  const auto failed = [&](const std::string& why) { failures += (failures.empty() ? "" : ", ") + why; };
  // One undo step: `result` is its call's, 0 when done.
  const auto undone = [&](const std::string& path, int result) {
    if (result != 0) failed(path + " (" + std::strerror(errno) + ")");
    else if (hook) hook("restoring", ++changes);
  };
  for (const JournalFolder& f : plan.folders)
    if (f.made) ::chmod((installDir + f.path).c_str(), 0700);  // its added files must go; absent is fine
  for (auto f = plan.files.rbegin(); f != plan.files.rend(); ++f) {
    const std::string target = installDir + f->path;
    auto left = exists(f->replaces ? backup(f->path) : staged(f->path));
    if (!left) {
      failed(left.error());
      continue;
    }
    // A backup still there goes back; an added file whose staged copy is gone was put in place.
    if (f->replaces && left.value()) undone(f->path, ::rename(backup(f->path).c_str(), target.c_str()));
    if (!f->replaces && !left.value() && present(target)) undone(f->path, ::unlink(target.c_str()));
  }
  for (auto f = plan.folders.rbegin(); f != plan.folders.rend(); ++f)
    if (f->made && present(installDir + f->path))
      undone(f->path, ::rmdir((installDir + f->path).c_str()));
  if (auto synced = syncFolders(installDir, plan); !synced) failed(synced.error());
  if (!failures.empty()) return makeError(failures);
  return {};
}

void StagingFolder::remove(const InstallStepHook& hook) {
  // Without its journal the folder only has to go, whatever is left in it.
  if (::unlinkat(fd_, kJournalName, 0) == 0 || errno == ENOENT) ::fsync(fd_);
  if (hook) hook("removing", 0);
  std::error_code ignored;
  fs::remove_all(root_, ignored);
  keep_ = true;  // nothing left to remove
  release();
}

namespace {

//! One staging folder finished; the error says what went wrong.
Result<void> finishOne(const std::string& root, const std::string& installDir, std::chrono::milliseconds lockWait,
                       const InstallStepHook& hook) {
  auto adopted = StagingFolder::adopt(root, lockWait);
  if (!adopted) return adopted.failure();
  if (!adopted.value()) return {};
  StagingFolder staging = std::move(*adopted.value());
  auto journal = staging.readJournal();
  if (!journal) {
    staging.keep();  // what it holds cannot be told: it stays for a look
    return journal.failure();
  }
  if (!journal.value() || journal.value()->first == JournalState::Staging) {
    staging.remove(hook);  // the installation was never touched
    return {};
  }
  const auto& [state, plan] = *journal.value();
  std::string why;
  if (state == JournalState::Staged) {
    auto forward = staging.rollForward(installDir, plan, hook);
    if (forward) {
      staging.remove(hook);
      return {};
    }
    why = forward.error();
  }
  auto back = staging.rollBack(installDir, plan, hook);
  if (!back) {
    staging.keep();
    return makeError((why.empty() ? "" : why + "; ") + "these could not be put back: " + back.error() +
                     "; the replaced files are in " + staging.backup(""));
  }
  staging.remove(hook);
  if (!why.empty()) return makeError(why + "; the installation is as it was");
  return {};
}

}  // namespace

Result<void> finishInterruptedInstalls(const std::string& installFolder, std::chrono::milliseconds lockWait,
                                       const InstallStepHook& hook) {
  if (installFolder.empty()) return makeError("no installation folder");
  const std::string installDir = installFolder.back() == '/' ? installFolder : installFolder + "/";
  std::vector<std::string> roots;
  std::error_code ec;
  for (fs::directory_iterator it(installDir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code kindError;
    if (name.rfind(kStagingPrefix, 0) == 0 && it->symlink_status(kindError).type() == fs::file_type::directory)
      roots.push_back(installDir + name + "/");
  }
  if (ec) return makeError(installDir + ": " + ec.message());
  std::string problems;
  for (const std::string& root : roots)
    if (auto finished = finishOne(root, installDir, lockWait, hook); !finished)
      problems += (problems.empty() ? "" : "; ") + finished.error();
  if (!problems.empty()) return makeError(problems);
  return {};
}

}  // namespace vornix
