#include "app/list_workers.h"

#include "app/background_task.h"
#include "lists/list_ops.h"

namespace vornix {

void TWithList::Execute(const StopFlag& stop) {
  if (mode == kSort) {
    sortNumbers(list, &stop);  // no progress: the window's busy gauge runs meanwhile
  } else if (mode == kRemoveDuplicates) {
    PostedProgress progress(window);
    removed = removeDuplicates(list, &progress, &stop).removed;
  }
}

void TFilterList::Execute(const StopFlag& stop) {
  PostedProgress progress(window);
  filterNumbers(list, filePath, &progress, &stop);  // an unreadable file posts nothing, changes nothing
}

}  // namespace vornix
