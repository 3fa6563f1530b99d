// vornix-cli dedup IN OUT: one copy of every distinct entry, and the window's message.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"

namespace vornix::cli {

int runDedup(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  NumberList list;
  if (!readNumbers(in, list, invocation.options)) return kExitFailed;
  NumberFileWriter writer(invocation.options);
  if (!writer.open(out)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "dedup");
  // The survivors of the window's source de-duplication, written as they come; but what went
  // into a device or FIFO cannot be taken back when the list then keeps its own order, so there
  // the list is de-duplicated first.
  const bool streams = !writer.writesInPlace();
  ListWorkResult r = streams ? forEachDistinct(list, writer, &bar, nullptr) : removeDuplicates(list, &bar, nullptr);
  if (r.failed()) {
    bar.abandon();
    reportError("dedup failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  if (!streams) {
    if (!writeNumbers(writer, list, invocation.options)) return kExitFailed;
  } else if (r.removed == 0) {
    // Like the source list, a file without duplicates keeps its order.
    writer.discard();
    if (!writeNumbers(out, list, invocation.options)) return kExitFailed;
  } else if (!writer.commit()) {
    return kExitFailed;
  }
  reportMessage(duplicatesRemovedMessage(r.removed));
  return kExitOk;
}

}  // namespace vornix::cli
