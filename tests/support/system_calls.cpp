/*
 * Defines fsync, syncfs and rename inside the test program, so that its calls arrive here before
 * they go on to the C library. The classes at the end arm failures and recording by setting
 * globals, which the three functions consult under g_mutex. There is one slot for each kind of
 * setting, so at most one recorder, one FailingSyncs and one FailingRename should be alive at a
 * time. The real calls run outside the lock, and errno is put back last because the bookkeeping
 * can change it. renamesWithoutSync then judges a recorded list by its order.
 */
#include "support/system_calls.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

namespace {

using vornix::test::SystemCall;

//! Guards everything below: the export writes its files on several threads.
std::mutex g_mutex;
bool g_recording = false;
std::vector<SystemCall> g_calls;
// Zero lets syncs through; any other value is the errno they fail with.
int g_syncError = 0;
std::optional<std::string> g_renameFrom;  //!< armed while set, until a rename matches
int g_renameError = 0;
std::optional<std::string> g_crashFrom;  //!< armed while set
// Matching renames left until the exit: a count of 2 lets the first pass (2 to 1) and ends the
// program at the second (1 to 0).
int g_crashCountdown = 0, g_crashStatus = 0;

// RTLD_NEXT searches the objects after this one. Calling the function by its plain name would
// enter the replacement again and recurse without end.
template <typename Function>
Function next(const char* name) {
  return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

// The size belongs to the identity: renamesWithoutSync treats a file that grew after its sync as
// not synced.
void describe(const struct stat& st, SystemCall& call) {
  call.device = st.st_dev;
  call.inode = st.st_ino;
  call.size = st.st_size;
}

}  // namespace

extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  int injected = 0;
  {
    // The lock covers only the copy of the setting, so threads that sync at the same time do not
    // wait for each other's disk work.
    std::lock_guard lock(g_mutex);
    injected = g_syncError;
  }
  const int result = injected ? -1 : real(fd);
  // Taken straight after the call, before fstat or an allocation can overwrite errno.
  const int error = injected ? injected : errno;
  std::lock_guard lock(g_mutex);
  if (g_recording) {
    SystemCall call;
    call.kind = SystemCall::Kind::Sync;
    struct stat st {};
    if (::fstat(fd, &st) == 0) describe(st, call);
    call.result = result;
    g_calls.push_back(std::move(call));
  }
  errno = error;
  return result;
}

// A sync of a whole file system counts as a sync of every file then in the folder it was
// asked through (the folder of the files an export syncs together), at the size it had then.
extern "C" int syncfs(int fd) {
  static const auto real = next<int (*)(int)>("syncfs");
  int injected = 0;
  {
    std::lock_guard lock(g_mutex);
    injected = g_syncError;
  }
  const int result = injected ? -1 : real(fd);
  const int error = injected ? injected : errno;
  // Filled without the lock and appended in one go under it, so records of other threads cannot
  // fall in between.
  std::vector<SystemCall> synced;
  if (result == 0) {
    // closedir also closes the descriptor given to fdopendir, so it gets a duplicate and the
    // caller's fd stays open.
    const int dirFd = ::dup(fd);
    if (DIR* folder = dirFd >= 0 ? ::fdopendir(dirFd) : nullptr) {
      ::rewinddir(folder);  // the copy shares its offset with the folder's descriptor
      while (const dirent* entry = ::readdir(folder)) {
        struct stat st {};
        // Names are resolved relative to fd. Links and subfolders are skipped, so files deeper
        // down do not count as synced.
        if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        SystemCall call;
        call.kind = SystemCall::Kind::Sync;
        describe(st, call);
        call.from = "syncfs";
        synced.push_back(std::move(call));
      }
      ::closedir(folder);
    }
  }
  std::lock_guard lock(g_mutex);
  if (g_recording) {
    if (result != 0) {
      SystemCall call;
      call.from = "syncfs";
      call.result = result;
      g_calls.push_back(std::move(call));
    }
    for (SystemCall& call : synced) g_calls.push_back(std::move(call));
  }
  errno = error;
  return result;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  static const auto real = next<int (*)(const char*, const char*)>("rename");
  int injected = 0;
  {
    std::lock_guard lock(g_mutex);
    // The countdown moves only when the path matches, as the conditions before it stop the
    // evaluation. A crash is checked ahead of an armed failure, and it leaves this rename undone
    // and unrecorded.
    if (g_crashFrom && std::string_view(from).find(*g_crashFrom) != std::string_view::npos && --g_crashCountdown == 0)
      ::_exit(g_crashStatus);
    if (g_renameFrom && std::string_view(from).find(*g_renameFrom) != std::string_view::npos) {
      injected = g_renameError;
      // Disarmed under the same lock as the match, so of two threads renaming at once only one
      // gets the error.
      g_renameFrom.reset();
    }
  }
  SystemCall call;
  call.kind = SystemCall::Kind::Rename;
  struct stat st {};
  // Must come before the move, after which the old path no longer names the file. lstat looks at a
  // link itself, which is what a rename moves.
  if (::lstat(from, &st) == 0) describe(st, call);
  const int result = injected ? -1 : real(from, to);
  const int error = injected ? injected : errno;
  {
    std::lock_guard lock(g_mutex);
    if (g_recording) {
      call.from = from;
      call.to = to;
      call.result = result;
      g_calls.push_back(std::move(call));
    }
  }
  errno = error;
  return result;
}

namespace vornix::test {

SystemCallRecorder::SystemCallRecorder() {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
  g_recording = true;
}

SystemCallRecorder::~SystemCallRecorder() {
  std::lock_guard lock(g_mutex);
  g_recording = false;
  g_calls.clear();
}

// Returns a copy, so the caller can walk it while other threads go on recording.
std::vector<SystemCall> SystemCallRecorder::calls() const {
  std::lock_guard lock(g_mutex);
  return g_calls;
}

// Walks the calls in order, so a sync recorded after a rename does not count for it. A file synced
// at 100 bytes and renamed at 120 finds no matching key and gets a line. Renames with inode 0,
// where lstat found nothing, are passed over.
std::string renamesWithoutSync(const std::vector<SystemCall>& calls) {
  std::set<std::tuple<dev_t, ino_t, off_t>> synced;
  std::string out;
  for (const SystemCall& call : calls) {
    if (call.kind == SystemCall::Kind::Sync && call.result == 0) synced.emplace(call.device, call.inode, call.size);
    if (call.kind == SystemCall::Kind::Rename && call.inode != 0 &&
        !synced.count({call.device, call.inode, call.size}))
      out += call.from + " -> " + call.to + " (" + std::to_string(call.size) + " bytes)\n";
  }
  return out;
}

FailingSyncs::FailingSyncs(int error) {
  std::lock_guard lock(g_mutex);
  g_syncError = error;
}

FailingSyncs::~FailingSyncs() {
  std::lock_guard lock(g_mutex);
  g_syncError = 0;
}

FailingRename::FailingRename(std::string fromPart, int error) {
  std::lock_guard lock(g_mutex);
  g_renameFrom = std::move(fromPart);
  g_renameError = error;
}

// Disarms even if no rename matched, so the error cannot reach a later test.
FailingRename::~FailingRename() {
  std::lock_guard lock(g_mutex);
  g_renameFrom.reset();
}

// A matching rename clears the pattern, so false after the tested action proves that the failure
// really struck.
bool FailingRename::pending() const {
  std::lock_guard lock(g_mutex);
  return g_renameFrom.has_value();
}

// Nothing here disarms it again, so it suits a process that is meant to end, such as a forked
// child.
void crashAtRename(std::string fromPart, int count, int status) {
  std::lock_guard lock(g_mutex);
  g_crashFrom = std::move(fromPart);
  g_crashCountdown = count;
  g_crashStatus = status;
}

}  // namespace vornix::test
