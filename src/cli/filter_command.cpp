// vornix-cli filter IN FILTERFILE OUT: the entries that are no line of FILTERFILE.

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/list_ops.h"

namespace vornix::cli {
namespace {

// The filter's own progress values are gauge values of the window (their maximum is the filter
// file's line count); this bar shows instead how many entries have been judged. The filter
// reports at every multiple of its step, walking down from the last entry.
class FilterBar final : public ProgressSink {
public:
  FilterBar(bool enabled, std::size_t entries) : bar_(enabled, "filter"), entries_(entries) {
    index_ = entries ? (entries - 1) / kFilterProgressStep * kFilterProgressStep : 0;
  }
  void start(std::int64_t) override { bar_.start(static_cast<std::int64_t>(entries_)); }
  void position(std::int64_t) override {
    bar_.position(static_cast<std::int64_t>(entries_ - index_));
    if (index_ >= kFilterProgressStep) index_ -= kFilterProgressStep;
  }
  void done() override { bar_.done(); }
  void abandon() { bar_.abandon(); }

private:
  ProgressBar bar_;
  std::size_t entries_;
  std::size_t index_;  //!< the index the next report is made at
};

}  // namespace

int runFilter(const Invocation& invocation) {
  const std::string& in = invocation.arguments[0];
  const std::string& filterFile = invocation.arguments[1];
  const std::string& out = invocation.arguments[2];
  // IN may be OUT (it is read whole before OUT replaces it), but a filter file replaced by the
  // filtered list is lost to the next run.
  if (sameFile(filterFile, FileRole::Named, out, FileRole::Out))
    return reportUsageError("filter: FILTERFILE and OUT name the same file");
  // A file of phone numbers is filtered as words, half the memory of a list.
  NumberInput input;
  if (!input.read(in, LineWord::Text, invocation.options)) return kExitFailed;
  // The list's filter reports as the window's gauge (FilterBar turns that into entries judged);
  // the words' reports nothing, so their bar shows the phase alone.
  const bool progress = invocation.options.progress;
  FilterBar listBar(progress && !input.isWords(), input.size());
  ProgressBar wordBar(progress && input.isWords(), "filter");
  wordBar.start(0);
  if (Result<std::size_t> r = input.filter(filterFile, {.progress = &listBar}); !r) {
    listBar.abandon();
    wordBar.abandon();
    // A script has to learn of an unreadable filter file as the window's user does.
    reportError("cannot filter: " + r.error());
    return kExitFailed;
  }
  wordBar.done();
  return input.write(out, invocation.options) ? kExitOk : kExitFailed;
}

}  // namespace vornix::cli
