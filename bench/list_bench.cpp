// Number lists at the size operators work with: appending, scanning and reading files of
// 10 million 11-digit numbers, with `cat` reading the same file as the floor to compare to, and
// the list commands (sort, de-duplication, filter, shuffle) on one thread, on two and on every
// core (the argument: 0 is every core).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "lists/list_ops.h"
#include "lists/number_file.h"
#include "lists/number_list.h"
#include "lists/parallel.h"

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
  vornix::setWorkerThreads(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    vornix::NumberList list;
    if (!vornix::appendNumberFile(path, list, vornix::EmptyLines::Keep).ok()) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(list.size());
    state.counters["bytes_per_entry"] = static_cast<double>(list.memoryBytes()) / static_cast<double>(list.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(path)));
  vornix::setWorkerThreads(0);
}
BENCHMARK(BM_ReadFile)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

// The floor: the same file through `cat` into /dev/null, from the page cache.
void BM_CatFile(benchmark::State& state) {
  const std::string command = "cat '" + numberFile() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cat failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(numberFile())));
}
BENCHMARK(BM_CatFile)->Unit(benchmark::kMillisecond)->Iterations(5);

//! The file's numbers, read once (nearly all of them distinct).
const vornix::NumberList& numbers() {
  static const vornix::NumberList list = [] {
    vornix::NumberList l;
    (void)vornix::appendNumberFile(numberFile(), l, vornix::EmptyLines::Keep);
    return l;
  }();
  return list;
}

//! Runs `work` on a fresh copy of the list each iteration, on state.range(0) threads.
template <class Work>
void onACopy(benchmark::State& state, Work work) {
  vornix::setWorkerThreads(static_cast<unsigned>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    vornix::NumberList list = numbers();
    state.ResumeTiming();
    work(list);
    benchmark::DoNotOptimize(list.size());
  }
  state.SetItemsProcessed(state.iterations() * kCount);
  vornix::setWorkerThreads(0);
}

void BM_SortNumbers(benchmark::State& state) {
  onACopy(state, [](vornix::NumberList& list) { (void)vornix::sortNumbers(list); });
}
BENCHMARK(BM_SortNumbers)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RemoveDuplicates(benchmark::State& state) {
  onACopy(state, [](vornix::NumberList& list) { (void)vornix::removeTargetDuplicates(list); });
}
BENCHMARK(BM_RemoveDuplicates)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ShuffleNumbers(benchmark::State& state) {
  onACopy(state, [](vornix::NumberList& list) { (void)vornix::shuffleNumbers(list, 7); });
}
BENCHMARK(BM_ShuffleNumbers)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FilterNumbers(benchmark::State& state) {
  // A filter of a million lines: every 20th number of the list and as many that are in none.
  static const std::string path = [] {
    const std::string p = (std::filesystem::temp_directory_path() / "vornix-bench-filter-1m.txt").string();
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    for (std::int64_t i = 0; i < kCount; i += 20)
      out << numberAt(static_cast<std::uint64_t>(i)) << "\r\n" << 19000000000 + i << "\r\n";
    return p;
  }();
  onACopy(state, [](vornix::NumberList& list) { (void)vornix::filterNumbers(list, path); });
}
BENCHMARK(BM_FilterNumbers)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
