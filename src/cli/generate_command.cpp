// vornix-cli generate OUT: the 10000 numbers of every segment, in segment order, written as an
// export. The segments are those of the picker's query on the installation's database, or the
// lines of --segments FILE checked as the typed segment entry checks them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "classify/classification.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"
#include "lists/number_file.h"
#include "segments/generation.h"
#include "segments/segment_query.h"

namespace vornix::cli {
namespace {

//! Bytes of lines gathered before one write.
constexpr std::size_t kGenerateBlock = std::size_t{1} << 20;
//! A longer line of a segment file ends its reading: no segment is that long, and the line is
//! never held whole.
constexpr std::size_t kSegmentLineLimit = 1024;

using Segments = std::vector<std::string>;

struct CarrierOption {
  std::string_view name;
  RangeChoice choice;
  std::string_view setting;  //!< the key of pas.dt that lists its prefixes
};
constexpr CarrierOption kCarrierOptions[] = {
    {"移动", RangeChoice::ChinaMobile, "ydhm"},
    {"联通", RangeChoice::ChinaUnicom, "lthm"},
    {"电信", RangeChoice::ChinaTelecom, "dxhm"},
};

const CarrierOption* carrierOption(std::string_view name) {
  for (const CarrierOption& c : kCarrierOptions)
    if (c.name == name) return &c;
  return nullptr;
}

//! The usage error of options that do not go together; nullopt when they do.
std::optional<std::string> misuse(const Options& options) {
  if (options.segmentsFile && (options.region || options.carrier || options.range))
    return "--segments takes the segments from its file: no --region, --carrier or --range with it";
  if (!options.segmentsFile && options.landline)
    return "--landline applies to --segments only: the database holds mobile segments";
  // The picker's list follows one radio button: a carrier or a typed range, never both.
  if (options.carrier && options.range) return "--carrier and --range exclude each other";
  // "省" or "市" alone is no name once the suffix is dropped: it would match every region.
  if (options.region && regionQueryName(*options.region).empty())
    return "--region \"" + *options.region + "\" names no province or city";
  if (options.carrier && !carrierOption(*options.carrier))
    return "--carrier is 移动, 联通 or 电信, not \"" + *options.carrier + "\"";
  return std::nullopt;
}

//! The segments of the picker's query. Reports a failure and returns nothing.
std::optional<Segments> querySegments(const Options& options, const std::string& folder) {
  SegmentQuery query{options.region, {}, options.range};
  if (options.carrier) {
    // Only the carrier's prefixes need pas.dt; an absent one must not read as "every carrier".
    const std::optional<PrefixSettings> prefixes = loadPrefixes(folder);
    if (!prefixes) return std::nullopt;
    const CarrierOption& carrier = *carrierOption(*options.carrier);
    query.carrierItems = carrierConditionItems(carrier.choice, prefixTextsOf(*prefixes));
    if (query.carrierItems.empty()) {
      // The picker then lists the segments of every carrier; a script asked for one.
      reportError("the " + std::string(carrier.setting) + " setting of pas.dt is empty: nothing tells which " +
                  "segments are " + std::string(carrier.name) + "'s");
      return std::nullopt;
    }
  }
  const std::unique_ptr<TDataManager> database = openDatabase(folder);
  if (!database) return std::nullopt;
  Result<Segments> segments = querySegments(*database, query);
  if (!segments) {
    reportError("cannot read the segment database: " + segments.error());
    return std::nullopt;
  }
  return std::move(segments).value();
}

//! What the typed segment entry says of a non-empty `line`; empty when it takes it.
std::string_view complaint(std::string_view line, NumberMode mode, const Classifier& classifier) {
  switch (checkTypedSegment(line, mode, classifier)) {
    case SegmentCheck::Ok: return {};
    case SegmentCheck::TooShort:
    case SegmentCheck::TooLong: return segmentLengthMessage(mode);
    case SegmentCheck::UnknownPrefix: return kInvalidSegmentMessage;
  }
  return kInvalidSegmentMessage;
}

//! The lines of the segment file, each checked. Reports the first bad line (or a failure to
//! read) and returns nothing.
std::optional<Segments> readSegmentFile(const Options& options, const std::string& folder) {
  const NumberMode mode = options.landline ? NumberMode::Landline : NumberMode::Mobile;
  // The check reads the carrier prefixes (mobile) or the area codes (landline), nothing else.
  std::optional<PrefixSettings> prefixes;
  std::optional<TAreaUnit> areas;
  if (mode == NumberMode::Mobile) {
    prefixes = loadPrefixes(folder);
    if (!prefixes) return std::nullopt;
  } else {
    areas = loadRegionTable(folder);
    if (!areas) return std::nullopt;
  }
  const TAreaUnit noAreas;
  const Classifier classifier(prefixes ? prefixTextsOf(*prefixes) : PrefixTexts{}, mode, areas ? &*areas : &noAreas,
                              nullptr);
  // Whether the check knows any prefix of the mode at all; otherwise it refuses every line.
  if (!classifier.canJudgeLandline()) {
    reportError(mode == NumberMode::Mobile
                    ? "pas.dt lists no carrier prefixes (ydhm, lthm, dxhm): no segment can be checked"
                    : "des.dll holds no area code: no segment can be checked");
    return std::nullopt;
  }

  const std::string& path = *options.segmentsFile;
  Segments segments;
  std::size_t line = 0;
  std::string bad;  // the report of the first bad line
  Result<void> read = forEachLineInFile(
      path,
      [&](std::string_view text) {
        ++line;
        if (!bad.empty()) return;
        // An empty line would stand for the numbers "0000" to "9999": never a segment.
        if (text.empty()) bad = path + ": line " + std::to_string(line) + " is empty";
        else if (const std::string_view what = complaint(text, mode, classifier); !what.empty())
          bad = path + ": line " + std::to_string(line) + " \"" + std::string(text) + "\": " + std::string(what);
        else segments.emplace_back(text);
      },
      kNumberFileBlockSize, kSegmentLineLimit);
  // A bad line comes before whatever ended the reading.
  if (!bad.empty()) {
    reportError(bad);
    return std::nullopt;
  }
  if (!read) {
    reportError("cannot read " + read.error());
    return std::nullopt;
  }
  return segments;
}

//! Streams the numbers of `segments` to OUT in blocks. Reports a failure and returns false.
bool writeSegmentNumbers(const Segments& segments, const std::string& out, const Options& options) {
  NumberFileWriter writer(options);
  if (!writer.open(out)) return false;
  ProgressBar bar(options.progress, "generate");
  bar.start(static_cast<std::int64_t>(segments.size()));
  std::string block;
  // Room for a block and the lines of one more segment of 8 digits, CR LF ended.
  block.reserve(kGenerateBlock + kNumbersPerSegment * 14);
  // A failed write ends the loop: the rest of billions of numbers would go nowhere.
  for (std::size_t k = 0; k < segments.size() && !writer.failed();) {
    block.clear();
    while (k < segments.size() && block.size() < kGenerateBlock)
      appendSegmentLines(block, segments[k++], writer.lineEnd());
    writer.putLines(block);
    bar.position(static_cast<std::int64_t>(k));
  }
  if (!writer.commit()) {
    bar.abandon();
    return false;
  }
  bar.done();
  return true;
}

}  // namespace

int runGenerate(const Invocation& invocation) {
  const Options& options = invocation.options;
  if (const std::optional<std::string> wrong = misuse(options)) return reportUsageError(*wrong);
  if (options.segmentsFile && sameFile(*options.segmentsFile, FileRole::Named, invocation.arguments[0], FileRole::Out))
    return reportUsageError("generate: --segments FILE and OUT name the same file");
  const std::string folder = installationFolder(options);
  if (folder.empty()) return kExitFailed;
  const std::optional<Segments> segments =
      options.segmentsFile ? readSegmentFile(options, folder) : querySegments(options, folder);
  if (!segments) return kExitFailed;
  if (!writeSegmentNumbers(*segments, invocation.arguments[0], options)) return kExitFailed;
  reportMessage(std::to_string(segments->size()) + " segments, " +
                std::to_string(segments->size() * kNumbersPerSegment) + " numbers");
  return kExitOk;
}

}  // namespace vornix::cli
