#pragma once

#include <string_view>

namespace vornix {

//! The address THttpCreate fetches the configuration from, the build setting VORNIX_CONFIG_URL.
std::string_view ConfigUrl();

}  // namespace vornix
