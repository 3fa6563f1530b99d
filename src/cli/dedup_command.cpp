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
  ProgressBar bar(invocation.options.progress, "dedup");
  // The survivors of the window's source de-duplication, written without rebuilding the list.
  ListOrder survivors = duplicateSurvivors(list, &bar, nullptr);
  if (!survivors.complete()) {
    bar.abandon();
    reportError("dedup failed: " + survivors.error);
    return kExitFailed;
  }
  bar.done();
  const std::size_t removed = list.size() - survivors.indices.size();
  // Like the source list, a file without duplicates keeps its order.
  const bool written = removed ? writeNumbers(out, list, survivors.indices, invocation.options)
                               : writeNumbers(out, list, invocation.options);
  if (!written) return kExitFailed;
  reportMessage(duplicatesRemovedMessage(removed));
  return kExitOk;
}

}  // namespace vornix::cli
