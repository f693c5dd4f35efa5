#pragma once
// The signal ports of every device: its inputs in INCHANNELPORT (one row per input, or per source feeding
// an input) and its outputs in OUTCHANNELPORT (one row per output and output list). Only the device tables
// read and write these rows. Readers and writers throw the wrapper's exception on failure, so that the
// device's write fails (and is rolled back) as a whole.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/channel_records.h"
#include "core/device_records.h"
#include "resdb/key_set.h"
#include "resdb/port_table_scan.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
// CHANNEL_TYPE of the output lists: every device's outputs, a display unit's signal and window channels.
inline constexpr char kNormalChannels[] = "NORMAL";
inline constexpr char kSignalChannels[] = "Signal";
inline constexpr char kWindowChannels[] = "Window";

// Columns 0 to 3 of a device row: OID, NAME, MODEL, CTRLSTRING (NULL reads as empty).
void ReadDeviceColumns(const CppSQLite3Query& query, BASE_DEVICE_RESOURCE& record);

// The output kind of a device whose inputs carry kinds: 0 for none, the one kind, or 255 (mixed).
std::int32_t OutputKindOf(const NumberSet& kinds);

// Appends the device's inputs in channel order, one record per channel with its sources in stored order;
// rows without a channel number (NULL or -1) are skipped. Returns the output kind of all their kinds.
std::int32_t ReadInChannels(CppSQLite3DB& db, const std::string& oid, SPATH_INPUT_LIST& inputs);
// Appends the device's outputs of one list in channel order.
void ReadOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs);
// The device's outputs of the three lists of a display unit with one statement, each list in channel order;
// rows of any other list are left out.
void ReadUnitOutChannels(CppSQLite3DB& db, const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                         SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels);
// Number of the device's outputs in one list.
std::int32_t CountOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType);

// Where a device reader takes its port rows from: the device's own statements (DevicePortRows) or the rows
// read for many devices at once (PortRowBatch). Both give the lists of the readers above. The output lists
// are kNormalChannels, kSignalChannels and kWindowChannels.
class PortRows {
 public:
  virtual ~PortRows() = default;
  virtual std::int32_t InChannels(const std::string& oid, SPATH_INPUT_LIST& inputs) = 0;
  virtual void OutChannels(const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) = 0;
  virtual void UnitOutChannels(const std::string& oid, SPATH_OUTPUT_LIST& outputs, SPATH_OUTPUT_LIST& signalChannels,
                               SPATH_OUTPUT_LIST& windowChannels) = 0;
  virtual std::int32_t CountOutChannels(const std::string& oid, const char* channelType) = 0;
};

class DevicePortRows final : public PortRows {
 public:
  explicit DevicePortRows(CppSQLite3DB& db) : db_(db) {}
  std::int32_t InChannels(const std::string& oid, SPATH_INPUT_LIST& inputs) override;
  void OutChannels(const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) override;
  void UnitOutChannels(const std::string& oid, SPATH_OUTPUT_LIST& outputs, SPATH_OUTPUT_LIST& signalChannels,
                       SPATH_OUTPUT_LIST& windowChannels) override;
  std::int32_t CountOutChannels(const std::string& oid, const char* channelType) override;

 private:
  CppSQLite3DB& db_;
};

// The port rows of many devices, read when it is made with one statement per port table named in tables
// for each kDevicesPerStatement devices, or, for devices that are many for the table, with one reading of
// the whole table, or, for devices that lie together in the table's index, with one walk over the span of
// their OIDs, in stored order where their rows lie together there too; a table left out reads as empty. A
// device's lists are handed out to the first reader that asks (several records with one OID each get a
// copy).
class PortRowBatch final : public PortRows {
 public:
  enum Table : unsigned { kInputRows = 1, kOutputRows = 2 };
  // kChosen weighs the ways above against the tables' sizes; kWholeTables reads each table whole without
  // asking, for a caller that knows its devices hold most of the rows (every stored device).
  enum class Reading { kChosen, kWholeTables };
  static constexpr std::size_t kDevicesPerStatement = 512;

  PortRowBatch(CppSQLite3DB& db, const std::vector<const std::string*>& oids, unsigned tables,
               Reading reading = Reading::kChosen);
  ~PortRowBatch() override;
  PortRowBatch(const PortRowBatch&) = delete;
  PortRowBatch& operator=(const PortRowBatch&) = delete;

  std::int32_t InChannels(const std::string& oid, SPATH_INPUT_LIST& inputs) override;
  void OutChannels(const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) override;
  void UnitOutChannels(const std::string& oid, SPATH_OUTPUT_LIST& outputs, SPATH_OUTPUT_LIST& signalChannels,
                       SPATH_OUTPUT_LIST& windowChannels) override;
  std::int32_t CountOutChannels(const std::string& oid, const char* channelType) override;

 private:
  struct Device;
  enum class Way { kNone, kWhole, kStoredSpan, kSpan, kByOid };
  // The rows a statement gives, in the order of the table's index.
  void ReadInputRows(CppSQLite3Statement stmt);
  void ReadOutputRows(CppSQLite3Statement stmt);
  // The device of a row's OID, or null when none was asked for. FindForRow looks up only OIDs other than
  // the last row's (the rows of a device, also of one not asked for, come together); ForgetLastRow before
  // a statement's first row.
  Device* Find(std::string_view oid);
  // The device of a record asking for its lists. Records ask in the order their OIDs were given, each for
  // one list after another: the device last asked for and the one after it are tried before a look-up.
  Device* Asked(std::string_view oid);
  Device* FindForRow(const CppSQLite3Query& query);
  void ForgetLastRow();
  // The rows a statement gives in stored order: the whole table, or the rowids where a span's rows lie.
  void ScanInputRows(CppSQLite3DB& db, CppSQLite3Statement stmt);
  void ScanOutputRows(CppSQLite3DB& db, CppSQLite3Statement stmt);
  // Neighbouring devices tend to have as many ports as each other: a device's list is first given room for
  // as many records as the previous device's list of its kind holds, so that it does not grow record by
  // record; lists left with room to spare are trimmed when the batch is read.
  void RememberLengths(const Device& device);
  // Every row asks; only a device's first row of a list reserves.
  void ReserveInputs(SPATH_INPUT_LIST& inputs) const {
    if (inputs.empty()) inputs.reserve(inputLength_);
  }
  void ReserveOutputs(SPATH_OUTPUT_LIST& list, std::size_t kind) const {
    if (list.empty()) list.reserve(outputLengths_[kind]);
  }
  void TrimLists();
  std::size_t inputLength_ = 0;
  std::array<std::size_t, 3> outputLengths_{};

  // OIDs match without ASCII case, as SQLite's NOCASE matches them.
  std::unordered_map<std::string, Device, KeyHash, KeyEqual> devices_;
  // The devices in the order they were asked for, which a table read whole mostly keeps: the device after
  // the last row's is tried before a look-up.
  std::vector<Device*> order_;
  std::size_t next_ = 0;
  Device* last_ = nullptr;  // the device of the last row, which rows repeat
  Device* asked_ = nullptr;  // the device last asked for by a record
  std::string lastOid_;
  bool lastKnown_ = false;  // whether last_ is the device of lastOid_
};

// Replaces every input row of the device by the rows of inputs.
void WriteInChannels(CppSQLite3DB& db, const std::string& oid, const SPATH_INPUT_LIST& inputs);
void DeleteInChannels(CppSQLite3DB& db, const std::string& oid);
// Adds the outputs of one list; callers delete the device's outputs once before writing all their lists.
void WriteOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType,
                      const SPATH_OUTPUT_LIST& outputs);
// Removes the outputs of every list.
void DeleteOutChannels(CppSQLite3DB& db, const std::string& oid);
}  // namespace resdb
