#pragma once

#include <string_view>

namespace vornix {

//! The key of the segment database, a build setting (six lower-case letters or digits).
//! It is handed to SQLite only; it never goes into a message or a log.
std::string_view databaseKey();

}  // namespace vornix
