#pragma once

#include <string_view>

namespace vornix {

//! Ends every running process whose executable's file name or full path equals `exeName`
//! (ASCII letters compared without case), never the calling process, without waiting for
//! them to go. The result is that of the last termination tried; false when none matched.
bool KillProcessByName(std::string_view exeName);

}  // namespace vornix
