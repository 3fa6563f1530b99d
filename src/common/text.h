#pragma once
// Small text helpers of both programs. Texts are byte strings; positions count bytes.

#include <string>
#include <string_view>
#include <utility>

namespace vornix {

//! Left: the text before the first occurrence of `separator`; Right: the text from one byte
//! after that occurrence's start. Meant for one-byte separators. When the separator is
//! absent, Left is empty and Right is the whole text.
std::pair<std::string, std::string> SplitAt(std::string_view text, std::string_view separator);

//! Appends `item` to `accumulated`, with `separator` in between unless `accumulated` was empty.
const std::string& AppendWithSeparator(std::string& accumulated, std::string_view item,
                                       std::string_view separator);

//! The text after the last `ch`; `fallback` when `ch` does not occur.
std::string TextAfterLast(std::string_view text, char ch, std::string_view fallback);

//! The text before the last `ch`; the whole text when `ch` does not occur.
std::string TextBeforeLast(std::string_view text, char ch);

//! The platform's path separator.
inline constexpr char kPathSeparator = '/';

//! `path` with a path separator appended unless its last whole (UTF-8) character is one.
//! A path of only blanks and control characters comes back unchanged.
std::string WithTrailingBackslash(std::string_view path);

//! Reads a whole text as a signed decimal integer: an optional sign, then digits only.
//! Anything else (empty, blanks, letters, out of range) gives `fallback`.
long long parseInteger(std::string_view text, long long fallback);
int parseInt32(std::string_view text, int fallback);

}  // namespace vornix
