// vornix-cli stats IN: the list counted by carrier, province, city or prefix, as a table on
// standard output, with the totals on standard error.

#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "classify/list_stats.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/number_input.h"
#include "cli/progress_bar.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/spill.h"

namespace vornix::cli {
namespace {

//! A sink of lines that keeps none: the de-duplication of the buckets only counts.
class Uncounted final : public TextSink {
public:
  void put(std::string_view) override {}
  void putLines(std::string&) override {}
  std::string_view lineEnd() const override { return "\n"; }
};

//! Statistics of an IN larger than the memory allowed: the groups counted as the lines come (a
//! file's a piece a thread), the distinct texts spilled by bucket into temporary files and
//! counted a group of buckets at a time.
class StatsSpill {
public:
  StatsSpill(StatsBy by, const Classifier& classifier, const Options& options)
      : options_(options), by_(by), classifier_(classifier), counter_(counterOf()), bar_(options.progress, "stats") {}
  //! The bar through the whole spill and the buckets' work.
  StagedBar& bar() { return bar_; }
  //! Reports a failure and returns false.
  bool start() { return startSpill(folder_, {&buckets_}, options_, ""); }
  void add(std::string_view line) {
    counter_->add(line);
    buckets_.putByBucket(line);
  }
  //! The lines of a file's round, each piece counted and spilled on its own thread.
  void addPieces(std::span<const NumberList> pieces) {
    while (pieceCounters_.size() < pieces.size()) pieceCounters_.push_back(counterOf());
    parallelFor(pieces.size(), [&](std::size_t p) {
      for (std::size_t i = 0; i < pieces[p].size(); ++i) pieceCounters_[p]->add(pieces[p][i]);
    });
    buckets_.putByBucket(pieces);
  }
  //! The figures; a failure is reported.
  std::optional<ListStats> finish() {
    if (!finishSpill({&buckets_})) return std::nullopt;
    Uncounted none;
    const Result<std::size_t> removed = forEachDistinctSpilled(buckets_, memoryOf(options_), none, &bar_);
    if (!removed) {
      reportError("stats failed: " + removed.error());
      return std::nullopt;
    }
    bar_.done();
    std::vector<ListStats> parts{counter_->finish()};
    for (const auto& counter : pieceCounters_) parts.push_back(counter->finish());
    ListStats stats = mergeStats(parts);
    stats.distinct = stats.entries - removed.value();
    return stats;
  }

private:
  //! A counter of the groups and the totals but distinct, which the buckets count.
  std::unique_ptr<StatsCounter> counterOf() const {
    return std::make_unique<StatsCounter>(by_, classifier_, options_.statsPrefix, true, false);
  }

  const Options& options_;
  const StatsBy by_;
  const Classifier& classifier_;
  std::unique_ptr<StatsCounter> counter_;                     //!< of a stream's lines
  std::vector<std::unique_ptr<StatsCounter>> pieceCounters_;  //!< of a file's pieces
  StagedBar bar_;
  SpillFolder folder_;
  SpillPartitions buckets_{folder_, "bucket-", 256};
};

//! The figures of IN, in memory where it fits, else through temporary files; a failure is
//! reported.
std::optional<ListStats> countIn(const std::string& in, StatsBy by, const Classifier& classifier,
                                 const Options& options) {
  std::optional<StatsSpill> spill;
  NumberInput input;
  if (fileBeyondMemory(in, options)) {
    spill.emplace(by, classifier, options);
    // IN read into the buckets, then the buckets worked: each about IN's bytes.
    const std::uint64_t bytes = fileBytes(in);
    spill->bar().begin(2 * bytes);
    spill->bar().stage(bytes);
    if (!spill->start()) return std::nullopt;
    if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill->addPieces(pieces); }, &spill->bar()))
      return std::nullopt;
    spill->bar().stage(bytes);
    return spill->finish();
  }
  if (isStream(in)) {
    NumberList list;
    auto overflow = [&](const NumberList&) {
      spill.emplace(by, classifier, options);
      spill->bar().begin(0);  // a stream's size is known once it is read
      return spill->start();
    };
    if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
      return std::nullopt;
    if (spill) {
      spill->bar().beginOne();
      return spill->finish();
    }
    input.adopt(std::move(list));
  } else if (!input.read(in, LineWord::Distinct, options)) {
    // A file of phone numbers is read as words, by their de-duplication buckets.
    return std::nullopt;
  }
  ProgressBar bar(options.progress, "stats");
  const StatsBy one[] = {by};
  Result<std::vector<ListStats>> counted = input.stats(one, classifier, options.statsPrefix, {.progress = &bar});
  if (!counted) {
    bar.abandon();
    reportError(counted.error());
    return std::nullopt;
  }
  return std::move(counted.value().front());
}

}  // namespace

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
  const std::optional<ListStats> counted = countIn(invocation.arguments[0], by, classifier, options);
  if (!counted) return kExitFailed;
  const ListStats& stats = *counted;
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
