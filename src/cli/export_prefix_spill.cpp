// export prefix of an IN beyond memory: IN spilled by the bucket of each entry's prefix, so that
// a prefix's entries all lie in one partition, in IN's order; then each partition exported as a
// list of its own (one whose size passes the memory streamed, its groups being few).

#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "cli/export_beyond_memory.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "lists/spill.h"

namespace vornix::cli {
namespace {

//! Partitions by prefix; one more, after them, takes the entries shorter than the prefix.
constexpr std::size_t kPrefixParts = 256;
//! What exporting a partition read back holds for each byte of its file, at most (the list, each
//! entry's group and place, the groups' table).
constexpr std::uint64_t kExportBytesPerSpilledByte = 4;

class PrefixSpill {
public:
  PrefixSpill(const ExportRequest& request, const Options& options)
      : request_(request), options_(options), length_(static_cast<std::size_t>(request.prefixLength)) {}

  //! Makes the folder and its files beside BASE. Reports a failure and returns false.
  bool start() { return startSpill(folder_, {&parts_}, options_, request_.chosenName); }
  std::size_t partOf(std::string_view entry) const {
    return entry.size() < length_ ? kPrefixParts : duplicateBucket(entry.substr(0, length_));
  }
  void add(std::string_view entry) { parts_.put(partOf(entry), entry); }
  void addPieces(std::span<const NumberList> pieces) {
    parts_.putBy(pieces, [this](std::string_view entry) { return partOf(entry); });
  }
  //! Writes out the files. Reports a failure and returns false.
  bool finish() { return finishSpill({&parts_}); }
  //! Every file's path checked against IN before the first is written, and the count of files
  //! told when above kManyExportFiles, as in memory; then the partitions exported in turn.
  Result<StreamedExport> write(const Classifier& classifier, ExportFileWriter& writer);

private:
  Result<void> checkFiles(ExportFileWriter& writer);
  Result<StreamedExport> exportPart(std::size_t part, const Classifier& classifier, ExportFileWriter& writer);

  const ExportRequest& request_;
  const Options& options_;
  const std::size_t length_;
  SpillFolder folder_;
  SpillPartitions parts_{folder_, "prefix-", kPrefixParts + 1};
};

Result<void> PrefixSpill::checkFiles(ExportFileWriter& writer) {
  const std::string base = ExportBase(request_.chosenName);
  std::vector<std::vector<std::string>> paths(kPrefixParts);
  std::vector<std::optional<Error>> failed(kPrefixParts);
  // Each partition's prefixes counted on a thread of its own, a line at a time.
  parallelFor(kPrefixParts, [&](std::size_t p) {
    absl::flat_hash_map<std::string, std::size_t> counts;
    const Result<void> read = forEachLineInFile(parts_.path(p), [&](std::string_view entry) {
      const absl::string_view prefix(entry.data(), length_);
      if (const auto at = counts.find(prefix); at != counts.end()) ++at->second;
      else counts.emplace(std::string(prefix), 1);
    });
    if (!read) failed[p] = read.failure();
    for (const auto& [prefix, count] : counts) {
      // A name that cannot be made is reported when the partition is exported.
      if (Result<std::string> path = exportFilePath(base, std::string(1, '-').append(prefix), count))
        paths[p].push_back(std::move(path.value()));
    }
  });
  std::size_t files = 0;
  for (std::size_t p = 0; p < kPrefixParts; ++p) {
    if (failed[p]) return makeError("cannot read temporary files: " + failed[p]->message);
    files += paths[p].size();
  }
  for (const std::vector<std::string>& part : paths)
    if (Result<void> allowed = writer.checkPaths(part); !allowed) return allowed;
  if (files > kManyExportFiles) std::fprintf(stderr, "%zu files to write\n", files);
  return {};
}

Result<StreamedExport> PrefixSpill::exportPart(std::size_t part, const Classifier& classifier,
                                               ExportFileWriter& writer) {
  if (kExportBytesPerSpilledByte * parts_.bytes(part) > memoryOf(options_)) {
    // Larger than the memory: one prefix at least is, and such prefixes are few.
    StreamingExport streamed(request_, classifier, options_.lineFeedOnly ? "\n" : "\r\n", writer);
    const Result<void> read = forEachLineInFile(parts_.path(part), [&](std::string_view entry) { streamed.put(entry); });
    if (!read) return makeError("cannot read temporary files: " + read.error());
    return streamed.finish();
  }
  NumberList list;
  if (Result<void> read = appendNumberFile(parts_.path(part), list, EmptyLines::Keep); !read)
    return makeError("cannot read temporary files: " + read.error());
  const Result<ExportOutcome> exported = runExport(list, request_, classifier, writer);
  const ExportOutcome* done = exported ? &exported.value() : exported.reached();
  StreamedExport outcome;
  if (done) outcome = {done->files, done->exported, done->remaining.size()};
  if (!exported) return Result<StreamedExport>::failedAt(exported.failure(), std::move(outcome));
  return outcome;
}

Result<StreamedExport> PrefixSpill::write(const Classifier& classifier, ExportFileWriter& writer) {
  if (Result<void> allowed = checkFiles(writer); !allowed) return Result<StreamedExport>::failedAt(allowed.failure(), {});
  StreamedExport total;
  total.unfiled = parts_.texts(kPrefixParts);
  for (std::size_t p = 0; p < kPrefixParts; ++p) {
    if (parts_.texts(p) == 0) continue;
    const Result<StreamedExport> part = exportPart(p, classifier, writer);
    if (const StreamedExport* done = part ? &part.value() : part.reached()) {
      total.files.insert(total.files.end(), done->files.begin(), done->files.end());
      total.exported += done->exported;
      total.unfiled += done->unfiled;
    }
    if (!part) return Result<StreamedExport>::failedAt(part.failure(), std::move(total));
  }
  return total;
}

}  // namespace

std::optional<int> exportPrefixBeyondMemory(const std::string& in, const ExportRequest& request,
                                            const Classifier& classifier, ExportFileWriter& paths,
                                            const Options& options, NumberList& list,
                                            const std::function<int(const Result<StreamedExport>&)>& report) {
  std::optional<PrefixSpill> spill;
  if (fileBeyondMemory(in, options)) {
    spill.emplace(request, options);
    if (!spill->start()) return kExitFailed;
    if (!forEachRound(in, [&](std::span<NumberList> pieces) { spill->addPieces(pieces); })) return kExitFailed;
  } else if (isStream(in)) {
    auto overflow = [&](const NumberList&) {
      spill.emplace(request, options);
      return spill->start();
    };
    if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { spill->add(line); }))
      return kExitFailed;
  }
  if (!spill) return std::nullopt;
  if (!spill->finish()) return kExitFailed;
  return report(spill->write(classifier, paths));
}

}  // namespace vornix::cli
