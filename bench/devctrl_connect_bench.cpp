// How long one operator action holds its thread when the TCP matrices it sends a command each take no connection (a
// rack switched off: each simulator's accept queue is kept full, so a connect waits out its whole allowance of 2 s):
// the matrices' connects begun together, as the wall engine begins those of the windows it switches
// ("together/1", "together/6"), and, to compare, begun by each send in turn ("one_by_one/6", cut by the action's
// 10 s). Each matrix is sent one command.
//   "s_per_action"  from the first connect begun to the action's end, in seconds
// And through the wall engine, on the main road's installation (its wall, matrix and units simulated), a scene recalled
// as the program recalls it, one operator action, timed from the recall to its end:
//   "BM_Scene/one_matrix"      a window on the wall, whose matrix takes no connection (the figure the others are
//                              printed against, as a multiple of it)
//   "BM_Scene/two_walls"       a window on each of two walls, each wall's matrix taking no connection
//   "BM_Scene/rack_new_first"  a window through a rack of six matrices in a chain, switched off (the cable pulled, in
//   "BM_Scene/rack_new_last"   a network of the benchmark's own): five on connections kept from a recall before, one
//                              needing a new connect, as it had closed its idle connection; that one switched first
//                              or last. Each recall comes after a second of rest, as between operator actions; the
//                              shape is left out where no network of its own can be made.
// Each action takes seconds: a few iterations only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/scene_service.h"
#include "bench/ratio_reporter.h"
#include "devctrl/tcp_port.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "tests/app/allowance_stores.h"
#include "tests/app/main_road_installation.h"
#include "tests/private_network.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_MatricesThatTakeNoConnection(benchmark::State& state, bool together) {
  const auto matrices = static_cast<std::size_t>(state.range(0));
  std::vector<std::unique_ptr<sim::MatrixTcpSimulator>> simulators;
  std::vector<std::unique_ptr<CTCP>> ports;
  for (std::size_t i = 0; i < matrices; ++i) {
    simulators.push_back(std::make_unique<sim::MatrixTcpSimulator>());
    simulators.back()->SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
    ports.push_back(std::make_unique<CTCP>());
    ports.back()->Open(simulators.back()->ControlString());
  }
  const std::string command = "1V1.";
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(command.data()), command.size());
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    {
      const platform::DeviceAction action;
      if (together) {
        for (auto& port : ports) port->Reach();
      }
      for (auto& port : ports) port->Send(bytes);
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  state.counters["s_per_action"] = seconds / static_cast<double>(state.iterations());
}

BENCHMARK_CAPTURE(BM_MatricesThatTakeNoConnection, together, true)
    ->Arg(1)
    ->Arg(6)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_MatricesThatTakeNoConnection, one_by_one, false)
    ->Arg(6)
    ->Unit(benchmark::kSecond)
    ->Iterations(2)
    ->UseRealTime();

using sim::MatrixTcpSimulator;

// Recalls the scene as one operator action; the seconds it took.
double Recall(MainRoadInstallation& road, const MODE_RESOURCE& scene) {
  const auto start = Clock::now();
  CWallSceneService(road.Walls()).ApplyScene(scene);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void SceneOnMatricesThatTakeNoConnection(benchmark::State& state, bool twoWalls) {
  MatrixTcpSimulator other;
  sim::SerialUnitSimulator secondUnits{sim::FixedLengthFrames(6)};
  test_support::ScopedEnv secondPort(("ZEMB_COM" + std::to_string(allowance_stores::kSecondCom)).c_str(),
                                     secondUnits.SlavePath());
  MAIN_ROAD_SETUP setup;
  setup.addRecords = [&](const std::string& file) {
    return allowance_stores::StoreSecondWall(file, other.ControlString());
  };
  MainRoadInstallation road(setup);
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  MainRoadInstallation::SkipUnitPauses();
  const auto scene = twoWalls ? allowance_stores::TwoWallScene("both")
                              : MainRoadInstallation::Scene("one", {{1, MainRoadInstallation::Cells(0, 0, 1, 1)}});
  // Switched once while they take connections (the start's script processes are up by then: one starting while a
  // simulator makes its port anew would hold it), then switched off.
  Recall(road, *scene);
  for (MatrixTcpSimulator* matrix : {&road.matrix, &other}) {
    matrix->SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    matrix->ResetConnections();
  }
  for (auto _ : state) {
    state.SetIterationTime(Recall(road, *scene));
    road.ForgetRecords();
  }
}

void RackSwitchedOff(benchmark::State& state, bool newFirst) {
  const test_support::PrivateNetwork network;
  if (!network.Why().empty()) {
    state.SkipWithError(network.Why().c_str());
    return;
  }
  MatrixTcpSimulator front[5];
  std::vector<std::string> controls;
  for (auto& matrix : front) controls.push_back(matrix.ControlString());
  MAIN_ROAD_SETUP setup;
  setup.addRecords = [&](const std::string& file) { return allowance_stores::AddMatrixRack(file, controls); };
  MainRoadInstallation road(setup);
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  MainRoadInstallation::SkipUnitPauses();
  // "main" is switched first, "rack5" last.
  MatrixTcpSimulator& fresh = newFirst ? road.matrix : front[4];
  const auto scene = allowance_stores::RackScene("rack");
  std::size_t closed = 0;
  for (auto _ : state) {
    test_support::PrivateNetwork::SetLoopback(true);
    Recall(road, *scene);
    fresh.CloseWhenIdle(std::chrono::milliseconds(50));
    fresh.WaitForIdleClosed(++closed, std::chrono::seconds(30));
    fresh.CloseWhenIdle(std::chrono::milliseconds(0));
    test_support::PrivateNetwork::SetLoopback(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    state.SetIterationTime(Recall(road, *scene));
    road.ForgetRecords();
  }
  test_support::PrivateNetwork::SetLoopback(true);
}

enum class SHAPE { kOneMatrix, kTwoWalls, kRackNewFirst, kRackNewLast };

void BM_Scene(benchmark::State& state, SHAPE shape) {
  switch (shape) {
    case SHAPE::kOneMatrix: return SceneOnMatricesThatTakeNoConnection(state, false);
    case SHAPE::kTwoWalls: return SceneOnMatricesThatTakeNoConnection(state, true);
    case SHAPE::kRackNewFirst: return RackSwitchedOff(state, true);
    case SHAPE::kRackNewLast: return RackSwitchedOff(state, false);
  }
}

BENCHMARK_CAPTURE(BM_Scene, one_matrix, SHAPE::kOneMatrix)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(BM_Scene, two_walls, SHAPE::kTwoWalls)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();
BENCHMARK_CAPTURE(BM_Scene, rack_new_first, SHAPE::kRackNewFirst)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK_CAPTURE(BM_Scene, rack_new_last, SHAPE::kRackNewLast)
    ->Unit(benchmark::kSecond)
    ->Iterations(3)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter("two_walls", "one_matrix", "two walls / one matrix");
  reporter.AddRatio("rack_new_first", "one_matrix", "rack, the new connect first / one matrix");
  reporter.AddRatio("rack_new_last", "one_matrix", "rack, the new connect last / one matrix");
  return RunWithRatios(argc, argv, reporter);
}
