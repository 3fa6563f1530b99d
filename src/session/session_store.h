#pragma once
// The session folder ("session/" in AppDir): both lists as compact files (8-byte words where every
// entry is a short digit text, length-prefixed records otherwise) and a small manifest that names
// the files of the last complete state with their sizes and checksums. Every file is written under
// a temporary name, synced and renamed; the manifest last, and the files it no longer names are
// removed after it: a kill at any moment leaves the state before the write or the one after it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

inline constexpr const char* kSessionFolderName = "session";
inline constexpr const char* kSessionManifestName = "manifest";

//! Both lists of a session.
struct SessionLists {
  NumberList source;
  NumberList target;
};

//! The moments of a write, in order, as a watcher is told them (a test ends the process there).
enum class SessionStage {
  HalfAFile,        //!< half of a list's file is written under its temporary name
  ListWritten,      //!< a list's file is in place, the manifest still names the old state
  ManifestWritten,  //!< the new state is complete; the old files are still there
  Done,             //!< the old files are removed
};

class SessionStore {
public:
  //! The folder is made by the first write.
  explicit SessionStore(std::string folder);

  //! Writes a new state: each list given is written anew, a null one is named as it was written
  //! last. Both lists empty: the folder is emptied (nothing to restore). On failure the last
  //! complete state stays as it was.
  Result<void> write(const NumberList* source, const NumberList* target,
                     const std::function<void(SessionStage)>& reached = {});
  //! The last complete state: none when the folder holds none; an error when a file it names is
  //! missing, cut short or changed (nothing of it is read then).
  Result<std::optional<SessionLists>> read() const;
  //! Whether the folder names a state.
  bool holdsState() const;
  //! Removes every file of the folder (a clean end).
  Result<void> clear();

  const std::string& folder() const { return folder_; }

private:
  struct Entry {
    std::string file;
    std::uint64_t entries = 0;
    std::uint64_t bytes = 0;
    std::uint32_t crc = 0;
  };
  Result<Entry> writeList(const std::string& role, const NumberList& list,
                          const std::function<void(SessionStage)>& reached);
  void removeUnnamed() const;

  std::string folder_;
  std::uint64_t generation_ = 0;
  std::optional<Entry> last_[2];  //!< what the manifest names now, source and target
};

//! The bytes of a list's session file, and the list back from them (an error when they are malformed).
std::string sessionListBytes(const NumberList& list);
Result<NumberList> sessionListFromBytes(std::string_view bytes);

}  // namespace vornix
