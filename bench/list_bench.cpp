// Number lists at the size operators work with: appending, scanning and reading files of
// 10 million 11-digit numbers, with `cat` reading the same file as the floor to compare to.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lists/number_file.h"
#include "lists/number_list.h"

namespace {

constexpr std::int64_t kCount = 10'000'000;

// Reproducible 11-digit mobile numbers.
std::string numberAt(std::uint64_t i) {
  std::uint64_t x = i * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  return std::to_string(13000000000ull + x % 6000000000ull);
}

const std::string& numberFile() {
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "vornix-bench-10m.txt").string();
    if (!std::filesystem::exists(p) || std::filesystem::file_size(p) != static_cast<std::uintmax_t>(kCount) * 13) {
      std::ofstream out(p, std::ios::binary | std::ios::trunc);
      for (std::int64_t i = 0; i < kCount; ++i) out << numberAt(static_cast<std::uint64_t>(i)) << "\r\n";
    }
    return p;
  }();
  return path;
}

void BM_Append(benchmark::State& state) {
  std::vector<std::string> numbers;
  numbers.reserve(kCount);
  for (std::int64_t i = 0; i < kCount; ++i) numbers.push_back(numberAt(static_cast<std::uint64_t>(i)));
  for (auto _ : state) {
    vornix::NumberList list;
    for (const auto& n : numbers) list.append(n);
    benchmark::DoNotOptimize(list.size());
    state.counters["bytes_per_entry"] = static_cast<double>(list.memoryBytes()) / static_cast<double>(list.size());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Scan(benchmark::State& state) {
  vornix::NumberList list;
  list.reserve(kCount);
  for (std::int64_t i = 0; i < kCount; ++i) list.append(numberAt(static_cast<std::uint64_t>(i)));
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (size_t i = 0; i < list.size(); ++i) sum += static_cast<unsigned char>(list[i].back());
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  state.counters["bytes_per_entry"] = static_cast<double>(list.memoryBytes()) / static_cast<double>(list.size());
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadFile(benchmark::State& state) {
  const std::string& path = numberFile();
  for (auto _ : state) {
    vornix::NumberList list;
    if (!vornix::appendNumberFile(path, list, vornix::EmptyLines::Keep).ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(list.size());
    state.counters["bytes_per_entry"] = static_cast<double>(list.memoryBytes()) / static_cast<double>(list.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the same file through `cat` into /dev/null, from the page cache.
void BM_CatFile(benchmark::State& state) {
  const std::string command = "cat '" + numberFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(numberFile())));
}
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
