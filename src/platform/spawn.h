#pragma once
// Starting programs that outlive the caller, and opening addresses in the user's browser.

#include <string>
#include <vector>

#include "platform/result.h"

namespace vornix::platform {

//! Starts `program` with `arguments` in a new session, detached from the caller: the caller
//! never waits for it and it is not ended with the caller. `program` is a path, or a name
//! looked up on PATH. Fails when the program cannot be run at all.
Result<void> startDetached(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& workingDirectory = {});

//! Opens an address in the user's default web browser (xdg-open).
Result<void> openUrl(const std::string& url);

}  // namespace vornix::platform
