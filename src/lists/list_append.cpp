#include "lists/list_append.h"

#include <algorithm>
#include <cassert>
#include <cstdint>

#include "common/failure_text.h"

namespace vornix {

ListWorkResult AppendEntries(const NumberList& from, NumberList& to, const WorkControl& control) {
  assert(&from != &to);
  ListWorkResult result;
  const NumberList::Mark before = to.mark();
  const std::size_t n = from.size();
  const std::size_t step = control.step ? control.step : kAppendStep;
  try {
    to.reserveToAppend(from);  // the one step that can run out of memory: before any entry
    if (control.progress) control.progress->start(static_cast<std::int64_t>(n));
    for (std::size_t i = 0; i < n; i += step) {
      if (control.progress) control.progress->position(static_cast<std::int64_t>(i + 1));
      if (control.stopRequested()) {
        to.rollBack(before);
        result.stopped = true;
        return result;
      }
      to.append(from, i, std::min(step, n - i));
    }
    if (control.progress) control.progress->done();
  } catch (...) {
    to.rollBack(before);
    result.error = currentFailure();
  }
  return result;
}

}  // namespace vornix
