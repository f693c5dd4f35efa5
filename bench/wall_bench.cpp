// The start of the window engine: 50 stored walls of 8 x 8 display units replayed from Resource.db into wall
// engines with their device tables, beside the same replay whose observer only reads the walls' unit rows.
// After the run the engine figure is printed as a multiple of the reading alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "bench/ratio_reporter.h"
#include "core/device_records.h"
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
#include "wall/unbound_services.h"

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

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "wall-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    file_ = (folder_ / "Resource.db").string();
    if (resdb::CreateResourceDatabase(file_, "bench").outcome != resdb::SchemaCreation::kCreated) std::abort();
    const auto provider = CResDB::CreateBuiltIn(&file_);
    if (!provider) std::abort();
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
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
        Add(table, db, "ZEMB_UNIT.ROOT.ID", unit);
        wall->lsp.push_back({unit->oid, unit->index});
      }
      Add(table, db, "ZEMB_VWALL.ROOT.ID", wall);
    }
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

Store& WallStore() {
  static Store store;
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

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter("engines", "rows", "replay into wall engines / reading the same rows");
  return RunWithRatios(argc, argv, reporter);
}
