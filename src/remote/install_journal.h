#pragma once
// The install journal: what an install changes in the installation, kept in its staging folder
// beside the staged files ("new") and the backups ("old"), so that an install cut off at any
// moment (a kill, a power cut) is finished by the next start of either program. Until the
// journal says that every new file is staged, the installation is untouched and the staging
// folder only has to go; from then on the install is finished forward. Every step decides what
// is left to do from what exists, so each may be repeated after a kill between any two calls.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vornix {

//! The staging folder's name begins with this; no entry may claim such a name.
inline constexpr std::string_view kStagingPrefix = ".vornix-update-";

//! Hears of every step of an install: the phase and the count of steps done in it. "staging"
//! (0 once the journal exists, then one per file staged), "staged" (the journal says so),
//! "replacing" (one per change made to the installation), "replaced" (the changes are on disk),
//! "removing" (the journal is gone, the folder goes next); after a failure "rolling-back" (the
//! journal says so) and "restoring" (one per change undone).
using InstallStepHook = std::function<void(std::string_view phase, std::uint64_t count)>;

//! A folder the install needs in the installation.
struct JournalFolder {
  std::string path;              //!< relative, "/" between components
  bool made = false;             //!< the installation did not have it: the install makes it
  std::optional<unsigned> mode;  //!< set once every file is in place, when made
};

//! A file the install puts in place.
struct JournalFile {
  std::string path;
  bool replaces = false;  //!< the installation had a file there, kept as a backup
};

//! Parents come before their children; the files in the order they are put in place.
struct InstallPlan {
  std::vector<JournalFolder> folders;
  std::vector<JournalFile> files;
};

enum class JournalState {
  Staging,      //!< new files are being staged; nothing of the installation is touched yet
  Staged,       //!< every new file is staged and on disk: the install goes forward
  RollingBack,  //!< a failure: the backups go back
};

//! A staging folder inside the installation, held (a lock on the folder) while this lives, so
//! that no other start finishes it meanwhile. Removed when it goes, unless kept.
class StagingFolder {
public:
  //! A new staging folder with its "new" and "old" folders.
  static Result<StagingFolder> create(const std::string& installDir);
  //! The existing staging folder `root` (with a trailing "/"), once its lock is free (waiting up
  //! to `wait`); nothing when it was removed meanwhile, an error when it stays held.
  static Result<std::optional<StagingFolder>> adopt(const std::string& root, std::chrono::milliseconds wait);

  StagingFolder() = default;
  ~StagingFolder();
  StagingFolder(StagingFolder&& other) noexcept;
  StagingFolder& operator=(StagingFolder&& other) noexcept;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  const std::string& root() const { return root_; }
  std::string staged(const std::string& relative) const { return root_ + "new/" + relative; }
  std::string backup(const std::string& relative) const { return root_ + "old/" + relative; }

  //! Replaces the journal in one step and syncs it and the folder.
  Result<void> writeJournal(JournalState state, const InstallPlan& plan);
  //! Nothing when there is no journal (the folder was cut off before it had one).
  Result<std::optional<std::pair<JournalState, InstallPlan>>> readJournal() const;
  //! Syncs everything staged to disk (the file system of the installation).
  Result<void> syncStaged() const;

  //! Puts every staged file in place, each replaced file moved to the backups first; makes the
  //! missing folders and gives them their modes; syncs the installation's folders.
  Result<void> rollForward(const std::string& installDir, const InstallPlan& plan, const InstallStepHook& hook);
  //! Marks the journal RollingBack, puts every backup back, removes the files and folders the
  //! install added. The paths that could not be restored are named in the error.
  Result<void> rollBack(const std::string& installDir, const InstallPlan& plan, const InstallStepHook& hook);
  //! Removes the journal, then the folder with everything in it.
  void remove(const InstallStepHook& hook);
  //! The folder stays (it holds backups that could not be put back).
  void keep() { keep_ = true; }

private:
  void release();

  std::string root_;  //!< with a trailing "/"
  int fd_ = -1;       //!< the folder, opened and locked
  bool keep_ = false;
};

//! Finishes every staging folder left in `installDir` by an install that was cut off: forward
//! when its journal says Staged (back if that fails), back when it says RollingBack, and removed
//! at once when it has no journal or says Staging; then the folder goes. A folder whose lock is
//! held for longer than `lockWait` (an install running right now) is left to it. An error names
//! what could not be finished (a folder kept with its backups) or an install put back instead.
Result<void> finishInterruptedInstalls(const std::string& installDir,
                                       std::chrono::milliseconds lockWait = std::chrono::seconds(10),
                                       const InstallStepHook& hook = {});

}  // namespace vornix
