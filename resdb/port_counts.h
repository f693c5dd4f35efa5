#pragma once
// What a brief device record tells of its ports: how many inputs and outputs it has and the output kind
// its inputs' kinds make. A listing of brief records counts them with aggregate statements instead of
// reading every port row; the counts are those the port readers' lists give (PortRows).
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "resdb/channel_ports.h"
#include "resdb/key_set.h"
#include "resdb/port_table_scan.h"
#include "resdb/sqlite_wrapper.h"

namespace resdb {
struct PortCounts {
  std::int32_t inputs = 0;         // input channels (rows without a channel number are none)
  std::int32_t outputKind = 0;     // OutputKindOf the kinds of the inputs
  std::int32_t normalOutputs = 0;  // rows of the kNormalChannels output list
};

// The counts from the device's lists as the readers give them.
PortCounts CountPorts(PortRows& ports, const std::string& oid);

// The counts of many devices: each port table is read whole, over the span of the OIDs, or with one
// statement for each kDevicesPerStatement devices, whichever reads the fewest rows.
// OIDs match without ASCII case, as the port tables' NOCASE column matches them.
class PortCountBatch {
 public:
  static constexpr std::size_t kDevicesPerStatement = 512;

  PortCountBatch(CppSQLite3DB& db, const std::vector<const std::string*>& oids);
  PortCounts Of(std::string_view oid) const;

 private:
  struct Device {
    PortCounts counts;
    std::vector<std::int32_t> channels;  // input channels seen, in the order of their first row
    std::int32_t highest = 0;            // the highest of them
    NumberSet kinds;
    // While the input table is read whole: the last channel taken, and whether a row came that the
    // device's own reading would take before it (the device is then counted by its own statement).
    std::int64_t lastStored = 0;
    bool outOfOrder = false;
    std::int32_t outOfOrderKind = 0;
  };
  Device* DeviceOfRow(std::string_view oid, Device* previous, std::string& previousOid);
  void ScanInputs(CppSQLite3DB& db);
  void ScanOutputs(CppSQLite3DB& db);
  static void TakeInput(Device& device, std::int32_t channel, std::string_view kindsText, ParsedText& kinds);
  // The rows of one device and channel value that a counting statement gives together.
  struct ChannelRun {
    Device* device = nullptr;  // none before the first row
    int valueClass = 0;        // the value's storage class
    std::int64_t integer = 0;
    double real = 0;
    std::string bytes;  // of a text or blob
    std::int32_t channel = 0;
    std::int64_t rowid = 0;  // the lowest of the run's rows
    std::string kinds;       // of that row
    bool HoldsValueOf(const CppSQLite3Query& q) const;
    void Start(Device& owner, const CppSQLite3Query& q, std::int64_t firstRowid);
  };
  enum class Way { kWhole, kSpan, kByOid };
  // The rows of a counting statement; false, with the counting left half done, when it gave more than
  // rowLimit rows.
  bool CountInputs(CppSQLite3Statement stmt, std::int64_t rowLimit);
  bool CountOutputs(CppSQLite3Statement stmt, std::int64_t rowLimit);

  std::unordered_map<std::string, Device, KeyHash, KeyEqual> devices_;
};
}  // namespace resdb
