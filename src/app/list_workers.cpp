#include "app/list_workers.h"

namespace vornix {

Result<std::size_t> listWorkOutcome(const ListWorkResult& result) {
  if (result.failed()) return makeError(result.error);
  if (result.stopped) return makeError("stopped");
  return result.removed;
}

Result<std::size_t> TWithList::Execute(const WorkControl& control) {
  // A sort reports nothing: the window's busy gauge runs meanwhile.
  if (mode == Mode::Sort) return listWorkOutcome(sortNumbers(list, control.stop, control.progress));
  return listWorkOutcome(removeDuplicates(list, control.progress, control.stop));
}

Result<std::size_t> TFilterList::Execute(const WorkControl& control) {
  return listWorkOutcome(filterNumbers(list, filePath, control.progress, control.stop));
}

}  // namespace vornix
