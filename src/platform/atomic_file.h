#pragma once
// A file written under a temporary name in its destination folder and renamed into place only
// when complete, so that a failed write never leaves a half-written file behind.

#include <cstdio>
#include <cstdint>
#include <string>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vornix::platform {

//! How finish() leaves a file: synced on its own, or for a sync of many files together
//! (SyncTogether) that must come before publish().
enum class Sync { Now, Later };

class SyncTogether;

class AtomicFile {
public:
  AtomicFile() = default;
  ~AtomicFile();  //!< an uncommitted file is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  //! Creates the temporary file beside `destination`. A symbolic link is followed: its final
  //! target (which need not exist yet) is what commit() replaces. A replaced file keeps its
  //! permission bits and (for root) its owner and group; a new file gets 0666 less the umask.
  //! An existing file that may not be written (for root: one without any write bit) is refused,
  //! and so is a folder. What exists and is not a regular file (a device, a FIFO, what the
  //! links of /proc name, such as /dev/stdout) is written into directly, without a temporary file.
  Result<void> open(const std::string& destination);
  //! Buffered; the first failure is kept and reported by commit().
  bool write(std::string_view bytes);
  //! Flushes, syncs and renames the file into place: finish(), then publish().
  Result<void> commit();
  //! Flushes, syncs and closes the file, still under its temporary name (a device or FIFO is
  //! done then). A failure removes the temporary file. With Sync::Later the file is closed
  //! unsynced: SyncTogether::syncFiles() of its folder must succeed before it is published.
  Result<void> finish(Sync sync = Sync::Now);
  //! After finish(): renames the file into place.
  Result<void> publish();
  //! After finish(), before publish(): makes `destination` what publish() replaces, for a file
  //! whose name is known only once it is written. It is taken as open() takes it (its link
  //! followed, a replaced file's permissions kept, one that may not be written refused), but
  //! must lead to the file system of the temporary file and to no device or FIFO. A folder other
  //! than the temporary file's is noted in `together`, whose syncFolders() then makes the name
  //! durable there.
  Result<void> retarget(const std::string& destination, SyncTogether& together);
  //! Drops what was written (of a device or FIFO written into directly, what is still buffered).
  void discard();

  bool isOpen() const { return file_ != nullptr; }
  //! Whether the destination is written into directly rather than replaced.
  bool writesInPlace() const { return file_ != nullptr && temporary_.empty(); }
  //! The file the bytes go to until commit(): the temporary file, or the destination itself.
  const std::string& writingPath() const { return temporary_.empty() ? target_ : temporary_; }

private:
  Result<void> adopt(int fd);
  void forgetTemporary();

  std::string destination_;  //!< as named, for messages
  std::string target_;       //!< the destination with its links followed: what commit() replaces
  std::string temporary_;    //!< empty when the destination is written into directly
  std::FILE* file_ = nullptr;
  bool finished_ = false;  //!< finish() succeeded: the temporary waits for publish()
  int error_ = 0;
  std::uint64_t written_ = 0;  //!< bytes written to the temporary file so far
  std::uint64_t started_ = 0;  //!< of those, the ones whose writing to disk has been started
  int slot_ = -1;  //!< where the temporary file is registered for removeTemporaryFiles()
};

//! Files made durable together instead of one by one: a sync of their file systems once their
//! bytes are written, then the renames, then a sync of their folders. Each file's folder is
//! noted as soon as the file is open, before its bytes are written, so that the sync reports any
//! write of them that failed on the way to the disk. Its calls may come from several threads.
class SyncTogether {
public:
  SyncTogether() = default;
  ~SyncTogether();
  SyncTogether(const SyncTogether&) = delete;
  SyncTogether& operator=(const SyncTogether&) = delete;

  //! Notes the folder of `file`, just opened (nothing to note for a file written in place).
  Result<void> note(const AtomicFile& file);
  //! Notes `folder` itself.
  Result<void> noteFolder(std::string folder);
  //! Writes every noted file system to disk (syncfs): every file finished with Sync::Later in a
  //! noted folder is then durable, or the failure of a write since is reported.
  Result<void> syncFiles();
  //! Syncs every noted folder: the names renamed into them since are durable.
  Result<void> syncFolders();

private:
  struct Folder {
    std::string path;
    int fd = -1;
  };
  std::mutex mutex_;
  std::vector<Folder> folders_;
};

//! Writes a whole file in one step through an AtomicFile.
Result<void> writeFileAtomically(const std::string& destination, std::string_view bytes);

//! Removes the temporary file of every AtomicFile of the process that is open, and every path
//! registered by registerTemporaryPath (files first, then folders). Async-signal-safe.
void removeTemporaryFiles() noexcept;

//! Registers `path` (a file, or a folder emptied by the files registered with it) for
//! removeTemporaryFiles(); the text must stay valid until it is unregistered. Returns its slot,
//! -1 when every slot is taken.
int registerTemporaryPath(const char* path) noexcept;
//! Unregisters a slot of registerTemporaryPath (nothing for -1) and sets it to -1.
void unregisterTemporaryPath(int& slot) noexcept;

//! Makes SIGINT, SIGTERM and SIGHUP (unless ignored) remove the temporary files and then end the
//! program as the signal would have.
void removeTemporaryFilesOnTermination();

}  // namespace vornix::platform
