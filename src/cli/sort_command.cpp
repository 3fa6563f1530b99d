// vornix-cli sort IN OUT: the entries in ascending order of their value.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"
#include "lists/words/word_ops.h"

namespace vornix::cli {

int runSort(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  // A file of phone numbers is sorted as words (value and length), half the memory of a list;
  // any other file as the window's list is, in place (the list's own memory is its scratch).
  std::optional<WordFile> words;
  if (!readWords(in, LineWord::Value, words, invocation.options)) return kExitFailed;
  NumberList list;
  if (!words && !readNumbers(in, list, invocation.options)) return kExitFailed;
  NumberFileWriter writer(invocation.options);
  if (!writer.open(out)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "sort");
  bar.start(0);
  if (ListWorkResult r = words ? sortValueWords(*words) : sortNumbers(list); r.failed()) {
    bar.abandon();
    reportError("sort failed: " + r.error);
    return kExitFailed;
  }
  bar.done();
  const bool written =
      words ? writeWords(writer, *words, invocation.options) : writeNumbers(writer, list, invocation.options);
  return written ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
