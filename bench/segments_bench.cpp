// The segment loader and the picker's query on the real-size installation (450,000 segments,
// `make_segments.py --full` built by vornix-mkdb), and the per-number lookups over 10 million
// numbers: area codes of the region table (hashed, with the plain scan over the codes for
// comparison) and the segment map.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "classify/classification.h"
#include "classify/removal.h"
#include "lists/number_list.h"
#include "mkdb/segment_csv.h"
#include "mkdb/segment_db_writer.h"
#include "segments/data_manager.h"
#include "segments/database_key.h"
#include "segments/load_mob.h"
#include "segments/segment_query.h"
#include "bench_mix.h"

namespace {

constexpr std::int64_t kNumbers = 10'000'000;

using vornix::bench::mix;

const vornix::TAreaUnit& regionTable() {
  static const vornix::TAreaUnit table = [] {
    std::ifstream in(VORNIX_BENCH_REGIONS, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return vornix::TAreaUnit::fromText(text.str());
  }();
  return table;
}

//! The installation folder of the real-size database (built by the target full_segments).
const std::string kInstallation = VORNIX_BENCH_FULL_SEGMENTS "/";

const std::vector<vornix::mkdb::SegmentRow>& segmentRows() {
  static const std::vector<vornix::mkdb::SegmentRow> rows = [] {
    auto r = vornix::mkdb::readSegmentCsv(kInstallation + "segments.csv");
    if (!r) throw std::runtime_error(r.error());
    return std::move(r).value();
  }();
  return rows;
}

std::int64_t rowCount() { return static_cast<std::int64_t>(segmentRows().size()); }

std::unique_ptr<vornix::TDataManager> openInstallation() {
  auto manager = vornix::TDataManager::Create(vornix::kDatabaseFileName, kInstallation);
  if (!manager) throw std::runtime_error(manager.error());
  return std::move(manager).value();
}

//! A folder for the databases the writer benchmark makes, removed at the end of the run.
const std::string& scratch() {
  static const std::string dir = [] {
    const std::string d = (std::filesystem::temp_directory_path() / ("vornix-bench-segments-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(d);
    return d + "/";
  }();
  return dir;
}

struct RemoveScratch {
  ~RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(scratch(), ignored);
  }
};

void BM_WriteSegmentDatabase(benchmark::State& state) {
  const auto& rows = segmentRows();
  const std::string out = scratch() + "written.db";
  for (auto _ : state) {
    auto r = vornix::mkdb::writeSegmentDatabase(rows, out, vornix::databaseKey());
    if (!r) state.SkipWithError(r.error().c_str());
  }
  std::filesystem::remove(out);
  state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_WriteSegmentDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

//! Resident memory of the process in MiB.
double residentMiB() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void BM_LoadSegmentMap(benchmark::State& state) {
  const auto rows = static_cast<std::size_t>(rowCount());
  for (auto _ : state) {
    const double before = residentMiB();
    auto manager = openInstallation();
    vornix::SegmentMapHolder holder;
    const vornix::Result<std::size_t> loaded = vornix::loadSegmentMap(*manager, holder);
    if (!loaded || loaded.value() != rows) state.SkipWithError("incomplete load");
    const auto map = holder.snapshot();
    // Later iterations reuse the memory freed by the first: only its growth is telling.
    if (state.counters.find("resident_MiB") == state.counters.end()) state.counters["resident_MiB"] = residentMiB() - before;
    state.counters["map_MiB"] = static_cast<double>(map->memoryBytes()) / (1024.0 * 1024.0);
    state.counters["bytes_per_segment"] = static_cast<double>(map->memoryBytes()) / static_cast<double>(map->size());
    state.counters["regions"] = static_cast<double>(map->regionCount());
  }
  state.SetItemsProcessed(state.iterations() * rowCount());
}
BENCHMARK(BM_LoadSegmentMap)->Unit(benchmark::kMillisecond)->Iterations(5);

//! How long the window's thread spends starting the loader (the rest runs on the loader's own).
void BM_StartTLoadMob(benchmark::State& state) {
  auto manager = openInstallation();
  vornix::SegmentMapHolder holder;
  for (auto _ : state) {
    auto loader = std::make_unique<vornix::TLoadMob>(*manager, holder);
    state.PauseTiming();
    loader->wait();
    loader.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_StartTLoadMob)->Unit(benchmark::kMicrosecond)->Iterations(5);

//! 10 million landline numbers: nine in ten begin with a code of the table.
const vornix::NumberList& landlineNumbers() {
  static const vornix::NumberList list = [] {
    const vornix::TAreaUnit& t = regionTable();
    vornix::NumberList l;
    l.reserve(kNumbers);
    for (std::int64_t i = 0; i < kNumbers; ++i) {
      const std::uint64_t x = mix(static_cast<std::uint64_t>(i));
      std::string n = x % 10 == 0 ? std::string("0999") : t.codeAt(x % t.codeCount()).Code;
      n += std::to_string(10000000 + (x >> 20) % 90000000);
      l.append(std::string_view(n).substr(0, 12));
    }
    return l;
  }();
  return list;
}

const vornix::NumberList& mobileNumbers() {
  static const vornix::NumberList list = [] {
    vornix::NumberList l;
    l.reserve(kNumbers);
    for (std::int64_t i = 0; i < kNumbers; ++i)
      l.append(std::to_string(13000000000ull + mix(static_cast<std::uint64_t>(i)) % 7000000000ull));
    return l;
  }();
  return list;
}

//! A region file of 100,000 record lines, each of a province of its own (the worst case for
//! finding a record's province among those already read).
void BM_RegionTableOfDistinctProvinces(benchmark::State& state) {
  std::string text = "head\n";
  for (int i = 0; i < 100000; ++i) {
    text += '0';
    text += std::to_string(100000 + i);
    text += " P";
    text += std::to_string(i);
    text += "-C\n";
  }
  for (auto _ : state) {
    const vornix::TAreaUnit t = vornix::TAreaUnit::fromText(text);
    benchmark::DoNotOptimize(t.provinces().size());
  }
}
BENCHMARK(BM_RegionTableOfDistinctProvinces)->Unit(benchmark::kMillisecond);

void BM_HasAreaCodeAndAreaCityOf(benchmark::State& state) {
  const vornix::TAreaUnit& t = regionTable();
  const vornix::NumberList& numbers = landlineNumbers();
  for (auto _ : state) {
    std::size_t known = 0, bytes = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      known += t.HasAreaCode(numbers[i]);
      bytes += t.AreaCityOf(numbers[i]).size();
    }
    benchmark::DoNotOptimize(known);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_HasAreaCodeAndAreaCityOf)->Unit(benchmark::kMillisecond);

//! The same two questions answered by a scan over the codes, on one million numbers.
void BM_AreaCodeByScan(benchmark::State& state) {
  const vornix::TAreaUnit& t = regionTable();
  const vornix::NumberList& numbers = landlineNumbers();
  constexpr std::size_t kScanned = 1'000'000;
  for (auto _ : state) {
    std::size_t known = 0, bytes = 0;
    for (std::size_t i = 0; i < kScanned; ++i) {
      const std::string_view n = numbers[i];
      for (int question = 0; question < 2; ++question) {
        for (std::size_t k = 0; k < t.codeCount(); ++k) {
          const std::string& code = t.codeAt(k).Code;
          if (n.substr(0, code.size()) == code) {
            question == 0 ? ++known : bytes += t.codeAt(k).City.size();
            break;
          }
        }
      }
    }
    benchmark::DoNotOptimize(known);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kScanned);
}
BENCHMARK(BM_AreaCodeByScan)->Unit(benchmark::kMillisecond);

void BM_MobileProvinceOf(benchmark::State& state) {
  auto manager = openInstallation();
  vornix::SegmentMapHolder holder;
  if (!vornix::loadSegmentMap(*manager, holder)) state.SkipWithError("incomplete load");
  const vornix::Classifier classifier(vornix::PrefixTexts{}, vornix::NumberMode::Mobile, nullptr, holder.snapshot());
  const vornix::NumberList& numbers = mobileNumbers();
  for (auto _ : state) {
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < numbers.size(); ++i) bytes += classifier.MobileProvinceOf(numbers[i]).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_MobileProvinceOf)->Unit(benchmark::kMillisecond);

//! The province with the most segments and its city with the most, counted over the rows.
std::pair<std::string, std::string> largestRegions() {
  std::map<std::string, std::size_t> provinces;
  std::map<std::pair<std::string, std::string>, std::size_t> cities;
  for (const auto& r : segmentRows()) {
    ++provinces[r.province];
    if (!r.city.empty()) ++cities[{r.province, r.city}];
  }
  const auto bySize = [](const auto& a, const auto& b) { return a.second < b.second; };
  const std::string province = std::max_element(provinces.begin(), provinces.end(), bySize)->first;
  std::erase_if(cities, [&](const auto& c) { return c.first.first != province; });
  return {province, std::max_element(cities.begin(), cities.end(), bySize)->first.second};
}

//! The picker's query. Arguments: 0 the largest province, 1 its largest city; then 0 every
//! segment of it, 1 China Mobile's prefixes only; then 0 on the window's connection, already
//! used, 1 as the first query of a new connection (the key derivation included).
void BM_QuerySegments(benchmark::State& state) {
  static const auto largest = largestRegions();
  const std::string region = state.range(0) == 0 ? largest.first : largest.second;
  const vornix::PrefixTexts prefixes{"13;14;15;16;17;18;19",
                                     "134;135;136;137;138;139;147;150;151;152;157;158;159;172;178;182;183;184;187;188;195;197;198",
                                     "", ""};
  const vornix::SegmentQuery query{
      region, vornix::carrierConditionItems(state.range(1) == 0 ? vornix::RangeChoice::All : vornix::RangeChoice::ChinaMobile,
                                           prefixes),
      std::nullopt};
  const bool fresh = state.range(2) == 1;
  auto manager = openInstallation();
  if (auto warm = vornix::querySegments(*manager, query); !warm) state.SkipWithError(warm.error().c_str());
  std::size_t found = 0;
  for (auto _ : state) {
    if (fresh) manager = openInstallation();
    auto r = vornix::querySegments(*manager, query);
    if (!r) state.SkipWithError(r.error().c_str());
    else found = r.value().size();
  }
  state.counters["segments"] = static_cast<double>(found);
  state.SetLabel(region);
}
BENCHMARK(BM_QuerySegments)
    ->Args({0, 0, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond);

void BM_RemoveNonLandline(benchmark::State& state) {
  const vornix::Classifier classifier(vornix::PrefixTexts{}, vornix::NumberMode::Landline, &regionTable(), nullptr);
  vornix::NullProgress gauge;
  for (auto _ : state) {
    state.PauseTiming();
    vornix::NumberList list = landlineNumbers();
    state.ResumeTiming();
    benchmark::DoNotOptimize(vornix::removeNonLandline(list, classifier, {.progress = &gauge, .step = 500}));
  }
  state.SetItemsProcessed(state.iterations() * kNumbers);
}
BENCHMARK(BM_RemoveNonLandline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RemoveScratch cleanup;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
