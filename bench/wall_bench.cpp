// The window engine's own work, apart from the devices and the pauses it makes:
// - its start: 50 stored walls of 8 x 8 display units replayed from Resource.db into wall engines with their
//   device tables, beside the same replay whose observer only reads the walls' unit rows (after the run the
//   engine figure is printed as a multiple of the reading alone);
// - opening and closing a window over a whole 8 x 8 wall, with recording devices and route graph and the
//   clock's pauses noted but not waited for: the engine's time per operation beside the pauses that the
//   operation makes (the show pause; the matrix asks for no delay of its own, which would only add to
//   them), and the engine's share of the whole.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <numeric>
#include <shared_mutex>
#include <string>

#include "bench/ratio_reporter.h"
#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "resdb/resdb_provider.h"
#include "resdb/schema.h"
#include "server/msg_poster.h"
#include "server/resource_mgr.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/signal_param_store.h"
#include "tests/wall/recording_services.h"
#include "wall/unbound_services.h"
#include "wall/unit_port.h"
#include "wall/wall.h"

namespace {
namespace fs = std::filesystem;

constexpr int kWalls = 50;
constexpr int kSide = 8;

// Device layer and route finder that do nothing, so that only the engine's own work is measured.
class IdleCubeSdk : public UnboundCubeSdk {
 public:
  RESULT_PAIR Open() override { return {}; }
  RESULT_PAIR AddCubeWall(const CUBE_RECORD_LIST&, const std::string&, std::int32_t, std::int32_t, CUBE_CELL) override {
    return {};
  }
  RESULT_PAIR RemoveCubeWall(const std::string&) override { return {}; }
  RESULT_PAIR CloseAllLspWnd(RESULT_ITEM&, const std::string&) override { return {}; }
};
class IdleProcessors : public UnboundProcessorMgr {
 public:
  RESULT_PAIR ClearWnds(const std::string&, RESULT_ITEM&) override { return {}; }
};
using IdleControllers = UnboundControllerMgr;
class IdleFinder : public UnboundFinder {
 public:
  bool IsEnabled() const override { return true; }
};
class IdleRoutes : public ISPathVistor {
 public:
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST&, SPATH_OWNER_VIEW*, bool) override { return {}; }
};
class DroppingPoster : public IMsgPoster {
 public:
  void PostMsg(VMSG_PTR&) override {}
  void PostMsgList(VMSG_LIST&) override {}
};

// A Resource.db of its own, filled once.
class Store {
 public:
  using Adder = std::function<void(const char* group, const LORQ_RESOURCE_PTR& record)>;
  explicit Store(const std::function<void(const Adder&)>& fill) {
    std::string pattern = (fs::temp_directory_path() / "wall-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    file_ = (folder_ / "Resource.db").string();
    if (resdb::CreateResourceDatabase(file_, "bench").outcome != resdb::SchemaCreation::kCreated) std::abort();
    const auto provider = CResDB::CreateBuiltIn(&file_);
    if (!provider) std::abort();
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    fill([&](const char* group, const LORQ_RESOURCE_PTR& record) { Add(table, db, group, record); });
    if (table.ResDBCloseConnection(db).Failed()) std::abort();
  }
  ~Store() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& File() const { return file_; }

 private:
  static void Add(const RESDB_PROVIDER_TABLE& table, RESDB_PROVIDER_TABLE::Db db, const char* group,
                  const LORQ_RESOURCE_PTR& record) {
    RESULT_PAIR result;
    table.ResDBAddRes(db, "ZEMB_CLIENT.admin", group, record, result);
    if (result.Failed()) std::abort();
  }
  fs::path folder_;
  std::string file_;
};

// 50 walls of 8 x 8 units of one cell each.
Store& WallStore() {
  static Store store([](const Store::Adder& add) {
    for (int w = 0; w < kWalls; ++w) {
      auto wall = std::make_shared<WALL_RESOURCE>();
      wall->type = restype::kWall;
      wall->oid = "ZEMB_VWALL.w" + std::to_string(w);
      wall->name = "w" + std::to_string(w);
      wall->row = wall->column = kSide;
      wall->unitwidth = wall->unitheight = 1920;
      for (int i = 0; i < kSide * kSide; ++i) {
        auto unit = std::make_shared<CUBE_RESOURCE>();
        unit->type = restype::kUnit;
        unit->oid = "ZEMB_UNIT.w" + std::to_string(w) + "u" + std::to_string(i);
        unit->name = unit->oid.substr(10);
        unit->model = "LCD";
        unit->row = unit->column = 1;
        unit->unitwidth = unit->unitheight = 1920;
        unit->index = {i % kSide, i / kSide};
        add("ZEMB_UNIT.ROOT.ID", unit);
        wall->lsp.push_back({unit->oid, unit->index});
      }
      add("ZEMB_VWALL.ROOT.ID", wall);
    }
  });
  return store;
}

// Reads each replayed wall's unit rows, as the engines do, and builds nothing.
class RowReader : public IRESOURCEDELEGATE {
 public:
  explicit RowReader(CLORQResourceMgr& resources) : resources_(resources) {}
  void Invoke(const LORQ_RESOURCE_LIST& walls) override {
    for (const auto& record : walls) {
      const auto wall = RecordCast<WALL_RESOURCE>(record);
      for (const auto& item : wall->lsp) units += resources_.GetResource(restype::kUnit, item.oid) ? 1 : 0;
    }
  }
  int units = 0;

 private:
  CLORQResourceMgr& resources_;
};

void BM_ReplayWalls(benchmark::State& state, bool engines) {
  Store& store = WallStore();
  IdleCubeSdk cubeSdk;
  IdleProcessors processors;
  IdleControllers controllers;
  IdleFinder finder;
  IdleRoutes routes;
  DroppingPoster poster;
  for (auto _ : state) {
    state.PauseTiming();
    CSysOptMgr options;
    auto resources = std::make_unique<CLORQResourceMgr>([&store] { return CResDB::CreateBuiltIn(&store.File()); }, poster);
    resources->LoadProviders();
    CProviderSignalParams signalParams(*resources);
    SteadyWallClock clock;
    auto walls = std::make_unique<CMultiWall>(WallServices{&cubeSdk, &processors, &controllers, &finder, &routes,
                                                           resources.get(), &poster, &options, &signalParams, &clock});
    RowReader* reader = nullptr;
    if (engines) {
      walls->Init();
    } else {
      auto observer = std::make_unique<RowReader>(*resources);
      reader = observer.get();
      resources->AddAddObserver(restype::kWall, std::move(observer));
    }
    state.ResumeTiming();

    resources->ReplayStoredResources();

    state.PauseTiming();
    const std::size_t built = walls->Walls()->size();
    if (engines ? built != kWalls : reader->units != kWalls * kSide * kSide) state.SkipWithError("walls missing");
    walls.reset();
    resources.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kWalls);
}
BENCHMARK_CAPTURE(BM_ReplayWalls, engines, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_ReplayWalls, rows, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// ---- a window over a whole wall ----

constexpr const char* kFullWall = "ZEMB_VWALL.full";
constexpr const char* kCamera = "ZEMB_SIGNAL.cam";
constexpr const char* kFeed = "ZEMB_MATRIX.feed";

std::string FullWallUnit(int i) { return "ZEMB_UNIT.full" + std::to_string(i); }

// One wall of 8 x 8 units forming one canvas, and a camera.
Store& FullWallStore() {
  static Store store([](const Store::Adder& add) {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->type = restype::kWall;
    wall->oid = kFullWall;
    wall->name = "full";
    wall->row = wall->column = kSide;
    wall->unitwidth = wall->unitheight = 1920;
    for (int i = 0; i < kSide * kSide; ++i) {
      auto unit = std::make_shared<CUBE_RESOURCE>();
      unit->type = restype::kUnit;
      unit->oid = FullWallUnit(i);
      unit->name = unit->oid.substr(10);
      unit->model = "LCD";
      unit->row = unit->column = kSide;
      unit->unitwidth = unit->unitheight = 1920;
      unit->index = {i % kSide, i / kSide};
      add("ZEMB_UNIT.ROOT.ID", unit);
      wall->lsp.push_back({unit->oid, unit->index});
    }
    add("ZEMB_VWALL.ROOT.ID", wall);
    auto camera = std::make_shared<SIGNAL_RESOURCE>();
    camera->type = restype::kSignal;
    camera->oid = kCamera;
    camera->name = "cam";
    camera->output = sigtype::kHdmi;
    add("ZEMB_SIGNAL.ROOT.ID", camera);
  });
  return store;
}

// The engine of the full wall over recording devices and a scripted route graph in which the camera reaches
// every unit through one matrix.
class FullWallEngine {
 public:
  // storedParams: the units' stored signal parameters are read from Resource.db (one query per unit input, as
  // an opening asks for them), else from a recording fake.
  explicit FullWallEngine(bool storedParams)
      : resources_([] { return CResDB::CreateBuiltIn(&FullWallStore().File()); }, poster_), storedParams_(resources_) {
    resources_.LoadProviders();
    ISignalParamStore* params = storedParams ? static_cast<ISignalParamStore*>(&storedParams_) : &fakeParams_;
    walls_ = std::make_unique<CMultiWall>(WallServices{&cubeSdk, &processors, &controllers, &graph, &graph, &resources_,
                                                       &poster_, &options_, params, &clock});
    walls_->Init();
    resources_.ReplayStoredResources();
    wall = walls_->GetWall(kFullWall);
    if (!wall) std::abort();
    for (int i = 0; i < kSide * kSide; ++i) {
      const auto row = static_cast<std::uint8_t>(i / kSide), column = static_cast<std::uint8_t>(i % kSide);
      const std::int32_t port = UNIT_PORT::Pack(row, column, 1);
      SPATH_ROAD road;
      road.src = {kCamera, restype::kSignal, -1, sigtype::kHdmi, ""};
      road.routing.push_back({kFeed, restype::kMatrix, 1, sigtype::kHdmi, i + 1, sigtype::kHdmi, ""});
      road.routing.push_back({"IN|" + FullWallUnit(i), restype::kUnitInterface, port, sigtype::kHdmi, port, sigtype::kHdmi, ""});
      road.dest = {"WND|" + FullWallUnit(i), restype::kUnitWnd, port, sigtype::kHdmi, ""};
      graph.AddRoad(kCamera, FullWallUnit(i), road);
    }
  }
  ~FullWallEngine() {
    wall.reset();
    walls_.reset();
  }

  // The window's id, or -1 when it did not open.
  std::int32_t Open() {
    WND_REQUEST_LIST requests(1);
    INNER_CREATE_WND_PARAM& request = requests[0];
    request.type = wndtype::kLsp;
    request.wndrect = {0, 0, kSide * 1920, kSide * 1920};
    SPATH_ROAD road;
    road.src = {kCamera, restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
    WND_RESULT_LIST results;
    std::shared_lock engine(wall->Lock());
    if (wall->OpenWnds(requests, nullptr, results).Failed() || results.size() != 1) return -1;
    return results[0].handle;
  }
  bool Close(std::int32_t id) {
    WND_RESULT_LIST results;
    std::shared_lock engine(wall->Lock());
    return wall->CloseWnds({}, {}, {id}, results).Succeeded();
  }
  // The pauses made since the last call, in milliseconds; the recorders forget what they noted.
  std::int64_t TakePauses() {
    const std::int64_t slept = std::accumulate(clock.slept.begin(), clock.slept.end(), std::int64_t{0});
    clock.slept.clear();
    for (Recorder* recorder : std::initializer_list<Recorder*>{&cubeSdk, &processors, &controllers, &clock}) {
      recorder->log.Clear();
    }
    return slept;
  }

  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  RecordingControllers controllers;
  ScriptedRoutes graph;
  RecordingClock clock;
  std::shared_ptr<CWall> wall;

 private:
  DroppingPoster poster_;
  CSysOptMgr options_;
  CLORQResourceMgr resources_;
  CProviderSignalParams storedParams_;
  FakeSignalParams fakeParams_;
  std::unique_ptr<CMultiWall> walls_;
};

// Each iteration opens the window and closes it again; the counters give the engine's own time per open and
// per close (device and route fakes included, pauses not waited), the pauses the two prescribe, and the
// engine's share of the whole.
void BM_OpenCloseFullWallWindow(benchmark::State& state, bool storedParams) {
  FullWallEngine engine(storedParams);
  using Clock = std::chrono::steady_clock;
  Clock::duration opening{}, closing{};
  std::int64_t pausedMs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::int32_t id = engine.Open();
    const auto opened = Clock::now();
    const bool closed = id != -1 && engine.Close(id);
    const auto end = Clock::now();
    if (!closed) {
      state.SkipWithError("the window did not open and close");
      break;
    }
    opening += opened - start;
    closing += end - opened;
    state.PauseTiming();
    pausedMs += engine.TakePauses();
    state.ResumeTiming();
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  const double openMs = std::chrono::duration<double, std::milli>(opening).count() / n;
  const double closeMs = std::chrono::duration<double, std::milli>(closing).count() / n;
  const double pauseMs = static_cast<double>(pausedMs) / n;
  state.counters["open_ms"] = openMs;
  state.counters["close_ms"] = closeMs;
  state.counters["pauses_ms"] = pauseMs;
  state.counters["engine_share_%"] = 100.0 * (openMs + closeMs) / (openMs + closeMs + pauseMs);
}
BENCHMARK_CAPTURE(BM_OpenCloseFullWallWindow, fakes, false)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_CAPTURE(BM_OpenCloseFullWallWindow, stored_params, true)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter("engines", "rows", "replay into wall engines / reading the same rows");
  return RunWithRatios(argc, argv, reporter);
}
