#include "app/list_workers.h"

#include "app/background_task.h"
#include "lists/list_ops.h"

namespace vornix {

void TWithList::Execute(const StopFlag& stop) {
  if (mode == kSort) {
    error = sortNumbers(list, &stop).error;  // no progress: the window's busy gauge runs meanwhile
  } else if (mode == kRemoveDuplicates) {
    PostedProgress progress(window);
    ListWorkResult result = removeDuplicates(list, &progress, &stop);
    removed = result.removed;
    error = std::move(result.error);
  }
}

void TFilterList::Execute(const StopFlag& stop) {
  PostedProgress progress(window);
  // An unreadable file posts nothing and changes nothing.
  error = filterNumbers(list, filePath, &progress, &stop).error;
}

}  // namespace vornix
