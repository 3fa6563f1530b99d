/*
 * Copies a list onto another in batches; a mark taken first lets a stop or an exception undo them
 * all.
 */
#include "lists/list_append.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "common/failure_text.h"

namespace vornix {

Result<void> AppendEntries(const NumberList& from, NumberList& to, const WorkControl& control) {
  assert(&from != &to);
  const NumberList::Mark before = to.mark();
  const std::size_t n = from.size();
  // A step of 0 would never advance the loop.
  const std::size_t step = std::max<std::size_t>(control.stepOr(kAppendStep), 1);
  try {
    to.reserveToAppend(from);  // the one step that can run out of memory: before any entry
    if (control.progress) control.progress->start(static_cast<std::int64_t>(n));
    for (std::size_t i = 0; i < n; i += step) {
      // Comes before the stop check, so a stop requested during this call prevents the batch.
      if (control.progress) control.progress->position(static_cast<std::int64_t>(i + 1));
      if (control.stopRequested()) {
        to.rollBack(before);
        return stoppedError();
      }
      to.append(from, i, std::min(step, n - i));
    }
    if (control.progress) control.progress->done();
  } catch (...) {
    // Also reached when done() throws, with every entry already appended.
    to.rollBack(before);
    return currentError();
  }
  return {};
}

}  // namespace vornix
