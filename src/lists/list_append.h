#pragma once
// AppendEntries: every entry of one list appended to another, a batch at a time, so that the
// window can show how far it is and let its events run between the batches (copy, paste and
// moving all run on the window's thread).

#include <cstddef>

#include "lists/number_list.h"
#include "lists/progress.h"
#include "platform/result.h"

namespace vornix {

//! Entries appended between two looks at the progress sink and the stop flag.
inline constexpr std::size_t kAppendStep = 500;

//! Appends every entry of `from` to the end of `to` (another list), in order. Room for all of
//! them is made first. Progress: start(the entries of `from`), position(i + 1) before the batch
//! that begins at entry i (every step, kAppendStep, entries), where the stop flag is read too,
//! and done() at the end. Stopped, failed (no room) or cut short by the sink: `to` as it was.
Result<void> AppendEntries(const NumberList& from, NumberList& to, const WorkControl& control = {});

}  // namespace vornix
