// The selections over 10 million 11-digit numbers in memory: each run moves the matches of a
// fresh copy of the list into an empty one. The pattern criteria that are expressions run
// with both engines, the scan and PCRE2, to show what the scan saves.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "lists/list_select.h"

namespace {

constexpr std::int64_t kCount = 10'000'000;

// Reproducible 11-digit mobile numbers, as list_bench makes them.
const vornix::NumberList& numbers() {
  static const vornix::NumberList list = [] {
    vornix::NumberList l;
    l.reserve(kCount);
    for (std::uint64_t i = 0; i < static_cast<std::uint64_t>(kCount); ++i) {
      std::uint64_t x = i * 0x9E3779B97F4A7C15ull;
      x ^= x >> 29;
      l.append(std::to_string(13000000000ull + x % 6000000000ull));
    }
    return l;
  }();
  return list;
}

template <class Select>
void runSelection(benchmark::State& state, Select select) {
  // Filled and emptied outside the timing: the copy reuses the memory of the one before.
  vornix::NumberList from = numbers(), to;
  for (auto _ : state) {
    state.PauseTiming();
    from = numbers();
    to.clear();
    state.ResumeTiming();
    const vornix::Result<vornix::Selection> r = select(from, to);
    if (!r) state.SkipWithError(r.error().c_str());
    else state.counters["moved"] = static_cast<double>(r.value().moved);
  }
  state.SetItemsProcessed(state.iterations() * kCount);
}

vornix::PatternCriteria only(vornix::Pattern p) {
  vornix::PatternCriteria c;
  c.checked[static_cast<std::size_t>(p)] = true;
  c.runLength = 3;
  c.digitCount = 3;
  c.digit = 8;
  c.searchText = "888";
  return c;
}

void BM_SelectByMask(benchmark::State& state) {
  runSelection(state, [](vornix::NumberList& from, vornix::NumberList& to) {
    return vornix::selectByMask(from, to, "3,8,,,,,,,6,,");
  });
}
BENCHMARK(BM_SelectByMask)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SelectByPattern(benchmark::State& state) {
  const auto pattern = static_cast<vornix::Pattern>(state.range(0));
  const auto engine = static_cast<vornix::PatternEngine>(state.range(1));
  runSelection(state, [&](vornix::NumberList& from, vornix::NumberList& to) {
    return vornix::selectByPattern(from, to, only(pattern), engine);
  });
}
// Pattern (0 Contains "888", 1 Run 3, 2 DigitRun 3 of 8, 3 TailAAAA, 4 TailAAAAA, 5 TailAAAAAA,
// 6 TailABAB, 8 TailABCD), engine (0 scan, 1 PCRE2).
BENCHMARK(BM_SelectByPattern)
    ->ArgNames({"pattern", "pcre2"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({3, 0})
    ->Args({3, 1})
    ->Args({4, 0})
    ->Args({5, 0})
    ->Args({6, 0})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SelectByPrefixes(benchmark::State& state) {
  const std::vector<std::string> items = {"134", "135", "136", "137", "138", "139", "147", "150", "151", "152",
                                          "157", "158", "159", "178", "182", "183", "184", "187", "188", "198"};
  runSelection(state, [&](vornix::NumberList& from, vornix::NumberList& to) {
    return vornix::selectByPrefixes(from, to, items);
  });
}
BENCHMARK(BM_SelectByPrefixes)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SelectByRange(benchmark::State& state) {
  runSelection(state, [](vornix::NumberList& from, vornix::NumberList& to) {
    return vornix::selectByRange(from, to, "13500000000", "13599999999");
  });
}
BENCHMARK(BM_SelectByRange)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
