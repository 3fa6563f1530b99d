#pragma once
// A file written under a temporary name in its destination folder and renamed into place only
// when complete, so that a failed write never leaves a half-written file behind.

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix::platform {

class AtomicFile {
public:
  AtomicFile() = default;
  ~AtomicFile();  //!< an uncommitted file is removed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  //! Creates the temporary file beside `destination`.
  Result<void> open(const std::string& destination);
  //! Buffered; the first failure is kept and reported by commit().
  bool write(std::string_view bytes);
  //! Flushes, syncs and renames the file into place.
  Result<void> commit();
  //! Drops what was written.
  void discard();

  bool isOpen() const { return file_ != nullptr; }

private:
  std::string destination_, temporary_;
  std::FILE* file_ = nullptr;
  int error_ = 0;
};

//! Writes a whole file in one step through an AtomicFile.
Result<void> writeFileAtomically(const std::string& destination, std::string_view bytes);

}  // namespace vornix::platform
