// Messy numbers and tables: the normaliser over 10 million entries of which one in ten is messy
// (against reading the file), the library's cases alone and the canonical ones alone per core,
// a 1,000,000-row XLSX and CSV imported (against reading the CSV as a number file), and the
// classified table of 10 million entries to CSV (against `vornix-cli classify` on the same list
// and installation) and of 1,000,000 to XLSX. The files are made once in a folder under TMPDIR.

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "classify/classification.h"
#include "lists/number_file.h"
#include "lists/parallel.h"
#include "normalize/normalize_list.h"
#include "segments/data_manager.h"
#include "segments/database_key.h"
#include "segments/load_mob.h"
#include "settings/settings_file.h"
#include "tables/table_export.h"
#include "tables/table_import.h"
#include "bench_mix.h"

namespace {

using namespace vornix;
namespace fs = std::filesystem;

constexpr std::size_t kEntries = 10'000'000;
constexpr std::size_t kRows = 1'000'000;

using vornix::bench::mix;

std::string mobile(std::uint64_t i) { return std::to_string(13000000000ull + mix(i) % 7000000000ull); }

std::string fullWidth(const std::string& digits) {
  std::string out;
  for (const char c : digits) out += std::string("\xEF\xBC") + static_cast<char>('\x90' + (c - '0'));
  return out;
}

//! A messy form of `number`, as lists arrive: separators, country codes, full-width digits, a
//! landline's code in brackets, a name or "tel:" before it.
std::string messy(const std::string& n, std::uint64_t k) {
  switch (k % 10) {
    case 0: return "+86 " + n.substr(0, 3) + " " + n.substr(3, 4) + " " + n.substr(7);
    case 1: return n.substr(0, 3) + "-" + n.substr(3, 4) + "-" + n.substr(7);
    case 2: return "  " + n + "  ";
    case 3: return n + "\t";
    case 4: return fullWidth(n);
    case 5: return "(010)" + n.substr(3);
    case 6: return "0086 " + n;
    case 7: return "86" + n;
    case 8: return "张三 " + n;
    default: return "tel:" + n;
  }
}

//! What only the library reads: a carrier prefix, a trunk 0 before a mobile number, an
//! extension, two numbers in one entry.
std::string libraryCase(const std::string& n, std::uint64_t k) {
  switch (k % 4) {
    case 0: return "17951 " + n;
    case 1: return "0" + n;
    case 2: return n + " ext. 123";
    default: return "手机" + n + "，座机010-12345678";
  }
}

const std::string& scratch() {
  static const std::string dir = [] {
    const fs::path d = fs::temp_directory_path() / ("vornix-bench-tables-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d.string() + "/";
  }();
  return dir;
}

struct RemoveScratch {
  ~RemoveScratch() {
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
  }
} removeScratch;

//! Writes `count` lines made by line(i) to `name` in the scratch folder, once.
template <class Line>
const std::string& textFile(const std::string& name, std::size_t count, Line line) {
  static std::map<std::string, std::string> made;
  auto [at, fresh] = made.try_emplace(name, scratch() + name);
  if (fresh) {
    std::ofstream out(at->second, std::ios::binary);
    std::string block;
    for (std::size_t i = 0; i < count; ++i) {
      block += line(i);
      block += '\n';
      if (block.size() > (1u << 20)) out << block, block.clear();
    }
    out << block;
  }
  return at->second;
}

const std::string& tenPercentMessy() {
  return textFile("messy10.txt", kEntries, [](std::size_t i) { return i % 10 == 0 ? messy(mobile(i), i / 10) : mobile(i); });
}
const std::string& libraryOnly() {
  return textFile("library.txt", kRows, [](std::size_t i) { return libraryCase(mobile(i), i); });
}
const std::string& canonicalOnly() {
  return textFile("canonical.txt", kEntries, [](std::size_t i) { return mobile(i); });
}
//! The table's four columns: a name, the number, a city, an amount.
const std::string& csvTable() {
  return textFile("table.csv", kRows + 1, [](std::size_t i) {
    if (i == 0) return std::string("姓名,号码,城市,金额");
    return "客户" + std::to_string(i % 5000) + "," + mobile(i) + ",深圳," + std::to_string(mix(i) % 100000) + ".5";
  });
}

//! The same table as a workbook of shared strings and number cells, as a spreadsheet keeps it.
const std::string& xlsxTable() {
  static const std::string path = [] {
    const std::string p = scratch() + "table.xlsx";
    lxw_workbook* wb = workbook_new(p.c_str());
    lxw_worksheet* ws = workbook_add_worksheet(wb, nullptr);
    const char* head[4] = {"姓名", "号码", "城市", "金额"};
    for (lxw_col_t c = 0; c < 4; ++c) worksheet_write_string(ws, 0, c, head[c], nullptr);
    for (std::size_t i = 1; i <= kRows; ++i) {
      const auto r = static_cast<lxw_row_t>(i);
      worksheet_write_string(ws, r, 0, ("客户" + std::to_string(i % 5000)).c_str(), nullptr);
      worksheet_write_number(ws, r, 1, static_cast<double>(13000000000ull + mix(i) % 7000000000ull), nullptr);
      worksheet_write_string(ws, r, 2, "深圳", nullptr);
      worksheet_write_number(ws, r, 3, static_cast<double>(mix(i) % 100000) + 0.5, nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR) throw std::runtime_error("cannot write " + p);
    return p;
  }();
  return path;
}

NumberList readList(const std::string& path) {
  NumberList list;
  if (Result<void> r = appendNumberFile(path, list, EmptyLines::Keep); !r) throw std::runtime_error(r.error());
  return list;
}

void BM_ReadNumberFile(benchmark::State& state) {
  const std::string& path = tenPercentMessy();
  for (auto _ : state) benchmark::DoNotOptimize(readList(path).size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries));
}
BENCHMARK(BM_ReadNumberFile)->Unit(benchmark::kMillisecond)->UseRealTime();

//! normalizeList of a list; arg 0: every core, else that many threads.
void normalizeBench(benchmark::State& state, const std::string& path) {
  setWorkerThreads(static_cast<unsigned>(state.range(0)));
  const NumberList original = readList(path);
  for (auto _ : state) {
    state.PauseTiming();
    NumberList list = original;
    state.ResumeTiming();
    const Result<ListNormalization> n = normalizeList(list);
    if (!n) {
      state.SkipWithError(n.error().c_str());
      break;
    }
    state.counters["rewritten"] = static_cast<double>(n.value().rewritten);
    state.counters["rejected"] = static_cast<double>(n.value().rejected.size());
  }
  state.counters["threads"] = workerThreads();
  state.counters["per_core_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * original.size()) / workerThreads(),
                         benchmark::Counter::kIsRate);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(original.size()));
  setWorkerThreads(0);
}

void BM_NormalizeTenPercentMessy(benchmark::State& state) { normalizeBench(state, tenPercentMessy()); }
BENCHMARK(BM_NormalizeTenPercentMessy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_NormalizeLibraryCases(benchmark::State& state) { normalizeBench(state, libraryOnly()); }
BENCHMARK(BM_NormalizeLibraryCases)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
void BM_NormalizeCanonical(benchmark::State& state) { normalizeBench(state, canonicalOnly()); }
BENCHMARK(BM_NormalizeCanonical)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void importBench(benchmark::State& state, const std::string& path, TableKind kind) {
  TableImportRequest request;
  request.source.path = path;
  request.source.kind = kind;
  request.column = 1;
  request.header = true;
  request.normalize = true;
  for (auto _ : state) {
    Result<TableImport> r = importTableColumn(request);
    if (!r) state.SkipWithError(r.error().c_str());
    else if (r.value().numbers.size() != kRows) state.SkipWithError("rows missing");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}

void BM_ImportXlsx(benchmark::State& state) { importBench(state, xlsxTable(), TableKind::Xlsx); }
BENCHMARK(BM_ImportXlsx)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_ImportCsv(benchmark::State& state) { importBench(state, csvTable(), TableKind::Csv); }
BENCHMARK(BM_ImportCsv)->Unit(benchmark::kMillisecond)->UseRealTime();
//! The CSV read as a number file, a line an entry: what "reading it as text" costs.
void BM_ReadCsvAsText(benchmark::State& state) {
  const std::string& path = csvTable();
  for (auto _ : state) benchmark::DoNotOptimize(readList(path).size());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRows));
}
BENCHMARK(BM_ReadCsvAsText)->Unit(benchmark::kMillisecond)->UseRealTime();

//! The real-size installation: the demo's prefix settings and the 450,000-segment database.
const std::string& installation() {
  static const std::string dir = [] {
    const std::string d = scratch() + "appdir/";
    fs::create_directories(d);
    fs::copy_file(VORNIX_BENCH_DEMO_SETTINGS, d + "pas.dt");
    fs::create_directory_symlink(VORNIX_BENCH_FULL_SEGMENTS "/Data", d + "Data");
    return d;
  }();
  return dir;
}

struct Loaded {
  PrefixSettings prefixes;
  TAreaUnit areas;
  std::shared_ptr<const SegmentRegionMap> segments;
};
const Loaded& loaded() {
  static const Loaded data = [] {
    Loaded l;
    SettingsFile settings(installation() + "pas.dt");
    l.prefixes = readPrefixSettings(settings);
    auto manager = TDataManager::Create(kDatabaseFileName, installation());
    if (!manager) throw std::runtime_error(manager.error());
    SegmentMapHolder holder;
    if (!loadSegmentMap(*manager.value(), holder)) throw std::runtime_error("segment map");
    l.segments = holder.snapshot();
    return l;
  }();
  return data;
}

void exportBench(benchmark::State& state, std::size_t count, TableFormat format, const char* name) {
  const NumberList list = readList(canonicalOnly());
  NumberList part;
  part.append(list, 0, count);
  const Loaded& data = loaded();
  const Classifier classifier(prefixTextsOf(data.prefixes), NumberMode::Mobile, &data.areas, data.segments);
  const std::string out = scratch() + name;
  for (auto _ : state) {
    const Result<void> r = exportClassifiedTable(part, classifier, out, format);
    if (!r) state.SkipWithError(r.error().c_str());
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
  fs::remove(out);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}

void BM_ExportTableCsv(benchmark::State& state) { exportBench(state, kEntries, TableFormat::Csv, "table.csv"); }
BENCHMARK(BM_ExportTableCsv)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
void BM_ExportTableXlsx(benchmark::State& state) { exportBench(state, kRows, TableFormat::Xlsx, "table.xlsx"); }
BENCHMARK(BM_ExportTableXlsx)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

//! `vornix-cli classify` of the same 10 million numbers on the same installation, the whole
//! process (reading the file and the database included), into /dev/null.
void BM_VornixCliClassify(benchmark::State& state) {
  const std::string command = std::string("'") + VORNIX_BENCH_CLI + "' --appdir '" + installation() + "' classify '" +
                              canonicalOnly() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("vornix-cli classify failed");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kEntries));
}
BENCHMARK(BM_VornixCliClassify)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
