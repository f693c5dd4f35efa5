#include "resdb/port_counts.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/text.h"
#include "resdb/sql_text.h"
#include "resdb/text_forms.h"

namespace {
// A channel number of -1 marks a row without a channel, as NULL does.
constexpr std::int32_t kWithoutChannel = -1;
// SQLite's storage classes.
constexpr int kStoredInteger = 1;
constexpr int kStoredFloat = 2;
constexpr int kStoredText = 3;
constexpr int kStoredNull = 5;
// A statement over the index that has given more rows than this is not cut short.
constexpr std::int64_t kAnyRows = std::numeric_limits<std::int64_t>::max();

// Where the counting statements differ: which devices' rows they take. They give every row they pass in
// the index, so that a walk over a span can tell when it costs more than finding each device's rows.
constexpr const char* kInputCounts = "SELECT OID, CHANNEL, OUTPUT, rowid FROM INCHANNELPORT WHERE ";
constexpr const char* kInputCountsEnd = " ORDER BY OID, CHANNEL;";
constexpr const char* kOutputCounts = "SELECT OID, CHANNEL_TYPE FROM OUTCHANNELPORT WHERE ";
constexpr const char* kOutputCountsEnd = ";";

CppSQLite3Statement CountsOf(CppSQLite3DB& db, const char* head, const char* tail,
                             const std::vector<const std::string*>& oids, std::size_t first, std::size_t count) {
  auto stmt = db.CompileStatement(std::string(head) + "OID IN (" + resdb::Placeholders(count) + ")" + tail);
  for (std::size_t i = 0; i < count; ++i) stmt.Bind(static_cast<int>(i + 1), *oids[first + i]);
  return stmt;
}

CppSQLite3Statement CountsOfSpan(CppSQLite3DB& db, const char* head, const char* tail, const resdb::OidSpan& span) {
  auto stmt = db.CompileStatement(std::string(head) + "OID BETWEEN ? AND ?" + tail);
  stmt.Bind(1, span.first);
  stmt.Bind(2, span.last);
  return stmt;
}

CppSQLite3Statement InputCountsOf(CppSQLite3DB& db, const std::vector<const std::string*>& oids, std::size_t first,
                                  std::size_t count) {
  return CountsOf(db, kInputCounts, kInputCountsEnd, oids, first, count);
}
CppSQLite3Statement InputCountsOfSpan(CppSQLite3DB& db, const resdb::OidSpan& span) {
  return CountsOfSpan(db, kInputCounts, kInputCountsEnd, span);
}
CppSQLite3Statement OutputCountsOf(CppSQLite3DB& db, const std::vector<const std::string*>& oids, std::size_t first,
                                   std::size_t count) {
  return CountsOf(db, kOutputCounts, kOutputCountsEnd, oids, first, count);
}
CppSQLite3Statement OutputCountsOfSpan(CppSQLite3DB& db, const resdb::OidSpan& span) {
  return CountsOfSpan(db, kOutputCounts, kOutputCountsEnd, span);
}
}  // namespace

namespace resdb {
PortCounts CountPorts(PortRows& ports, const std::string& oid) {
  PortCounts counts;
  SPATH_INPUT_LIST inputs;
  counts.outputKind = ports.InChannels(oid, inputs);
  counts.inputs = static_cast<std::int32_t>(inputs.size());
  counts.normalOutputs = ports.CountOutChannels(oid, kNormalChannels);
  return counts;
}

PortCountBatch::PortCountBatch(CppSQLite3DB& db, const std::vector<const std::string*>& oids) {
  devices_.reserve(oids.size());
  std::vector<const std::string*> asked;  // each device once, so that no count is added twice
  asked.reserve(oids.size());
  for (const std::string* oid : oids) {
    if (devices_.try_emplace(*oid).second) asked.push_back(oid);
  }
  // Each table read whole, over the span of the OIDs in its index, or by the OIDs themselves, as the
  // port rows of a listing are read. The walk over the span stops where it has passed more rows than the
  // searches by OID would cost (as SpanPays counts them), and what it counted is counted again by OID.
  const std::optional<OidSpan> span = SpanOf(asked);
  const auto wayOf = [&](const char* table) {
    if (ScansPortTableWhole(db, table, asked.size())) return Way::kWhole;
    return span ? Way::kSpan : Way::kByOid;
  };
  Way inputs = wayOf("INCHANNELPORT");
  Way outputs = wayOf("OUTCHANNELPORT");
  if (inputs == Way::kWhole) ScanInputs(db);
  if (outputs == Way::kWhole) ScanOutputs(db);
  const std::int64_t spanRows = SpanRowBound(asked.size());
  if (inputs == Way::kSpan && !CountInputs(InputCountsOfSpan(db, *span), spanRows)) {
    // What the walk took is forgotten; the outputs' counts stay.
    for (auto& [oid, device] : devices_) device = Device{device.counts};
    inputs = Way::kByOid;
  }
  if (outputs == Way::kSpan && !CountOutputs(OutputCountsOfSpan(db, *span), spanRows)) {
    for (auto& [oid, device] : devices_) device.counts.normalOutputs = 0;
    outputs = Way::kByOid;
  }
  for (std::size_t first = 0; first < asked.size(); first += kDevicesPerStatement) {
    const std::size_t count = std::min(kDevicesPerStatement, asked.size() - first);
    if (inputs == Way::kByOid) CountInputs(InputCountsOf(db, asked, first, count), kAnyRows);
    if (outputs == Way::kByOid) CountOutputs(OutputCountsOf(db, asked, first, count), kAnyRows);
  }
  for (auto& [oid, device] : devices_) {
    device.counts.inputs = static_cast<std::int32_t>(device.channels.size());
    device.counts.outputKind = device.outOfOrder ? device.outOfOrderKind : OutputKindOf(device.kinds);
    device.channels = {};
    device.kinds = {};
  }
}

// A device's rows come together in stored order: its OID is looked up again only where the rows' OID changes.
PortCountBatch::Device* PortCountBatch::DeviceOfRow(std::string_view oid, Device* previous, std::string& previousOid) {
  if (previous && oid == previousOid) return previous;
  previousOid.assign(oid);
  const auto found = devices_.find(oid);
  return found == devices_.end() ? nullptr : &found->second;
}

// Rows in stored order come in channel order for most devices: those are counted as they come. A device
// with a row of a lower channel than one already taken, or with a channel that is not a whole number, is
// counted again with its own statements, which take its rows in channel order.
void PortCountBatch::ScanInputs(CppSQLite3DB& db) {
  auto stmt = db.CompileStatement("SELECT OID, CHANNEL, OUTPUT FROM INCHANNELPORT;");
  Device* device = nullptr;
  std::string lastOid;
  ParsedText kinds{TextToSignalTypes};
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    device = DeviceOfRow(q.GetTextView(0), device, lastOid);
    if (!device || device->outOfOrder || q.FieldIsNull(1)) continue;
    const std::int64_t stored = q.GetInt64Field(1);
    if (q.FieldDataType(1) != kStoredInteger || (!device->channels.empty() && stored < device->lastStored)) {
      device->outOfOrder = true;
      continue;
    }
    device->lastStored = stored;
    TakeInput(*device, q.GetIntField(1), q.GetTextView(2), kinds);
  }
  for (auto& [oid, device] : devices_) {
    if (!device.outOfOrder) continue;
    device.channels.clear();
    device.kinds.clear();
    SPATH_INPUT_LIST inputs;
    const std::int32_t kind = ReadInChannels(db, oid, inputs);
    for (const SPATH_INPUT_DYNAMIC& input : inputs) device.channels.push_back(input.logicno);
    device.outOfOrderKind = kind;
  }
}

void PortCountBatch::ScanOutputs(CppSQLite3DB& db) {
  auto stmt = db.CompileStatement("SELECT OID, CHANNEL_TYPE FROM OUTCHANNELPORT;");
  Device* device = nullptr;
  std::string lastOid;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    device = DeviceOfRow(q.GetTextView(0), device, lastOid);
    if (device && platform::EqualsNoCase(q.GetTextView(1), kNormalChannels)) ++device->counts.normalOutputs;
  }
}

// A row with a channel: a channel not seen before is a new input, with the kinds of this row.
void PortCountBatch::TakeInput(Device& device, std::int32_t channel, std::string_view kindsText, ParsedText& kinds) {
  if (channel == kWithoutChannel) return;
  // Channel values come in order: one above every channel seen is new, a lower one is looked for.
  if (!device.channels.empty() && channel <= device.highest &&
      std::find(device.channels.begin(), device.channels.end(), channel) != device.channels.end()) {
    return;
  }
  device.highest = device.channels.empty() ? channel : std::max(device.highest, channel);
  device.channels.push_back(channel);
  const NumberSet& parsed = kinds.Of(kindsText);
  device.kinds.insert(parsed.begin(), parsed.end());
}

PortCounts PortCountBatch::Of(std::string_view oid) const {
  const auto found = devices_.find(oid);
  return found == devices_.end() ? PortCounts{0, OutputKindOf({}), 0} : found->second.counts;
}

// The rows by device and channel value, in the order the device's own reading takes them (by channel):
// the rows of one value make one input, with the kinds of its first row by rowid. Values that read as the
// same channel number (3 and 3.5, 3 and '3') make one input, whose kinds are those of the first of them.
// Rows of devices not asked for (within a span) and rows without a channel are passed over.
bool PortCountBatch::CountInputs(CppSQLite3Statement stmt, std::int64_t rowLimit) {
  ParsedText kinds{TextToSignalTypes};
  ChannelRun run;
  Device* device = nullptr;
  std::string lastOid;
  std::int64_t rows = 0;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (++rows > rowLimit) return false;
    device = DeviceOfRow(q.GetTextView(0), device, lastOid);
    if (!device || q.FieldDataType(1) == kStoredNull) continue;
    const std::int64_t rowid = q.GetInt64Field(3);
    if (run.device == device && run.HoldsValueOf(q)) {
      if (rowid < run.rowid) {
        run.rowid = rowid;
        run.kinds.assign(q.GetTextView(2));
      }
      continue;
    }
    if (run.device) TakeInput(*run.device, run.channel, run.kinds, kinds);
    run.Start(*device, q, rowid);
  }
  if (run.device) TakeInput(*run.device, run.channel, run.kinds, kinds);
  return true;
}

// The values the statement's ORDER BY finds equal (BINARY): numbers by value, texts and blobs by bytes.
bool PortCountBatch::ChannelRun::HoldsValueOf(const CppSQLite3Query& q) const {
  const int rowClass = q.FieldDataType(1);
  const bool numbers = (rowClass == kStoredInteger || rowClass == kStoredFloat) &&
                       (valueClass == kStoredInteger || valueClass == kStoredFloat);
  if (numbers) {
    if (rowClass == kStoredInteger && valueClass == kStoredInteger) return q.GetInt64Field(1) == integer;
    // A whole number within the range of integers is stored as an integer in the column, so an integer
    // and a float only meet in stores written otherwise; they are equal when they are the same number.
    const double other = q.GetFloatField(1);
    if (rowClass == kStoredFloat && valueClass == kStoredFloat) return other == real;
    const auto sameNumber = [](std::int64_t whole, double number) {
      return number >= -9223372036854775808.0 && number < 9223372036854775808.0 &&
             static_cast<std::int64_t>(number) == whole && static_cast<double>(whole) == number;
    };
    return rowClass == kStoredFloat ? sameNumber(integer, other) : sameNumber(q.GetInt64Field(1), real);
  }
  return rowClass == valueClass && q.GetTextView(1) == bytes;
}

void PortCountBatch::ChannelRun::Start(Device& owner, const CppSQLite3Query& q, std::int64_t firstRowid) {
  device = &owner;
  valueClass = q.FieldDataType(1);
  integer = valueClass == kStoredInteger ? q.GetInt64Field(1) : 0;
  real = valueClass == kStoredFloat ? q.GetFloatField(1) : 0;
  bytes.clear();
  if (valueClass != kStoredInteger && valueClass != kStoredFloat) bytes.assign(q.GetTextView(1));
  channel = q.GetIntField(1);
  rowid = firstRowid;
  kinds.assign(q.GetTextView(2));
}

// One row per output of the list: a text the column's NOCASE finds equal to the list's name.
bool PortCountBatch::CountOutputs(CppSQLite3Statement stmt, std::int64_t rowLimit) {
  Device* device = nullptr;
  std::string lastOid;
  std::int64_t rows = 0;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (++rows > rowLimit) return false;
    device = DeviceOfRow(q.GetTextView(0), device, lastOid);
    if (device && q.FieldDataType(1) == kStoredText && platform::EqualsNoCase(q.GetTextView(1), kNormalChannels)) {
      ++device->counts.normalOutputs;
    }
  }
  return true;
}
}  // namespace resdb
