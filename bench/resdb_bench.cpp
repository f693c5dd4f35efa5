// Resources through the table layer beside the same work done with SQLite's own prepared statements: signals
// on a store of 10,000 signals, a wall of 100 display units with their ports, and, on a store of 10,000
// resources of all kinds, a provider listing of every type and single reads by OID. After the run, each table-layer figure is printed as a
// multiple of its raw twin.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench/ratio_reporter.h"
#include "core/device_records.h"
#include "core/group_record.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "resdb/column_xml.h"
#include "resdb/cube_table.h"
#include "resdb/resdb_provider.h"
#include "resdb/text_forms.h"
#include "resdb/wall_table.h"
#include "resdb/resource_table.h"
#include "resdb/schema.h"
#include "resdb/stored_types.h"
#include "resdb/signal_table.h"
#include "resdb/sqlite_wrapper.h"

namespace {
namespace fs = std::filesystem;
constexpr int kSignals = 10000;
constexpr int kPage = 100;

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "resdb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder_ = pattern;
    file_ = (folder_ / "Resource.db").string();
    if (resdb::CreateResourceDatabase(file_, "bench").outcome != resdb::SchemaCreation::kCreated) std::abort();
    if (!db.Open(file_)) std::abort();
  }
  ~Store() {
    db.Close();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  const std::string& File() const { return file_; }
  CppSQLite3DB db;

 private:
  fs::path folder_;
  std::string file_;
};

std::shared_ptr<SIGNAL_RESOURCE> MakeSignal(int i) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->oid = "ZEMB_SIGNAL." + std::to_string(i);
  signal->type = 3;
  signal->name = "Signal" + std::to_string(i);
  signal->output = 7;
  signal->model = "model";
  signal->extra = {{"AudioChannels", "2"}, {"url", "rtsp://10.0.0.1/stream" + std::to_string(i)}};
  return signal;
}

void InsertThroughTables(CppSQLite3DB& db) {
  CSignalResourceTable signals;
  db.BeginTransaction();
  for (int i = 0; i < kSignals; ++i) signals.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", MakeSignal(i));
  db.CommitTransaction();
}

void InsertRaw(sqlite3* db) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL, EXTRA, GROUPID, ATTACHAUDIO, SOUNDCHANNELS) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     -1, &stmt, nullptr);
  for (int i = 0; i < kSignals; ++i) {
    const auto signal = MakeSignal(i);
    const std::string extra = resdb::ExtraToText(signal->extra);
    sqlite3_bind_text(stmt, 1, signal->oid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, signal->name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 3, SignalTypeToText(signal->output).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 4, signal->model.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 5, extra.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 6, "ZEMB_SIGNAL.ROOT.ID", -1, SQLITE_STATIC);
    sqlite3_bind_text(stmt, 7, BoolToText(signal->AttachAudo).c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(stmt, 8, signal->SoundChannels);
    sqlite3_step(stmt);
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// The records a full listing hands out, built straight from SQLite.
std::size_t ListRaw(sqlite3* db, const char* sql, const char* anchor, int limit) {
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
  if (anchor) {
    sqlite3_bind_text(stmt, 1, anchor, -1, SQLITE_STATIC);
    sqlite3_bind_int(stmt, 2, limit);
  }
  LORQ_RESOURCE_LIST out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto signal = std::make_shared<SIGNAL_RESOURCE>();
    const auto text = [&](int column) {
      const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
    };
    signal->oid = text(0);
    signal->type = 3;
    signal->name = text(1);
    signal->output = SignalTypeFromText(text(2));
    signal->model = text(3);
    resdb::ExtraFromText(text(4), signal->extra);
    signal->AttachAudo = TextToBool(text(6));
    signal->SoundChannels = sqlite3_column_int(stmt, 7);
    out.push_back(std::move(signal));
  }
  sqlite3_finalize(stmt);
  return out.size();
}

Store& FilledStore() {
  static Store store;
  static const bool filled = (InsertThroughTables(store.db), true);
  (void)filled;
  return store;
}

void BM_InsertSignals(benchmark::State& state, bool raw) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<Store>();
    state.ResumeTiming();
    if (raw)
      InsertRaw(store->db.Handle());
    else
      InsertThroughTables(store->db);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSignals);
}
BENCHMARK_CAPTURE(BM_InsertSignals, table, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_InsertSignals, raw, true)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListAllSignals(benchmark::State& state, bool raw) {
  Store& store = FilledStore();
  CSignalResourceTable signals;
  for (auto _ : state) {
    if (raw) {
      benchmark::DoNotOptimize(
          ListRaw(store.db.Handle(), "SELECT * FROM ZEMB_SIGNAL ORDER BY NAME COLLATE StrCmpLogical", nullptr, 0));
    } else {
      LORQ_RESOURCE_LIST out;
      signals.ListAll(store.db, kAdminOid, true, out);
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSignals);
}
BENCHMARK_CAPTURE(BM_ListAllSignals, table, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListAllSignals, raw, true)->Unit(benchmark::kMillisecond);

void BM_ListSignalPage(benchmark::State& state, bool raw) {
  Store& store = FilledStore();
  CSignalResourceTable signals;
  for (auto _ : state) {
    if (raw) {
      benchmark::DoNotOptimize(ListRaw(store.db.Handle(),
                                       "SELECT * FROM ZEMB_SIGNAL WHERE NAME COLLATE StrCmpLogical > ? "
                                       "ORDER BY NAME COLLATE StrCmpLogical LIMIT ?",
                                       "Signal5000", kPage));
    } else {
      LORQ_RESOURCE_LIST out;
      signals.ListPage(store.db, kAdminOid, "Signal5000", false, kPage, true, out);
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}
BENCHMARK_CAPTURE(BM_ListSignalPage, table, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ListSignalPage, raw, true)->Unit(benchmark::kMicrosecond);

// ---- a wall of display units with their ports ----

constexpr int kWallUnits = 100;
constexpr char kWallOid[] = "ZEMB_VWALL.wall";

SPATH_INPUT_DYNAMIC Input(int channel, std::vector<SPATH_HEADWATER> sources) {
  SPATH_INPUT_DYNAMIC input;
  input.logicno = channel;
  input.support = {sigtype::kVideo, sigtype::kHdmi};
  input.headwater = std::move(sources);
  input.desc = "input " + std::to_string(channel);
  return input;
}

SPATH_OUTPUT_STATIC Output(int channel) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = channel;
  output.support = {sigtype::kHdmi};
  output.availableinput = {1, 2, 3, 4};
  return output;
}

// Four inputs (the first fed by two sources), and two outputs in each of the three output lists.
std::shared_ptr<CUBE_RESOURCE> MakeUnit(int i) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->type = restype::kUnit;
  unit->oid = "ZEMB_UNIT." + std::to_string(i);
  unit->name = "Unit" + std::to_string(i);
  unit->model = "cube-model";
  unit->ctrlstring = "COM3";
  unit->index = {i % 10, i / 10};
  unit->extra = {{"ip", "10.0.1." + std::to_string(i)}};
  unit->inport = {Input(1, {{"ZEMB_MATRIX.m", restype::kMatrix, i}, {"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                  Input(2, {}), Input(3, {}), Input(4, {})};
  unit->outport = {Output(1), Output(2)};
  unit->signalchannel = {Output(1), Output(2)};
  unit->wndchannel = {Output(1), Output(2)};
  return unit;
}

Store& WallStore() {
  static Store store;
  static const bool filled = [] {
    CCubeResourceTable units;
    CWallResourceTable walls;
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->type = restype::kWall;
    wall->oid = kWallOid;
    wall->name = "wall";
    wall->row = 10;
    wall->column = 10;
    store.db.BeginTransaction();
    for (int i = 0; i < kWallUnits; ++i) {
      const auto unit = MakeUnit(i);
      units.Insert(store.db, kAdminOid, "ZEMB_UNIT.ROOT.ID", unit);
      wall->lsp.push_back({unit->oid, unit->index});
    }
    walls.Insert(store.db, kAdminOid, "ZEMB_VWALL.ROOT.ID", wall);
    store.db.CommitTransaction();
    return true;
  }();
  (void)filled;
  return store;
}

std::string Text(sqlite3_stmt* stmt, int column) {
  const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  return value ? std::string(value, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// The wall and its units with every port, read with one statement per table.
std::size_t ReadWallRaw(sqlite3* db) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  std::map<std::string, std::shared_ptr<CUBE_RESOURCE>> units;
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT OID, NAME, [ROW], [COLUMN] FROM ZEMB_VWALL WHERE OID = ?", -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kWallOid, -1, SQLITE_STATIC);
  if (sqlite3_step(stmt) == SQLITE_ROW) {
    wall->oid = Text(stmt, 0);
    wall->name = Text(stmt, 1);
    wall->row = sqlite3_column_int(stmt, 2);
    wall->column = sqlite3_column_int(stmt, 3);
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db,
                     "SELECT U.OID, U.NAME, U.MODEL, U.CTRLSTRING, U.X, U.Y, U.EXTRA, U.ENGINEMODEL FROM VWALL_UNIT_INFO W "
                     "JOIN ZEMB_UNIT U ON U.OID = W.CUBE_ID WHERE W.OID = ? ORDER BY W.rowid",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kWallOid, -1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    unit->oid = Text(stmt, 0);
    unit->name = Text(stmt, 1);
    unit->model = Text(stmt, 2);
    unit->ctrlstring = Text(stmt, 3);
    unit->index = {sqlite3_column_int(stmt, 4), sqlite3_column_int(stmt, 5)};
    resdb::ExtraFromText(Text(stmt, 6), unit->extra);
    unit->engine = Text(stmt, 7);
    wall->lsp.push_back({unit->oid, unit->index});
    units[unit->oid] = std::move(unit);
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db,
                     "SELECT P.OID, P.CHANNEL, P.HEADWATER_OID, P.HEADWATER_TYPE, P.HEADWATER_CHANNEL, P.OUTPUT, P.DESC, "
                     "P.OUTPUTCOUNT FROM VWALL_UNIT_INFO W JOIN INCHANNELPORT P ON P.OID = W.CUBE_ID WHERE W.OID = ? "
                     "ORDER BY P.OID, P.CHANNEL",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kWallOid, -1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto& unit = units[Text(stmt, 0)];
    if (!unit) continue;
    const int channel = sqlite3_column_int(stmt, 1);
    if (unit->inport.empty() || unit->inport.back().logicno != channel) {
      SPATH_INPUT_DYNAMIC input;
      input.logicno = channel;
      resdb::TextToSignalTypes(Text(stmt, 5), input.support);
      input.desc = Text(stmt, 6);
      input.outputcount = sqlite3_column_int(stmt, 7);
      unit->inport.push_back(std::move(input));
    }
    if (sqlite3_column_type(stmt, 2) != SQLITE_NULL)
      unit->inport.back().headwater.push_back(
          {Text(stmt, 2), ResTypeFromName(Text(stmt, 3)), sqlite3_column_int(stmt, 4)});
  }
  sqlite3_finalize(stmt);
  sqlite3_prepare_v2(db,
                     "SELECT P.OID, P.CHANNEL, P.OUTPUT, P.AVAILABLEINPUT, P.CHANNEL_TYPE FROM VWALL_UNIT_INFO W "
                     "JOIN OUTCHANNELPORT P ON P.OID = W.CUBE_ID WHERE W.OID = ? ORDER BY P.OID, P.CHANNEL",
                     -1, &stmt, nullptr);
  sqlite3_bind_text(stmt, 1, kWallOid, -1, SQLITE_STATIC);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto& unit = units[Text(stmt, 0)];
    if (!unit) continue;
    SPATH_OUTPUT_STATIC output;
    output.logicno = sqlite3_column_int(stmt, 1);
    resdb::TextToSignalTypes(Text(stmt, 2), output.support);
    resdb::TextToNumbers(Text(stmt, 3), output.availableinput);
    const std::string kind = Text(stmt, 4);
    (kind == "Signal" ? unit->signalchannel : kind == "Window" ? unit->wndchannel : unit->outport)
        .push_back(std::move(output));
  }
  sqlite3_finalize(stmt);
  return wall->lsp.size() + units.size();
}

// The wall through its table, then its units through theirs.
std::size_t ReadWallThroughTables(CppSQLite3DB& db) {
  CWallResourceTable walls;
  CCubeResourceTable units;
  LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>(kWallOid, restype::kWall, "")};
  LORQ_RESOURCE_LIST found;
  walls.ListByOids(db, true, keys, found);
  const auto wall = found.empty() ? nullptr : RecordCast<WALL_RESOURCE>(found.front());
  if (!wall) return 0;
  LORQ_RESOURCE_LIST unitKeys;
  for (const auto& lsp : wall->lsp) unitKeys.push_back(std::make_shared<LORQ_RESOURCE>(lsp.oid, restype::kUnit, ""));
  LORQ_RESOURCE_LIST unitRecords;
  units.ListByOids(db, true, unitKeys, unitRecords);
  return wall->lsp.size() + unitRecords.size();
}

void BM_ReadWallWithUnits(benchmark::State& state, bool raw) {
  Store& store = WallStore();
  for (auto _ : state) {
    const std::size_t read = raw ? ReadWallRaw(store.db.Handle()) : ReadWallThroughTables(store.db);
    if (read != 2 * kWallUnits) state.SkipWithError("the wall did not read back whole");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kWallUnits);
}
BENCHMARK_CAPTURE(BM_ReadWallWithUnits, table, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReadWallWithUnits, raw, true)->Unit(benchmark::kMicrosecond);

// ---- every type through the provider ----

// How many resources of each stored type the mixed store holds: 10,000 in all.
const std::map<std::int32_t, int>& MixedCounts() {
  static const std::map<std::int32_t, int> counts = {
      {restype::kGroup, 300},       {restype::kUser, 100},       {restype::kSignal, 5000},
      {restype::kScene, 500},       {restype::kScheme, 200},     {restype::kSignalPool, 200},
      {restype::kWall, 50},         {restype::kMatrix, 500},     {restype::kMDevice, 300},
      {restype::kDvs, 100},         {restype::kNDecollator, 100}, {restype::kDistributor, 100},
      {restype::kProcessor, 200},   {restype::kUnit, 2000},      {restype::kPreview, 100},
      {restype::kLabelBox, 100},    {restype::kMDeviceLayout, 50}, {restype::kResourceServer, 100}};
  return counts;
}

LORQ_RESOURCE_PTR MixedRecord(std::int32_t type, int i) {
  LORQ_RESOURCE_PTR record;
  auto matrixFamily = [&](auto device) {
    device->model = "model";
    device->ctrlstring = "COM3";
    device->extra = {{"ip", "10.0.0.1"}};
    device->inport = {Input(1, {{"ZEMB_SIGNAL.s", restype::kSignal, -1}}), Input(2, {})};
    if constexpr (std::is_base_of_v<MATRIX_RESOURCE, typename decltype(device)::element_type>)
      device->outport = {Output(1), Output(2)};
    return device;
  };
  switch (type) {
    case restype::kGroup: {
      auto group = std::make_shared<GROUP_RESOURCE>();
      group->leaf = restype::kSignal;
      record = group;
      break;
    }
    case restype::kUser: record = std::make_shared<USER_RESOURCE>(); break;
    case restype::kSignal: record = MakeSignal(i); break;
    case restype::kScene: record = std::make_shared<MODE_RESOURCE>(); break;
    case restype::kScheme: record = std::make_shared<PLAN_RESOURCE>(); break;
    case restype::kSignalPool: record = std::make_shared<SIGNALPOOL_RESOURCE>(); break;
    case restype::kWall: record = std::make_shared<WALL_RESOURCE>(); break;
    case restype::kMatrix: record = matrixFamily(std::make_shared<MATRIX_RESOURCE>()); break;
    case restype::kMDevice:
    case restype::kPreview: record = matrixFamily(std::make_shared<MDEVICE_RESOURCE>()); break;
    case restype::kDvs: record = matrixFamily(std::make_shared<DVS_RESOURCE>()); break;
    case restype::kNDecollator: record = matrixFamily(std::make_shared<NDECOLLATOR_RESOURCE>()); break;
    case restype::kDistributor: record = matrixFamily(std::make_shared<DISTRIBUTOR_RESOURCE>()); break;
    case restype::kLabelBox: record = matrixFamily(std::make_shared<MARK_BOX_RESOURCE>()); break;
    case restype::kProcessor: {
      auto processor = std::make_shared<PROCESSOR_RESOURCE>();
      processor->display = {{"10.0.0.5", {0, 0}, 1, 1}, {"10.0.0.5", {1, 0}, 1, 2}};
      processor->inport = {Input(1, {})};
      processor->outport = {Output(1)};
      record = processor;
      break;
    }
    case restype::kUnit: record = MakeUnit(i); break;
    case restype::kMDeviceLayout: record = std::make_shared<MDEVICE_LAYOUT_RESOURCE>(); break;
    case restype::kResourceServer: record = std::make_shared<Z3RD_RESOURCE_SERVER>(); break;
    default: record = std::make_shared<LORQ_RESOURCE>();
  }
  record->type = type;
  record->oid = ResTypeToName(type) + "." + std::to_string(i);
  record->name = "Item" + std::to_string(i);
  return record;
}

struct MixedStore {
  MixedStore() {
    provider = CResDB::CreateBuiltIn(&store.File());
    if (!provider) std::abort();
    const auto& t = provider->Table();
    CppSQLite3DB* db = t.ResDBOpenConnection();
    for (const auto& [type, count] : MixedCounts()) {
      const std::string group = type == restype::kGroup ? "ZEMB_SIGNAL.ROOT.ID" : GetTypeRootIdName(type);
      for (int i = 0; i < count; ++i) {
        RESULT_PAIR result;
        t.ResDBAddRes(db, kAdminOid, group, MixedRecord(type, i), result);
        if (result.Failed()) std::abort();
      }
    }
    if (t.ResDBCloseConnection(db).Failed()) std::abort();
  }
  Store store;
  std::shared_ptr<CResDB> provider;
};

MixedStore& Mixed() {
  static MixedStore mixed;
  return mixed;
}

// Every row of every resource table and of the child tables the full records read, one statement each.
const char* const kMixedTables[] = {
    "ZEMB_GROUP",      "ZEMB_CLIENT",     "ZEMB_SIGNAL",        "ZEMB_SCENE",       "SCENE_WINDOW",
    "ZEMB_MODE_SUBWALL", "ZEMB_SCHEME",   "SCHEME_EVENT",       "ZEMB_SIGNALPOOL",  "SIGNALCIRCLELIST",
    "ZEMB_VWALL",      "VWALL_UNIT_INFO", "VWALL_BHPROC_INFO",  "VWALL_SIGBORADS",  "ZEMB_MATRIX",
    "ZEMB_MDEVICE",    "ZEMB_DVS",        "ZEMB_NDECOLLATOR",   "NDECOLLATOR",      "NDECOLLATOR_WINDOW",
    "ZEMB_DISTRIBUTOR", "ZEMB_PROCESSOR", "BHPROCESSOR_SIGBORADS", "ZEMB_UNIT",     "ZEMB_PREVIEW",
    "ZEMB_LABEL_BOX",  "ZEMB_MDEVICE_LAYOUT", "MDEVICE_POSITION", "ZEMB_THIRDRESOURCESERVER", "INCHANNELPORT",
    "OUTCHANNELPORT"};

std::size_t ListEveryTableRaw(sqlite3* db) {
  std::size_t rows = 0;
  for (const char* table : kMixedTables) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, ("SELECT * FROM " + std::string(table)).c_str(), -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      auto record = std::make_shared<LORQ_RESOURCE>();
      record->oid = Text(stmt, 0);
      for (int c = 1; c < columns; ++c) record->name = Text(stmt, c);
      ++rows;
    }
    sqlite3_finalize(stmt);
  }
  return rows;
}

// One resource by OID on a private connection, as the plan runner and the window engine ask for them.
void BM_ProviderGetResource(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  CppSQLite3DB rawDb;
  rawDb.Open(mixed.store.File());
  int i = 0;
  for (auto _ : state) {
    const std::string oid = "ZEMB_SIGNAL." + std::to_string(i++ % 5000);
    if (raw) {
      auto& stmt = rawDb.CachedStatement("SELECT * FROM ZEMB_SIGNAL WHERE OID = ?;");
      stmt.Bind(1, oid);
      auto row = stmt.ExecQuery();
      auto signal = std::make_shared<SIGNAL_RESOURCE>();
      signal->oid = row.GetStringField(0);
      signal->name = row.GetStringField(1);
      resdb::ExtraFromText(row.GetStringField(4), signal->extra);
      benchmark::DoNotOptimize(signal);
    } else {
      benchmark::DoNotOptimize(mixed.provider->GetResource(restype::kSignal, true, 0, 0, oid));
    }
  }
}
BENCHMARK_CAPTURE(BM_ProviderGetResource, table, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ProviderGetResource, raw, true)->Unit(benchmark::kMicrosecond);

void BM_ProviderListAllTypes(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  CppSQLite3DB rawDb;
  rawDb.Open(mixed.store.File());
  for (auto _ : state) {
    std::size_t listed = 0;
    if (raw) {
      listed = ListEveryTableRaw(rawDb.Handle());
    } else {
      for (const auto& [type, name] : ResourceTypeNames().Rows()) {
        if (!resdb::HasOwnTable(type)) continue;
        LORQ_RESOURCE_LIST out;
        mixed.provider->Table().ResDBListAll(nullptr, kAdminOid, type, true, out);
        listed += out.size();
      }
      // The store also holds the seeded administrator and root groups.
      if (listed != 10000 + 1 + 25) state.SkipWithError("the listing missed resources");
    }
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK_CAPTURE(BM_ProviderListAllTypes, table, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ProviderListAllTypes, raw, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  RatioReporter reporter("table", "raw", "table layer / raw SQLite");
  return RunWithRatios(argc, argv, reporter);
}
