// What a listing pays per row to read names of any length only as far as the screen shows them. SQLite 3.40
// reads a text whole before it can tell its length, so such a listing leaves the name out of its statement and
// reads the name's first bytes through a blob handle moved from row to row, as the status line's notices read
// one name. Both ways read the same 10,000 short names; the difference is what every ordinary store would pay.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kShownBytes = 1028;  // 257 characters of up to four bytes

// A store of kRows signal-like rows, held in memory and kept for every repetition.
sqlite3* NamedRows() {
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    if (sqlite3_open(":memory:", &opened) != SQLITE_OK) std::abort();
    const char* fill =
        "CREATE TABLE T (OID TEXT, NAME TEXT, OUTPUT TEXT, MODEL TEXT, EXTRA TEXT, GROUPID TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 10000) "
        "INSERT INTO T SELECT 'ZEMB_SIGNAL.' || i, 'Signal name ' || i, 'HDMI', 'model', '', NULL FROM n;";
    if (sqlite3_exec(opened, fill, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    return opened;
  }();
  return db;
}

// Runs select once per iteration; readAll steps through every row and takes each row's name into names.
template <typename ReadAll>
void ReadEveryName(benchmark::State& state, const char* select, ReadAll&& readAll) {
  sqlite3* db = NamedRows();
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, select, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
  for (auto _ : state) {
    std::vector<std::string> names;
    names.reserve(kRows);
    readAll(db, stmt, names);
    sqlite3_reset(stmt);
    benchmark::DoNotOptimize(names.data());
  }
  sqlite3_finalize(stmt);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_NamesInTheStatement(benchmark::State& state) {
  ReadEveryName(state, "SELECT OID, NAME FROM T;", [](sqlite3*, sqlite3_stmt* stmt, std::vector<std::string>& names) {
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      sqlite3_value* name = sqlite3_column_value(stmt, 1);
      names.emplace_back(reinterpret_cast<const char*>(sqlite3_value_text(name)), sqlite3_value_bytes(name));
    }
  });
}

void BM_NamesThroughABlobHandle(benchmark::State& state) {
  const auto readAll = [](sqlite3* db, sqlite3_stmt* stmt, std::vector<std::string>& names) {
    sqlite3_blob* blob = nullptr;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const sqlite3_int64 rowid = sqlite3_column_int64(stmt, 1);
      const int opened = blob ? sqlite3_blob_reopen(blob, rowid)
                              : sqlite3_blob_open(db, "main", "T", "NAME", rowid, 0, &blob);
      if (opened != SQLITE_OK) std::abort();
      const int bytes = std::min(sqlite3_blob_bytes(blob), kShownBytes);
      std::string& name = names.emplace_back(static_cast<std::size_t>(bytes), '\0');
      if (bytes > 0 && sqlite3_blob_read(blob, name.data(), bytes, 0) != SQLITE_OK) std::abort();
    }
    sqlite3_blob_close(blob);
  };
  ReadEveryName(state, "SELECT OID, rowid FROM T;", readAll);
}

// A store file of five names of 16 MiB (the long-names benchmark's four names and model), made once and
// removed at exit.
std::filesystem::path LongNamesPath() { return std::filesystem::temp_directory_path() / "zemb_bench_long_names.db"; }

const std::filesystem::path& LongNamesStore() {
  static const std::filesystem::path file = [] {
    const std::filesystem::path made = LongNamesPath();
    std::filesystem::remove(made);
    sqlite3* db = nullptr;
    if (sqlite3_open(made.c_str(), &db) != SQLITE_OK) std::abort();
    const char* fill =
        "CREATE TABLE T (OID TEXT, NAME TEXT, GROUPID TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < 5) "
        "INSERT INTO T SELECT 'ZEMB_SIGNAL.' || i, replace(zeroblob(16777216), x'00', 'n'), NULL FROM n;";
    if (sqlite3_exec(db, fill, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    sqlite3_close(db);
    std::atexit([] { std::filesystem::remove(LongNamesPath()); });
    return made;
  }();
  return file;
}

// The floor under a start with names of megabytes: SQLite alone reading those names through a statement, as
// the start's listings read them, on a connection of its own each time (the file stays in the system's cache).
void BM_LongNamesReadWhole(benchmark::State& state) {
  const std::filesystem::path& file = LongNamesStore();
  std::int64_t bytes = 0;
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, "SELECT OID, NAME, GROUPID FROM T;", -1, &stmt, nullptr) != SQLITE_OK) {
      std::abort();
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      benchmark::DoNotOptimize(sqlite3_column_text(stmt, 1));
      bytes += sqlite3_column_bytes(stmt, 1);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
  }
  state.SetBytesProcessed(bytes);
}

}  // namespace

BENCHMARK(BM_NamesInTheStatement)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NamesThroughABlobHandle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LongNamesReadWhole)->Unit(benchmark::kMillisecond);
