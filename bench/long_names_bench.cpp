// Names of megabytes against ordinary names, on the installation of the main-road test (a 16 x 16 matrix on
// TCP feeding a 4 x 4 wall of "T-707" units on a serial port, both simulated, sixteen signals):
// - BM_LongNames/<operation>/long beside .../ordinary: the operator's operations through the real layers
//   with the wall, the matrix, the first signal and the matrix's model named with 16 MiB each (the model's
//   switch script stored under that name), and with ordinary names. "open_close" opens the first signal over
//   the whole wall (the matrix switched for each unit) and closes it; "scene" recalls a scene of that window
//   and closes it. After the run each long figure is printed as a multiple of the ordinary one. The unit
//   library's pauses are skipped and the engine's noted, not waited for; the matrix model's script asks
//   for no pauses.
// - With --store=PATH it writes the store of bench/long_names_bench.sh instead and runs nothing else: that
//   installation, stored as the edit dialogs store it, with a scene of the first signal over the whole wall
//   and a signal group "group" that holds the first signal; with --name_bytes=N the wall, the matrix, the
//   first signal, its group and the matrix's model are named with N bytes each (the model's script stored
//   under that name too). The matrix's link is a loopback port that the system handed out and that was
//   closed again (it refuses), unless --matrix names one.
//
//   bench_long_names_bench --store=PATH [--matrix=TCP://127.0.0.1:PORT] [--name_bytes=N]
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "bench/main_road_steps.h"
#include "bench/ratio_reporter.h"
#include "platform/heap_tuning.h"
#include "resdb/schema.h"
#include "resdb/sqlite_wrapper.h"
#include "sim/held_port.h"

namespace {

constexpr std::size_t kLongNameBytes = std::size_t{16} << 20;

// A name of bytes bytes (at least its word and one character of three bytes) that begins with its word.
std::string LongName(const std::string& word, std::size_t bytes) {
  const std::string head = word + "名";
  return head + std::string(bytes > head.size() ? bytes - head.size() : 0, 'x');
}

bool Run(CppSQLite3DB& db, const std::string& sql, const std::string& value) {
  auto statement = db.CompileStatement(sql);
  statement.Bind(1, value);
  return statement.ExecDML() >= 1;
}

// Names the wall, the matrix and the first signal with bytes bytes each; the matrix's model is stored
// already, its script is stored under it as a copy of the script of scriptOf.
bool NameLong(CppSQLite3DB& db, std::size_t bytes, const std::string& model, const std::string& scriptOf) {
  return Run(db, "UPDATE ZEMB_SIGNAL SET NAME = ? WHERE OID = '" + MainRoadInstallation::Signal(1) + "';",
             LongName("signal", bytes)) &&
         Run(db, "UPDATE ZEMB_VWALL SET NAME = ?;", LongName("wall", bytes)) &&
         Run(db, "UPDATE ZEMB_MATRIX SET NAME = ?;", LongName("matrix", bytes)) &&
         Run(db, "INSERT INTO MATRIX_SCRIPT (MODEL, SCRIPT) SELECT ?, SCRIPT FROM MATRIX_SCRIPT WHERE MODEL = '" +
                     scriptOf + "';",
             model);
}

// ---- the operations ----

MAIN_ROAD_SETUP RoadNamed(bool longNames) {
  MAIN_ROAD_SETUP setup = bench::UnpausedRoad();
  if (!longNames) return setup;
  const std::string scriptOf = setup.matrixModel;
  setup.matrixModel = LongName("model", kLongNameBytes);
  setup.addRecords = [model = setup.matrixModel, scriptOf](const std::string& store) {
    CppSQLite3DB db;
    return db.Open(store) && NameLong(db, kLongNameBytes, model, scriptOf);
  };
  return setup;
}

bool CloseAll(MainRoadInstallation& road) {
  for (const std::int32_t id : road.WindowIds()) {
    const WND_RESULT_LIST closed = road.Close(id);
    if (closed.size() != 1 || closed[0].status.Failed()) return false;
  }
  return true;
}

void BM_LongNames(benchmark::State& state, bool scene, bool longNames) {
  MainRoadInstallation road(RoadNamed(longNames));
  MainRoadInstallation::SkipUnitPauses();
  if (!road.Started()) {
    state.SkipWithError("the installation did not start");
    return;
  }
  const auto wholeWall =
      MainRoadInstallation::Scene("whole", {{1, bench::WholeWall(MainRoadInstallation::kSide)}});
  for (auto _ : state) {
    const bool done = scene ? road.Walls().ApplySceneToWall(*wholeWall).Succeeded() && road.WindowIds().size() == 1 &&
                                  CloseAll(road)
                            : bench::OpenAndClose(road);
    if (!done) {
      state.SkipWithError("the operation failed");
      break;
    }
    state.PauseTiming();
    road.ForgetRecords();
    state.ResumeTiming();
  }
}

void Register(const char* operation, bool scene) {
  for (const bool longNames : {true, false}) {
    benchmark::RegisterBenchmark((std::string("BM_LongNames/") + operation + (longNames ? "/long" : "/ordinary")).c_str(),
                                 BM_LongNames, scene, longNames)
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1.0)
        ->Repetitions(kRatioRepetitions);
  }
}

// ---- the start's store ----

std::string RefusingLink() {
  asio::io_context io;
  asio::ip::tcp::socket holder(io);
  return "TCP://127.0.0.1:" + std::to_string(sim::HoldPort(holder, 0));
}

bool WriteStore(const std::string& file, const std::string& matrix, std::size_t bytes) {
  const std::string model = "Creator";
  const auto scene =
      MainRoadInstallation::Scene("whole", {{1, bench::WholeWall(MainRoadInstallation::kSide)}});
  if (resdb::CreateResourceDatabase(file, "583920").outcome != resdb::SchemaCreation::kCreated ||
      !MainRoadInstallation::StoreRecords(file, matrix, model) || !MainRoadInstallation::StoreScene(file, *scene)) {
    return false;
  }
  CppSQLite3DB db;
  if (!db.Open(file)) return false;
  const std::string longModel = LongName("model", bytes);
  return Run(db,
             "INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES ('ZEMB_GROUP.group', ?, 'ZEMB_SIGNAL', "
             "'ZEMB_SIGNAL.ROOT.ID');",
             bytes ? LongName("group", bytes) : "group") &&
         Run(db, "UPDATE ZEMB_SIGNAL SET GROUPID = 'ZEMB_GROUP.group' WHERE OID = ?;", MainRoadInstallation::Signal(1)) &&
         (!bytes || (NameLong(db, bytes, longModel, model) && Run(db, "UPDATE ZEMB_MATRIX SET MODEL = ?;", longModel)));
}

bool Option(std::string_view argument, std::string_view key, std::string& value) {
  if (!argument.starts_with(key)) return false;
  value = argument.substr(key.size());
  return true;
}

// The store of the start: 0 written, 1 refused, -1 not asked for.
int StoreMain(int argc, char** argv) {
  std::string store, matrix, bytesText = "0";
  if (argc < 2 || !std::string_view(argv[1]).starts_with("--store=")) return -1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument(argv[i]);
    if (!Option(argument, "--store=", store) && !Option(argument, "--matrix=", matrix) &&
        !Option(argument, "--name_bytes=", bytesText)) {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 1;
    }
  }
  std::size_t bytes = 0;
  const auto parsed = std::from_chars(bytesText.data(), bytesText.data() + bytesText.size(), bytes);
  if (store.empty() || parsed.ec != std::errc() || parsed.ptr != bytesText.data() + bytesText.size()) {
    std::fprintf(stderr, "usage: %s --store=PATH [--matrix=TCP://127.0.0.1:PORT] [--name_bytes=N]\n", argv[0]);
    return 1;
  }
  if (!WriteStore(store, matrix.empty() ? RefusingLink() : matrix, bytes)) {
    std::fprintf(stderr, "the store %s could not be written\n", store.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int stored = StoreMain(argc, argv); stored >= 0) return stored;
  platform::KeepFreedHeapMemory();
  platform::MapHeapInLargePages();
  Register("open_close", false);
  Register("scene", true);
  RatioReporter reporter("long", "ordinary", "names of 16 MiB / ordinary names");
  return RunWithRatios(argc, argv, reporter);
}
