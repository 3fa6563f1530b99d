// vornix-cli dedup IN OUT: one copy of every distinct entry, and the window's message.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"

namespace vornix::cli {

int runDedup(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  const Options& options = invocation.options;
  // A file of phone numbers is read as words, half the memory of a list and without one; not
  // for standard output, which takes the list (see below).
  NumberInput input;
  if (!(out != kStandardStream ? input.read(in, LineWord::Distinct, options) : input.readList(in, options)))
    return kExitFailed;
  NumberFileWriter writer(options);
  if (!writer.open(out)) return kExitFailed;
  // The survivors of the window's source de-duplication, written as they come; but what went
  // into a device or FIFO cannot be taken back when the list then keeps its own order, so there
  // the list is de-duplicated first.
  const bool streams = !writer.writesInPlace();
  if (input.isWords() && !streams && !input.readList(in, options)) return kExitFailed;
  ProgressBar bar(options.progress, "dedup");
  const WorkControl control{.progress = &bar};
  const Result<std::size_t> r = streams ? input.forEachDistinct(writer, control) : input.removeDuplicates(control);
  if (!r) {
    bar.abandon();
    reportError("dedup failed: " + r.error());
    return kExitFailed;
  }
  bar.done();
  if (!streams) {
    if (!input.write(writer, options)) return kExitFailed;
  } else if (r.value() == 0) {
    // Like the source list, a file without duplicates keeps its order (the words have lost it:
    // the file is read again).
    writer.discard();
    if (input.isWords() && !input.read(in, LineWord::Text, options)) return kExitFailed;
    if (!input.write(out, options)) return kExitFailed;
  } else if (!writer.commit()) {
    return kExitFailed;
  }
  reportMessage(duplicatesRemovedMessage(r.value()));
  return kExitOk;
}

}  // namespace vornix::cli
