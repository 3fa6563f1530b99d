#pragma once
// The data files that are GBK by their format are converted to UTF-8 where they are read.
// iconv is used rather than a lenient decoder so that damaged input is noticed.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace vornix {

//! `bytes` (GBK) as UTF-8; an invalid or cut-off byte sequence is an error naming its line.
Result<std::string> GbkToUtf8(std::string_view bytes);

}  // namespace vornix
