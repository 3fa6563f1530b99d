#pragma once
// The system clipboard's side of a list: entries as text, one a line, and text back as entries.

#include <QString>

#include <cstddef>
#include <span>

#include "lists/number_list.h"
#include "platform/result.h"

namespace vornix {

//! The most entries put on the system clipboard as text; a longer list stays the program's own.
inline constexpr std::size_t kMaxClipboardEntries = 1000000;

//! The entries (all, or those at `indices`, in that order) as one text, each on its own line;
//! each is decoded as a list view shows it (UTF-8, else GBK), never cut.
QString entriesAsText(const NumberList& list);
QString entriesAsText(const NumberList& list, std::span<const std::size_t> indices);

//! The lines of `text` (UTF-8), cut as a number file's lines are; empty lines kept or not. A line
//! longer than an entry may be fails, naming it.
Result<NumberList> entriesOfText(const QByteArray& text, bool keepEmptyLines);

}  // namespace vornix
