#pragma once

#include <string>

namespace vornix {

//! The folder of the running program with a trailing separator: the base of every data file.
//! Empty when the program's own path cannot be read.
std::string AppDir();

}  // namespace vornix
