#pragma once

#include <string_view>

namespace vornix {

//! Ends every running process whose executable's file name or full path equals `exeName`
//! (ASCII letters compared without case), never the calling process, without waiting for
//! them to go. The result is that of the last termination tried; false when none matched.
bool KillProcessByName(std::string_view exeName);

//! Ends every running process whose executable is the file `path`, never the calling process,
//! without waiting for them to go. `path` must be absolute; its folder is resolved (links,
//! "." and "..") and the whole path compared byte for byte with each process's executable, so
//! a program of the same name in another folder lives on. The result is that of the last
//! termination tried; false when none matched or `path` is not absolute.
bool killProcessByPath(std::string_view path);

}  // namespace vornix
