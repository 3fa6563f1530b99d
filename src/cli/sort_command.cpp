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
  // The window's sort, in place (the list's own memory is its scratch space), then the list
  // written out on every thread.
  if (ListWorkResult r = sortNumbers(list); r.failed()) {
    bar.abandon();
    reportError("sort failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  return writeNumbers(writer, list, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
