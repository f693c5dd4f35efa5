// The main road with the device pauses skipped, on the installation of the main-road test: a 16 x 16 matrix
// on TCP feeding input 2 of every unit of a 4 x 4 "T-707" wall on a serial port, both simulated, a matrix
// model whose script asks for no pauses, the unit library's pauses skipped and the engine's pauses noted by
// its clock but never waited for.
// - BM_MainRoad: a window over the whole wall opened and closed through the real signal-path finder and
//   device layer; each iteration's time is split into the route search, the route occupancy and release,
//   the device layer (matrix controller and unit library, the bytes written included) and the engine's own
//   work (the rest), printed as milliseconds per open and close beside the pauses that the engine and the
//   unit library prescribe for them (counted, not waited for), and the engine's share of those pauses
//   ("engine_of_pauses"). No processor is on the road. On the 4 x 4 wall, and on a 15 x 15 wall of the same
//   units fed by a 256 x 256 matrix. The bench's own work inside the timed open and close is its timing
//   wrappers (two clock reads around each call of the finder and the devices): "harness_ms" is their number
//   times the cost of one wrapped empty call, measured before the run, and is taken out of the engine's
//   part; "work_of_pauses" is all the rest (search, occupancy, devices and engine) over the pauses, the
//   figure the road is held to; "faults" are the page faults of the process per open and close. The
//   process keeps freed heap memory for the next operation as zemb does (platform::KeepFreedHeapMemory),
//   so that an open and close does not fault in again what the one before gave back, and what the test
//   installation records (posted messages, the simulators' frames, the clock's pauses) is forgotten after
//   each iteration, so that the faults are the road's and not the harness's growing. The recording clock
//   and the unit-pause hook stay in the engine's part (a profile puts them under 0.1 % of the open and
//   close); the simulators answer on threads of their own.
// - BM_MainRoadOpenClose/real_layers beside BM_MainRoadOpenClose/recording_fakes: the same open and close
//   through the real layers, and over the window engine's recording fakes of the devices and of the route
//   graph; after the run the real layers' figure is printed as a multiple of the fakes'.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>

#include "bench/main_road_steps.h"
#include "bench/ratio_reporter.h"
#include "core/type_codes.h"
#include "platform/heap_tuning.h"

namespace {

using bench::LargeUnpausedRoad;
using bench::OpenAndClose;
using bench::PageFaultsSoFar;
using bench::UnpausedRoad;
using Clock = bench::RoadClock;

// Calls that went through Timed, the bench's own work inside the timed road.
long timedCalls = 0;

// Adds the time of a call to a total.
template <class Call>
auto Timed(Clock::duration& total, Call call) {
  struct Adder {
    Clock::duration& total;
    Clock::time_point start = Clock::now();
    ~Adder() { total += Clock::now() - start; }
  } adder{total};
  ++timedCalls;
  return call();
}

// What Timed adds to the call it wraps, in milliseconds: a run of wrapped empty calls, timed as a whole.
double TimedWrapperMs() {
  constexpr int kCalls = 100000;
  Clock::duration inner{};
  const auto start = Clock::now();
  for (int i = 0; i < kCalls; ++i) Timed(inner, [] { benchmark::ClobberMemory(); });
  timedCalls -= kCalls;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / kCalls;
}

// The route finder's searches and its occupancy, timed apart.
class TimedRoutes : public ISPathFinder, public ISPathVistor {
 public:
  TimedRoutes(ISPathFinder& finder, ISPathVistor& routes) : finder_(finder), routes_(routes) {}
  void lock() override { finder_.lock(); }
  void unlock() override { finder_.unlock(); }
  bool IsEnabled() const override { return finder_.IsEnabled(); }
  RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out, const std::set<std::string>& devices,
                         bool fixed) override {
    return Timed(search, [&] { return finder_.FindRoutes(targets, out, devices, fixed); });
  }
  RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                              const std::map<std::string, std::int32_t>& channels, bool fixed) override {
    return Timed(search, [&] { return finder_.FindInnerRoutes(targets, out, channels, fixed); });
  }
  RESULT_PAIR CheckRuleName(const std::string& device, const std::string& name) override {
    return finder_.CheckRuleName(device, name);
  }
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW* owner, bool release) override {
    return Timed(occupancy, [&] { return routes_.SetRoutesInUse(roads, owner, release); });
  }

  Clock::duration search{};
  Clock::duration occupancy{};

 private:
  ISPathFinder& finder_;
  ISPathVistor& routes_;
};

// The matrix controllers and the unit library, timed together.
class TimedDevices : public IDeviceControllerMgr, public ICubeSDKDll {
 public:
  TimedDevices(IDeviceControllerMgr& controllers, ICubeSDKDll& cubeSdk) : controllers_(controllers), cubeSdk_(cubeSdk) {}

  std::int32_t Switch(const DEVICE_SWITCH_MAP& requests) override {
    return Timed(devices, [&] { return controllers_.Switch(requests); });
  }
  void Release(const DEVICE_SWITCH_MAP& requests) override {
    Timed(devices, [&] { controllers_.Release(requests); });
  }

  RESULT_PAIR Open() override { return cubeSdk_.Open(); }
  void Uninit() override { cubeSdk_.Uninit(); }
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST& units, const std::string& wall, std::int32_t rows,
                          std::int32_t columns, CUBE_CELL sync) override {
    return cubeSdk_.AddCubeWall(units, wall, rows, columns, sync);
  }
  RESULT_PAIR RemoveCubeWall(const std::string& wall) override { return cubeSdk_.RemoveCubeWall(wall); }
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM& item, const std::string& wall) override {
    return Timed(devices, [&] { return cubeSdk_.CloseAllLspWnd(item, wall); });
  }
  RESULT_PAIR BeginWallBatch(const std::string& wall, bool force) override {
    return Timed(devices, [&] { return cubeSdk_.BeginWallBatch(wall, force); });
  }
  RESULT_PAIR EndWallBatch(CUBE_RESULT_MAP& results, const std::string& wall, bool replace) override {
    return Timed(devices, [&] { return cubeSdk_.EndWallBatch(results, wall, replace); });
  }
  void SwitchInner(const std::string& wall, CUBE_CELL cell, std::int32_t handle, std::uint8_t port,
                   std::uint8_t input, RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.SwitchInner(wall, cell, handle, port, input, item); });
  }
  void SwitchLoop(const std::string& wall, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                  RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.SwitchLoop(wall, cell, port, input, item); });
  }
  void ReleaseInner(const std::string& wall, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                    RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.ReleaseInner(wall, cell, port, input, item); });
  }
  void ReleaseLoop(const std::string& wall, CUBE_CELL cell, std::uint8_t port, std::uint8_t input,
                   RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.ReleaseLoop(wall, cell, port, input, item); });
  }
  void LoadChannelParam(const std::string& wall, CUBE_CELL cell, std::uint8_t channel, const SIGNAL_PARAM_LIST& data,
                        RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.LoadChannelParam(wall, cell, channel, data, item); });
  }
  void SetSignal(const std::string& wall, CUBE_CELL cell, std::uint8_t port, std::uint8_t input, bool flag,
                 const CUBE_SIGNAL_PARAM& param, RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.SetSignal(wall, cell, port, input, flag, param, item); });
  }
  RESULT_PAIR SetWndPosition(const std::string& wall, std::int32_t& handle, const CUBE_UNIT_LIST& units,
                             std::int32_t style, std::int32_t value, RESULT_ITEM& item, WND_RECT& rect) override {
    return Timed(devices, [&] { return cubeSdk_.SetWndPosition(wall, handle, units, style, value, item, rect); });
  }
  RESULT_PAIR SetWndPositionOnPorts(const std::string& wall, std::int32_t& handle, const CUBE_WINDOW_UNIT_LIST& units,
                                    std::int32_t style, std::int32_t value, RESULT_ITEM& item, WND_RECT& rect) override {
    return Timed(devices, [&] { return cubeSdk_.SetWndPositionOnPorts(wall, handle, units, style, value, item, rect); });
  }
  void CloseLspWnd(const std::string& wall, std::int32_t handle, const CUBE_UNIT_LIST& units, RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.CloseLspWnd(wall, handle, units, item); });
  }
  void WinImageSetTop(const std::string& wall, std::int32_t handle, const CUBE_UNIT_LIST& units,
                      RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.WinImageSetTop(wall, handle, units, item); });
  }
  void WinImageShow(const std::string& wall, std::int32_t handle, const CUBE_UNIT_LIST& units, RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.WinImageShow(wall, handle, units, item); });
  }
  void WinImageActivate(const std::string& wall, std::int32_t handle, const CUBE_UNIT_LIST& units, bool activate,
                        RESULT_ITEM& item) override {
    Timed(devices, [&] { cubeSdk_.WinImageActivate(wall, handle, units, activate, item); });
  }
  RESULT_PAIR GetCubeResolutionInfo(const std::string& unit, std::int32_t channel, CUBE_RESOLUTION_INFO& info) override {
    return Timed(devices, [&] { return cubeSdk_.GetCubeResolutionInfo(unit, channel, info); });
  }

  Clock::duration devices{};

 private:
  IDeviceControllerMgr& controllers_;
  ICubeSDKDll& cubeSdk_;
};

void BM_MainRoad(benchmark::State& state, MAIN_ROAD_SETUP setup) {
  const int side = setup.side;
  MainRoadInstallation road(std::move(setup));
  // The pauses the road prescribes are counted, not waited for.
  std::chrono::milliseconds unitPauses{};
  MainRoadInstallation::HookUnitPauses([&unitPauses](std::chrono::milliseconds pause) { unitPauses += pause; });
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  WallServices services = road.Walls().Services();
  TimedRoutes routes(*services.finder, *services.routes);
  TimedDevices devices(*services.controllers, *services.cubeSdk);
  services.finder = &routes;
  services.routes = &routes;
  services.controllers = &devices;
  services.cubeSdk = &devices;
  road.Walls().SetServices(services);
  Clock::duration opening{}, closing{};
  const double wrapperMs = TimedWrapperMs();
  const long callsBefore = timedCalls;
  const long faultsBefore = PageFaultsSoFar();
  double enginePauses = 0;
  for (auto _ : state) {
    if (!OpenAndClose(road, side, &opening, &closing)) {
      state.SkipWithError("the window did not open and close");
      break;
    }
    // Outside the timed open and close: the clock's pauses are counted, and what the installation recorded
    // (messages, frames, pauses) is forgotten, so that its memory does not grow with the iterations.
    enginePauses += std::accumulate(road.clock.slept.begin(), road.clock.slept.end(), 0.0);
    road.ForgetRecords();
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["faults"] = static_cast<double>(PageFaultsSoFar() - faultsBefore) / n;
  const auto ms = [n](Clock::duration total) { return std::chrono::duration<double, std::milli>(total).count() / n; };
  state.counters["search_ms"] = ms(routes.search);
  state.counters["occupancy_ms"] = ms(routes.occupancy);
  state.counters["devices_ms"] = ms(devices.devices);
  const double harness = wrapperMs * static_cast<double>(timedCalls - callsBefore) / n;
  state.counters["harness_ms"] = harness;
  const double engine = ms(opening + closing - routes.search - routes.occupancy - devices.devices) - harness;
  state.counters["engine_ms"] = engine;
  state.counters["open_ms"] = ms(opening);
  state.counters["close_ms"] = ms(closing);
  const double pauses = (enginePauses + static_cast<double>(unitPauses.count())) / n;
  state.counters["pauses_ms"] = pauses;
  if (pauses > 0) {
    state.counters["engine_of_pauses"] = engine / pauses;
    state.counters["work_of_pauses"] = (ms(opening + closing) - harness) / pauses;
  }
}
BENCHMARK_CAPTURE(BM_MainRoad, wall_4x4, UnpausedRoad())->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_MainRoad, wall_15x15_matrix_256, LargeUnpausedRoad())->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Devices and a route graph that record; the graph knows signal 1's road to every unit as the finder
// finds it.
struct RecordingFakes {
  RecordingFakes() {
    for (int row = 0; row < MainRoadInstallation::kSide; ++row) {
      for (int column = 0; column < MainRoadInstallation::kSide; ++column) {
        graph.AddRoad(MainRoadInstallation::Signal(1), MainRoadInstallation::UnitOid(row, column),
                      MainRoadInstallation::UnitRoad(1, row, column, UnpausedRoad().matrixModel));
      }
    }
  }
  MAIN_ROAD_SETUP Setup() {
    MAIN_ROAD_SETUP setup = UnpausedRoad();
    setup.finder = &graph;
    setup.routes = &graph;
    setup.cubeSdk = &cubeSdk;
    setup.processors = &processors;
    setup.controllers = &controllers;
    return setup;
  }
  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  RecordingControllers controllers;
  ScriptedRoutes graph;
};

void BM_MainRoadOpenClose(benchmark::State& state, bool fakes) {
  RecordingFakes recording;
  MainRoadInstallation road(fakes ? recording.Setup() : UnpausedRoad());
  MainRoadInstallation::SkipUnitPauses();
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  for (auto _ : state) {
    if (!OpenAndClose(road)) {
      state.SkipWithError("the window did not open and close");
      break;
    }
    state.PauseTiming();
    road.ForgetRecords();
    for (Recorder* recorder : std::initializer_list<Recorder*>{&recording.cubeSdk, &recording.processors,
                                                                &recording.controllers}) {
      recorder->log.Clear();
    }
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_MainRoadOpenClose, real_layers, false)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(kRatioRepetitions);
BENCHMARK_CAPTURE(BM_MainRoadOpenClose, recording_fakes, true)
    ->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(kRatioRepetitions);

}  // namespace

int main(int argc, char** argv) {
  platform::KeepFreedHeapMemory();
  RatioReporter reporter("real_layers", "recording_fakes", "real finder and device layer / recording fakes");
  return RunWithRatios(argc, argv, reporter);
}
