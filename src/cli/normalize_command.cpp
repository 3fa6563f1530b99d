// vornix-cli normalize IN OUT [--rejects FILE]: every entry of IN, in order, as the canonical
// text of its number where the normaliser reads one, as it was where it does not.

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/progress_bar.h"
#include "cli/rejects.h"
#include "normalize/normalize_list.h"

namespace vornix::cli {

int runNormalize(const Invocation& invocation) {
  const Options& options = invocation.options;
  const std::string& in = invocation.arguments[0];
  const std::string& out = invocation.arguments[1];
  if (const std::string clash = rejectsClash("normalize", in, out, options); !clash.empty()) return reportUsageError(clash);
  NumberList list;
  if (!readNumbers(in, list, options)) return kExitFailed;
  ProgressBar bar(options.progress, "normalize");
  const Result<ListNormalization> normalized = normalizeList(list, {.progress = &bar});
  if (!normalized) {
    bar.abandon();
    reportError(normalized.error());
    return kExitFailed;
  }
  const ListNormalization& n = normalized.value();
  std::vector<std::string> rejects;
  if (options.rejectsFile) {
    rejects.reserve(n.rejected.size());
    for (const NormalizeRejection& r : n.rejected) rejects.push_back(rejectLine(r.index + 1, r.reason, list[r.index]));
  }
  if (!writeNumbersAndRejects(out, list, rejects, options)) return kExitFailed;
  std::fprintf(stderr, "%zu normalized, %zu unreadable (kept as they were)\n", n.rewritten, n.rejected.size());
  return kExitOk;
}

}  // namespace vornix::cli
