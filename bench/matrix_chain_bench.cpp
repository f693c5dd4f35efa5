// How long a drop holds the window when its route passes a chain of matrices whose scripts each keep to the
// bounds of one switch: 10,000 commands with 1 ms after each (10 s of pauses a matrix). On the installation of
// the main-road test, one window on one unit, signal 1 dropped there and closed again, the route through the
// wall's matrix alone ("matrices:1") or through two more before it ("matrices:3", the signal on the first,
// whose output 1 is on the second's input 1, whose output 1 is on the wall matrix's input 1). Every matrix is
// a TCP simulator of its own that reads what it gets; the commands and their pauses are sent in full and waited for,
// the engine's switch delay is noted and not waited for (it adds to the hold as it stands: 10 ms here).
//   "s_per_drop"       the drop, from the request to its answer, in seconds
//   "ms_per_command"   the same over the commands sent (10,000 a matrix)
// Each drop takes tens of seconds: a few iterations only.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/main_road_steps.h"
#include "resdb/resdb_provider.h"
#include "sim/matrix_net_sim.h"
#include "tests/bad_matrix_scripts.h"
#include "tests/spath/wall_units.h"

namespace {

constexpr int kCommandsPerMatrix = 10000;
constexpr const char* kFloodModel = "Flood";

// Every switch: 10,000 commands "x", 1 ms after each, and the seeded models' shortest switch delay.
std::string FloodScript() {
  return "string sp = '|'; uint nCmdDelay = 1; uint nSwitchDelay = 10;\n" +
         bad_matrix_scripts::MakeCode("code = ''; for (uint i = 0; i < 10000; ++i) code += 'x|';");
}

struct CHAIN_LINKS {
  std::string first, second, last;  // the matrices' control strings
};

// The wall's matrix "main" of the model "Flood" on the link last; with a chain, "first" and "second" in front
// of it, the signals on the first's inputs and main's input 1 fed by the second's output 1.
bool StoreChain(const std::string& file, bool chain, const CHAIN_LINKS& links) {
  std::vector<std::string> cameras;
  for (int n = 1; n <= MainRoadInstallation::kSignals; ++n) cameras.push_back(MainRoadInstallation::Signal(n));
  auto last = MakeCabledMatrix(MainRoadInstallation::MatrixOid(), "main", kFloodModel, links.last,
                               MainRoadInstallation::kSignals, chain ? std::vector<std::string>{} : cameras);
  if (chain) last->inport[0].headwater = {{"ZEMB_MATRIX.second", restype::kMatrix, 1}};
  const auto provider = CResDB::CreateBuiltIn(&file);
  if (!provider) return false;
  const auto& table = provider->Table();
  auto* db = table.ResDBOpenConnection();
  RESULT_PAIR scripted, modified;
  table.ResDBSetMatrixScript(db, kFloodModel, FloodScript(), scripted);
  std::string group;
  table.ResDBModRes(db, last, modified, group);
  const bool stored = table.ResDBCloseConnection(db).Succeeded() && !scripted.Failed() && !modified.Failed();
  if (!stored || !chain) return stored;
  auto second = MakeCabledMatrix("ZEMB_MATRIX.second", "second", kFloodModel, links.second,
                                 MainRoadInstallation::kSignals, {});
  second->inport[0].headwater = {{"ZEMB_MATRIX.first", restype::kMatrix, 1}};
  return MainRoadInstallation::StoreIntoGroup(
      file, "", {MakeCabledMatrix("ZEMB_MATRIX.first", "first", kFloodModel, links.first,
                                  MainRoadInstallation::kSignals, cameras),
                 second});
}

void BM_MatrixChain(benchmark::State& state, int matrices) {
  sim::MatrixTcpSimulator first, second, last;
  MAIN_ROAD_SETUP setup;
  setup.addRecords = [&](const std::string& file) {
    return StoreChain(file, matrices == 3, {first.ControlString(), second.ControlString(), last.ControlString()});
  };
  MainRoadInstallation road(setup);
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  MainRoadInstallation::SkipUnitPauses();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = bench::RoadClock::now();
    const WND_RESULT_LIST opened = road.Open(1, MainRoadInstallation::Cells(0, 0, 1, 1));
    const std::chrono::duration<double> held = bench::RoadClock::now() - start;
    if (opened.size() != 1 || opened[0].status.Failed()) {
      state.SkipWithError("the window did not open");
      return;
    }
    seconds += held.count();
    state.PauseTiming();
    road.Close(opened[0].handle);
    road.ForgetRecords();
    for (auto* matrix : {&first, &second, &last}) matrix->ClearLog();
    state.ResumeTiming();
  }
  const double drops = static_cast<double>(state.iterations());
  state.counters["s_per_drop"] = seconds / drops;
  state.counters["ms_per_command"] = 1000.0 * seconds / drops / (kCommandsPerMatrix * matrices);
}

BENCHMARK_CAPTURE(BM_MatrixChain, matrices_1, 1)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_MatrixChain, matrices_3, 3)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

}  // namespace
