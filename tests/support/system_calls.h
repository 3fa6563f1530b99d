#pragma once
// The C library's fsync(), syncfs() and rename() stood in for in a test program that has this file: a
// test can record them in the order they happen, and make them fail as a disk or a file system
// would. Unarmed, both only pass the call on.

#include <sys/types.h>

#include <mutex>
#include <string>
#include <vector>

namespace vornix::test {

struct SystemCall {
  enum class Kind { Sync, Rename };
  Kind kind = Kind::Sync;
  //! The file synced, or the one a rename moves (looked at before it moves); 0 when none. A
  //! syncfs() is told as a sync of each file in the folder it was asked through ("syncfs" in
  //! `from`), one that failed as a failed sync of none.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;  //!< that file's size then
  std::string from, to;  //!< a rename's paths
  int result = 0;        //!< what the call returned
};

//! Records every fsync(), syncfs() and rename() of the program while it lives, each once it has ended (a
//! rename with the file as it was before it moved).
class SystemCallRecorder {
public:
  SystemCallRecorder();
  ~SystemCallRecorder();
  SystemCallRecorder(const SystemCallRecorder&) = delete;
  SystemCallRecorder& operator=(const SystemCallRecorder&) = delete;

  std::vector<SystemCall> calls() const;
};

//! Each rename() in `calls` that moved a file but was not preceded by a successful sync of that
//! file at the size it had when it moved, one line each; empty when every one was.
std::string renamesWithoutSync(const std::vector<SystemCall>& calls);

//! Every fsync() and syncfs() fails with `error` while this lives.
class FailingSyncs {
public:
  explicit FailingSyncs(int error);
  ~FailingSyncs();
  FailingSyncs(const FailingSyncs&) = delete;
  FailingSyncs& operator=(const FailingSyncs&) = delete;
};

//! The first rename() whose source path contains `fromPart` fails with `error`, once, while
//! this lives; the others pass.
class FailingRename {
public:
  FailingRename(std::string fromPart, int error);
  ~FailingRename();
  FailingRename(const FailingRename&) = delete;
  FailingRename& operator=(const FailingRename&) = delete;

  //! Whether no rename has matched yet.
  bool pending() const;
};

//! The program ends at once, _exit(status), at the `count`-th rename() whose source path
//! contains `fromPart`, before it renames: a crash right after a sync, between two renames.
void crashAtRename(std::string fromPart, int count, int status);

}  // namespace vornix::test
