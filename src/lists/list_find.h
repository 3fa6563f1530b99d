#pragma once
// Finding an entry in a whole list: the first entry at or after a given index (going on from the
// start when none is there) that begins with the find text, where "?" in the text stands for any
// one byte (any digit, in a number). So a whole entry, a prefix ("138") and a digit mask ("138????0000") all find.
// The list is searched in parts on every worker thread; the first match in list order wins.

#include <cstddef>
#include <optional>
#include <string_view>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Whether `entry` begins with `text`, a "?" of the text matching any one byte there.
bool entryMatchesFind(std::string_view entry, std::string_view text);

//! The index of the first entry from `from` on (wrapping to the start; `from` past the end
//! starts there) that entryMatchesFind; none when no entry does or the text is empty. The stop
//! flag is read between blocks of entries; a stop is an Error of the kind Stopped.
Result<std::optional<std::size_t>> findEntry(const NumberList& list, std::string_view text, std::size_t from,
                                             const WorkControl& control = {});

}  // namespace vornix
