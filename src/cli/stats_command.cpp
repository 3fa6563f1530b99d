// vornix-cli stats IN: the list counted by carrier, province, city or prefix, as a table on
// standard output, with the totals on standard error.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "classify/list_stats.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/number_file.h"

namespace vornix::cli {

int runStats(const Invocation& invocation) {
  const Options& options = invocation.options;
  StatsBy by = StatsBy::Carrier;
  if (options.statsBy) {
    if (*options.statsBy == "carrier") by = StatsBy::Carrier;
    else if (*options.statsBy == "province") by = StatsBy::Province;
    else if (*options.statsBy == "city") by = StatsBy::City;
    else if (*options.statsBy == "prefix") by = StatsBy::Prefix;
    else return reportUsageError("--by needs carrier, province, city or prefix N");
  }
  const std::string folder = installationFolder(options);
  if (folder.empty()) return kExitFailed;
  // The totals need hm (mobile) and the area codes (landline) whatever the grouping.
  const std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
  if (!prefixes) return kExitFailed;
  std::optional<TAreaUnit> areas = loadRegionTable(folder);
  if (!areas) return kExitFailed;
  std::shared_ptr<const SegmentRegionMap> segments;
  if (!options.landline && (by == StatsBy::Province || by == StatsBy::City)) {
    segments = loadSegments(folder);
    if (!segments) return kExitFailed;
  }
  const Classifier classifier(prefixTextsOf(*prefixes), options.landline ? NumberMode::Landline : NumberMode::Mobile,
                              &*areas, std::move(segments));
  // Counted on every thread: a file of phone numbers as words, by their de-duplication buckets.
  NumberInput input;
  if (!input.read(invocation.arguments[0], LineWord::Distinct, options)) return kExitFailed;
  ProgressBar bar(options.progress, "stats");
  const StatsBy one[] = {by};
  Result<std::vector<ListStats>> counted = input.stats(one, classifier, options.statsPrefix, {.progress = &bar});
  if (!counted) {
    bar.abandon();
    reportError(counted.error());
    return kExitFailed;
  }
  const ListStats& stats = counted.value().front();
  const std::string table = statsTable(stats, "\t", options.lineFeedOnly ? "\n" : "\r\n");
  if (std::fwrite(table.data(), 1, table.size(), stdout) != table.size() || std::fflush(stdout) != 0) {
    reportError("cannot write to standard output");
    return kExitFailed;
  }
  std::fprintf(stderr, "entries %zu, empty %zu, mobile %zu, landline %zu, distinct %zu\n", stats.entries, stats.empty,
               stats.mobile, stats.landline, stats.distinct);
  return kExitOk;
}

}  // namespace vornix::cli
