// vornix-cli sort IN OUT: the entries in ascending order of their value.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"

namespace vornix::cli {

int runSort(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  // A file of phone numbers is sorted as words (value and length), half the memory of a list;
  // any other file as the window's list is, in place (the list's own memory is its scratch).
  NumberInput input;
  if (!input.read(in, LineWord::Value, invocation.options)) return kExitFailed;
  NumberFileWriter writer(invocation.options);
  if (!writer.open(out)) return kExitFailed;
  ProgressBar bar(invocation.options.progress, "sort");
  bar.start(0);
  if (Result<void> r = input.sort(); !r) {
    bar.abandon();
    reportError("sort failed: " + r.error());
    return kExitFailed;
  }
  bar.done();
  return input.write(writer, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
