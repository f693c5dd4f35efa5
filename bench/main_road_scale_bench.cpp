// The 15 x 15 open and close of bench_main_road_bench (a window over the whole wall fed by a 256 x 256
// matrix, through the real route finder and device layer, the device pauses skipped) on stores that hold
// other resources besides the installation's own: the mixed stores of bench_resdb_bench --fill_store
// (signals, matrices and their kin, processors, walls of units, scenes ... in fixed proportions), of
// 1,000, 10,000, 50,000 and 100,000 resources beside none. Nothing the operator does on one wall should
// cost more because the store holds more.
// - BM_StoredOpenClose/<resources>: the time of an open and close, and the page faults of the process per
//   open and close ("faults"); after the run, each store's medians of five runs, as multiples of the empty
//   store's when it ran too.
// - BM_StoredOpenCloseCounted/<resources>/<opens>: one open and close to warm up, then that many more inside
//   CountedOpenAndClose, for callgrind to count (bench/main_road_scale_bench.sh runs it so; the
//   instrumentation is switched on here only, so that filling the store and starting the layers run fast).
// The installation is filled and started once per store, before its first benchmark; what it records (posted
// messages, device frames, pauses) is forgotten between iterations, outside the timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/main_road_steps.h"
#include "bench/mixed_store.h"
#include "bench/ratio_reporter.h"
#include "platform/heap_tuning.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ZEMB_INSTRUMENTATION_ON CALLGRIND_START_INSTRUMENTATION
#define ZEMB_INSTRUMENTATION_OFF CALLGRIND_STOP_INSTRUMENTATION
#else
#define ZEMB_INSTRUMENTATION_ON
#define ZEMB_INSTRUMENTATION_OFF
#endif

namespace {

constexpr int kSide = 15;
const std::vector<int> kStoreSizes = {0, 1000, 10000, 50000, 100000};

// The installation of the store being measured; one at a time (they share the serial port's variable and
// the route graph), gone before main returns, while the singletons it uses still stand.
std::unique_ptr<MainRoadInstallation> road;

// The installation on a store of that many other resources.
MainRoadInstallation& RoadOn(int resources) {
  static int filled = -1;
  if (!road || filled != resources) {
    road.reset();
    MAIN_ROAD_SETUP setup = bench::LargeUnpausedRoad();
    if (resources > 0) {
      setup.addRecords = [resources](const std::string& store) { return bench::FillMixedStore(store, resources); };
    }
    road = std::make_unique<MainRoadInstallation>(std::move(setup));
    filled = resources;
    MainRoadInstallation::SkipUnitPauses();
  }
  return *road;
}

void BM_StoredOpenClose(benchmark::State& state) {
  MainRoadInstallation& road = RoadOn(static_cast<int>(state.range(0)));
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  const long faultsBefore = bench::PageFaultsSoFar();
  for (auto _ : state) {
    if (!bench::OpenAndClose(road, kSide)) {
      state.SkipWithError("the window did not open and close");
      break;
    }
    state.PauseTiming();
    road.ForgetRecords();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["faults"] = static_cast<double>(bench::PageFaultsSoFar() - faultsBefore) / n;
}

// The open and close that callgrind counts (--toggle-collect=*CountedOpenAndClose*).
[[gnu::noinline]] bool CountedOpenAndClose(MainRoadInstallation& road) { return bench::OpenAndClose(road, kSide); }

void BM_StoredOpenCloseCounted(benchmark::State& state) {
  MainRoadInstallation& road = RoadOn(static_cast<int>(state.range(0)));
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  ZEMB_INSTRUMENTATION_ON;
  bool done = bench::OpenAndClose(road, kSide);
  road.ForgetRecords();
  for (auto _ : state) {
    for (std::int64_t i = 0; i < state.range(1) && done; ++i) {
      done = CountedOpenAndClose(road);
      road.ForgetRecords();
    }
  }
  ZEMB_INSTRUMENTATION_OFF;
  if (!done) state.SkipWithError("the window did not open and close");
}

// Prints, after the run, the median time and faults of each store as multiples of the empty store's.
class StoreScaleReporter : public benchmark::ConsoleReporter {
 public:
  // Plain text, which bench/main_road_scale_bench.sh reads.
  StoreScaleReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      if (run.run_name.function_name != "BM_StoredOpenClose") continue;
      Figures& figures = figures_[std::stoi(run.run_name.args)];
      figures.ms.push_back(run.GetAdjustedRealTime());
      const auto faults = run.counters.find("faults");
      if (faults != run.counters.end()) figures.faults.push_back(faults->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto empty = figures_.find(0);
    const double emptyMs = empty == figures_.end() ? 0 : MedianOf(empty->second.ms);
    const double emptyFaults = empty == figures_.end() ? 0 : MedianOf(empty->second.faults);
    for (const auto& [resources, figures] : figures_) {
      const double ms = MedianOf(figures.ms), faults = MedianOf(figures.faults);
      std::printf("%6d other resources: %.3f ms per open and close", resources, ms);
      if (emptyMs > 0) std::printf(" (%.2fx the empty store's)", ms / emptyMs);
      std::printf(", %.2f page faults", faults);
      // Below a fault per open and close a ratio says nothing.
      if (emptyFaults >= 1) std::printf(" (%.2fx)", faults / emptyFaults);
      std::printf(", medians of %zu\n", figures.ms.size());
    }
  }

 private:
  struct Figures {
    std::vector<double> ms, faults;
  };
  std::map<int, Figures> figures_;
};

}  // namespace

int main(int argc, char** argv) {
  platform::KeepFreedHeapMemory();
  for (const int resources : kStoreSizes) {
    benchmark::RegisterBenchmark("BM_StoredOpenClose", BM_StoredOpenClose)
        ->Arg(resources)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(5)
        ->ReportAggregatesOnly(false);
    benchmark::RegisterBenchmark("BM_StoredOpenCloseCounted", BM_StoredOpenCloseCounted)
        ->Args({resources, 5})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  StoreScaleReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  road.reset();
  benchmark::Shutdown();
  return 0;
}
