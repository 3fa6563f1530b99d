#pragma once

#include <string_view>

namespace vornix {

//! The public key that update packages must be signed with (base64), the build setting
//! VORNIX_UPDATE_PUBKEY or the key of VORNIX_UPDATE_PUBKEY_FILE. Empty: the build trusts no
//! package, so none is ever installed.
std::string_view updatePublicKey();

}  // namespace vornix
