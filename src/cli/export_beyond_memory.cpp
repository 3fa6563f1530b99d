// Exports beyond memory: IN read a round at a time (a stream line by line past what fits), each
// entry straight into its file.

#include "cli/export_beyond_memory.h"

#include <cstdio>
#include <span>
#include <vector>

#include "cli/cli_support.h"

namespace vornix::cli {
namespace {

//! Paths checked against IN at a time: a batch export may make millions of files.
constexpr std::size_t kPathsChecked = 4096;

//! Batches of a regular IN: the entries counted first, so that every file's name is known before
//! the first is written, as in memory (the refusal of a file that would replace IN, the count of
//! files above kManyExportFiles). A failure is reported (false).
bool checkBatches(const std::string& in, const ExportRequest& request, ExportFileWriter& paths,
                  Result<void>& allowed) {
  std::size_t entries = 0;
  if (!forEachRound(in, [&](std::span<NumberList> pieces) {
        for (const NumberList& piece : pieces) entries += piece.size();
      }))
    return false;
  const auto size = static_cast<std::size_t>(request.batchSize);
  const std::size_t files = (entries + size - 1) / size;
  if (files > kManyExportFiles) std::fprintf(stderr, "%zu files to write\n", files);
  const std::string base = ExportBase(request.chosenName);
  std::vector<std::string> names;
  for (std::size_t k = 1; k <= files && allowed; ++k) {
    const std::size_t count = k < files ? size : entries - (files - 1) * size;
    // A name that cannot be made is left out here and reported when its file comes.
    if (Result<std::string> name = exportFilePath(base, std::string(1, '-').append(std::to_string(k)), count))
      names.push_back(std::move(name.value()));
    if (names.size() == kPathsChecked || k == files) allowed = paths.checkPaths(std::exchange(names, {}));
  }
  return true;
}

}  // namespace

std::optional<int> exportBeyondMemory(const std::string& in, const ExportRequest& request, const Classifier& classifier,
                                      ExportFileWriter& paths, const Options& options, NumberList& list,
                                      const std::function<int(const Result<StreamedExport>&)>& report) {
  if (request.kind == ExportKind::Prefix)
    return exportPrefixBeyondMemory(in, request, classifier, paths, options, list, report);
  if (!StreamingExport::streams(request.kind)) return std::nullopt;
  const std::string_view lineEnd = options.lineFeedOnly ? "\n" : "\r\n";
  if (fileBeyondMemory(in, options)) {
    if (request.kind == ExportKind::Batches) {
      Result<void> allowed;
      if (!checkBatches(in, request, paths, allowed)) return kExitFailed;
      if (!allowed) return report(Result<StreamedExport>::failedAt(allowed.failure(), {}));
    }
    StreamingExport exported(request, classifier, lineEnd, paths);
    if (!forEachRound(in, [&](std::span<NumberList> pieces) { exported.put(pieces); })) return kExitFailed;
    return report(exported.finish());
  }
  if (!isStream(in)) return std::nullopt;
  // A stream is read as a list while that takes no more than a third of the memory allowed (the
  // export in memory holds its grouping beside it); past that, on into the files.
  std::optional<StreamingExport> exported;
  auto overflow = [&](const NumberList&) {
    exported.emplace(request, classifier, lineEnd, paths);
    return true;
  };
  if (!readStreamWithin(in, memoryOf(options) / 3, list, overflow, [&](std::string_view line) { exported->put(line); }))
    return kExitFailed;
  if (!exported) return std::nullopt;
  const Result<StreamedExport> done = exported->finish();
  // How many files a stream makes is known only at its end.
  if (const StreamedExport* made = done ? &done.value() : nullptr;
      made && request.kind == ExportKind::Batches && made->files.size() > kManyExportFiles)
    std::fprintf(stderr, "%zu files to write\n", made->files.size());
  return report(done);
}

}  // namespace vornix::cli
