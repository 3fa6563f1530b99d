#pragma once
// Reading a small data file whole (settings, region table, segment sources), telling a file
// that is absent from one that is there but cannot be read.

#include <optional>
#include <string>

#include "platform/result.h"

namespace vornix::platform {

//! The bytes of the regular file at `path`; std::nullopt (not an error) when nothing exists
//! there. Anything else that cannot give its bytes — a folder, a device, no permission, a read
//! error part-way — is an error naming the path.
Result<std::optional<std::string>> readWholeFile(const std::string& path);

//! The same for a file that must be there: nothing at `path` is an error too ("…: no such file").
Result<std::string> readExistingFile(const std::string& path);

}  // namespace vornix::platform
