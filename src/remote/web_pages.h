#pragma once
// Decisions of the embedded pages that need no browser.

#include <string_view>

namespace vornix {

//! Whether a navigation of the source overlay is a number file to load instead: the text after
//! the address's last "." is "txt" in any case. An address with a query after the extension is
//! not one (the text after the last "." then holds the query too).
bool isSourceFileAddress(std::string_view address);

}  // namespace vornix
