// How long one operator action holds its thread when the TCP matrices it sends a command each take no connection (a
// rack switched off: each simulator's accept queue is kept full, so a connect waits out its whole allowance of 2 s):
// the matrices' connects begun together, as the wall engine begins those of the windows it switches
// ("together/1", "together/6"), and, to compare, begun by each send in turn ("one_by_one/6", cut by the action's
// 10 s). Each matrix is sent one command.
//   "s_per_action"  from the first connect begun to the action's end, in seconds
// Each action takes seconds: a few iterations only.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "devctrl/tcp_port.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"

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

}  // namespace
