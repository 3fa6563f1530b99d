// vornix-cli dedup IN OUT: one copy of every distinct entry, and the window's message.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"
#include "lists/words/word_ops.h"

namespace vornix::cli {

int runDedup(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  // A file of phone numbers is read as words, half the memory of a list and without one; not
  // for standard output, which takes the list (see below).
  std::optional<WordFile> words;
  if (out != kStandardStream && !readWords(in, LineWord::Distinct, words, invocation.options)) return kExitFailed;
  NumberList list;
  if (!words && !readNumbers(in, list, invocation.options)) return kExitFailed;
  NumberFileWriter writer(invocation.options);
  if (!writer.open(out)) return kExitFailed;
  // The survivors of the window's source de-duplication, written as they come; but what went
  // into a device or FIFO cannot be taken back when the list then keeps its own order, so there
  // the list is de-duplicated first.
  const bool streams = !writer.writesInPlace();
  if (words && !streams) {
    words.reset();
    if (!readNumbers(in, list, invocation.options)) return kExitFailed;
  }
  ProgressBar bar(invocation.options.progress, "dedup");
  ListWorkResult r = words     ? forEachDistinctWord(*words, writer, &bar)
                     : streams ? forEachDistinct(list, writer, &bar, nullptr)
                               : removeDuplicates(list, &bar, nullptr);
  if (r.failed()) {
    bar.abandon();
    reportError("dedup failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  if (!streams) {
    if (!writeNumbers(writer, list, invocation.options)) return kExitFailed;
  } else if (r.removed == 0) {
    // Like the source list, a file without duplicates keeps its order (the words have lost it:
    // the file is read again).
    writer.discard();
    if (words) {
      words.reset();
      if (!readWords(in, LineWord::Text, words, invocation.options)) return kExitFailed;
      if (!words && !readNumbers(in, list, invocation.options)) return kExitFailed;
    }
    if (!(words ? writeWords(out, *words, invocation.options) : writeNumbers(out, list, invocation.options)))
      return kExitFailed;
  } else if (!writer.commit()) {
    return kExitFailed;
  }
  reportMessage(duplicatesRemovedMessage(r.removed));
  return kExitOk;
}

}  // namespace vornix::cli
