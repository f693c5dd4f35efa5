// Signals through the table layer beside the same work done with SQLite's own prepared statements, on a
// store of 10,000 signals. After the run, each table-layer figure is printed as a multiple of its raw twin.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/signal_records.h"
#include "core/vocabularies.h"
#include "resdb/column_xml.h"
#include "resdb/resource_table.h"
#include "resdb/schema.h"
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

// Remembers each run's time so that the table-layer figures can be set against their raw twins.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    for (const auto& [name, time] : times_) {
      const auto slash = name.find("/table");
      if (slash == std::string::npos) continue;
      std::string rawName = name;
      rawName.replace(slash, 6, "/raw");
      const auto raw = times_.find(rawName);
      if (raw != times_.end() && raw->second > 0)
        std::printf("%s: table layer / raw SQLite = %.2f\n", name.c_str(), time / raw->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
