// Route searches on a synthetic installation (bench/spath_installation.h), and how they grow as it doubles.
// Each search runs as a window request does (fresh exclusions, marks of use released afterwards):
// one cell, a block of 4 x 4 units, a whole wall of 384, an IP-video cell, and a cell whose signal is
// cabled nowhere (the failing search explores everything it can reach). "per_sink" is the time per sink.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/spath_installation.h"

namespace {

using namespace bench;

void RunSearch(benchmark::State& state, const std::string& signal, const SPATH_PORT_KEY_SET& sinks, bool succeeds) {
  const auto scale = static_cast<std::int32_t>(state.range(0));
  Installation& installation = Installation::At(scale);
  CSPathVistor& graph = CSPathVistor::Instance();
  const SPATH_PORT_KEY source{signal, 0xFFFFFFFFu, 0};
  std::uint64_t expansions = 0;
  for (auto _ : state) {
    SPATH_ROAD_LIST routes;
    SPathNodeSet dead;
    SPathNodePortSet failed;
    SPATH_HOP_LIST holds;
    graph.Counters() = {};
    const RESULT_PAIR result = SearchSinksByKind(graph, nullptr, source, sinks, routes, dead, failed, holds);
    expansions = graph.Counters().expansions;
    if (result.Succeeded() != succeeds || (succeeds && routes.size() != sinks.size())) {
      state.SkipWithError("unexpected search result");
      break;
    }
    benchmark::DoNotOptimize(routes);
  }
  const auto sinkCount = static_cast<double>(sinks.size());
  state.counters["sinks"] = sinkCount;
  state.counters["nodes"] = installation.Nodes();
  state.counters["expansions"] = static_cast<double>(expansions);
  state.counters["per_sink"] =
      benchmark::Counter(sinkCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.SetComplexityN(installation.Nodes());
}

void OneCell(benchmark::State& state) { RunSearch(state, SignalName(0), Block(1, 1), true); }
void Block16(benchmark::State& state) { RunSearch(state, SignalName(0), Block(4, 4), true); }
void FullWall(benchmark::State& state) { RunSearch(state, SignalName(0), Block(kColumns, kRows), true); }
void IpVideoCell(benchmark::State& state) { RunSearch(state, IpSignalName(7), Block(1, 1), true); }
void FailingCell(benchmark::State& state) { RunSearch(state, "ZEMB_SIGNAL.nowhere", Block(1, 1), false); }
void FailingBlock16(benchmark::State& state) { RunSearch(state, "ZEMB_SIGNAL.nowhere", Block(4, 4), false); }

}  // namespace

BENCHMARK(OneCell)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oAuto);
BENCHMARK(Block16)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oAuto);
BENCHMARK(FullWall)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oAuto);
BENCHMARK(IpVideoCell)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oAuto);
BENCHMARK(FailingCell)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oAuto);
BENCHMARK(FailingBlock16)->RangeMultiplier(2)->Range(1, 4)->Unit(benchmark::kMicrosecond)->Complexity(benchmark::oAuto);
