// The exports on 10 million numbers: their own work (grouping, counting, sorting, handing every
// entry to a writer that only adds up the bytes), and what the files cost on disk, through
// DiskExportWriter (AtomicFile: write, fsync, rename) against the same files written and renamed
// without the fsync.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "export/export.h"

namespace {

using namespace vornix;
namespace fs = std::filesystem;

constexpr std::size_t kCount = 10'000'000;

//! The numbers of bench/compare.sh and bench/export_compare.sh: the same generator and seed.
const NumberList& numbers() {
  static const NumberList list = [] {
    NumberList l;
    l.reserve(kCount);
    const std::int64_t pool = kCount * 3 / 5;
    std::int64_t x = 20240607;
    for (std::size_t i = 0; i < kCount; ++i) {
      x = x * 48271 % 2147483647;
      l.append(std::to_string(13000000000 + ((x % pool) * 7919 + 12345) % 5000000000));
      if (i % 20 == 0) x = x * 48271 % 2147483647;
    }
    return l;
  }();
  return list;
}

//! Every segment of the numbers (1300000 to 1799999) in one of 31 provinces of 12 cities each.
std::shared_ptr<SegmentRegionMap> segments() {
  auto map = std::make_shared<SegmentRegionMap>();
  for (int s = 1300000; s < 1800000; ++s)
    map->insert(std::to_string(s), "省" + std::to_string(s % 31), "市" + std::to_string(s % 372));
  return map;
}

//! Reads every entry as a writer would, writes nothing.
class SizingWriter final : public ExportFileWriter {
public:
  std::size_t bytes = 0;
  Result<void> writeFile(const std::string&, const ExportEntries& entries) override {
    for (std::size_t k = 0; k < entries.count; ++k) bytes += entries.at(k).size() + 2;
    return {};
  }
};

//! DiskExportWriter without the fsync: the same bytes into a temporary file beside the
//! destination, renamed into place. For comparison only: what the sync of every file costs.
class UnsyncedWriter final : public ExportFileWriter {
public:
  Result<void> writeFile(const std::string& path, const ExportEntries& entries) override {
    std::string bytes;
    for (std::size_t k = 0; k < entries.count; ++k) bytes.append(entries.at(k)).append("\r\n");
    std::string temporary = (fs::path(path).parent_path() / ".vx-XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) return makeError(path + ": cannot create");
    const bool written = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (::close(fd) != 0 || !written || ::rename(temporary.c_str(), path.c_str()) != 0)
      return makeError(path + ": cannot write");
    return {};
  }
};

ExportRequest requestOf(std::int64_t kind) {
  ExportRequest r;
  r.kind = static_cast<ExportKind>(kind);
  r.chosenName = "list.txt";
  r.batchSize = 5000;
  r.prefixLength = 7;
  return r;
}

void BM_ExportInMemory(benchmark::State& state) {
  const NumberList& list = numbers();
  static const TAreaUnit noAreas;
  const Classifier classifier(PrefixTexts{"13;14;15;16;17", "134;135;136;137;138;139;150;151", "130;131;132;155;156",
                                          "133;153;170;173;177"},
                              NumberMode::Mobile, &noAreas, segments());
  const ExportRequest request = requestOf(state.range(0));
  for (auto _ : state) {
    SizingWriter writer;
    const Result<ExportOutcome> outcome = runExport(list, request, classifier, writer);
    if (!outcome) state.SkipWithError(outcome.error().c_str());
    else state.counters["files"] = static_cast<double>(outcome.value().files.size());
    benchmark::DoNotOptimize(writer.bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_ExportInMemory)
    ->ArgName("kind")
    ->DenseRange(0, 5)  // All, Batches 5000, Prefix 7, RepeatCount, Region (province), Carrier
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

//! The files of an export (batches of 5000: 2000 files; prefix 7: 500,000), written into a
//! fresh folder under TMPDIR.
void BM_FilesOnDisk(benchmark::State& state) {
  const NumberList& list = numbers();
  const Classifier classifier(PrefixTexts{}, NumberMode::Mobile, nullptr, nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path folder = fs::temp_directory_path() / ("vornix-export-bench-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directory(folder);
    ExportRequest request = requestOf(state.range(0));
    request.chosenName = (folder / "list.txt").string();
    state.ResumeTiming();
    DiskExportWriter synced;
    UnsyncedWriter unsynced;
    const Result<ExportOutcome> outcome =
        runExport(list, request, classifier, state.range(1) ? static_cast<ExportFileWriter&>(synced) : unsynced);
    state.PauseTiming();
    if (!outcome) state.SkipWithError(outcome.error().c_str());
    else state.counters["files"] = static_cast<double>(outcome.value().files.size());
    fs::remove_all(folder);
    state.ResumeTiming();
  }
}
// Prefix 7 with the fsync of every file takes minutes here: bench/export_compare.sh times it.
BENCHMARK(BM_FilesOnDisk)
    ->ArgNames({"kind", "fsync"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
