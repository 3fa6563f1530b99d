#include "platform/atomic_file.h"

#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <algorithm>
#include <filesystem>

#include "platform/same_file.h"

namespace vornix::platform {
namespace {

namespace fs = std::filesystem;

//! Short, so that a destination name of the longest length a folder allows still has room.
constexpr const char kTemporaryName[] = ".vx-XXXXXX";
//! Bytes of a temporary file after which its writing to disk is started.
constexpr std::uint64_t kWritebackStep = std::uint64_t{4} << 20;

// The temporary files now open, for removeTemporaryFiles(): a signal handler reads them, so
// they are plain pointers in lock-free slots. A file that finds no free slot is not registered.
// Room for the files that an export prepares ahead and syncs together.
std::atomic<const char*> g_temporaries[4096];
static_assert(std::atomic<const char*>::is_always_lock_free);
//! Threads between creating a temporary file and registering it; the signal handler waits for
//! them, since it may run on another thread than the one creating a file.
std::atomic<int> g_creating{0};
static_assert(std::atomic<int>::is_always_lock_free);

//! Where the search for a free slot starts: after the slot taken last, since an export keeps
//! up to a few thousand taken at once, and a search from the first slot would pass them all.
std::atomic<unsigned> g_nextSlot{0};

int registerTemporary(const char* path) {
  constexpr unsigned slots = std::size(g_temporaries);
  const unsigned start = g_nextSlot.load(std::memory_order_relaxed);
  for (unsigned n = 0; n < slots; ++n) {
    const unsigned i = (start + n) % slots;
    const char* expected = nullptr;
    // A taken slot is passed by a load: an exchange on each would contend with the other writers.
    if (g_temporaries[i].load(std::memory_order_relaxed) != nullptr) continue;
    if (g_temporaries[i].compare_exchange_strong(expected, path)) {
      g_nextSlot.store(i + 1, std::memory_order_relaxed);
      return static_cast<int>(i);
    }
  }
  return -1;
}

void unregisterTemporary(int& slot) {
  if (slot >= 0) g_temporaries[slot].store(nullptr);
  slot = -1;
}

Error failure(const std::string& path, int error) { return makeError(path + ": " + std::strerror(error)); }

//! The folder a file's name leads into ("." for a bare name).
std::string folderOf(const std::string& path) {
  std::string folder = fs::path(path).parent_path().string();
  if (folder.empty()) folder.assign(1, '.');
  return folder;
}

struct Destination {
  std::string path;      //!< with its links followed
  bool exists = false;   //!< `st` describes it
  bool inPlace = false;  //!< written into directly
  struct stat st {};
};

Result<Destination> resolve(const std::string& destination) {
  Result<FollowedName> followed = followLinks(destination);
  if (!followed) return followed.failure();
  const FollowedName& f = followed.value();
  Destination d{f.path, f.exists, false, f.st};
  if (!d.exists) return d;  // a new file (or a missing folder, which mkstemp reports)
  if (S_ISDIR(d.st.st_mode)) return makeError(destination + ": is a folder");
  // What a link of /proc leads to is an open file, written into where it is.
  d.inPlace = f.procLink || !S_ISREG(d.st.st_mode);
  return d;
}

Result<void> checkWritable(const std::string& name, const Destination& d) {
  if (::faccessat(AT_FDCWD, d.path.c_str(), W_OK, AT_EACCESS) != 0) return failure(name, errno);
  // Root passes every permission test; a file without any write bit is still one its owner
  // meant to keep, as cp and mv take it.
  if (::geteuid() == 0 && (d.st.st_mode & 0222) == 0) return makeError(name + ": is read-only");
  return {};
}

Result<void> takePermissions(int fd, const std::string& name, const Destination& d) {
  mode_t mode;
  if (d.exists) {
    // Only root can give the file back to its owner; an ordinary user can keep a group of theirs.
    const bool root = ::geteuid() == 0;
    if (::fchown(fd, root ? d.st.st_uid : static_cast<uid_t>(-1), d.st.st_gid) != 0 && root) return failure(name, errno);
    // Set-ID bits are not carried over to new content.
    mode = d.st.st_mode & 0777;
  } else {
    // The usual permissions of a created file, not mkstemp's private ones.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(fd, mode) != 0) return failure(name, errno);
  return {};
}

void removeTemporariesAndEnd(int signal) {
  while (g_creating.load() > 0) {
  }
  removeTemporaryFiles();
  // SA_RESETHAND has restored the default action; it runs as soon as this handler returns.
  ::raise(signal);
}

}  // namespace

AtomicFile::~AtomicFile() { discard(); }

Result<void> AtomicFile::open(const std::string& destination) {
  discard();
  destination_ = destination;
  Result<Destination> resolved = resolve(destination);
  if (!resolved) return resolved.failure();
  const Destination& d = resolved.value();
  target_ = d.path;
  if (d.inPlace) {
    const int fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(destination, errno);
    return adopt(fd);
  }
  if (d.exists)
    if (Result<void> writable = checkWritable(destination, d); !writable) return writable;

  std::string pattern = (fs::path(target_).parent_path() / kTemporaryName).string();
  // A termination signal between creating the file and registering it would leave the file
  // behind: this thread takes none in between, and a handler on another thread waits.
  sigset_t termination, previous;
  sigemptyset(&termination);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&termination, signal);
  ::pthread_sigmask(SIG_BLOCK, &termination, &previous);
  g_creating.fetch_add(1);
  const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  const int createError = errno;
  if (fd >= 0) {
    temporary_ = std::move(pattern);
    slot_ = registerTemporary(temporary_.c_str());
  }
  g_creating.fetch_sub(1);
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  if (fd < 0) return failure(destination, createError);
  if (Result<void> taken = takePermissions(fd, destination, d); !taken) {
    ::close(fd);
    forgetTemporary();
    return taken;
  }
  return adopt(fd);
}

Result<void> AtomicFile::adopt(int fd) {
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    const int e = errno;
    ::close(fd);
    forgetTemporary();
    return failure(destination_, e);
  }
  error_ = 0;
  written_ = started_ = 0;
  return {};
}

bool AtomicFile::write(std::string_view bytes) {
  if (!file_ || error_) return false;
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) error_ = errno ? errno : EIO;
  written_ += bytes.size();
  // The disk writes of a large temporary file start as it grows, so that the sync at its end
  // waits for far less. Only a hint: the sync still decides.
  if (error_ == 0 && !temporary_.empty() && written_ - started_ >= kWritebackStep) {
    if (std::fflush(file_) != 0) error_ = errno ? errno : EIO;
#ifdef SYNC_FILE_RANGE_WRITE
    else ::sync_file_range(::fileno(file_), static_cast<off64_t>(started_), static_cast<off64_t>(written_ - started_),
                           SYNC_FILE_RANGE_WRITE);
#endif
    started_ = written_;
  }
  return error_ == 0;
}

Result<void> AtomicFile::commit() {
  if (Result<void> finished = finish(); !finished) return finished;
  return publish();
}

Result<void> AtomicFile::finish(Sync sync) {
  if (!file_) return makeError(destination_ + ": not open");
  const bool inPlace = temporary_.empty();
  if (!error_ && std::fflush(file_) != 0) error_ = errno;
  // A device or a FIFO has nothing to sync.
  if (!error_ && !inPlace && sync == Sync::Now && ::fsync(::fileno(file_)) != 0) error_ = errno;
  if (std::fclose(file_) != 0 && !error_) error_ = errno;
  file_ = nullptr;
  if (error_) {
    forgetTemporary();
    return failure(destination_, error_);
  }
  finished_ = true;
  return {};
}

Result<void> AtomicFile::publish() {
  if (!finished_) return makeError(destination_ + ": not finished");
  finished_ = false;
  if (temporary_.empty()) return {};  // written into directly
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    const int e = errno;
    forgetTemporary();
    return failure(destination_, e);
  }
  // Renamed first: a signal in between finds the name already gone.
  unregisterTemporary(slot_);
  temporary_.clear();
  return {};
}

Result<void> AtomicFile::retarget(const std::string& destination, SyncTogether& together) {
  if (!finished_ || temporary_.empty()) return makeError(destination_ + ": not finished");
  Result<Destination> resolved = resolve(destination);
  if (!resolved) return resolved.failure();
  const Destination& d = resolved.value();
  if (d.inPlace) return makeError(destination + ": not a regular file");
  // The file was made durable with its own file system: a rename can take it nowhere else.
  struct stat here {}, there {};
  const std::string folder = folderOf(d.path);
  if (::stat(folderOf(temporary_).c_str(), &here) != 0 || ::stat(folder.c_str(), &there) != 0)
    return failure(destination, errno);
  if (here.st_dev != there.st_dev) return makeError(destination + ": leads to another file system");
  if (here.st_ino != there.st_ino)
    if (Result<void> noted = together.noteFolder(folder); !noted) return noted;
  if (d.exists) {
    if (Result<void> writable = checkWritable(destination, d); !writable) return writable;
    const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failure(destination, errno);
    Result<void> taken = takePermissions(fd, destination, d);
    ::close(fd);
    if (!taken) return taken;
  }
  destination_ = destination;
  target_ = d.path;
  return {};
}

void AtomicFile::discard() {
  finished_ = false;
  if (file_) {
    // Of what goes into a device or a FIFO, at least the bytes still buffered can be dropped.
    if (temporary_.empty()) ::__fpurge(file_);
    std::fclose(file_);
    file_ = nullptr;
  }
  forgetTemporary();
}

void AtomicFile::forgetTemporary() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  unregisterTemporary(slot_);
  temporary_.clear();
}

SyncTogether::~SyncTogether() {
  for (const Folder& folder : folders_) ::close(folder.fd);
}

Result<void> SyncTogether::note(const AtomicFile& file) {
  if (file.writesInPlace() || !file.isOpen()) return {};
  return noteFolder(folderOf(file.writingPath()));
}

Result<void> SyncTogether::noteFolder(std::string folder) {
  std::lock_guard lock(mutex_);
  for (const Folder& f : folders_)
    if (f.path == folder) return {};
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return failure(folder, errno);
  folders_.push_back({std::move(folder), fd});
  return {};
}

Result<void> SyncTogether::syncFiles() {
  std::lock_guard lock(mutex_);
  // One sync of each file system: folders of one file system are synced by the first of them.
  std::vector<dev_t> synced;
  for (const Folder& folder : folders_) {
    struct stat st {};
    if (::fstat(folder.fd, &st) != 0) return failure(folder.path, errno);
    if (std::find(synced.begin(), synced.end(), st.st_dev) != synced.end()) continue;
    // Since Linux 5.8 syncfs reports a write-back error of the file system since the folder
    // was opened (before the files' bytes were written) or since its last sync.
    if (::syncfs(folder.fd) != 0) return failure(folder.path, errno);
    synced.push_back(st.st_dev);
  }
  return {};
}

Result<void> SyncTogether::syncFolders() {
  std::lock_guard lock(mutex_);
  for (const Folder& folder : folders_)
    if (::fsync(folder.fd) != 0) return failure(folder.path, errno);
  return {};
}

Result<void> writeFileAtomically(const std::string& destination, std::string_view bytes) {
  AtomicFile file;
  if (auto r = file.open(destination); !r) return r;
  file.write(bytes);
  return file.commit();
}

void removeTemporaryFiles() noexcept {
  for (const std::atomic<const char*>& slot : g_temporaries)
    if (const char* path = slot.load()) ::unlink(path);
  // Folders once the files in them are gone (unlink refuses a folder).
  for (const std::atomic<const char*>& slot : g_temporaries)
    if (const char* path = slot.load()) ::rmdir(path);
}

int registerTemporaryPath(const char* path) noexcept { return registerTemporary(path); }

void unregisterTemporaryPath(int& slot) noexcept { unregisterTemporary(slot); }

void removeTemporaryFilesOnTermination() {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

}  // namespace vornix::platform
