#include "app/list_workers.h"

namespace vornix {

Result<std::size_t> TWithList::Execute(const WorkControl& control) {
  if (mode == Mode::RemoveDuplicates) return removeDuplicates(list, control);
  // A sort reports nothing: the window's busy gauge runs meanwhile.
  if (Result<void> sorted = sortNumbers(list, control); !sorted) return sorted.failure();
  return std::size_t{0};
}

Result<std::size_t> TFilterList::Execute(const WorkControl& control) { return filterNumbers(list, filePath, control); }

}  // namespace vornix
