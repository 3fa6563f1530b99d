// vornix-cli strip-nonmobile IN OUT: the window's "清除非手机号" on a file — every non-empty
// entry that is not a mobile number (by the hm setting of pas.dt) removed, and its message.

#include <optional>

#include "classify/classification.h"
#include "classify/removal.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"

namespace vornix::cli {

int runStripNonMobile(const Invocation& invocation) {
  const Options& options = invocation.options;
  const std::string folder = installationFolder(options);
  if (folder.empty()) return kExitFailed;
  const std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
  if (!prefixes) return kExitFailed;
  // The mobile test reads hm only: no region table, no segment map.
  const TAreaUnit noAreas;
  const Classifier classifier(prefixTextsOf(*prefixes), NumberMode::Mobile, &noAreas, nullptr);
  if (!classifier.canJudgeMobile()) {
    reportError(kMobilePrefixesEmptyMessage);
    return kExitFailed;
  }
  NumberList list;
  if (!readNumbers(invocation.arguments[0], list, options)) return kExitFailed;
  ProgressBar bar(options.progress, "strip-nonmobile");
  const Result<std::size_t> removed = removeNonMobile(list, classifier, {.progress = &bar});
  if (!removed) {
    bar.abandon();
    reportError("strip-nonmobile failed: " + removed.error());
    return kExitFailed;
  }
  if (!writeNumbers(invocation.arguments[1], list, options)) return kExitFailed;
  reportMessage(nonMobileRemovedMessage(removed.value()));
  return kExitOk;
}

}  // namespace vornix::cli
