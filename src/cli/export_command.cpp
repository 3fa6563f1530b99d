// vornix-cli export KIND IN BASE: the window's six exports of IN, the files named after BASE as
// after the name chosen in the save dialog; IN itself is left as it is.

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "classify/classification.h"
#include "cli/cli_support.h"
#include "cli/commands.h"
#include "cli/export_beyond_memory.h"
#include "cli/installation.h"
#include "cli/progress_bar.h"
#include "common/text.h"
#include "export/export.h"

namespace vornix::cli {
namespace {

constexpr std::string_view kUsage =
    "usage: vornix-cli export all|batches N|prefix L|repeat|region province|city|carrier IN BASE\n"
    "       vornix-cli export table IN OUT.csv|OUT.xlsx";

struct Form {
  std::string_view name;
  ExportKind kind;
  bool takesParameter;
};
constexpr std::array kForms{
    Form{"all", ExportKind::All, false},         Form{"batches", ExportKind::Batches, true},
    Form{"prefix", ExportKind::Prefix, true},    Form{"repeat", ExportKind::RepeatCount, false},
    Form{"region", ExportKind::Region, true},    Form{"carrier", ExportKind::Carrier, false},
};

//! The request the arguments name (BASE as the chosen name), or a usage error's text.
std::optional<ExportRequest> requestOf(const Invocation& invocation, std::string& error) {
  const auto& args = invocation.arguments;
  const Form* form = nullptr;
  for (const Form& f : kForms)
    if (!args.empty() && args[0] == f.name) form = &f;
  if (!form || args.size() != (form->takesParameter ? 4u : 3u)) {
    error = kUsage;
    return std::nullopt;
  }
  ExportRequest request;
  request.kind = form->kind;
  request.chosenName = args.back();
  switch (form->kind) {
    case ExportKind::Batches:
      request.batchSize = parseInteger(args[1], 0);
      if (request.batchSize <= 0) error = "export batches needs a count above 0, not \"" + args[1] + "\"";
      break;
    case ExportKind::Prefix:
      request.prefixLength = parseInt32(args[1], -1);
      if (request.prefixLength < 0) error = "export prefix needs a length of 0 or more, not \"" + args[1] + "\"";
      break;
    case ExportKind::Region:
      if (args[1] == "province") request.regionUnit = RegionUnit::Province;
      else if (args[1] == "city") request.regionUnit = RegionUnit::City;
      else error = "export region needs province or city, not \"" + args[1] + "\"";
      break;
    default: break;
  }
  if (invocation.options.landline && form->kind != ExportKind::Region)
    error = "--landline goes with export region only";
  if (!error.empty()) return std::nullopt;
  return request;
}

//! What the classifier of a region or carrier export reads of the installation, loaded.
struct ClassifierData {
  std::optional<PrefixSettings> prefixes;
  TAreaUnit areas;
  std::shared_ptr<const SegmentRegionMap> segments;
};

//! Loads only what the export reads: the segment database (region), the region table (region
//! --landline) or pas.dt (carrier). Reports a failure and returns false.
bool loadClassifierData(const Options& options, ExportKind kind, ClassifierData& data) {
  if (kind != ExportKind::Region && kind != ExportKind::Carrier) return true;
  const std::string folder = installationFolder(options);
  if (folder.empty()) return false;
  if (kind == ExportKind::Carrier) {
    data.prefixes = loadPrefixes(folder);
    return data.prefixes.has_value();
  }
  if (options.landline) {
    std::optional<TAreaUnit> table = loadRegionTable(folder);
    if (!table) return false;
    data.areas = std::move(*table);
    return true;
  }
  data.segments = loadSegments(folder);
  return data.segments != nullptr;
}

//! The disk writer of the command: it refuses an export one of whose files would replace IN.
class ExportBesideIn final : public ExportFileWriter {
public:
  ExportBesideIn(std::string_view lineEnd, std::optional<platform::FileIdentity> in) : disk_(lineEnd), in_(std::move(in)) {}
  Result<void> writeFile(const std::string& path, const ExportEntries& entries) override {
    return disk_.writeFile(path, entries);
  }
  Result<std::unique_ptr<Pending>> prepareFile(const std::string& path, const ExportEntries& entries) override {
    return disk_.prepareFile(path, entries);
  }
  bool concurrent() const override { return disk_.concurrent(); }
  std::size_t filesSyncedTogether() const override { return disk_.filesSyncedTogether(); }
  Result<std::unique_ptr<Pending>> prepareUnsynced(const std::string& path, const ExportEntries& entries) override {
    return disk_.prepareUnsynced(path, entries);
  }
  Result<void> syncPrepared() override { return disk_.syncPrepared(); }
  Result<void> syncPublished() override { return disk_.syncPublished(); }
  Result<void> checkPaths(const std::vector<std::string>& paths) override {
    if (!in_) return {};
    for (const std::string& path : paths) {
      const std::optional<platform::FileIdentity> file = platform::identifyFile(path);
      if (file && platform::sameFile(*file, *in_)) {
        refused_ = true;
        return makeError("export: " + path + " and IN name the same file");
      }
    }
    return {};
  }
  //! Whether checkPaths refused the export.
  bool refused() const { return refused_; }

private:
  DiskExportWriter disk_;
  std::optional<platform::FileIdentity> in_;
  bool refused_ = false;
};

//! Prints what an export did (`done`, or how far it got before `failed`): the files written on
//! standard output, the counts or the failure on standard error; the exit status.
int reportExport(const std::vector<std::string>* files, const Error* failed, std::size_t exported, std::size_t unfiled,
                 const ExportBesideIn& writer, ProgressBar& bar) {
  if (files)
    for (const std::string& file : *files) std::printf("%s\n", file.c_str());
  std::fflush(stdout);
  if (failed) {
    bar.abandon();
    if (writer.refused()) return reportUsageError(failed->message);
    reportError(failed->message);
    return kExitFailed;
  }
  std::fprintf(stderr, "%zu files, %zu entries exported, %zu in no file\n", files->size(), exported, unfiled);
  return kExitOk;
}

//! reportExport of the export in memory's result.
int reportOutcome(const Result<ExportOutcome>& exported, const ExportBesideIn& writer, ProgressBar& bar) {
  // The files written, also those before a failure.
  const ExportOutcome* written = exported ? &exported.value() : exported.reached();
  return reportExport(written ? &written->files : nullptr, exported ? nullptr : &exported.failure(),
                      written ? written->exported : 0, written ? written->remaining.size() : 0, writer, bar);
}

}  // namespace

int runExport(const Invocation& invocation) {
  if (!invocation.arguments.empty() && invocation.arguments[0] == "table") return runExportTable(invocation);
  const Options& options = invocation.options;
  std::string usage;
  const std::optional<ExportRequest> request = requestOf(invocation, usage);
  if (!request) return reportUsageError(usage);
  ClassifierData data;
  if (!loadClassifierData(options, request->kind, data)) return kExitFailed;
  const Classifier classifier(data.prefixes ? prefixTextsOf(*data.prefixes) : PrefixTexts{},
                              options.landline ? NumberMode::Landline : NumberMode::Mobile, &data.areas,
                              std::move(data.segments));
  const std::string& in = invocation.arguments[invocation.arguments.size() - 2];
  ExportBesideIn writer(options.lineFeedOnly ? "\n" : "\r\n", identifyArgument(in, FileRole::In));
  ProgressBar bar(options.progress, "export");
  const ReportExport report = [&](const Result<ExportOutcome>& r) { return reportOutcome(r, writer, bar); };
  // An IN beyond the memory allowed goes through temporary files (repeat) or is streamed into the
  // files (the others); one that fits is held as a list, a stream then read already.
  NumberList list;
  bool streamRead = false;
  if (request->kind == ExportKind::RepeatCount) {
    if (const std::optional<int> spilled = exportRepeatBeyondMemory(in, *request, options, writer, report, list, streamRead))
      return *spilled;
  } else {
    const auto streamed = [&](const Result<StreamedExport>& r) {
      const StreamedExport* done = r ? &r.value() : r.reached();
      return reportExport(done ? &done->files : nullptr, r ? nullptr : &r.failure(), done ? done->exported : 0,
                          done ? done->unfiled : 0, writer, bar);
    };
    if (const std::optional<int> status = exportBeyondMemory(in, *request, classifier, writer, options, list, streamed))
      return *status;
    streamRead = isStream(in);
  }
  if (!streamRead && !readNumbers(in, list, options)) return kExitFailed;

  if (const std::optional<std::size_t> files = exportFileCount(list, *request); files && *files > kManyExportFiles)
    std::fprintf(stderr, "%zu files to write\n", *files);
  return report(runExport(list, *request, classifier, writer, {.progress = &bar}));
}

}  // namespace vornix::cli
