#pragma once

#include <string>
#include <string_view>

namespace vornix {

//! The file version of an executable's version note as "a.b.c.d"; "1.0.0.0" when the file is
//! missing, unreadable or carries no note.
std::string GetFileVersionText(const std::string& fileName);

//! True exactly when `candidate` is a strictly higher dotted version than `current`. Texts
//! with a different number of components are never newer; a component that is not a
//! decimal integer counts as 0.
bool IsNewerVersion(std::string_view candidate, std::string_view current);

}  // namespace vornix
