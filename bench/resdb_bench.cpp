// Resources through the table layer beside the same work written by hand against SQLite (twins named
// "<benchmark>/table" and "<benchmark>/raw"); each table-layer figure is printed as a multiple of its raw
// twin (bench/ratio_reporter.h). The raw side compiles each statement once, ends each as soon as it is
// done with it (as the table layer's statements end), reads each column with one call and its text in
// place (as the table layer does), sorts in the same natural order and builds the
// same typed records with the same parsing of stored XML and port lists (a port statement's repeated texts
// parsed once, through the table layer's parse caches, and a run of rows put back in rowid order
// by its run helper; these touch no SQLite). What each raw twin does:
// - InsertSignals: 10,000 signals in one transaction; "raw" wraps each row in a savepoint as the table
//   layer does (every write whole or not at all), "raw_plain" inserts them without (a second ratio).
// - ListAllSignals: as the signal table lists them, the store's text encoding asked ("PRAGMA encoding;"),
//   then every signal read in stored order and sorted in the program by natural order of names (RawNameKeys:
//   a key per name in one buffer, no sort when already in order).
// - ListSignalPage: the page statement the signal table runs.
// - ReadWallWithUnits: a wall of 100 units, read as the wall table and then the unit table read it by OID.
//   In one read transaction the wall row ("OID = ?") and its child rows as the wall table reads those of a
//   listing (RawWallChildRows: the one wall is all the walls stored, so the unit, processor and board tables
//   are read whole in stored order and the unit rows checked against the OIDs of every stored unit, read
//   with one statement); in another the units with one statement, "OID IN (...)" with a place per unit, and
//   their port rows as the table layer reads them (RawPortBatch; the store holds only these units, so each
//   port table is read whole).
// - ProviderGetResource: one signal by OID with the statement the table layer runs for one key ("OID = ?"),
//   on the twin's own connection; the table side asks the provider.
// - ProviderListAllTypes: every stored type of a store of 10,000 resources on the twin's own connection
//   (kept, with its compiled statements, as the provider keeps its own). Per listing the store's text
//   encoding is asked ("PRAGMA encoding;") and the main rows are read in stored order and put in natural
//   order in the program as for ListAllSignals. Scenes, schemes, signal pools, layouts and the outputs of
//   decollators read their child rows per record by the statements their tables run. A device listing reads
//   the port rows of all its devices after its rows (RawPortBatch: a port table whole when the devices are
//   many for its rows, as the 2,000 units are, else the span of their OIDs in the index when it holds few
//   other rows, as for every other device type here, read in stored order where its rows lie together
//   there too, as here, else one statement per table for each 512 devices), and a processor listing then
//   the boards of all its processors (the board table whole when the processors are many for its rows, else
//   per 512 processors). The wall listing reads the child rows of
//   its walls after its rows as ReadWallWithUnits does (the 50 walls are all those stored). A listing that
//   reads child rows after its rows does so in one read transaction.
// Both twins of every benchmark run the same statements in the same order ("raw_plain" leaves out the
// savepoints), a read transaction begun after the first row of the statement it is for; with --check_twins
// the program checks that each "raw" twin runs the table layer's statements in its order, leaves none of
// them open and reads (or stores) its records.
// With --fill_store=PATH the program fills a store for the start-up benchmark instead (see main).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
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
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "bench/bench_records.h"
#include "bench/mixed_store.h"
#include "bench/ratio_reporter.h"
#include "core/group_record.h"
#include "core/record_xml.h"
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
#include "resdb/table_factory.h"
#include "resdb/text_forms.h"
#include "resdb/wall_table.h"

namespace {
namespace fs = std::filesystem;
using bench::FillMixedStore;
using bench::kMixedBase;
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

// The first column of a statement's one row as a number, none without a row. The statement is reset at
// once, as the table layer's statements end when they go back to its cache: one left on its row would keep
// the connection's read open, sparing the reads after it their locking.
std::optional<sqlite3_int64> OneNumber(sqlite3_stmt* stmt) {
  std::optional<sqlite3_int64> number;
  if (sqlite3_step(stmt) == SQLITE_ROW) number = sqlite3_column_int64(stmt, 0);
  sqlite3_reset(stmt);
  return number;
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

// Texts assigned in place, as the device tables read them.
void RawDeviceColumns(sqlite3_stmt* stmt, BASE_DEVICE_RESOURCE& device) {
  device.oid.assign(View(stmt, 0));
  device.name.assign(View(stmt, 1));
  device.model.assign(View(stmt, 2));
  device.ctrlstring.assign(View(stmt, 3));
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
  unit.engine.assign(View(stmt, 12));
  unit.mcu.assign(View(stmt, 13));
  unit.fpga.assign(View(stmt, 14));
  unit.flash.assign(View(stmt, 15));
}

// Whether two OIDs match as SQLite's NOCASE matches them; mostly they match byte for byte, which is tried
// first, as the table layer does.
bool SameOid(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || platform::EqualsNoCase(a, b));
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
  bool operator()(std::string_view a, std::string_view b) const { return SameOid(a, b); }
};

// The port rows of many devices read as the table layer reads them, written by hand. How each port table
// is read: whole, in stored order ("SELECT * FROM <table>;"), when the devices are many for its rows (eight
// rows or more per device by max(rowid)); a device whose rows there do not come in ascending channels (or
// whose channel is not a whole number) is read again by its own statement, in channel and rowid order.
// Otherwise, when the table's index holds at most eight rows per device between the first and the last OID
// asked for (without ASCII case; their rowids walked along the index up to that bound), that span is read:
// in stored order ("rowid BETWEEN ? AND ?", as a table read whole) when its rowids hold at most twice its
// rows, else along the index ("OID BETWEEN ? AND ?"), passing over the rows of other devices either way;
// else per 512 devices one statement per table, "OID IN (...)" with the places rounded up to a power of
// two. A walk along the index gives the rows by device without case, then channel; what the rows of one
// channel of one device appended is put back in rowid order when the run ends. As the table layer: a row's
// device is looked up only when the OID changes, the device after the last one found tried first, as is
// the device after the last one handed out when records take their lists; OIDs are compared byte for byte
// before without case; the kinds, available inputs, source types and output lists of a statement's rows
// are parsed once per repeated text (resdb::ParsedText, resdb::TextCodes, the table layer's parsing
// caches, which touch no SQLite) and sources are made in place; a device's lists start with room for as
// many records as the previous device's and are trimmed after the read; the output kind of a device's
// inputs is worked out when they are handed out, without gathering their kinds.
class RawPortBatch {
 public:
  static constexpr std::size_t kDevicesPerStatement = 512;

  RawPortBatch(Raw& raw, const std::vector<const std::string*>& oids, bool inputs, bool outputs) {
    devices_.reserve(oids.size());
    order_.reserve(oids.size());
    for (const std::string* oid : oids) {
      const auto [found, added] = devices_.try_emplace(*oid);
      Device& device = found->second;
      if (added) {
        device.oid = &found->first;
        device.position = order_.size();
        order_.push_back(&device);
      }
      ++device.readers;
    }
    // The span of the OIDs is found only for a table not read whole.
    std::optional<bool> span;
    const auto wayOf = [&](bool wanted, const char* table, SpanRows& rows) {
      if (!wanted) return Way::kNone;
      if (ScansWhole(raw, table)) return Way::kWhole;
      if (!span) span = FindSpan(oids);
      if (!*span) return Way::kByOid;
      rows = CountSpanRows(raw, table);
      return !rows.counted ? Way::kByOid : rows.StoredOrderPays() ? Way::kStoredSpan : Way::kSpan;
    };
    SpanRows inputRows, outputRows;
    const Way inputWay = wayOf(inputs, "INCHANNELPORT", inputRows);
    const Way outputWay = wayOf(outputs, "OUTCHANNELPORT", outputRows);
    if (inputWay == Way::kWhole) ScanInputs(raw, raw.Statement("SELECT * FROM INCHANNELPORT;"));
    if (outputWay == Way::kWhole) ScanOutputs(raw, raw.Statement("SELECT * FROM OUTCHANNELPORT;"));
    if (inputWay == Way::kStoredSpan) ScanInputs(raw, SelectRowids(raw, "INCHANNELPORT", inputRows));
    if (outputWay == Way::kStoredSpan) ScanOutputs(raw, SelectRowids(raw, "OUTCHANNELPORT", outputRows));
    if (inputWay == Way::kSpan) ReadInputs(SelectSpan(raw, "INCHANNELPORT"));
    if (outputWay == Way::kSpan) ReadOutputs(SelectSpan(raw, "OUTCHANNELPORT"));
    for (std::size_t first = 0; first < oids.size(); first += kDevicesPerStatement) {
      const std::size_t count = std::min(kDevicesPerStatement, oids.size() - first);
      if (inputWay == Way::kByOid) ReadInputs(Select(raw, "INCHANNELPORT", oids, first, count));
      if (outputWay == Way::kByOid) ReadOutputs(Select(raw, "OUTCHANNELPORT", oids, first, count));
    }
    TrimLists();
  }

  // Appends the device's inputs to inputs; returns the output kind of their kinds.
  std::int32_t TakeInputs(const std::string& oid, SPATH_INPUT_LIST& inputs) {
    Device* device = Asked(oid);
    if (!device) return KindOf({});
    // The kind of the union of their kinds, without making it: a second kind makes it mixed.
    std::optional<std::int32_t> only;
    bool mixed = false;
    for (std::size_t i = device->firstInput; i < device->firstInput + device->inputRecords && !mixed; ++i) {
      for (const std::int32_t kind : device->inputs[i].support) {
        mixed = only && *only != kind;
        if (mixed) break;
        only = kind;
      }
    }
    Append(device->inputs, inputs, device->readers > 1);
    return mixed ? sigtype::kMix : only ? *only : KindOf({});
  }
  // Appends the device's "NORMAL" outputs, and its "Signal" and "Window" outputs where lists are given.
  void TakeOutputs(const std::string& oid, SPATH_OUTPUT_LIST& outputs, SPATH_OUTPUT_LIST* signalChannels = nullptr,
                   SPATH_OUTPUT_LIST* windowChannels = nullptr) {
    Device* device = Asked(oid);
    if (!device) return;
    Append(device->lists[0], outputs, device->readers > 1);
    if (signalChannels) Append(device->lists[1], *signalChannels, device->readers > 1);
    if (windowChannels) Append(device->lists[2], *windowChannels, device->readers > 1);
  }

 private:
  enum class Way { kNone, kWhole, kStoredSpan, kSpan, kByOid };
  // What a walk along the index over the span finds, counted no further than the searches would cost.
  struct SpanRows {
    std::int64_t rows = 0;
    std::int64_t firstRowid = 0;
    std::int64_t lastRowid = 0;
    bool counted = false;  // no more rows than the searches would cost
    // Reading the rowids from the first to the last in stored order pays when they hold at most twice the
    // span's rows.
    bool StoredOrderPays() const { return counted && rows > 0 && lastRowid - firstRowid < 2 * rows; }
  };
  static constexpr std::int64_t kNullChannel = std::numeric_limits<std::int64_t>::min();
  struct Device {
    const std::string* oid = nullptr;  // its key in devices_
    std::size_t position = 0;          // in order_
    SPATH_INPUT_LIST inputs;
    std::size_t firstInput = 0, inputRecords = 0;  // the records the device's rows made
    std::int32_t highestInput = 0;                  // the highest channel among them
    std::array<SPATH_OUTPUT_LIST, 3> lists;         // "NORMAL", "Signal", "Window"
    int readers = 0;
    // While a table is read whole: the channel of the last row taken (of each output list), and whether
    // the device's rows must be read again by its own statement.
    std::int64_t lastInput = std::numeric_limits<std::int64_t>::min();
    std::array<std::int64_t, 3> lastOutput{kNullChannel, kNullChannel, kNullChannel};
    bool inputsAgain = false, outputsAgain = false;
  };
  // The texts of one statement's rows, each parsed once while it repeats.
  struct Texts {
    resdb::ParsedText inputKinds{resdb::TextToSignalTypes};
    resdb::ParsedText outputKinds{resdb::TextToSignalTypes};
    resdb::ParsedText availableInputs{resdb::TextToNumbers};
    resdb::TextCodes sourceTypes{ResTypeFromName};
    resdb::TextCodes outputLists{ListOfText};
  };
  // The device and the channel (storage class and value) of a run of rows.
  class RunValue {
   public:
    bool Same(const Device* device, sqlite3_stmt* stmt) const {
      if (device != device_ || sqlite3_column_type(stmt, 1) != type_) return false;
      return type_ == SQLITE_INTEGER ? sqlite3_column_int64(stmt, 1) == number_ : View(stmt, 1) == text_;
    }
    void Take(Device* device, sqlite3_stmt* stmt) {
      device_ = device;
      type_ = sqlite3_column_type(stmt, 1);
      if (type_ == SQLITE_INTEGER) {
        number_ = sqlite3_column_int64(stmt, 1);
      } else {
        text_.assign(View(stmt, 1));
      }
    }
    Device* device() const { return device_; }

   private:
    Device* device_ = nullptr;
    int type_ = 0;
    std::int64_t number_ = 0;
    std::string text_;
  };
  using RunTail = resdb::RunTail;

  static std::int32_t ListOfText(std::string_view kind) {
    return platform::EqualsNoCase(kind, "NORMAL")   ? 0
           : platform::EqualsNoCase(kind, "Signal") ? 1
           : platform::EqualsNoCase(kind, "Window") ? 2
                                                   : -1;
  }
  template <class List>
  static void Append(List& from, List& to, bool keep) {
    if (keep) {
      to.insert(to.end(), from.begin(), from.end());
    } else if (to.empty()) {
      to = std::move(from);
    } else {
      to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
    }
  }

  bool ScansWhole(Raw& raw, const char* table) {
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT max(rowid) FROM ") + table + ";");
    return static_cast<sqlite3_int64>(devices_.size()) * 8 >= OneNumber(stmt).value_or(0);
  }
  sqlite3_stmt* Select(Raw& raw, const char* table, const std::vector<const std::string*>& oids, std::size_t first,
                       std::size_t count) {
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT *, rowid FROM ") + table + " WHERE OID IN (" +
                                       Places(std::bit_ceil(count)) + ") ORDER BY OID, CHANNEL;");
    for (std::size_t i = 0; i < count; ++i) Bind(stmt, static_cast<int>(i + 1), *oids[first + i]);
    return stmt;
  }
  // The first and the last OID asked for without ASCII case; false when there are none or one holds a NUL.
  bool FindSpan(const std::vector<const std::string*>& oids) {
    if (oids.empty()) return false;
    spanFirst_ = spanLast_ = *oids.front();
    for (const std::string* oid : oids) {
      if (oid->find('\0') != std::string::npos) return false;
      if (platform::CompareNoCase(*oid, spanFirst_) < 0) spanFirst_ = *oid;
      if (platform::CompareNoCase(*oid, spanLast_) > 0) spanLast_ = *oid;
    }
    return true;
  }
  // The rowids of the span's rows, walked along the index no further than the searches would cost.
  SpanRows CountSpanRows(Raw& raw, const char* table) {
    const sqlite3_int64 bound = static_cast<sqlite3_int64>(devices_.size()) * 8;
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT rowid FROM ") + table + " WHERE OID BETWEEN ? AND ? LIMIT ?;");
    Bind(stmt, 1, spanFirst_);
    Bind(stmt, 2, spanLast_);
    sqlite3_bind_int(stmt, 3, static_cast<int>(std::min<sqlite3_int64>(bound + 1, std::numeric_limits<int>::max())));
    SpanRows found;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const std::int64_t rowid = sqlite3_column_int64(stmt, 0);
      found.firstRowid = found.rows == 0 ? rowid : std::min(found.firstRowid, rowid);
      found.lastRowid = found.rows == 0 ? rowid : std::max(found.lastRowid, rowid);
      ++found.rows;
    }
    found.counted = found.rows <= bound;
    return found;
  }
  sqlite3_stmt* SelectRowids(Raw& raw, const char* table, const SpanRows& rows) {
    sqlite3_stmt* stmt = raw.Statement(std::string("SELECT * FROM ") + table + " WHERE rowid BETWEEN ? AND ?;");
    sqlite3_bind_int64(stmt, 1, rows.firstRowid);
    sqlite3_bind_int64(stmt, 2, rows.lastRowid);
    return stmt;
  }
  sqlite3_stmt* SelectSpan(Raw& raw, const char* table) {
    sqlite3_stmt* stmt =
        raw.Statement(std::string("SELECT *, rowid FROM ") + table + " WHERE OID BETWEEN ? AND ? ORDER BY OID, CHANNEL;");
    Bind(stmt, 1, spanFirst_);
    Bind(stmt, 2, spanLast_);
    return stmt;
  }

  Device* Find(std::string_view oid) {
    const auto found = devices_.find(oid);
    return found == devices_.end() ? nullptr : &found->second;
  }
  // The device of the current row, looked for only when the OID changes: first the one after the last found.
  Device* DeviceOfRow(sqlite3_stmt* stmt) {
    const std::string_view oid = View(stmt, 0);
    if (!lastKnown_ || oid != lastOid_) {
      if (last_) RememberLengths(*last_);
      Device* next = next_ < order_.size() ? order_[next_] : nullptr;
      last_ = next && SameOid(*next->oid, oid) ? next : Find(oid);
      if (last_) next_ = last_->position + 1;
      lastOid_.assign(oid);
      lastKnown_ = true;
    }
    return last_;
  }
  // The device of a record taking its lists: records take them in the order their OIDs were given, each
  // list after list, so the device last taken from and the one after it are tried before a look-up.
  Device* Asked(std::string_view oid) {
    if (asked_ && SameOid(*asked_->oid, oid)) return asked_;
    const std::size_t next = asked_ ? asked_->position + 1 : 0;
    asked_ = next < order_.size() && SameOid(*order_[next]->oid, oid) ? order_[next] : Find(oid);
    return asked_;
  }
  void ForgetLastRow() {
    last_ = nullptr;
    lastKnown_ = false;
    next_ = 0;
  }

  void RememberLengths(const Device& device) {
    inputLength_ = device.inputs.size();
    for (std::size_t i = 0; i < 3; ++i) outputLengths_[i] = device.lists[i].size();
  }
  void ReserveInputs(SPATH_INPUT_LIST& inputs) const {
    if (inputs.empty()) inputs.reserve(inputLength_);
  }
  void ReserveOutputs(SPATH_OUTPUT_LIST& list, std::size_t kind) const {
    if (list.empty()) list.reserve(outputLengths_[kind]);
  }
  void TrimLists() {
    const auto trim = [](auto& list) {
      if (list.capacity() > list.size()) list.shrink_to_fit();
    };
    for (auto& [oid, device] : devices_) {
      trim(device.inputs);
      for (SPATH_OUTPUT_LIST& list : device.lists) trim(list);
    }
  }

  // INCHANNELPORT: OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL, OUTPUT, DESC, OUTPUTCOUNT.
  // The channel of the current row; none without a channel number (NULL or -1).
  static std::optional<std::int32_t> InputChannel(sqlite3_stmt* stmt) {
    if (IsNull(stmt, 1)) return std::nullopt;
    const std::int32_t channel = Int(stmt, 1);
    if (channel == -1) return std::nullopt;
    return channel;
  }
  // The record the device's rows made for channel, or null: rows come in channel order, a channel stored
  // as text after the numbers.
  static SPATH_INPUT_DYNAMIC* RecordOf(Device& device, std::int32_t channel) {
    if (device.inputRecords == 0 || channel > device.highestInput) return nullptr;
    if (device.inputs.back().logicno == channel) return &device.inputs.back();
    const auto first = device.inputs.begin() + static_cast<std::ptrdiff_t>(device.firstInput);
    const auto found = std::find_if(first, device.inputs.end(),
                                    [&](const SPATH_INPUT_DYNAMIC& input) { return input.logicno == channel; });
    return found == device.inputs.end() ? nullptr : &*found;
  }
  static SPATH_INPUT_DYNAMIC& NewInput(sqlite3_stmt* stmt, Device& device, std::int32_t channel, Texts& texts) {
    if (device.inputRecords++ == 0) {
      device.firstInput = device.inputs.size();
      device.highestInput = channel;
    }
    device.highestInput = std::max(device.highestInput, channel);
    SPATH_INPUT_DYNAMIC& input = device.inputs.emplace_back();
    input.logicno = channel;
    input.support = texts.inputKinds.Of(View(stmt, 5));
    return input;
  }
  // Appends the source the row names, when it is of a known type, made in its place in the list.
  static bool AddSource(sqlite3_stmt* stmt, Texts& texts, std::vector<SPATH_HEADWATER>& sources) {
    if (IsNull(stmt, 2)) return false;
    const std::int32_t type = texts.sourceTypes.Of(View(stmt, 3));
    if (type == restype::kNotSupported) return false;
    SPATH_HEADWATER& source = sources.emplace_back();
    source.oid.assign(View(stmt, 2));
    source.type = type;
    source.channel = Int(stmt, 4);
    return true;
  }
  // Every row of a channel repeats these; the last one counts (older files lack the output count).
  static void TakeInputTexts(sqlite3_stmt* stmt, int columns, SPATH_INPUT_DYNAMIC& input) {
    const std::string_view desc = View(stmt, 6);
    input.desc.assign(desc.data(), desc.size());
    if (columns > 7) input.outputcount = Int(stmt, 7, 1);
  }
  static void AddInputRow(sqlite3_stmt* stmt, int columns, std::int32_t channel, Device& device, Texts& texts) {
    SPATH_INPUT_DYNAMIC* input = RecordOf(device, channel);
    if (!input) input = &NewInput(stmt, device, channel, texts);
    AddSource(stmt, texts, input->headwater);
    TakeInputTexts(stmt, columns, *input);
  }
  // OUTCHANNELPORT: OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE. A row without a channel gives -1 only.
  static void OutputOfRow(sqlite3_stmt* stmt, SPATH_OUTPUT_STATIC& output, Texts& texts,
                          std::optional<std::int32_t> channel = std::nullopt) {
    output.logicno = channel ? *channel : Int(stmt, 1, -1);
    if (output.logicno != -1) {
      output.support = texts.outputKinds.Of(View(stmt, 2));
      output.availableinput = texts.availableInputs.Of(View(stmt, 3));
    }
  }

  // The rows a statement gives in stored order: the whole table, or the rowids where a span's rows lie.
  void ScanInputs(Raw& raw, sqlite3_stmt* stmt) {
    const int columns = sqlite3_column_count(stmt);
    ForgetLastRow();
    Texts texts;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Device* device = DeviceOfRow(stmt);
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
      ReserveInputs(device->inputs);
      AddInputRow(stmt, columns, channel, *device, texts);
    }
    for (auto& [oid, device] : devices_) {
      if (!device.inputsAgain) continue;
      device.inputs.clear();
      device.firstInput = device.inputRecords = 0;
      device.highestInput = 0;
      sqlite3_stmt* own = raw.Statement("SELECT * FROM INCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
      Bind(own, 1, oid);
      Texts ownTexts;
      while (sqlite3_step(own) == SQLITE_ROW) {
        if (const auto channel = InputChannel(own)) AddInputRow(own, columns, *channel, device, ownTexts);
      }
    }
  }

  void ScanOutputs(Raw& raw, sqlite3_stmt* stmt) {
    ForgetLastRow();
    Texts texts;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Device* device = DeviceOfRow(stmt);
      if (!device || device->outputsAgain) continue;
      const std::int32_t list = texts.outputLists.Of(View(stmt, 4));
      if (list < 0) continue;
      const auto kind = static_cast<std::size_t>(list);
      sqlite3_int64 stored = kNullChannel;  // where a row without a channel sorts
      const int storage = StorageOf(stmt, 1, stored);
      std::int64_t& last = device->lastOutput[kind];
      if ((storage != SQLITE_INTEGER && storage != SQLITE_NULL) || stored < last) {
        device->outputsAgain = true;
        continue;
      }
      last = stored;
      SPATH_OUTPUT_LIST& outputs = device->lists[kind];
      ReserveOutputs(outputs, kind);
      OutputOfRow(stmt, outputs.emplace_back(), texts,
                  storage == SQLITE_NULL ? -1 : static_cast<std::int32_t>(stored));
    }
    for (auto& [oid, device] : devices_) {
      if (!device.outputsAgain) continue;
      for (SPATH_OUTPUT_LIST& list : device.lists) list.clear();
      sqlite3_stmt* own = raw.Statement("SELECT * FROM OUTCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
      Bind(own, 1, oid);
      Texts ownTexts;
      while (sqlite3_step(own) == SQLITE_ROW) {
        const std::int32_t list = ownTexts.outputLists.Of(View(own, 4));
        if (list >= 0) OutputOfRow(own, device.lists[static_cast<std::size_t>(list)].emplace_back(), ownTexts);
      }
    }
  }

  // The rows of one run (a device's rows of one channel value) go to one record: its kinds are those of
  // the run's first row by rowid when the run made it, its texts those of the last, its sources in rowid
  // order.
  void ReadInputs(sqlite3_stmt* stmt) {
    const int columns = sqlite3_column_count(stmt) - 1;  // the last is the rowid
    ForgetLastRow();
    RunValue run;
    std::size_t record = 0;
    bool made = false;
    std::int64_t kindsRowid = 0, textsRowid = 0;
    RunTail sources;
    Texts texts;
    const auto finish = [&] {
      if (run.device()) sources.Restore(run.device()->inputs[record].headwater);
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Device* device = DeviceOfRow(stmt);
      const auto channel = device ? InputChannel(stmt) : std::nullopt;
      if (!channel) continue;
      const std::int64_t rowid = sqlite3_column_int64(stmt, columns);
      SPATH_INPUT_LIST& inputs = device->inputs;
      if (!run.Same(device, stmt)) {
        finish();
        run.Take(device, stmt);
        SPATH_INPUT_DYNAMIC* found = RecordOf(*device, *channel);
        made = !found;
        if (!found) {
          ReserveInputs(inputs);
          found = &NewInput(stmt, *device, *channel, texts);
        }
        record = static_cast<std::size_t>(found - inputs.data());
        kindsRowid = rowid;
        textsRowid = std::numeric_limits<std::int64_t>::min();
        sources.Start(found->headwater.size());
      }
      SPATH_INPUT_DYNAMIC& input = inputs[record];
      if (made && rowid < kindsRowid) {
        input.support = texts.inputKinds.Of(View(stmt, 5));
        kindsRowid = rowid;
      }
      if (AddSource(stmt, texts, input.headwater)) sources.Add(rowid);
      if (rowid > textsRowid) {
        TakeInputTexts(stmt, columns, input);
        textsRowid = rowid;
      }
    }
    finish();
  }

  void ReadOutputs(sqlite3_stmt* stmt) {
    const int rowidColumn = sqlite3_column_count(stmt) - 1;
    ForgetLastRow();
    RunValue run;
    std::array<RunTail, 3> tails;
    Texts texts;
    const auto finish = [&] {
      if (!run.device()) return;
      for (std::size_t i = 0; i < tails.size(); ++i) tails[i].Restore(run.device()->lists[i]);
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      Device* device = DeviceOfRow(stmt);
      const std::int32_t list = device ? texts.outputLists.Of(View(stmt, 4)) : -1;
      if (list < 0) continue;
      const auto kind = static_cast<std::size_t>(list);
      if (!run.Same(device, stmt)) {
        finish();
        run.Take(device, stmt);
        for (std::size_t i = 0; i < tails.size(); ++i) tails[i].Start(device->lists[i].size());
      }
      tails[kind].Add(sqlite3_column_int64(stmt, rowidColumn));
      SPATH_OUTPUT_LIST& outputs = device->lists[kind];
      ReserveOutputs(outputs, kind);
      OutputOfRow(stmt, outputs.emplace_back(), texts);
    }
    finish();
  }

  std::unordered_map<std::string, Device, FoldedHash, FoldedEqual> devices_;
  std::vector<Device*> order_;  // the devices in the order asked for
  std::size_t next_ = 0;
  Device* last_ = nullptr;   // the device of the last row
  Device* asked_ = nullptr;  // the device last taken from
  std::string lastOid_;
  bool lastKnown_ = false;
  std::size_t inputLength_ = 0;
  std::array<std::size_t, 3> outputLengths_{};
  std::string_view spanFirst_, spanLast_;  // views of the OIDs asked for
};

// ---- signals ----

[[gnu::noinline]] void InsertThroughTables(CppSQLite3DB& db) {
  CSignalResourceTable signals;
  db.BeginTransaction();
  for (int i = 0; i < kSignals; ++i) signals.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", MakeSignal(i));
  db.CommitTransaction();
}

// The raw twins of the table layer's insert, both inside one transaction: "raw" wraps each row in a
// savepoint of its own, as the table layer applies every write whole or not at all; "raw_plain" inserts
// the rows straight into the transaction, as hand-written code that needs no per-row rollback would.
[[gnu::noinline]] void InsertRaw(sqlite3* db, bool savepointPerRow) {
  Raw raw(db);
  raw.Run("begin transaction");
  for (int i = 0; i < kSignals; ++i) {
    const auto signal = MakeSignal(i);
    if (savepointPerRow) raw.Run("SAVEPOINT zemb_write;");
    sqlite3_stmt* stmt = raw.Statement(
        "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL, EXTRA, GROUPID, ATTACHAUDIO, SOUNDCHANNELS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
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
    if (savepointPerRow) raw.Run("RELEASE SAVEPOINT zemb_write;");
  }
  raw.Run("commit transaction");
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
[[gnu::noinline]] std::size_t ListSignalPageRaw(Raw& raw, const char* anchor, int limit, LORQ_RESOURCE_LIST& out) {
  sqlite3_stmt* stmt = raw.Statement(
      "SELECT * FROM ZEMB_SIGNAL WHERE NAME COLLATE StrCmpLogical > ? ORDER BY NAME COLLATE StrCmpLogical LIMIT ?");
  Bind(stmt, 1, anchor);
  sqlite3_bind_int(stmt, 2, limit);
  while (sqlite3_step(stmt) == SQLITE_ROW) out.push_back(RawSignal(stmt));
  return out.size();
}

// The store's text encoding, as the table layer asks it before a listing it orders in the program (only a
// store in UTF-8 is, as the bench stores are).
void RequireUtf8(Raw& raw) {
  sqlite3_stmt* encoding = raw.Statement("PRAGMA encoding;");
  const bool utf8 = sqlite3_step(encoding) == SQLITE_ROW && View(encoding, 0) == "UTF-8";
  sqlite3_reset(encoding);  // as OneNumber
  if (!utf8) std::abort();
}

// Every signal in natural order of names into out (empty), sorted in the program as the table layer sorts them.
[[gnu::noinline]] std::size_t ListAllSignalsRaw(Raw& raw, LORQ_RESOURCE_LIST& out) {
  RequireUtf8(raw);
  sqlite3_stmt* stmt = raw.Statement("SELECT * FROM ZEMB_SIGNAL;");
  RawNameKeys names;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    names.Add(stmt, 1);
    out.push_back(RawSignal(stmt));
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
  static Raw rawDb(store.db.Handle());  // kept between repetitions, as the store's connection keeps its statements
  for (auto _ : state) {
    if (raw) {
      LORQ_RESOURCE_LIST out;
      benchmark::DoNotOptimize(ListAllSignalsRaw(rawDb, out));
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
  static Raw rawDb(store.db.Handle());  // kept between repetitions, as the store's connection keeps its statements
  for (auto _ : state) {
    if (raw) {
      LORQ_RESOURCE_LIST out;
      benchmark::DoNotOptimize(ListSignalPageRaw(rawDb, "Signal5000", kPage, out));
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

// The units, processors and processor boards of many walls (at most 500) as the wall table reads them for
// a listing. When the walls are a good part of those stored (four times their number reaches the stored
// walls), each child table is read whole in stored order and the unit rows are checked against the OIDs
// of every stored unit, read once, instead of a join; else each child table is read with its join (units,
// processors) and "OID IN (...)" with a place per wall, in rowid order. A row goes to every wall of its
// OID (without ASCII case), a board row to every processor entry of its wall that names its processor.
void RawWallChildRows(Raw& raw, std::span<WALL_RESOURCE* const> walls) {
  if (walls.empty()) return;
  std::unordered_map<std::string_view, std::vector<WALL_RESOURCE*>, FoldedHash, FoldedEqual> byOid(walls.size());
  for (WALL_RESOURCE* wall : walls) byOid[wall->oid].push_back(wall);
  const std::vector<WALL_RESOURCE*> none;
  const auto ownersOf = [&](sqlite3_stmt* stmt) -> const std::vector<WALL_RESOURCE*>& {
    const auto found = byOid.find(View(stmt, 0));
    return found == byOid.end() ? none : found->second;
  };
  sqlite3_stmt* stmt = raw.Statement("SELECT count(*) FROM ZEMB_VWALL;");
  const std::optional<sqlite3_int64> stored = OneNumber(stmt);
  const bool whole = stored && static_cast<sqlite3_int64>(walls.size()) * 4 >= *stored;
  const auto oidIn = [&](const char* joiner, const char* column) {
    return whole ? std::string() : std::string(" ") + joiner + " " + column + " IN (" + Places(walls.size()) + ")";
  };
  const auto bindOids = [&](sqlite3_stmt* rows, int firstPlace) {
    if (whole) return;
    for (std::size_t i = 0; i < walls.size(); ++i) Bind(rows, firstPlace + static_cast<int>(i), walls[i]->oid);
  };

  // A wall's unit rows mostly follow one another: its walls are looked up again only when the OID changes.
  std::string lastOid;
  const std::vector<WALL_RESOURCE*>* unitOwners = nullptr;
  const auto takeUnit = [&](sqlite3_stmt* rows) {
    const std::string_view oid = View(rows, 0);
    if (!unitOwners || oid != lastOid) {
      unitOwners = &ownersOf(rows);
      lastOid.assign(oid);
    }
    const WALL_LSP_ITEM unit{Text(rows, 1), {Int(rows, 2), Int(rows, 3)}};
    for (WALL_RESOURCE* wall : *unitOwners) wall->lsp.push_back(unit);
  };
  if (whole) {
    std::unordered_set<std::string, FoldedHash, FoldedEqual> stored;
    stmt = raw.Statement("SELECT OID FROM ZEMB_UNIT;");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!IsNull(stmt, 0)) stored.emplace(View(stmt, 0));
    }
    stmt = raw.Statement("SELECT OID, CUBE_ID, X, Y FROM VWALL_UNIT_INFO ORDER BY rowid;");
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!IsNull(stmt, 0) && !IsNull(stmt, 1) && stored.contains(View(stmt, 1))) takeUnit(stmt);
    }
  } else {
    stmt = raw.Statement(
        "SELECT VWALL_UNIT_INFO.OID, VWALL_UNIT_INFO.CUBE_ID, VWALL_UNIT_INFO.X, VWALL_UNIT_INFO.Y FROM VWALL_UNIT_INFO "
        "INNER JOIN ZEMB_UNIT ON ZEMB_UNIT.OID = VWALL_UNIT_INFO.CUBE_ID" +
        oidIn("WHERE", "VWALL_UNIT_INFO.OID") + " ORDER BY VWALL_UNIT_INFO.rowid;");
    bindOids(stmt, 1);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      if (!IsNull(stmt, 1)) takeUnit(stmt);
    }
  }

  stmt = raw.Statement(
      "SELECT VWALL_BHPROC_INFO.OID, VWALL_BHPROC_INFO.PROC_ID, VWALL_BHPROC_INFO.BEGIN_X, "
      "VWALL_BHPROC_INFO.BEGIN_Y, VWALL_BHPROC_INFO.END_X, VWALL_BHPROC_INFO.END_Y FROM VWALL_BHPROC_INFO "
      "INNER JOIN ZEMB_PROCESSOR ON ZEMB_PROCESSOR.OID = VWALL_BHPROC_INFO.PROC_ID" +
      oidIn("WHERE", "VWALL_BHPROC_INFO.OID") + " ORDER BY VWALL_BHPROC_INFO.rowid;");
  bindOids(stmt, 1);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (IsNull(stmt, 0) || IsNull(stmt, 1)) continue;
    WALL_PRO_ITEM entry;
    entry.oid = Text(stmt, 1);
    entry.beginindex = {Int(stmt, 2), Int(stmt, 3)};
    entry.endindex = {Int(stmt, 4), Int(stmt, 5)};
    for (WALL_RESOURCE* wall : ownersOf(stmt)) wall->pro.push_back(entry);
  }

  stmt = raw.Statement("SELECT WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y FROM VWALL_SIGBORADS WHERE BORAD_TYPE = ?" +
                       oidIn("AND", "WALL_ID") + " ORDER BY rowid;");
  Bind(stmt, 1, "NORMAL");
  bindOids(stmt, 2);
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    if (IsNull(stmt, 0) || IsNull(stmt, 2)) continue;
    const std::vector<WALL_RESOURCE*>& owners = ownersOf(stmt);
    if (owners.empty() || IsNull(stmt, 1)) continue;
    const std::string_view processor = View(stmt, 1);
    const PRO_DISPLAY_ITEM board{Text(stmt, 2), {Int(stmt, 5), Int(stmt, 6)}, Int(stmt, 3), Int(stmt, 4)};
    for (WALL_RESOURCE* wall : owners) {
      for (WALL_PRO_ITEM& entry : wall->pro) {
        if (platform::EqualsNoCase(entry.oid, processor)) entry.display.push_back(board);
      }
    }
  }
}

// The wall as the wall table reads it by OID: its row, then its child rows (RawWallChildRows), in one read
// transaction; then its units as the unit table reads them by OID: one statement with a place per unit and
// their port rows in one batch (RawPortBatch; the store holds only these units, so each port table is read
// whole), in another.
[[gnu::noinline]] std::size_t ReadWallRaw(Raw& raw, LORQ_RESOURCE_LIST& read) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  sqlite3_stmt* stmt = raw.Statement("SELECT * FROM ZEMB_VWALL WHERE OID = ?;");
  Bind(stmt, 1, kWallOid);
  if (sqlite3_step(stmt) != SQLITE_ROW) return 0;
  raw.Run("begin transaction");
  RawWallRow(stmt, *wall);
  if (sqlite3_step(stmt) != SQLITE_DONE) return 0;  // the OID is the key: one row
  WALL_RESOURCE* walls[] = {wall.get()};
  RawWallChildRows(raw, walls);
  raw.Run("commit transaction");

  LORQ_RESOURCE_LIST units;
  stmt = raw.Statement("SELECT * FROM ZEMB_UNIT WHERE OID IN (" + Places(wall->lsp.size()) + ");");
  for (std::size_t i = 0; i < wall->lsp.size(); ++i) Bind(stmt, static_cast<int>(i + 1), wall->lsp[i].oid);
  std::vector<const std::string*> oids;
  int step = sqlite3_step(stmt);
  raw.Run("begin transaction");  // after the first row, as the table layer begins its read transactions
  for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
    auto unit = std::make_shared<CUBE_RESOURCE>();
    RawUnitColumns(stmt, *unit);
    units.push_back(std::move(unit));
    oids.push_back(&units.back()->oid);
  }
  RawPortBatch ports(raw, oids, true, true);
  for (const LORQ_RESOURCE_PTR& record : units) {
    auto& unit = static_cast<CUBE_RESOURCE&>(*record);
    ports.TakeInputs(unit.oid, unit.inport);
    ports.TakeOutputs(unit.oid, unit.outport, &unit.signalchannel, &unit.wndchannel);
  }
  raw.Run("commit transaction");
  read.push_back(wall);
  read.insert(read.end(), units.begin(), units.end());
  return wall->lsp.size() + units.size();
}

// The wall through its table, then its units through theirs.
[[gnu::noinline]] std::size_t ReadWallThroughTables(CppSQLite3DB& db, LORQ_RESOURCE_LIST& read) {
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
  read.push_back(wall);
  read.insert(read.end(), unitRecords.begin(), unitRecords.end());
  return wall->lsp.size() + unitRecords.size();
}

void BM_ReadWallWithUnits(benchmark::State& state, bool raw) {
  Store& store = WallStore();
  // Kept from one repetition to the next, as the table layer's connection keeps its compiled statements.
  static Raw rawDb(store.db.Handle());
  for (auto _ : state) {
    LORQ_RESOURCE_LIST records;
    const std::size_t read = raw ? ReadWallRaw(rawDb, records) : ReadWallThroughTables(store.db, records);
    if (read != 2 * kWallUnits) state.SkipWithError("the wall did not read back whole");
    benchmark::DoNotOptimize(read);
  }
  state.SetItemsProcessed(state.iterations() * kWallUnits);
}

// ---- every type through the provider ----

// The store also holds the seeded administrator and the root group of every type.
constexpr std::size_t kSeededRows = 1 + 25;
constexpr std::size_t kMixedRows = kMixedBase + kSeededRows;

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

  // The records of the type into out, which is empty; how many there are.
  std::size_t ListAll(std::int32_t type, LORQ_RESOURCE_LIST& out) {
    sqlite3_stmt*& stmt = listings_[type];
    if (!stmt) {
      const std::string sql = "SELECT * FROM " + ResTypeToName(type) + ";";
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) std::abort();
    }
    sqlite3_reset(stmt);
    RequireUtf8(raw_);
    const unsigned ports = PortTablesOf(type);
    const bool snapshot = ports || type == restype::kWall;  // child rows read after the rows
    RawNameKeys names;
    const int nameColumn = NameColumn(stmt);
    int step = sqlite3_step(stmt);
    if (snapshot) raw_.Run("begin transaction");  // after the first row, as the table layer begins it
    for (; step == SQLITE_ROW; step = sqlite3_step(stmt)) {
      names.Add(stmt, nameColumn);
      out.push_back(Read(type, stmt));
    }
    if (ports) AttachPorts(type, ports, out);
    if (type == restype::kProcessor) AttachBoards(out);
    if (type == restype::kWall) AttachWallRows(out);
    if (snapshot) raw_.Run("commit transaction");
    names.Sort(out);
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
        return wall;  // its child rows come with those of the whole listing (AttachWallRows)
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

  // The child rows of the listed walls, as the wall table reads them: per 500 walls (RawWallChildRows).
  void AttachWallRows(const LORQ_RESOURCE_LIST& out) {
    std::vector<WALL_RESOURCE*> walls;
    walls.reserve(out.size());
    for (const LORQ_RESOURCE_PTR& record : out) walls.push_back(static_cast<WALL_RESOURCE*>(record.get()));
    for (std::size_t first = 0; first < walls.size(); first += 500)
      RawWallChildRows(raw_, std::span(walls).subspan(first, std::min<std::size_t>(500, walls.size() - first)));
  }

  void AttachPorts(std::int32_t type, unsigned tables, LORQ_RESOURCE_LIST& out) {
    std::vector<const std::string*> oids;
    oids.reserve(out.size());
    for (const LORQ_RESOURCE_PTR& record : out) oids.push_back(&record->oid);
    RawPortBatch batch(raw_, oids, tables & kInputRows, tables & kOutputRows);
    // Each record takes its lists as its table's reader takes them: the inputs (with their output kind,
    // which a unit and a processor leave unused), then the outputs.
    for (const LORQ_RESOURCE_PTR& record : out) {
      if (type == restype::kUnit) {
        auto& unit = static_cast<CUBE_RESOURCE&>(*record);
        batch.TakeInputs(unit.oid, unit.inport);
        batch.TakeOutputs(unit.oid, unit.outport, &unit.signalchannel, &unit.wndchannel);
      } else if (type == restype::kProcessor) {
        auto& processor = static_cast<PROCESSOR_RESOURCE&>(*record);
        batch.TakeInputs(processor.oid, processor.inport);
        batch.TakeOutputs(processor.oid, processor.outport);
      } else {
        auto& device = static_cast<MDEVICE_RESOURCE&>(*record);
        device.output = batch.TakeInputs(device.oid, device.inport);
        device.inportcount = static_cast<std::int32_t>(device.inport.size());
        if (auto* matrix = RecordCast<MATRIX_RESOURCE>(&device)) {
          batch.TakeOutputs(matrix->oid, matrix->outport);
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
    if (static_cast<sqlite3_int64>(oids.size()) * 8 >= OneNumber(rows).value_or(0)) {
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

// The raw twins' own connection to the mixed store, kept from one repetition to the next with its compiled
// statements, as the provider keeps its connections.
struct RawMixed {
  RawMixed() {
    if (!db.Open(Mixed().store.File())) std::abort();
    lister = std::make_unique<RawLister>(db.Handle());
    single = std::make_unique<Raw>(db.Handle());
  }
  CppSQLite3DB db;
  // Their statements are finalized before the connection closes.
  std::unique_ptr<RawLister> lister;
  std::unique_ptr<Raw> single;
};
RawMixed& RawOfMixed() {
  static RawMixed raw;
  return raw;
}

// One resource by OID, as the plan runner and the window engine ask for them.
void BM_ProviderGetResource(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  Raw& rawStatements = *RawOfMixed().single;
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

// Every stored type listed in full; how many records were listed. Apart, so that instruction counts can
// be taken of the listings alone (the records freed with them).
[[gnu::noinline]] std::size_t ListEveryType(CResDB& provider) {
  std::size_t listed = 0;
  for (const auto& [type, name] : ResourceTypeNames().Rows()) {
    if (!resdb::HasOwnTable(type)) continue;
    LORQ_RESOURCE_LIST out;
    provider.Table().ResDBListAll(nullptr, kAdminOid, type, true, out);
    listed += out.size();
  }
  return listed;
}
[[gnu::noinline]] std::size_t ListEveryTypeRaw(RawLister& lister) {
  std::size_t listed = 0;
  for (const auto& [type, name] : ResourceTypeNames().Rows()) {
    LORQ_RESOURCE_LIST out;
    if (resdb::HasOwnTable(type)) listed += lister.ListAll(type, out);
  }
  return listed;
}

void BM_ProviderListAllTypes(benchmark::State& state, bool raw) {
  MixedStore& mixed = Mixed();
  RawMixed& rawMixed = RawOfMixed();
  for (auto _ : state) {
    const std::size_t listed = raw ? ListEveryTypeRaw(*rawMixed.lister) : ListEveryType(*mixed.provider);
    if (listed != kMixedRows) state.SkipWithError("the listing missed resources");
    benchmark::DoNotOptimize(listed);
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}

// The texts of the statements a connection starts, in order, as SQLite reports each at its first step.
class StatementLog {
 public:
  explicit StatementLog(sqlite3* db) : db_(db) { sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &StatementLog::Started, this); }
  ~StatementLog() { sqlite3_trace_v2(db_, 0, nullptr, nullptr); }
  StatementLog(const StatementLog&) = delete;
  StatementLog& operator=(const StatementLog&) = delete;
  // The texts logged since the last call.
  std::vector<std::string> Take() { return std::exchange(texts_, {}); }

 private:
  static int Started(unsigned, void* self, void* stmt, void*) {
    static_cast<StatementLog*>(self)->texts_.emplace_back(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
    return 0;
  }
  sqlite3* db_;
  std::vector<std::string> texts_;
};

// Whether each raw twin runs the statements the table layer runs, in the same order, leaves none of them
// open, and reads (or stores) the records it reads (or stores), field for field as their XML form holds
// them; says where they differ.
bool TwinsDoAlike() {
  bool alike = true;
  // A statement left on a row keeps its connection's read open, which spares the next reads their locking.
  const auto leftOpen = [&](const std::string& what, sqlite3* db) {
    for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt)) {
      if (!sqlite3_stmt_busy(stmt)) continue;
      std::fprintf(stderr, "%s: the raw twin leaves \"%s\" open\n", what.c_str(), sqlite3_sql(stmt));
      alike = false;
    }
  };
  const auto sameStatements = [&](const std::string& what, const std::vector<std::string>& table,
                                  const std::vector<std::string>& raw) {
    const auto [t, r] = std::mismatch(table.begin(), table.end(), raw.begin(), raw.end());
    if (t == table.end() && r == raw.end()) return;
    std::fprintf(stderr, "%s: statement %zu of the raw twin is \"%s\", of the table layer \"%s\"\n", what.c_str(),
                 static_cast<std::size_t>(t - table.begin()) + 1, r == raw.end() ? "" : r->c_str(),
                 t == table.end() ? "" : t->c_str());
    alike = false;
  };
  const auto sameRecords = [&](const std::string& what, std::int32_t type, const LORQ_RESOURCE_LIST& table,
                               const LORQ_RESOURCE_LIST& raw) {
    std::string tableText, rawText;
    XmlPrintResourcesByType(type, true, "list", table, tableText);
    XmlPrintResourcesByType(type, true, "list", raw, rawText);
    if (table.size() == raw.size() && tableText == rawText) return;
    std::fprintf(stderr, "%s: the raw twin reads other %s records than the table layer\n", what.c_str(),
                 ResTypeToName(type).c_str());
    alike = false;
  };

  {
    Store tableStore, rawStore;
    StatementLog tableLog(tableStore.db.Handle()), rawLog(rawStore.db.Handle());
    InsertThroughTables(tableStore.db);
    InsertRaw(rawStore.db.Handle(), true);
    leftOpen("InsertSignals", rawStore.db.Handle());
    sameStatements("InsertSignals", tableLog.Take(), rawLog.Take());
    LORQ_RESOURCE_LIST table, rawList;
    CSignalResourceTable signals;
    signals.ListAll(tableStore.db, kAdminOid, true, table);
    signals.ListAll(rawStore.db, kAdminOid, true, rawList);
    sameRecords("InsertSignals", restype::kSignal, table, rawList);
  }
  {
    Store& store = FilledStore();
    Raw raw(store.db.Handle());
    CSignalResourceTable signals;
    StatementLog log(store.db.Handle());
    LORQ_RESOURCE_LIST table, rawList;
    signals.ListAll(store.db, kAdminOid, true, table);
    const std::vector<std::string> tableStatements = log.Take();
    ListAllSignalsRaw(raw, rawList);
    leftOpen("ListAllSignals", store.db.Handle());
    sameStatements("ListAllSignals", tableStatements, log.Take());
    sameRecords("ListAllSignals", restype::kSignal, table, rawList);
    table.clear();
    rawList.clear();
    signals.ListPage(store.db, kAdminOid, "Signal5000", false, kPage, true, table);
    const std::vector<std::string> pageStatements = log.Take();
    ListSignalPageRaw(raw, "Signal5000", kPage, rawList);
    leftOpen("ListSignalPage", store.db.Handle());
    sameStatements("ListSignalPage", pageStatements, log.Take());
    sameRecords("ListSignalPage", restype::kSignal, table, rawList);
  }

  Store& store = WallStore();
  Raw raw(store.db.Handle());
  LORQ_RESOURCE_LIST tableWall, rawWall;
  {
    StatementLog log(store.db.Handle());
    ReadWallThroughTables(store.db, tableWall);
    const std::vector<std::string> tableStatements = log.Take();
    ReadWallRaw(raw, rawWall);
    leftOpen("ReadWallWithUnits", store.db.Handle());
    sameStatements("ReadWallWithUnits", tableStatements, log.Take());
  }
  // What a wall read holds: the wall, then its units.
  const auto part = [](const LORQ_RESOURCE_LIST& read, bool wall) {
    const auto units = read.begin() + (read.empty() ? 0 : 1);
    return wall ? LORQ_RESOURCE_LIST(read.begin(), units) : LORQ_RESOURCE_LIST(units, read.end());
  };
  sameRecords("ReadWallWithUnits", restype::kWall, part(tableWall, true), part(rawWall, true));
  sameRecords("ReadWallWithUnits", restype::kUnit, part(tableWall, false), part(rawWall, false));

  // The provider hands each listing to the table of its type on a connection of its own, as here.
  CppSQLite3DB tableDb;
  if (!tableDb.Open(Mixed().store.File())) std::abort();
  RawMixed& rawMixed = RawOfMixed();
  StatementLog tableLog(tableDb.Handle()), rawLog(rawMixed.db.Handle());
  for (const auto& [type, name] : ResourceTypeNames().Rows()) {
    if (!resdb::HasOwnTable(type)) continue;
    LORQ_RESOURCE_LIST table, rawList;
    resdb::CreateResourceTable(type)->ListAll(tableDb, kAdminOid, true, table);
    rawMixed.lister->ListAll(type, rawList);
    leftOpen("ProviderListAllTypes " + ResTypeToName(type), rawMixed.db.Handle());
    const std::string what = "ProviderListAllTypes " + ResTypeToName(type);
    sameStatements(what, tableLog.Take(), rawLog.Take());
    sameRecords(what, type, table, rawList);
  }
  // One signal by OID, as the provider hands it to the signal table's read by OID.
  const std::string oid = "ZEMB_SIGNAL.7";
  LORQ_RESOURCE_LIST keys{std::make_shared<LORQ_RESOURCE>(oid, restype::kSignal, "")}, table;
  resdb::CreateResourceTable(restype::kSignal)->ListByOids(tableDb, true, keys, table);
  const LORQ_RESOURCE_PTR one = GetSignalRaw(*rawMixed.single, oid);
  leftOpen("ProviderGetResource", rawMixed.db.Handle());
  sameStatements("ProviderGetResource", tableLog.Take(), rawLog.Take());
  sameRecords("ProviderGetResource", restype::kSignal, table, one ? LORQ_RESOURCE_LIST{one} : LORQ_RESOURCE_LIST{});
  return alike;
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

// With --check_twins, checks that the raw twins run the statements the table layer runs and read (or store)
// the records it reads (or stores).
// With --fill_store=PATH [--resources=N], adds a mixed store of N resources (default 10,000) to the store
// at PATH (the start-up benchmark's stores). Either runs nothing else.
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
  if (argc == 2 && std::string_view(argv[1]) == "--check_twins") {
    if (!TwinsDoAlike()) return 1;
    std::printf("the raw twins run the table layer's statements and read its records\n");
    return 0;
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
