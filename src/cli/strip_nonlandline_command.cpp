// vornix-cli strip-nonlandline IN OUT: the window's "滤除非固定号" on a file — every non-empty
// entry that is not a landline number (an area code of des.dll first) removed, and its message.

#include <optional>

#include "classify/classification.h"
#include "classify/removal.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"

namespace vornix::cli {

int runStripNonLandline(const Invocation& invocation) {
  const Options& options = invocation.options;
  const std::string folder = installationFolder(options);
  if (folder.empty()) return kExitFailed;
  const std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
  if (!prefixes) return kExitFailed;
  const std::optional<TAreaUnit> areas = loadRegionTable(folder);
  if (!areas) return kExitFailed;
  // The command of the landline bar: known prefixes are the region table's area codes.
  const Classifier classifier(prefixTextsOf(*prefixes), NumberMode::Landline, &*areas, nullptr);
  if (!classifier.canJudgeLandline()) {
    reportError(kRegionTableEmptyMessage);
    return kExitFailed;
  }
  NumberList list;
  if (!readNumbers(invocation.arguments[0], list, options)) return kExitFailed;
  ProgressBar bar(options.progress, "strip-nonlandline");
  const Result<std::size_t> removed = removeNonLandline(list, classifier, {.progress = &bar});
  if (!removed) {
    bar.abandon();
    reportError("strip-nonlandline failed: " + removed.error());
    return kExitFailed;
  }
  if (!writeNumbers(invocation.arguments[1], list, options)) return kExitFailed;
  reportMessage(nonLandlineRemovedMessage(removed.value()));
  return kExitOk;
}

}  // namespace vornix::cli
