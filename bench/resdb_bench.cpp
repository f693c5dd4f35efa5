// Resources through the table layer beside the same work written by hand against SQLite (twins named
// "<benchmark>/table" and "<benchmark>/raw"); each table-layer figure is printed as a multiple of its raw
// twin (bench/ratio_reporter.h). The raw side compiles each statement once, reads each column with one
// call and its text in place (as the table layer does), sorts in the same natural order and builds the
// same typed records with the same parsing of stored XML and port lists. What each raw twin does:
// - InsertSignals: 10,000 signals in one transaction; "raw" wraps each row in a savepoint as the table
//   layer does (every write whole or not at all), "raw_plain" inserts them without (a second ratio).
// - ListAllSignals: every signal read in stored order and sorted in the program by natural order of names
//   (RawNameKeys: a key per name in one buffer, no sort when already in order), as the signal table does.
// - ListSignalPage: the page statement the signal table runs.
// - ReadWallWithUnits: a wall of 100 units; the wall row, its unit and processor rows by the wall table's
//   statements, then the units as the unit table reads them by OID: one statement with a place per unit
//   and their port rows as the table layer reads them (RawPortBatch; the store holds only these units, so
//   each port table is read whole), in one read transaction.
// - ProviderGetResource: one signal by OID on a private connection.
// - ProviderListAllTypes: every stored type of a store of 10,000 resources, main rows in natural order
//   worked out in the program as for ListAllSignals, child rows by the statements the table layer runs,
//   and after a device listing's rows the port rows of all its devices as the table layer reads them
//   (RawPortBatch: a port table whole when the devices are many for its rows, as the 2,000 units are, else
//   the span of their OIDs in the index when it holds few other rows, else one statement per table for
//   each 512 devices), each device listing in one read transaction; the processors' boards, as the processor table reads them, for
//   the whole listing after its rows (the board table whole when the processors are many for its rows,
//   else per 512 processors).
// With --fill_store=PATH the program fills a store for the start-up benchmark instead (see main).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "bench/bench_records.h"
#include "bench/ratio_reporter.h"
#include "core/group_record.h"
#include "core/scene_records.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "core/vocabularies.h"
#include "core/wall_records.h"
#include "platform/text.h"
#include "resdb/column_xml.h"
#include "resdb/cube_table.h"
#include "resdb/resdb_provider.h"
#include "resdb/resource_table.h"
#include "resdb/schema.h"
#include "resdb/signal_table.h"
#include "resdb/sqlite_wrapper.h"
#include "resdb/stored_types.h"
#include "resdb/text_forms.h"
#include "resdb/wall_table.h"

namespace {
namespace fs = std::filesystem;
using bench::MakeInput;
using bench::MakeOutput;
using bench::MakeSignal;
using bench::MakeUnit;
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

// ---- raw SQLite ----

// Statements compiled once per connection and kept, as hand-written code keeps them in members.
class Raw {
 public:
  explicit Raw(sqlite3* db) : db_(db) {}
  ~Raw() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    for (auto& [sql, stmt] : built_) sqlite3_finalize(stmt);
  }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  sqlite3_stmt* Statement(const char* sql) {
    sqlite3_stmt*& stmt = statements_[sql];
    if (!stmt && sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    sqlite3_reset(stmt);
    return stmt;
  }
  // A statement whose text is built at run time (a number of places), kept by its text.
  sqlite3_stmt* Statement(const std::string& sql) {
    sqlite3_stmt*& stmt = built_[sql];
    if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return stmt;
  }
  void Run(const char* sql) {
    if (sqlite3_step(Statement(sql)) != SQLITE_DONE) std::abort();
  }

 private:
  sqlite3* db_;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;  // keyed by the literal's address
  std::unordered_map<std::string, sqlite3_stmt*> built_;
};

// "?, ?, ..." with count places.
std::string Places(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += i ? ", ?" : "?";
  return text;
}

// Each column is read with one call through the statement interface, as the table layer reads it.
std::string_view View(sqlite3_stmt* stmt, int column) {
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  return text ? std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value))) : std::string_view();
}
std::string Text(sqlite3_stmt* stmt, int column) { return std::string(View(stmt, column)); }
bool IsNull(sqlite3_stmt* stmt, int column) { return sqlite3_column_type(stmt, column) == SQLITE_NULL; }
int Int(sqlite3_stmt* stmt, int column, int nullValue = 0) {
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  return sqlite3_value_type(value) == SQLITE_NULL ? nullValue : sqlite3_value_int(value);
}
// The storage class of a column and, for an integer, its number (left as it is otherwise), in one read.
int StorageOf(sqlite3_stmt* stmt, int column, sqlite3_int64& integer) {
  sqlite3_value* value = sqlite3_column_value(stmt, column);
  const int storage = sqlite3_value_type(value);
  if (storage == SQLITE_INTEGER) integer = sqlite3_value_int64(value);
  return storage;
}
// The order of "ORDER BY NAME COLLATE StrCmpLogical" worked out in the program, as the table layer works it
// out: the name of each row read in stored order gives a key (SQLite's storage-class rank, the natural-order
// key, the bytes) in one shared buffer; the records are sorted only when the keys are out of order, ties
// keeping their rows. Names stored as numbers, which the table layer leaves to SQLite's sorter, do not
// occur in the bench stores.
class RawNameKeys {
 public:
  void Add(sqlite3_stmt* stmt, int column) {
    Key key{text_.size(), 0, 0, 0};
    const int storage = sqlite3_column_type(stmt, column);
    if (storage != SQLITE_NULL) {
      const std::string_view bytes = View(stmt, column);
      key.rank = storage == SQLITE_BLOB ? 2 : 1;
      if (key.rank == 1) {
        const std::string logical = platform::LogicalSortKey(bytes);
        key.logical = static_cast<std::uint32_t>(logical.size());
        text_.append(logical);
      }
      key.bytes = static_cast<std::uint32_t>(bytes.size());
      text_.append(bytes);
    }
    keys_.push_back(key);
  }

  void Sort(LORQ_RESOURCE_LIST& records) const {
    const auto before = [this](const Key& x, const Key& y) { return Precedes(x, y); };
    if (std::is_sorted(keys_.begin(), keys_.end(), before)) return;
    std::vector<std::size_t> order(keys_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return before(keys_[a], keys_[b]); });
    LORQ_RESOURCE_LIST sorted;
    sorted.reserve(order.size());
    for (const std::size_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
  }

 private:
  struct Key {
    std::size_t offset;
    std::uint32_t logical;
    std::uint32_t bytes;
    int rank;
  };
  std::string_view Logical(const Key& key) const { return std::string_view(text_).substr(key.offset, key.logical); }
  std::string_view Bytes(const Key& key) const {
    return std::string_view(text_).substr(key.offset + key.logical, key.bytes);
  }
  bool Precedes(const Key& x, const Key& y) const {
    if (x.rank != y.rank) return x.rank < y.rank;
    if (const int c = Logical(x).compare(Logical(y)); c != 0) return c < 0;
    return Bytes(x) < Bytes(y);
  }
  std::string text_;
  std::vector<Key> keys_;
};

void Bind(sqlite3_stmt* stmt, int index, std::string_view text) {
  sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

std::int32_t KindOf(const NumberSet& kinds) {
  if (kinds.empty()) return sigtype::kUnknown;
  return kinds.size() == 1 ? *kinds.begin() : sigtype::kMix;
}

SPATH_OUTPUT_STATIC RawOutput(sqlite3_stmt* stmt) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = Int(stmt, 1, -1);
  if (output.logicno != -1) {
    resdb::TextToSignalTypes(View(stmt, 2), output.support);
    resdb::TextToNumbers(View(stmt, 3), output.availableinput);
  }
  return output;
}

void RawDeviceColumns(sqlite3_stmt* stmt, BASE_DEVICE_RESOURCE& device) {
  device.oid = Text(stmt, 0);
  device.name = Text(stmt, 1);
  device.model = Text(stmt, 2);
  device.ctrlstring = Text(stmt, 3);
}

// Columns 0 to 15 of a unit row, as the unit table and the wall read them.
void RawUnitColumns(sqlite3_stmt* stmt, CUBE_RESOURCE& unit) {
  unit.type = restype::kUnit;
  RawDeviceColumns(stmt, unit);
  unit.row = Int(stmt, 4);
  unit.column = Int(stmt, 5);
  unit.unitwidth = Int(stmt, 6);
  unit.unitheight = Int(stmt, 7);
  unit.index = {Int(stmt, 8), Int(stmt, 9)};
  resdb::ExtraFromText(View(stmt, 10), unit.extra);
  unit.engine = Text(stmt, 12);
  unit.mcu = Text(stmt, 13);
  unit.fpga = Text(stmt, 14);
  unit.flash = Text(stmt, 15);
}

// OIDs hashed and compared without ASCII case, as SQLite's NOCASE matches them.
struct FoldedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const {
    std::size_t hash = 14695981039346656037ull;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c)) * 1099511628211ull;
    return hash;
  }
};
struct FoldedEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return platform::EqualsNoCase(a, b); }
};

// The port rows of many devices read as the table layer reads them. Each port table is read whole, in
// stored order ("SELECT * FROM <table>;"), when the devices are many for its rows (eight rows or more per
// device by max(rowid), the table layer's measure); a device whose rows there do not come in ascending
// channels (or whose channel is not a whole number) is read again by its own statement, in channel and
// rowid order. Otherwise, when the table's index holds at most eight rows per device between the first and
// the last OID asked for (without ASCII case; counted up to that bound), one statement reads that span of
// the index ("OID BETWEEN ? AND ?") and passes over the rows of other devices in it; else per 512 devices
// one statement per table, "OID IN (...)" with the places rounded up to a power of two. Both give the rows
// in the order of the table's index (device without case, then channel); the rows of one channel of one
// device are put back in rowid order before they make records. A device's lists are then looked up by OID
// without case.
class RawPortBatch {
 public:
  static constexpr std::size_t kDevicesPerStatement = 512;
  struct Ports {
    SPATH_INPUT_LIST inputs;
    NumberSet kinds;
    SPATH_OUTPUT_LIST outputs, signalChannels, windowChannels;
    // While a table is read whole: the channel of the last row taken (of each output list), and whether
    // the device's rows must be read again by its own statement.
    std::int64_t lastInput = std::numeric_limits<std::int64_t>::min();
    std::array<std::int64_t, 3> lastOutput{std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::min()};
    bool inputsAgain = false, outputsAgain = false;
  };

  RawPortBatch(Raw& raw, const std::vector<const std::string*>& oids, bool inputs, bool outputs) {
    devices_.reserve(oids.size());
    for (const std::string* oid : oids) devices_[*oid];
    const bool scanInputs = inputs && ScansWhole(raw, "INCHANNELPORT");
    const bool scanOutputs = outputs && ScansWhole(raw, "OUTCHANNELPORT");
    if (scanInputs) ScanInputs(raw);
    if (scanOutputs) ScanOutputs(raw);
    const bool span = FindSpan();
    const bool spanInputs = inputs && !scanInputs && span && SpanPays(raw, "INCHANNELPORT");
    const bool spanOutputs = outputs && !scanOutputs && span && SpanPays(raw, "OUTCHANNELPORT");
    if (spanInputs) ReadInputs(SelectSpan(raw, "INCHANNELPORT"));
    if (spanOutputs) ReadOutputs(SelectSpan(raw, "OUTCHANNELPORT"));
    for (std::size_t first = 0; first < oids.size(); first += kDevicesPerStatement) {
      const std::size_t count = std::min(kDevicesPerStatement, oids.size() - first);
      if (inputs && !scanInputs && !spanInputs) ReadInputs(Select(raw, "INCHANNELPORT", oids, first, count));
      if (outputs && !scanOutputs && !spanOutputs) ReadOutputs(Select(raw, "OUTCHANNELPORT", oids, first, count));
    }
  }
  Ports* Find(std::string_view oid) {
    const auto found = devices_.find(oid);
    return found == devices_.end() ? nullptr : &found->second;
  }

 private:
  struct InputRow {
    std::int64_t rowid;
    std::int32_t channel;
    std::string kinds;
    std::optional<SPATH_HEADWATER> source;
    std::string desc;
    std::int32_t outputCount;
  };
  struct OutputRow {
    std::int64_t rowid;
    SPATH_OUTPUT_LIST* list;
    SPATH_OUTPUT_STATIC output;
  };

  bool ScansWhole(Raw& raw, const char* table) {
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT max(rowid) FROM ") + table + ";");
    const sqlite3_int64 rows = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    return static_cast<sqlite3_int64>(devices_.size()) * 8 >= rows;
  }
  sqlite3_stmt* Select(Raw& raw, const char* table, const std::vector<const std::string*>& oids, std::size_t first,
                       std::size_t count) {
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT *, rowid FROM ") + table + " WHERE OID IN (" +
                                       Places(std::bit_ceil(count)) + ") ORDER BY OID, CHANNEL;");
    for (std::size_t i = 0; i < count; ++i) Bind(stmt, static_cast<int>(i + 1), *oids[first + i]);
    return stmt;
  }
  // The first and the last OID asked for without ASCII case; false when there are none or one holds a NUL.
  bool FindSpan() {
    if (devices_.empty()) return false;
    spanFirst_ = spanLast_ = devices_.begin()->first;
    for (const auto& [oid, device] : devices_) {
      if (oid.find('\0') != std::string::npos) return false;
      if (platform::CompareNoCase(oid, spanFirst_) < 0) spanFirst_ = oid;
      if (platform::CompareNoCase(oid, spanLast_) > 0) spanLast_ = oid;
    }
    return true;
  }
  bool SpanPays(Raw& raw, const char* table) {
    const sqlite3_int64 bound = static_cast<sqlite3_int64>(devices_.size()) * 8;
    sqlite3_stmt* stmt =
        raw.Statement(std::string("SELECT count(*) FROM (SELECT 1 FROM ") + table + " WHERE OID BETWEEN ? AND ? LIMIT ?);");
    Bind(stmt, 1, spanFirst_);
    Bind(stmt, 2, spanLast_);
    sqlite3_bind_int64(stmt, 3, bound + 1);
    return sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int64(stmt, 0) <= bound;
  }
  sqlite3_stmt* SelectSpan(Raw& raw, const char* table) {
    sqlite3_stmt* stmt =
        raw.Statement(std::string("SELECT *, rowid FROM ") + table + " WHERE OID BETWEEN ? AND ? ORDER BY OID, CHANNEL;");
    Bind(stmt, 1, spanFirst_);
    Bind(stmt, 2, spanLast_);
    return stmt;
  }
  // The device of the current row, looked up again only when the OID changes.
  Ports* DeviceOfRow(sqlite3_stmt* stmt) {
    const std::string_view oid = View(stmt, 0);
    if (!last_ || oid != lastOid_) {
      last_ = Find(oid);
      lastOid_.assign(oid);
    }
    return last_;
  }

  // The input row of the statement, whose first columns are those of INCHANNELPORT.
  static InputRow InputOfRow(sqlite3_stmt* stmt, std::int64_t rowid, std::int32_t channel, int tableColumns) {
    InputRow row{rowid, channel, std::string(View(stmt, 5)), std::nullopt, Text(stmt, 6),
                 tableColumns > 7 ? Int(stmt, 7, 1) : 1};
    if (!IsNull(stmt, 2)) {
      const std::int32_t type = ResTypeFromName(View(stmt, 3));
      if (type != restype::kNotSupported) row.source = SPATH_HEADWATER{Text(stmt, 2), type, Int(stmt, 4)};
    }
    return row;
  }
  // Rows of one channel come together, in rowid order: the first makes the input record.
  static void AddInput(Ports& device, InputRow& row) {
    SPATH_INPUT_LIST& inputs = device.inputs;
    if (inputs.empty() || inputs.back().logicno != row.channel) {
      SPATH_INPUT_DYNAMIC& input = inputs.emplace_back();
      input.logicno = row.channel;
      resdb::TextToSignalTypes(row.kinds, input.support);
      device.kinds.insert(input.support.begin(), input.support.end());
    }
    SPATH_INPUT_DYNAMIC& input = inputs.back();
    if (row.source) input.headwater.push_back(std::move(*row.source));
    input.desc = std::move(row.desc);
    input.outputcount = row.outputCount;
  }
  // The output list the row's CHANNEL_TYPE names (0 to 2), -1 for none.
  static int ListOfRow(sqlite3_stmt* stmt) {
    const std::string_view kind = View(stmt, 4);
    return platform::EqualsNoCase(kind, "NORMAL")   ? 0
           : platform::EqualsNoCase(kind, "Signal") ? 1
           : platform::EqualsNoCase(kind, "Window") ? 2
                                                   : -1;
  }
  static SPATH_OUTPUT_LIST& ListAt(Ports& device, int list) {
    return list == 0 ? device.outputs : list == 1 ? device.signalChannels : device.windowChannels;
  }

  void ScanInputs(Raw& raw) {
    sqlite3_stmt* stmt = raw.Statement("SELECT * FROM INCHANNELPORT;");
    const int columns = sqlite3_column_count(stmt);
    last_ = nullptr;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Ports* device = DeviceOfRow(stmt);
      if (!device || device->inputsAgain) continue;
      sqlite3_int64 stored = 0;
      const int storage = StorageOf(stmt, 1, stored);
      if (storage == SQLITE_NULL) continue;
      if (storage != SQLITE_INTEGER) {
        if (sqlite3_column_int(stmt, 1) != -1) device->inputsAgain = true;
        continue;
      }
      const auto channel = static_cast<std::int32_t>(stored);
      if (channel == -1) continue;
      if (stored < device->lastInput) {
        device->inputsAgain = true;
        continue;
      }
      device->lastInput = stored;
      InputRow row = InputOfRow(stmt, 0, channel, columns);
      AddInput(*device, row);
    }
    for (auto& [oid, device] : devices_) {
      if (!device.inputsAgain) continue;
      device.inputs.clear();
      device.kinds.clear();
      sqlite3_stmt* own = raw.Statement("SELECT * FROM INCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
      Bind(own, 1, oid);
      while (sqlite3_step(own) == SQLITE_ROW) {
        if (IsNull(own, 1) || sqlite3_column_int(own, 1) == -1) continue;
        InputRow row = InputOfRow(own, 0, sqlite3_column_int(own, 1), columns);
        AddInput(device, row);
      }
    }
  }

  void ScanOutputs(Raw& raw) {
    sqlite3_stmt* stmt = raw.Statement("SELECT * FROM OUTCHANNELPORT;");
    last_ = nullptr;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Ports* device = DeviceOfRow(stmt);
      if (!device || device->outputsAgain) continue;
      const int list = ListOfRow(stmt);
      if (list < 0) continue;
      sqlite3_int64 stored = std::numeric_limits<std::int64_t>::min();  // where a row without a channel sorts
      const int storage = StorageOf(stmt, 1, stored);
      std::int64_t& last = device->lastOutput[static_cast<std::size_t>(list)];
      if ((storage != SQLITE_INTEGER && storage != SQLITE_NULL) || stored < last) {
        device->outputsAgain = true;
        continue;
      }
      last = stored;
      ListAt(*device, list).push_back(RawOutput(stmt));
    }
    for (auto& [oid, device] : devices_) {
      if (!device.outputsAgain) continue;
      device.outputs.clear();
      device.signalChannels.clear();
      device.windowChannels.clear();
      sqlite3_stmt* own = raw.Statement("SELECT * FROM OUTCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
      Bind(own, 1, oid);
      while (sqlite3_step(own) == SQLITE_ROW) {
        if (const int list = ListOfRow(own); list >= 0) ListAt(device, list).push_back(RawOutput(own));
      }
    }
  }

  void ReadInputs(sqlite3_stmt* stmt) {
    const int rowidColumn = sqlite3_column_count(stmt) - 1;
    last_ = nullptr;
    Ports* runDevice = nullptr;
    std::int32_t runChannel = 0;
    std::vector<InputRow> run;
    const auto flush = [&] {
      std::sort(run.begin(), run.end(), [](const InputRow& a, const InputRow& b) { return a.rowid < b.rowid; });
      for (InputRow& row : run) AddInput(*runDevice, row);
      run.clear();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Ports* device = DeviceOfRow(stmt);
      if (!device || IsNull(stmt, 1)) continue;
      const std::int32_t channel = sqlite3_column_int(stmt, 1);
      if (channel == -1) continue;
      if (device != runDevice || channel != runChannel) {
        if (runDevice) flush();
        runDevice = device;
        runChannel = channel;
      }
      run.push_back(InputOfRow(stmt, sqlite3_column_int64(stmt, rowidColumn), channel, rowidColumn));
    }
    if (runDevice) flush();
  }

  void ReadOutputs(sqlite3_stmt* stmt) {
    const int rowidColumn = sqlite3_column_count(stmt) - 1;
    last_ = nullptr;
    Ports* runDevice = nullptr;
    std::int32_t runChannel = 0;
    std::vector<OutputRow> run;
    const auto flush = [&] {
      std::sort(run.begin(), run.end(), [](const OutputRow& a, const OutputRow& b) { return a.rowid < b.rowid; });
      for (OutputRow& row : run) row.list->push_back(std::move(row.output));
      run.clear();
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Ports* device = DeviceOfRow(stmt);
      const int list = device ? ListOfRow(stmt) : -1;
      if (list < 0) continue;
      const std::int32_t channel = Int(stmt, 1, -1);
      if (device != runDevice || channel != runChannel) {
        if (runDevice) flush();
        runDevice = device;
        runChannel = channel;
      }
      run.push_back({sqlite3_column_int64(stmt, rowidColumn), &ListAt(*device, list), RawOutput(stmt)});
    }
    if (runDevice) flush();
  }

  std::unordered_map<std::string, Ports, FoldedHash, FoldedEqual> devices_;
  Ports* last_ = nullptr;
  std::string lastOid_;
  std::string spanFirst_, spanLast_;
};

// ---- signals ----

void InsertThroughTables(CppSQLite3DB& db) {
  CSignalResourceTable signals;
  db.BeginTransaction();
  for (int i = 0; i < kSignals; ++i) signals.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", MakeSignal(i));
  db.CommitTransaction();
}

// The raw twins of the table layer's insert, both inside one transaction: "raw" wraps each row in a
// savepoint of its own, as the table layer applies every write whole or not at all; "raw_plain" inserts
// the rows straight into the transaction, as hand-written code that needs no per-row rollback would.
void InsertRaw(sqlite3* db, bool savepointPerRow) {
  Raw raw(db);
  raw.Run("BEGIN");
  for (int i = 0; i < kSignals; ++i) {
    const auto signal = MakeSignal(i);
    if (savepointPerRow) raw.Run("SAVEPOINT w");
    sqlite3_stmt* stmt = raw.Statement(
        "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL, EXTRA, GROUPID, ATTACHAUDIO, SOUNDCHANNELS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const std::string extra = resdb::ExtraToText(signal->extra);
    Bind(stmt, 1, signal->oid);
    Bind(stmt, 2, signal->name);
    Bind(stmt, 3, SignalTypeToText(signal->output));
    Bind(stmt, 4, signal->model);
    Bind(stmt, 5, extra);
    Bind(stmt, 6, "ZEMB_SIGNAL.ROOT.ID");
    Bind(stmt, 7, BoolToText(signal->AttachAudo));
    sqlite3_bind_int(stmt, 8, signal->SoundChannels);
    if (sqlite3_step(stmt) != SQLITE_DONE) std::abort();
    if (savepointPerRow) raw.Run("RELEASE SAVEPOINT w");
  }
  raw.Run("COMMIT");
}

std::shared_ptr<SIGNAL_RESOURCE> RawSignal(sqlite3_stmt* stmt) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  signal->type = restype::kSignal;
  signal->oid = Text(stmt, 0);
  signal->name = Text(stmt, 1);
  signal->output = SignalTypeFromText(View(stmt, 2));
  signal->model = Text(stmt, 3);
  resdb::ExtraFromText(View(stmt, 4), signal->extra);
  signal->AttachAudo = TextToBool(View(stmt, 6));
  signal->SoundChannels = Int(stmt, 7);
  return signal;
}

// The page of signals after anchor, by the page statement the signal table runs.
std::size_t ListSignalPageRaw(Raw& raw, const char* anchor, int limit) {
  sqlite3_stmt* stmt = raw.Statement(
      "SELECT * FROM ZEMB_SIGNAL WHERE NAME COLLATE StrCmpLogical > ? ORDER BY NAME COLLATE StrCmpLogical LIMIT ?");
  Bind(stmt, 1, anchor);
  sqlite3_bind_int(stmt, 2, limit);
  LORQ_RESOURCE_LIST out;
  while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(RawSignal(stmt));
  return out.size();
}

// Every signal in natural order of names, sorted in the program as the table layer sorts them.
std::size_t ListAllSignalsRaw(Raw& raw) {
  sqlite3_stmt* stmt = raw.Statement("SELECT * FROM ZEMB_SIGNAL;");
  LORQ_RESOURCE_LIST out;
  RawNameKeys names;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    out.push_back(RawSignal(stmt));
    names.Add(stmt, 1);
  }
  names.Sort(out);
  return out.size();
}

Store& FilledStore() {
  static Store store;
  static const bool filled = (InsertThroughTables(store.db), true);
  (void)filled;
  return store;
}

enum class InsertWay { kTables, kRawSavepoints, kRawPlain };

void BM_InsertSignals(benchmark::State& state, InsertWay way) {
  for (auto _ : state) {
    state.PauseTiming();
    auto store = std::make_unique<Store>();
    state.ResumeTiming();
    if (way == InsertWay::kTables)
      InsertThroughTables(store->db);
    else
      InsertRaw(store->db.Handle(), way == InsertWay::kRawSavepoints);
    state.PauseTiming();
    store.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kSignals);
}

void BM_ListAllSignals(benchmark::State& state, bool raw) {
  Store& store = FilledStore();
  CSignalResourceTable signals;
  Raw rawDb(store.db.Handle());
  for (auto _ : state) {
    if (raw) {
      benchmark::DoNotOptimize(ListAllSignalsRaw(rawDb));
    } else {
      LORQ_RESOURCE_LIST out;
      signals.ListAll(store.db, kAdminOid, true, out);
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSignals);
}

void BM_ListSignalPage(benchmark::State& state, bool raw) {
  Store& store = FilledStore();
  CSignalResourceTable signals;
  Raw rawDb(store.db.Handle());
  for (auto _ : state) {
    if (raw) {
      benchmark::DoNotOptimize(ListSignalPageRaw(rawDb, "Signal5000", kPage));
    } else {
      LORQ_RESOURCE_LIST out;
      signals.ListPage(store.db, kAdminOid, "Signal5000", false, kPage, true, out);
      benchmark::DoNotOptimize(out.size());
    }
  }
  state.SetItemsProcessed(state.iterations() * kPage);
}

// ---- a wall of display units with their ports ----

constexpr int kWallUnits = 100;
constexpr char kWallOid[] = "ZEMB_VWALL.wall";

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

void RawWallRow(sqlite3_stmt* stmt, WALL_RESOURCE& wall) {
  wall.type = restype::kWall;
  wall.oid = Text(stmt, 0);
  wall.name = Text(stmt, 1);
  wall.row = Int(stmt, 2);
  wall.column = Int(stmt, 3);
  wall.unitwidth = Int(stmt, 4);
  wall.unitheight = Int(stmt, 5);
  wall.syncStartIndex = {Int(stmt, 7, -1), Int(stmt, 8, -1)};
  wall.wallwidth = Int(stmt, 9);
  wall.wallheight = Int(stmt, 10);
}

void RawWallProcessors(Raw& raw, WALL_RESOURCE& wall) {
  sqlite3_stmt* stmt = raw.Statement(
      "SELECT VWALL_BHPROC_INFO.PROC_ID, VWALL_BHPROC_INFO.BEGIN_X, VWALL_BHPROC_INFO.BEGIN_Y, "
      "VWALL_BHPROC_INFO.END_X, VWALL_BHPROC_INFO.END_Y FROM VWALL_BHPROC_INFO "
      "INNER JOIN ZEMB_PROCESSOR ON ZEMB_PROCESSOR.OID = VWALL_BHPROC_INFO.PROC_ID WHERE VWALL_BHPROC_INFO.OID = ? "
      "ORDER BY VWALL_BHPROC_INFO.rowid;");
  Bind(stmt, 1, wall.oid);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (IsNull(stmt, 0)) continue;
    WALL_PRO_ITEM entry;
    entry.oid = Text(stmt, 0);
    entry.beginindex = {Int(stmt, 1), Int(stmt, 2)};
    entry.endindex = {Int(stmt, 3), Int(stmt, 4)};
    sqlite3_stmt* boards = raw.Statement(
        "SELECT IP, SLOT, CHANNEL, X, Y FROM VWALL_SIGBORADS WHERE WALL_ID = ? AND PROC_ID = ? AND BORAD_TYPE = ? "
        "ORDER BY rowid;");
    Bind(boards, 1, wall.oid);
    Bind(boards, 2, entry.oid);
    Bind(boards, 3, "NORMAL");
    while (sqlite3_step(boards) == SQLITE_ROW) {
      if (IsNull(boards, 0)) continue;
      entry.display.push_back({Text(boards, 0), {Int(boards, 3), Int(boards, 4)}, Int(boards, 1), Int(boards, 2)});
    }
    wall.pro.push_back(std::move(entry));
  }
}

void RawWallUnits(Raw& raw, WALL_RESOURCE& wall) {
  sqlite3_stmt* stmt = raw.Statement(
      "SELECT VWALL_UNIT_INFO.CUBE_ID, VWALL_UNIT_INFO.X, VWALL_UNIT_INFO.Y FROM VWALL_UNIT_INFO "
      "INNER JOIN ZEMB_UNIT ON ZEMB_UNIT.OID = VWALL_UNIT_INFO.CUBE_ID WHERE VWALL_UNIT_INFO.OID = ? "
      "ORDER BY VWALL_UNIT_INFO.rowid;");
  Bind(stmt, 1, wall.oid);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (!IsNull(stmt, 0)) wall.lsp.push_back({Text(stmt, 0), {Int(stmt, 1), Int(stmt, 2)}});
  }
}

// The wall with its units and processors by the wall table's statements, then its units as the unit table
// lists them by OID: one statement with a place per unit, and their port rows in one batch, all in one read
// transaction.
std::size_t ReadWallRaw(Raw& raw) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  sqlite3_stmt* stmt = raw.Statement("SELECT * FROM ZEMB_VWALL WHERE OID = ?;");
  Bind(stmt, 1, kWallOid);
  if (sqlite3_step(stmt) != SQLITE_ROW) return 0;
  RawWallRow(stmt, *wall);
  RawWallUnits(raw, *wall);
  RawWallProcessors(raw, *wall);

  raw.Run("BEGIN");
  LORQ_RESOURCE_LIST units;
  stmt = raw.Statement("SELECT * FROM ZEMB_UNIT WHERE OID IN (" + Places(wall->lsp.size()) + ");");
  for (std::size_t i = 0; i < wall->lsp.size(); ++i) Bind(stmt, static_cast<int>(i + 1), wall->lsp[i].oid);
  std::vector<const std::string*> oids;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    RawUnitColumns(stmt, *unit);
    units.push_back(std::move(unit));
    oids.push_back(&units.back()->oid);
  }
  RawPortBatch ports(raw, oids, true, true);
  for (const LORQ_RESOURCE_PTR& record : units) {
    auto& unit = static_cast<CUBE_RESOURCE&>(*record);
    if (RawPortBatch::Ports* found = ports.Find(unit.oid)) {
      unit.inport = std::move(found->inputs);
      unit.outport = std::move(found->outputs);
      unit.signalchannel = std::move(found->signalChannels);
      unit.wndchannel = std::move(found->windowChannels);
    }
  }
  raw.Run("COMMIT");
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
  Raw rawDb(store.db.Handle());
  for (auto _ : state) {
    const std::size_t read = raw ? ReadWallRaw(rawDb) : ReadWallThroughTables(store.db);
    if (read != 2 * kWallUnits) state.SkipWithError("the wall did not read back whole");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kWallUnits);
}

// ---- every type through the provider ----

// How many resources of each stored type a mixed store of 10,000 holds; other sizes scale every count.
// Listed in the order they are added: what a record refers to is added before it (signals before the
// devices they feed, units before their walls).
const std::vector<std::pair<std::int32_t, int>>& MixedCounts() {
  static const std::vector<std::pair<std::int32_t, int>> counts = {
      {restype::kGroup, 300},        {restype::kUser, 100},        {restype::kSignal, 5000},
      {restype::kMatrix, 500},       {restype::kMDevice, 300},     {restype::kDvs, 100},
      {restype::kNDecollator, 100},  {restype::kDistributor, 100}, {restype::kProcessor, 200},
      {restype::kUnit, 2000},        {restype::kPreview, 100},     {restype::kLabelBox, 100},
      {restype::kWall, 50},          {restype::kScene, 500},       {restype::kScheme, 200},
      {restype::kSignalPool, 200},   {restype::kMDeviceLayout, 50}, {restype::kResourceServer, 100}};
  return counts;
}
constexpr int kMixedBase = 10000;
// The store also holds the seeded administrator and the root group of every type.
constexpr std::size_t kSeededRows = 1 + 25;
constexpr std::size_t kMixedRows = kMixedBase + kSeededRows;

int ScaledCount(int count, int resources) {
  return static_cast<int>((static_cast<long long>(count) * resources + kMixedBase / 2) / kMixedBase);
}

// Every wall takes kWallRows x kWallColumns units: unit i stands at its place in wall i / kUnitsPerWall.
constexpr int kWallRows = 5;
constexpr int kWallColumns = 8;
constexpr int kUnitsPerWall = kWallRows * kWallColumns;

// The records of a mixed store of resources in all, each valid for the signal-path graph: every cable comes
// from a stored signal or from an output its matrix has, every unit stands inside the rows and columns of
// the wall that lists it.
class MixedRecords {
 public:
  explicit MixedRecords(int resources) {
    for (const auto& [type, count] : MixedCounts()) counts_[type] = ScaledCount(count, resources);
  }
  int Count(std::int32_t type) const { return counts_.at(type); }

  LORQ_RESOURCE_PTR Make(std::int32_t type, int i) const {
    LORQ_RESOURCE_PTR record;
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
      case restype::kWall: record = Wall(i); break;
      case restype::kMatrix: record = FedDevice(std::make_shared<MATRIX_RESOURCE>(), i); break;
      case restype::kMDevice:
      case restype::kPreview: record = FedDevice(std::make_shared<MDEVICE_RESOURCE>(), i); break;
      case restype::kDvs: record = FedDevice(std::make_shared<DVS_RESOURCE>(), i); break;
      case restype::kNDecollator: record = FedDevice(std::make_shared<NDECOLLATOR_RESOURCE>(), i); break;
      case restype::kDistributor: record = FedDevice(std::make_shared<DISTRIBUTOR_RESOURCE>(), i); break;
      case restype::kLabelBox: record = FedDevice(std::make_shared<MARK_BOX_RESOURCE>(), i); break;
      case restype::kProcessor: {
        auto processor = std::make_shared<PROCESSOR_RESOURCE>();
        processor->display = {{"10.0.0.5", {0, 0}, 1, 1}, {"10.0.0.5", {1, 0}, 1, 2}};
        processor->inport = {MakeInput(1, {})};
        processor->outport = {MakeOutput(1)};
        record = processor;
        break;
      }
      case restype::kUnit: record = Unit(i); break;
      case restype::kMDeviceLayout: record = std::make_shared<MDEVICE_LAYOUT_RESOURCE>(); break;
      case restype::kResourceServer: record = std::make_shared<Z3RD_RESOURCE_SERVER>(); break;
      default: record = std::make_shared<LORQ_RESOURCE>();
    }
    record->type = type;
    record->oid = OidOf(type, i);
    record->name = "Item" + std::to_string(i);
    return record;
  }

 private:
  static std::string OidOf(std::int32_t type, int i) { return ResTypeToName(type) + "." + std::to_string(i); }
  std::string SignalOid(int i) const { return OidOf(restype::kSignal, i % std::max(1, Count(restype::kSignal))); }

  // A device of the matrix family whose first input is fed by a stored signal.
  template <class Record>
  std::shared_ptr<Record> FedDevice(std::shared_ptr<Record> device, int i) const {
    device->model = "model";
    device->ctrlstring = "COM3";
    device->extra = {{"ip", "10.0.0.1"}};
    device->inport = {MakeInput(1, {{SignalOid(i), restype::kSignal, -1}}), MakeInput(2, {})};
    if constexpr (std::is_base_of_v<MATRIX_RESOURCE, Record>) device->outport = {MakeOutput(1), MakeOutput(2)};
    return device;
  }

  // A unit at its place in its wall, its first input fed by an output of a stored matrix and by a signal.
  std::shared_ptr<CUBE_RESOURCE> Unit(int i) const {
    auto unit = MakeUnit(i);
    const int place = i % kUnitsPerWall;
    unit->index = {place % kWallColumns, place / kWallColumns};
    std::vector<SPATH_HEADWATER> sources{{SignalOid(i + 1), restype::kSignal, -1}};
    if (const int matrices = Count(restype::kMatrix))
      sources.insert(sources.begin(), {OidOf(restype::kMatrix, i % matrices), restype::kMatrix, 1 + i % 2});
    unit->inport.front().headwater = std::move(sources);
    return unit;
  }

  // A wall of kWallRows x kWallColumns with the units that stand in it.
  std::shared_ptr<WALL_RESOURCE> Wall(int i) const {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->row = kWallRows;
    wall->column = kWallColumns;
    wall->unitwidth = 1920;
    wall->unitheight = 1080;
    for (int unit = i * kUnitsPerWall; unit < std::min((i + 1) * kUnitsPerWall, Count(restype::kUnit)); ++unit) {
      const int place = unit % kUnitsPerWall;
      wall->lsp.push_back({OidOf(restype::kUnit, unit), {place % kWallColumns, place / kWallColumns}});
    }
    return wall;
  }

  std::map<std::int32_t, int> counts_;
};

// Adds a mixed store of resources to the store at path through the provider; false when that fails.
bool FillMixedStore(const std::string& path, int resources = kMixedBase) {
  const auto provider = CResDB::CreateBuiltIn(&path);
  if (!provider) return false;
  const auto& t = provider->Table();
  CppSQLite3DB* db = t.ResDBOpenConnection();
  if (!db) return false;
  const MixedRecords records(resources);
  bool added = true;
  for (const auto& [type, count] : MixedCounts()) {
    const std::string group = type == restype::kGroup ? "ZEMB_SIGNAL.ROOT.ID" : GetTypeRootIdName(type);
    for (int i = 0; i < records.Count(type) && added; ++i) {
      RESULT_PAIR result;
      t.ResDBAddRes(db, kAdminOid, group, records.Make(type, i), result);
      added = result.Succeeded();
      if (!added) {
        std::fprintf(stderr, "adding %s failed: 0x%llx\n", ResTypeToName(type).c_str(),
                     static_cast<unsigned long long>(result.Value()));
      }
    }
  }

  return t.ResDBCloseConnection(db).Succeeded() && added;
}

struct MixedStore {
  MixedStore() {
    if (!FillMixedStore(store.File())) std::abort();
    provider = CResDB::CreateBuiltIn(&store.File());
    if (!provider) std::abort();
  }
  Store store;
  std::shared_ptr<CResDB> provider;
};

MixedStore& Mixed() {
  static MixedStore mixed;
  return mixed;
}

// One raw reader per stored type: the main rows sorted in natural order with the child rows of each record
// read by the statements the table layer runs; the port rows of all the listed devices after their rows in
// one batch (RawPortBatch), as the table layer reads them, the whole listing in one read transaction.
class RawLister {
 public:
  explicit RawLister(sqlite3* db) : db_(db), raw_(db) {}

  std::size_t ListAll(std::int32_t type) {
    const std::string sql = "SELECT * FROM " + ResTypeToName(type) + ";";
    sqlite3_stmt*& stmt = listings_[type];
    if (!stmt && sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
      std::abort();
    sqlite3_reset(stmt);
    const unsigned ports = PortTablesOf(type);
    if (ports) raw_.Run("BEGIN");
    LORQ_RESOURCE_LIST out;
    RawNameKeys names;
    const int nameColumn = NameColumn(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      out.push_back(Read(type, stmt));
      names.Add(stmt, nameColumn);
    }
    names.Sort(out);
    if (ports) {
      AttachPorts(type, ports, out);
      if (type == restype::kProcessor) AttachBoards(out);
      raw_.Run("COMMIT");
    }
    return out.size();
  }

  static int NameColumn(sqlite3_stmt* stmt) {
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (std::string_view(sqlite3_column_name(stmt, i)) == "NAME") return i;
    }
    std::abort();
  }

  ~RawLister() {
    for (auto& [type, stmt] : listings_) sqlite3_finalize(stmt);
  }

 private:
  LORQ_RESOURCE_PTR Read(std::int32_t type, sqlite3_stmt* s) {
    switch (type) {
      case restype::kGroup: {
        auto group = Base<GROUP_RESOURCE>(type, s);
        group->leaf = ResTypeFromName(View(s, 2));
        return group;
      }
      case restype::kUser: {
        auto user = Base<USER_RESOURCE>(type, s);
        user->password = Text(s, 2);
        user->priority = Int(s, 3);
        user->allowrepeat = TextToBool(View(s, 4));
        resdb::PermissionFromText(View(s, 5), user->permission);
        resdb::ExtraFromText(View(s, 6), user->extra);
        std::int32_t* options[] = {&user->walloption, &user->signaloption, &user->modeoption, &user->planoption,
                                   &user->mdeviceoption};
        for (int i = 0; i < 5; ++i) *options[i] = 8 + i < sqlite3_column_count(s) ? Int(s, 8 + i) : 0;
        return user;
      }
      case restype::kSignal: return RawSignal(s);
      case restype::kScene: return Scene(s);
      case restype::kScheme: {
        auto scheme = Base<PLAN_RESOURCE>(type, s);
        scheme->manual = TextToBool(View(s, 2));
        scheme->repeat = TextToBool(View(s, 3));
        resdb::WeekFromText(View(s, 4), scheme->week);
        scheme->schedule = Text(s, 5);
        scheme->wallid = Text(s, 6);
        sqlite3_stmt* steps = Child("SELECT TYPE, MILLISECONDS, RESOURCE_ID FROM SCHEME_EVENT WHERE OID = ? ORDER BY rowid;",
                                    scheme->oid);
        while (sqlite3_step(steps) == SQLITE_ROW) {
          if (!IsNull(steps, 2))
            scheme->sequence.push_back({PlanActionNames().CodeOf(View(steps, 0)), Int(steps, 1), Text(steps, 2)});
        }
        return scheme;
      }
      case restype::kSignalPool: {
        auto pool = Base<SIGNALPOOL_RESOURCE>(type, s);
        pool->milliseconds = Int(s, 2);
        sqlite3_stmt* rows = Child("SELECT SIGNAL_ID FROM SIGNALCIRCLELIST WHERE OID = ? ORDER BY rowid;", pool->oid);
        while (sqlite3_step(rows) == SQLITE_ROW) {
          if (!IsNull(rows, 0)) pool->signal.push_back(Text(rows, 0));
        }
        return pool;
      }
      case restype::kWall: {
        auto wall = std::make_shared<WALL_RESOURCE>();
        RawWallRow(s, *wall);
        RawWallUnits(raw_, *wall);
        RawWallProcessors(raw_, *wall);
        return wall;
      }
      case restype::kMatrix: return Matrix(std::make_shared<MATRIX_RESOURCE>(), type, s);
      case restype::kDvs: return Matrix(std::make_shared<DVS_RESOURCE>(), type, s);
      case restype::kDistributor: return Matrix(std::make_shared<DISTRIBUTOR_RESOURCE>(), type, s);
      case restype::kLabelBox: return Matrix(std::make_shared<MARK_BOX_RESOURCE>(), type, s);
      case restype::kNDecollator: {
        auto decollator = std::make_shared<NDECOLLATOR_RESOURCE>();
        Matrix(decollator, type, s);
        Decollator(*decollator);
        return decollator;
      }
      case restype::kMDevice:
      case restype::kPreview: {
        auto device = std::make_shared<MDEVICE_RESOURCE>();
        device->type = type;
        RawDeviceColumns(s, *device);
        resdb::ExtraFromText(View(s, 4), device->extra);
        return device;
      }
      case restype::kProcessor: return Processor(s);
      case restype::kUnit: {
        auto unit = std::make_shared<CUBE_RESOURCE>();
        RawUnitColumns(s, *unit);
        return unit;
      }
      case restype::kMDeviceLayout: {
        auto layout = Base<MDEVICE_LAYOUT_RESOURCE>(type, s);
        layout->row = Int(s, 2);
        layout->column = Int(s, 3);
        sqlite3_stmt* rows = Child(
            "SELECT DEV_ID, BEGIN_X, BEGIN_Y, END_X, END_Y FROM MDEVICE_POSITION WHERE OID = ? ORDER BY rowid;",
            layout->oid);
        while (sqlite3_step(rows) == SQLITE_ROW) {
          if (!IsNull(rows, 0))
            layout->device.push_back({Text(rows, 0), {Int(rows, 1), Int(rows, 2)}, {Int(rows, 3), Int(rows, 4)}});
        }
        return layout;
      }
      case restype::kResourceServer: {
        auto server = Base<Z3RD_RESOURCE_SERVER>(type, s);
        server->model = Text(s, 2);
        resdb::ExtraFromText(View(s, 3), server->extra);
        return server;
      }
      default: std::abort();
    }
  }

  static constexpr unsigned kInputRows = 1, kOutputRows = 2;
  static unsigned PortTablesOf(std::int32_t type) {
    switch (type) {
      case restype::kMDevice:
      case restype::kPreview: return kInputRows;
      case restype::kMatrix:
      case restype::kDvs:
      case restype::kDistributor:
      case restype::kLabelBox:
      case restype::kNDecollator:
      case restype::kProcessor:
      case restype::kUnit: return kInputRows | kOutputRows;
      default: return 0;
    }
  }

  void AttachPorts(std::int32_t type, unsigned tables, LORQ_RESOURCE_LIST& out) {
    std::vector<const std::string*> oids;
    oids.reserve(out.size());
    for (const LORQ_RESOURCE_PTR& record : out) oids.push_back(&record->oid);
    RawPortBatch batch(raw_, oids, tables & kInputRows, tables & kOutputRows);
    for (std::size_t i = 0; i < out.size(); ++i) {
      RawPortBatch::Ports* ports = batch.Find(out[i]->oid);
      if (!ports) continue;
      if (type == restype::kUnit) {
        auto& unit = static_cast<CUBE_RESOURCE&>(*out[i]);
        unit.inport = std::move(ports->inputs);
        unit.outport = std::move(ports->outputs);
        unit.signalchannel = std::move(ports->signalChannels);
        unit.wndchannel = std::move(ports->windowChannels);
      } else if (type == restype::kProcessor) {
        auto& processor = static_cast<PROCESSOR_RESOURCE&>(*out[i]);
        processor.inport = std::move(ports->inputs);
        processor.outport = std::move(ports->outputs);
      } else {
        auto& device = static_cast<MDEVICE_RESOURCE&>(*out[i]);
        device.output = KindOf(ports->kinds);
        device.inport = std::move(ports->inputs);
        device.inportcount = static_cast<std::int32_t>(device.inport.size());
        if (auto* matrix = RecordCast<MATRIX_RESOURCE>(&device)) {
          matrix->outport = std::move(ports->outputs);
          matrix->outportcount = static_cast<std::int32_t>(matrix->outport.size());
        }
      }
    }
  }

  template <class Record>
  static std::shared_ptr<Record> Base(std::int32_t type, sqlite3_stmt* s) {
    auto record = std::make_shared<Record>();
    record->type = type;
    record->oid = Text(s, 0);
    record->name = Text(s, 1);
    return record;
  }

  sqlite3_stmt* Child(const char* sql, const std::string& oid) {
    sqlite3_stmt* stmt = raw_.Statement(sql);
    Bind(stmt, 1, oid);
    return stmt;
  }

  template <class Record>
  std::shared_ptr<Record> Matrix(std::shared_ptr<Record> device, std::int32_t type, sqlite3_stmt* s) {
    device->type = type;
    RawDeviceColumns(s, *device);
    resdb::ExtraFromText(View(s, 4), device->extra);
    return device;
  }

  void Decollator(NDECOLLATOR_RESOURCE& device) {
    sqlite3_stmt* rows =
        Child("SELECT [ROW], [COLUMN], OUTPORT FROM NDECOLLATOR WHERE OID = ? ORDER BY OUTPORT ASC;", device.oid);
    while (sqlite3_step(rows) == SQLITE_ROW) {
      DECOLLATOR_ITEM item{Int(rows, 0, -1), Int(rows, 1, -1), Int(rows, 2, -1), {}};
      if (item.row == -1 || item.column == -1 || item.outport == -1) continue;
      sqlite3_stmt* windows = Child(
          "SELECT INPORT, [LEFT], TOP, WIDTH, HEIGHT FROM NDECOLLATOR_WINDOW WHERE OID = ? AND OUTPORT = ? "
          "ORDER BY INPORT ASC;",
          device.oid);
      sqlite3_bind_int(windows, 2, item.outport);
      while (sqlite3_step(windows) == SQLITE_ROW) {
        const DECOLLATOR_WINDOW window{Int(windows, 0, -1),
                                       {Int(windows, 1, -1), Int(windows, 2, -1), Int(windows, 3, -1), Int(windows, 4, -1)}};
        if (window.inport != -1 && window.wndrect.left != -1 && window.wndrect.top != -1 &&
            window.wndrect.width != -1 && window.wndrect.height != -1)
          item.window.push_back(window);
      }
      device.decollator.push_back(std::move(item));
    }
  }

  LORQ_RESOURCE_PTR Processor(sqlite3_stmt* s) {
    auto processor = std::make_shared<PROCESSOR_RESOURCE>();
    processor->type = restype::kProcessor;
    RawDeviceColumns(s, *processor);
    processor->commversion = Text(s, 4);
    processor->row = Int(s, 5);
    processor->column = Int(s, 6);
    processor->unitwidth = Int(s, 7);
    processor->unitheight = Int(s, 8);
    processor->beginindex = {Int(s, 9), Int(s, 10)};
    processor->endindex = {Int(s, 11), Int(s, 12)};
    return processor;  // its boards come with those of the whole listing (AttachBoards)
  }

  // The boards of the listed processors, after their rows, as the processor table reads them: the table
  // whole when the processors are many for its rows (eight rows per processor), else one statement per 512
  // processors, "OID IN (...)" with the places rounded up to a power of two; rows in stored order.
  void AttachBoards(const LORQ_RESOURCE_LIST& out) {
    std::unordered_map<std::string_view, PROCESSOR_RESOURCE*, FoldedHash, FoldedEqual> byOid;
    std::vector<const std::string*> oids;
    for (const auto& record : out) {
      auto* processor = static_cast<PROCESSOR_RESOURCE*>(record.get());
      if (byOid.emplace(processor->oid, processor).second) oids.push_back(&processor->oid);
    }
    if (oids.empty()) return;
    const auto take = [&](sqlite3_stmt* boards) {
      while (sqlite3_step(boards) == SQLITE_ROW) {
        const auto found = byOid.find(View(boards, 0));
        if (found == byOid.end() || IsNull(boards, 1)) continue;
        PROCESSOR_RESOURCE& processor = *found->second;
        const std::string_view kind = View(boards, 6);
        if (kind == "COLLECT") {
          processor.collect.push_back(Text(boards, 1));
          continue;
        }
        auto* list = kind == "NORMAL" ? &processor.display : kind == "DISP_BAK" ? &processor.displaybackup : nullptr;
        if (list) list->push_back({Text(boards, 1), {Int(boards, 4), Int(boards, 5)}, Int(boards, 2), Int(boards, 3)});
      }
    };
    constexpr char kBoards[] = "SELECT OID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE FROM BHPROCESSOR_SIGBORADS";
    sqlite3_stmt* rows = raw_.Statement("SELECT max(rowid) FROM BHPROCESSOR_SIGBORADS;");
    const sqlite3_int64 stored = sqlite3_step(rows) == SQLITE_ROW ? sqlite3_column_int64(rows, 0) : 0;
    if (static_cast<sqlite3_int64>(oids.size()) * 8 >= stored) {
      take(raw_.Statement(std::string(kBoards) + " ORDER BY rowid;"));
      return;
    }
    for (std::size_t first = 0; first < oids.size(); first += 512) {
      const std::size_t count = std::min<std::size_t>(512, oids.size() - first);
      sqlite3_stmt* boards =
          raw_.Statement(std::string(kBoards) + " WHERE OID IN (" + Places(std::bit_ceil(count)) + ") ORDER BY rowid;");
      for (std::size_t i = 0; i < count; ++i) Bind(boards, static_cast<int>(i + 1), *oids[first + i]);
      take(boards);
    }
  }

  LORQ_RESOURCE_PTR Scene(sqlite3_stmt* s) {
    auto scene = Base<MODE_RESOURCE>(restype::kScene, s);
    scene->wallid = Text(s, 2);
    scene->desktopmode = TextToBool(View(s, 3));
    scene->closeDesktopType = Int(s, 4);
    std::map<std::string, std::vector<MODE_WINDOW>*> targets;
    sqlite3_stmt* walls = Child(
        "SELECT WALL_ID, CLOSED_WND_TYPE, CLEAR_AREA, CUBE_DESKTOP_MODE FROM ZEMB_MODE_SUBWALL WHERE OID = ? "
        "ORDER BY rowid;",
        scene->oid);
    while (sqlite3_step(walls) == SQLITE_ROW) {
      if (IsNull(walls, 0)) continue;
      MODE_SUBWALL_ITEM entry;
      entry.wallid = Text(walls, 0);
      resdb::TextToWindowTypes(View(walls, 1), entry.closedwndtype);
      resdb::TextToRects(View(walls, 2), entry.cleararea);
      resdb::CubeDesktopFromText(View(walls, 3), entry.CubeDesktop);
      scene->slavemode.push_back(std::move(entry));
    }
    for (auto& entry : scene->slavemode) targets.emplace(entry.wallid, &entry.window);
    targets[scene->wallid] = &scene->window;
    targets[""] = &scene->window;
    sqlite3_stmt* windows = Child(
        "SELECT PARAM_FILE, GROUP_ID, WINDOW_TYPE, [LEFT], TOP, WIDTH, HEIGHT, DESKTOP_TYPE, Z_ORDER, LOOP, CUBE, "
        "SPATH_ROAD, WALL_ID FROM SCENE_WINDOW WHERE OID = ? ORDER BY rowid;",
        scene->oid);
    while (sqlite3_step(windows) == SQLITE_ROW) {
      if (IsNull(windows, 11)) continue;
      const auto target = targets.find(IsNull(windows, 12) ? scene->wallid : Text(windows, 12));
      if (target == targets.end()) continue;
      MODE_WINDOW window;
      window.paramfile = Text(windows, 0);
      window.groupid = Text(windows, 1);
      window.type = WindowTypeFromText(View(windows, 2));
      window.wndrect = {Int(windows, 3), Int(windows, 4), Int(windows, 5), Int(windows, 6)};
      window.WallDesktopmode = Int(windows, 7);
      window.zorder = Int(windows, 8);
      window.loop = Int(windows, 9);
      window.cube = Int(windows, 10);
      resdb::SpathRoadsFromText(View(windows, 11), window.spathroad);
      target->second->push_back(std::move(window));
    }
    resdb::TextToWindowTypes(View(s, 5), scene->closedwndtype);
    resdb::TextToRects(View(s, 6), scene->cleararea);
    resdb::CubeDesktopFromText(View(s, 7), scene->CubeDesktop);
    resdb::NestedMapFromText(View(s, 8), scene->extra);
    resdb::TextToUInts(View(s, 10), scene->ModeMDeviceVideoClose);
    resdb::TextToUInts(View(s, 11), scene->ModeMDeviceAudioClose);
    return scene;
  }

  sqlite3* db_;
  Raw raw_;
  std::map<std::int32_t, sqlite3_stmt*> listings_;
};

// A signal by OID; apart, so that instruction counts can be taken of it alone.
[[gnu::noinline]] LORQ_RESOURCE_PTR GetSignalRaw(Raw& raw, const std::string& oid) {
  sqlite3_stmt* stmt = raw.Statement("SELECT * FROM ZEMB_SIGNAL WHERE OID = ?;");
  Bind(stmt, 1, oid);
  LORQ_RESOURCE_PTR signal;
  if (sqlite3_step(stmt) == SQLITE_ROW) signal = RawSignal(stmt);
  sqlite3_reset(stmt);
  return signal;
}

// One resource by OID on a private connection, as the plan runner and the window engine ask for them.
void BM_ProviderGetResource(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  CppSQLite3DB rawDb;
  rawDb.Open(mixed.store.File());
  Raw rawStatements(rawDb.Handle());
  int i = 0;
  for (auto _ : state) {
    const std::string oid = "ZEMB_SIGNAL." + std::to_string(i++ % 5000);
    if (raw) {
      benchmark::DoNotOptimize(GetSignalRaw(rawStatements, oid));
    } else {
      benchmark::DoNotOptimize(mixed.provider->GetResource(restype::kSignal, true, 0, 0, oid));
    }
  }
}

void BM_ProviderListAllTypes(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  CppSQLite3DB rawDb;
  rawDb.Open(mixed.store.File());
  RawLister lister(rawDb.Handle());
  for (auto _ : state) {
    std::size_t listed = 0;
    for (const auto& [type, name] : ResourceTypeNames().Rows()) {
      if (!resdb::HasOwnTable(type)) continue;
      if (raw) {
        listed += lister.ListAll(type);
      } else {
        LORQ_RESOURCE_LIST out;
        mixed.provider->Table().ResDBListAll(nullptr, kAdminOid, type, true, out);
        listed += out.size();
      }
    }
    if (listed != kMixedRows) state.SkipWithError("the listing missed resources");
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

template <class Fn>
void Register(const char* name, Fn fn, int iterations = 0) {
  for (const bool raw : {false, true}) {
    auto* b = benchmark::RegisterBenchmark((std::string(name) + (raw ? "/raw" : "/table")).c_str(), fn, raw)
                  ->Repetitions(kRatioRepetitions)
                  ->Unit(benchmark::kMicrosecond);
    if (iterations) b->Iterations(iterations);
  }
}
}  // namespace

// With --fill_store=PATH [--resources=N], adds a mixed store of N resources (default 10,000) to the store
// at PATH (the start-up benchmark's stores) and runs nothing else.
int main(int argc, char** argv) {
  constexpr std::string_view kFill = "--fill_store=";
  constexpr std::string_view kResources = "--resources=";
  if ((argc == 2 || argc == 3) && std::string_view(argv[1]).starts_with(kFill)) {
    int resources = kMixedBase;
    if (argc == 3) {
      const std::string_view count(argv[2]);
      const auto parsed = std::from_chars(count.data() + std::min(count.size(), kResources.size()),
                                          count.data() + count.size(), resources);
      if (!count.starts_with(kResources) || parsed.ec != std::errc() || parsed.ptr != count.data() + count.size() ||
          resources < 0) {
        std::fprintf(stderr, "--resources takes a number of resources\n");
        return 1;
      }
    }
    if (FillMixedStore(std::string(argv[1] + kFill.size()), resources)) return 0;
    std::fprintf(stderr, "the store could not be filled\n");
    return 1;
  }
  for (const auto& [suffix, way] : {std::pair{"table", InsertWay::kTables}, std::pair{"raw", InsertWay::kRawSavepoints},
                                    std::pair{"raw_plain", InsertWay::kRawPlain}}) {
    benchmark::RegisterBenchmark((std::string("InsertSignals/") + suffix).c_str(), BM_InsertSignals, way)
        ->Repetitions(kRatioRepetitions)
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(3);
  }
  Register("ListAllSignals", BM_ListAllSignals);
  Register("ListSignalPage", BM_ListSignalPage);
  Register("ReadWallWithUnits", BM_ReadWallWithUnits);
  Register("ProviderGetResource", BM_ProviderGetResource);
  Register("ProviderListAllTypes", BM_ProviderListAllTypes);
  RatioReporter reporter("table", "raw", "table layer / raw SQLite");
  reporter.AddBaseline("raw_plain", "table layer / raw SQLite in one plain transaction");
  return RunWithRatios(argc, argv, reporter);
}
