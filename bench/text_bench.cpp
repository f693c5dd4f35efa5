// Natural-order comparison sorts every name listing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/text.h"

static void BM_SortNamesLogically(benchmark::State& state) {
  std::vector<std::string> names;
  // 7919 shares no factor with 100000, so the numbers do not repeat; i = 13 gives 102947 and so
  // "Signal2947".
  for (int i = 0; i < state.range(0); ++i) names.push_back("Signal" + std::to_string((i * 7919) % 100000));
  for (auto _ : state) {
    // Sorting a fresh copy keeps the input unsorted; copying is timed too.
    auto copy = names;
    std::sort(copy.begin(), copy.end(), platform::LogicalLess{});
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortNamesLogically)->Arg(1000)->Arg(10000);
