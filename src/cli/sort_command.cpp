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
  NumberFileWriter writer(invocation.options);
  if (!writer.open(out)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "sort");
  bar.start(0);
  // The order of the window's sort, written as it comes instead of rearranging the list.
  if (ListWorkResult r = forEachInNumberOrder(list, writer); r.failed()) {
    bar.abandon();
    reportError("sort failed: " + r.error);
    return kExitFailed;
  }
  if (!writer.commit()) {
    bar.abandon();
    return kExitFailed;
  }
  bar.done();
  return kExitOk;
}

}  // namespace vornix::cli
