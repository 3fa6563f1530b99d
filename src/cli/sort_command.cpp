// vornix-cli sort IN OUT: the entries in ascending order of their value.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"

namespace vornix::cli {

int runSort(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  NumberList list;
  if (!readNumbers(in, list, invocation.options)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "sort");
  bar.start(0);
  // The order the window's sort puts the list in, written without rearranging the list.
  ListOrder order = numberSortOrder(list);
  if (!order.complete()) {
    bar.abandon();
    reportError("sort failed: " + order.error);
    return kExitFailed;
  }
  bar.done();
  return writeNumbers(out, list, order.indices, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
