#pragma once

#include <string_view>

namespace vornix {

//! The key text of the encrypted data files (brand file, remote configuration), a build setting
//! of six lower-case letters or digits. It goes to the cipher only, never into a message or a log.
std::string_view dataKey();

}  // namespace vornix
