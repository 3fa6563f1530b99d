#pragma once
// How a number entry looks on screen. Entries are bytes as they came in and stay so; for
// display only they are decoded (UTF-8 when the bytes are valid UTF-8, otherwise GBK, the
// code page of the program's files) and a long one is cut with an ellipsis, so that a page
// shows in the same few milliseconds whatever its entries hold.

#include <QString>

#include <string_view>

namespace vornix {

//! Characters of an entry shown in a list view; a longer entry ends in "…".
inline constexpr int kShownEntryCharacters = 40;
//! Characters of an entry shown in its tool tip.
inline constexpr int kTipEntryCharacters = 400;

//! `entry` decoded for display and cut to at most `maxCharacters` characters plus "…".
//! Reads only as many bytes as that many characters can take.
QString entryDisplayText(std::string_view entry, int maxCharacters = kShownEntryCharacters);

}  // namespace vornix
