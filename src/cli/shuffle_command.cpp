// vornix-cli shuffle IN OUT: the entries in random order.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"

namespace vornix::cli {

int runShuffle(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  NumberList list;
  if (!readNumbers(in, list, invocation.options)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "shuffle");
  bar.start(0);
  if (ListWorkResult r = shuffleNumbers(list); r.failed()) {
    bar.abandon();
    reportError("shuffle failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  return writeNumbers(out, list, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
