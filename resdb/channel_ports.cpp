#include "resdb/channel_ports.h"

#include <algorithm>
#include <array>
#include <limits>
#include <bit>
#include <iterator>
#include <optional>
#include <utility>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/text.h"
#include "resdb/port_table_scan.h"
#include "resdb/sql_text.h"
#include "resdb/text_forms.h"

namespace resdb {
// Where the records a device's input rows made start in the list, how many there are, and the highest
// channel among them.
struct InputRowState {
  std::size_t first = 0;
  std::size_t records = 0;
  std::int32_t highest = 0;
};

namespace {
// Positions in "SELECT * FROM INCHANNELPORT" and "SELECT * FROM OUTCHANNELPORT".
enum InColumn { kInChannel = 1, kSourceOid, kSourceType, kSourceChannel, kInKinds, kDesc, kOutputCount };
enum OutColumn { kOutChannel = 1, kOutKinds, kAvailableInputs, kChannelType };

constexpr int kNoChannel = -1;

// The channel of the current INCHANNELPORT row; none when it has no channel number (NULL or -1).
std::optional<std::int32_t> InputChannelOf(const CppSQLite3Query& q) {
  if (q.FieldIsNull(kInChannel)) return std::nullopt;
  const std::int32_t channel = q.GetIntField(kInChannel);
  if (channel == kNoChannel) return std::nullopt;
  return channel;
}

// The output list a CHANNEL_TYPE names among a unit's three (0 "NORMAL", 1 "Signal", 2 "Window"); -1 for
// any other.
std::int32_t OutputListOf(std::string_view channelType) {
  return platform::EqualsNoCase(channelType, kNormalChannels)   ? 0
         : platform::EqualsNoCase(channelType, kSignalChannels) ? 1
         : platform::EqualsNoCase(channelType, kWindowChannels) ? 2
                                                                : -1;
}

// The texts of the port rows of one statement.
struct RowTexts {
  ParsedText inputKinds{TextToSignalTypes};
  ParsedText outputKinds{TextToSignalTypes};
  ParsedText availableInputs{TextToNumbers};
  TextCodes sourceTypes{ResTypeFromName};
  TextCodes outputLists{OutputListOf};
};

// Appends the source the current row names, when it is of a known type, made in its place in the list;
// false when the row names none.
bool AddSourceOfRow(const CppSQLite3Query& q, RowTexts& texts, std::vector<SPATH_HEADWATER>& sources) {
  const std::optional<std::string_view> oid = q.GetTextUnlessNull(kSourceOid);
  if (!oid) return false;
  const std::int32_t sourceType = texts.sourceTypes.Of(q.GetTextView(kSourceType));
  if (sourceType == restype::kNotSupported) return false;
  SPATH_HEADWATER& source = sources.emplace_back();
  source.oid.assign(*oid);
  source.type = sourceType;
  source.channel = q.GetIntField(kSourceChannel, 0);
  return true;
}

// The record the device's rows made for channel, or null. Rows come in channel order: a channel above
// every one seen is new, and a repeated one is the last record, except for channels stored as another
// storage class (a text among numbers), which come after the numbers and are looked for.
SPATH_INPUT_DYNAMIC* RecordOfChannel(std::int32_t channel, SPATH_INPUT_LIST& inputs, const InputRowState& state) {
  if (state.records == 0 || channel > state.highest) return nullptr;
  if (inputs.back().logicno == channel) return &inputs.back();
  const auto first = inputs.begin() + static_cast<std::ptrdiff_t>(state.first);
  const auto found = std::find_if(first, inputs.end(), [&](const SPATH_INPUT_DYNAMIC& input) {
    return input.logicno == channel;
  });
  return found == inputs.end() ? nullptr : &*found;
}

// A new record for the current row's channel, with the row's kinds.
SPATH_INPUT_DYNAMIC& NewInputOfRow(const CppSQLite3Query& q, std::int32_t channel, SPATH_INPUT_LIST& inputs,
                                   InputRowState& state, RowTexts& texts) {
  if (state.records++ == 0) {
    state.first = inputs.size();
    state.highest = channel;
  }
  state.highest = std::max(state.highest, channel);
  SPATH_INPUT_DYNAMIC& input = inputs.emplace_back();
  input.logicno = channel;
  input.support = texts.inputKinds.Of(q.GetTextView(kInKinds));
  return input;
}

// Every row of a channel repeats these; the last one counts. columns is the number of the table's columns
// in the row (older files lack the output count).
void TakeInputTexts(const CppSQLite3Query& q, int columns, SPATH_INPUT_DYNAMIC& input) {
  const std::string_view desc = q.GetTextView(kDesc);
  input.desc.assign(desc.data(), desc.size());
  if (columns > kOutputCount) input.outputcount = q.GetIntField(kOutputCount, 1);
}

// Adds the current row, with a channel, to the device's inputs; the device's rows come by channel, then
// rowid.
void AddInputRow(const CppSQLite3Query& q, int columns, std::int32_t channel, SPATH_INPUT_LIST& inputs,
                 InputRowState& state, RowTexts& texts) {
  SPATH_INPUT_DYNAMIC* input = RecordOfChannel(channel, inputs, state);
  if (!input) input = &NewInputOfRow(q, channel, inputs, state, texts);
  AddSourceOfRow(q, texts, input->headwater);
  TakeInputTexts(q, columns, *input);
}

// The device's inputs with a statement of its own.
void ReadDeviceInputs(CppSQLite3DB& db, const std::string& oid, SPATH_INPUT_LIST& inputs, InputRowState& state) {
  auto stmt = db.CompileStatement("SELECT * FROM INCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  RowTexts texts;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (const auto channel = InputChannelOf(q)) AddInputRow(q, q.NumFields(), *channel, inputs, state, texts);
  }
}

// The output kind of the inputs the device's rows made.
std::int32_t OutputKindOfInputs(const SPATH_INPUT_LIST& inputs, const InputRowState& state) {
  // OutputKindOf the union of their kinds, without making it: a second kind makes it mixed.
  std::optional<std::int32_t> only;
  for (std::size_t i = state.first; i < state.first + state.records; ++i) {
    for (const std::int32_t kind : inputs[i].support) {
      if (only && *only != kind) return sigtype::kMix;
      only = kind;
    }
  }
  return only ? *only : OutputKindOf({});
}

// Fills output from the current row, whose channel is given when the caller has read it; a row without a
// channel number gives channel -1 and nothing else.
void ReadOutputOfRow(const CppSQLite3Query& q, SPATH_OUTPUT_STATIC& output, RowTexts& texts,
                     std::optional<std::int32_t> channel = std::nullopt) {
  output.logicno = channel ? *channel : q.GetIntField(kOutChannel, kNoChannel);
  if (output.logicno != kNoChannel) {
    output.support = texts.outputKinds.Of(q.GetTextView(kOutKinds));
    output.availableinput = texts.availableInputs.Of(q.GetTextView(kAvailableInputs));
  }
}

// The output list of the current OUTCHANNELPORT row among a unit's three (OutputListOf).
std::int32_t ListOfRow(const CppSQLite3Query& q, RowTexts& texts) {
  return texts.outputLists.Of(q.GetTextView(kChannelType));
}

// The device and channel value (storage class and value) of the rows of one run.
template <class Device>
class ChannelValue {
 public:
  bool Same(const Device* device, const CppSQLite3Query& q, int column) const {
    if (device != device_ || q.FieldDataType(column) != type_) return false;
    return type_ == kInteger ? q.GetInt64Field(column) == number_ : q.GetTextView(column) == text_;
  }
  void Take(Device* device, const CppSQLite3Query& q, int column) {
    device_ = device;
    type_ = q.FieldDataType(column);
    if (type_ == kInteger) {
      number_ = q.GetInt64Field(column);
    } else {
      text_.assign(q.GetTextView(column));
    }
  }
  Device* device() const { return device_; }

 private:
  static constexpr int kInteger = 1;  // SQLite's storage class
  Device* device_ = nullptr;
  int type_ = 0;
  std::int64_t number_ = 0;
  std::string text_;
};

// "OID IN (...)" of a batch: the number of places rounded up to a power of two, so that a few statement
// texts serve every batch; places left unbound are NULL and match nothing.
std::size_t PlacesFor(std::size_t count) { return std::bit_ceil(std::max<std::size_t>(count, 1)); }

// The rows of a table for count devices from first on, in the order of the table's index.
CppSQLite3Statement RowsOfDevices(CppSQLite3DB& db, const char* table, const std::vector<const std::string*>& oids,
                                  std::size_t first, std::size_t count) {
  auto stmt = db.CompileStatement(std::string("SELECT *, rowid FROM ") + table + " WHERE OID IN (" +
                                  Placeholders(PlacesFor(count)) + ") ORDER BY OID, CHANNEL;");
  for (std::size_t i = 0; i < count; ++i) stmt.Bind(static_cast<int>(i + 1), *oids[first + i]);
  return stmt;
}

// Every row of a table in stored order.
CppSQLite3Statement StoredRows(CppSQLite3DB& db, const char* table) {
  return db.CompileStatement(std::string("SELECT * FROM ") + table + ";");
}

// The rows of a table from one rowid to another in stored order.
CppSQLite3Statement StoredRows(CppSQLite3DB& db, const char* table, const SpanRows& rows) {
  auto stmt = db.CompileStatement(std::string("SELECT * FROM ") + table + " WHERE rowid BETWEEN ? AND ?;");
  stmt.BindInt64(1, rows.firstRowid);
  stmt.BindInt64(2, rows.lastRowid);
  return stmt;
}

// The rows of a table whose OIDs lie in span, in the order of the table's index.
CppSQLite3Statement RowsOfSpan(CppSQLite3DB& db, const char* table, const OidSpan& span) {
  auto stmt = db.CompileStatement(std::string("SELECT *, rowid FROM ") + table +
                                  " WHERE OID BETWEEN ? AND ? ORDER BY OID, CHANNEL;");
  stmt.Bind(1, span.first);
  stmt.Bind(2, span.last);
  return stmt;
}

template <class List>
void AppendList(List& from, List& to, bool keep) {
  if (keep) {
    to.insert(to.end(), from.begin(), from.end());
  } else if (to.empty()) {
    to = std::move(from);
  } else {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }
}

void RunForDevice(CppSQLite3DB& db, const char* sql, const std::string& oid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, oid);
  stmt.ExecDML();
}
}  // namespace

void ReadDeviceColumns(const CppSQLite3Query& query, BASE_DEVICE_RESOURCE& record) {
  record.oid.assign(query.GetTextView(0));
  record.name.assign(query.GetTextView(1));
  record.model.assign(query.GetTextView(2));
  record.ctrlstring.assign(query.GetTextView(3));
}

std::int32_t OutputKindOf(const NumberSet& kinds) {
  if (kinds.empty()) return sigtype::kUnknown;
  return kinds.size() == 1 ? *kinds.begin() : sigtype::kMix;
}

std::int32_t ReadInChannels(CppSQLite3DB& db, const std::string& oid, SPATH_INPUT_LIST& inputs) {
  InputRowState state;
  ReadDeviceInputs(db, oid, inputs, state);
  return OutputKindOfInputs(inputs, state);
}

void ReadOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) {
  auto stmt = db.CompileStatement(
      "SELECT * FROM OUTCHANNELPORT WHERE OID = ? AND CHANNEL_TYPE = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  stmt.Bind(2, channelType);
  RowTexts texts;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) ReadOutputOfRow(q, outputs.emplace_back(), texts);
}

void ReadUnitOutChannels(CppSQLite3DB& db, const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                         SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels) {
  auto stmt = db.CompileStatement("SELECT * FROM OUTCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  const std::array<SPATH_OUTPUT_LIST*, 3> lists{&outputs, &signalChannels, &windowChannels};
  RowTexts texts;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const std::int32_t list = ListOfRow(q, texts);
    if (list >= 0) ReadOutputOfRow(q, lists[static_cast<std::size_t>(list)]->emplace_back(), texts);
  }
}

std::int32_t CountOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType) {
  auto stmt = db.CompileStatement("SELECT COUNT(*) FROM OUTCHANNELPORT WHERE OID = ? AND CHANNEL_TYPE = ?;");
  stmt.Bind(1, oid);
  stmt.Bind(2, channelType);
  return stmt.ExecQuery().GetIntField(0);
}

void WriteInChannels(CppSQLite3DB& db, const std::string& oid, const SPATH_INPUT_LIST& inputs) {
  DeleteInChannels(db, oid);
  if (inputs.empty()) return;
  auto plain = db.CompileStatement(
      "INSERT INTO INCHANNELPORT (OID, CHANNEL, OUTPUT, DESC, OUTPUTCOUNT) VALUES ( ?, ?, ?, ?, ? );");
  auto fed = db.CompileStatement(
      "INSERT INTO INCHANNELPORT (OID, CHANNEL, HEADWATER_OID, HEADWATER_TYPE, HEADWATER_CHANNEL, OUTPUT, DESC, "
      "OUTPUTCOUNT) VALUES ( ?, ?, ?, ?, ?, ?, ?, ? );");
  for (const SPATH_INPUT_DYNAMIC& input : inputs) {
    const std::string kinds = SignalTypesToText(input.support);
    if (input.headwater.empty()) {
      plain.Bind(1, oid);
      plain.Bind(2, input.logicno);
      plain.Bind(3, kinds);
      plain.Bind(4, input.desc);
      plain.Bind(5, input.outputcount);
      plain.ExecDML();
      continue;
    }
    for (const SPATH_HEADWATER& source : input.headwater) {
      fed.Bind(1, oid);
      fed.Bind(2, input.logicno);
      fed.Bind(3, source.oid);
      fed.Bind(4, ResTypeToName(source.type));
      fed.Bind(5, source.channel);
      fed.Bind(6, kinds);
      fed.Bind(7, input.desc);
      fed.Bind(8, input.outputcount);
      fed.ExecDML();
    }
  }
}

void DeleteInChannels(CppSQLite3DB& db, const std::string& oid) {
  RunForDevice(db, "DELETE FROM INCHANNELPORT WHERE OID = ?;", oid);
}

void WriteOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType,
                      const SPATH_OUTPUT_LIST& outputs) {
  if (outputs.empty()) return;
  auto stmt = db.CompileStatement(
      "INSERT INTO OUTCHANNELPORT (OID, CHANNEL, OUTPUT, AVAILABLEINPUT, CHANNEL_TYPE) VALUES ( ?, ?, ?, ?, ? );");
  for (const SPATH_OUTPUT_STATIC& output : outputs) {
    stmt.Bind(1, oid);
    stmt.Bind(2, output.logicno);
    stmt.Bind(3, SignalTypesToText(output.support));
    stmt.Bind(4, NumbersToText(output.availableinput));
    stmt.Bind(5, channelType);
    stmt.ExecDML();
  }
}

void DeleteOutChannels(CppSQLite3DB& db, const std::string& oid) {
  RunForDevice(db, "DELETE FROM OUTCHANNELPORT WHERE OID = ?;", oid);
}
}  // namespace resdb

namespace resdb {
// ---- one device's statements ----

std::int32_t DevicePortRows::InChannels(const std::string& oid, SPATH_INPUT_LIST& inputs) {
  return ReadInChannels(db_, oid, inputs);
}

void DevicePortRows::OutChannels(const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) {
  ReadOutChannels(db_, oid, channelType, outputs);
}

void DevicePortRows::UnitOutChannels(const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                                     SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels) {
  ReadUnitOutChannels(db_, oid, outputs, signalChannels, windowChannels);
}

std::int32_t DevicePortRows::CountOutChannels(const std::string& oid, const char* channelType) {
  return resdb::CountOutChannels(db_, oid, channelType);
}

// ---- many devices at once ----

namespace {
// Below every stored channel number: where a row without one (NULL) sorts.
constexpr std::int64_t kNullChannel = std::numeric_limits<std::int64_t>::min();
constexpr int kIntegerClass = 1;  // SQLite's storage classes
constexpr int kNullClass = 5;

// Whether two OIDs match as the index matches them, without ASCII case; mostly they match byte for byte.
bool SameOid(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a == b || platform::EqualsNoCase(a, b));
}
}  // namespace

struct PortRowBatch::Device {
  const std::string* oid = nullptr;  // the key of the device in devices_
  std::size_t position = 0;          // in order_
  SPATH_INPUT_LIST inputs;
  InputRowState inputState;
  SPATH_OUTPUT_LIST outputs, signalChannels, windowChannels;
  int readers = 0;  // OIDs asked for that name this device
  // While a table is read whole, in stored order: the channel of the last row taken (of each output
  // list), and whether a row came that the device's own statement would read before it.
  std::int64_t lastInputChannel = std::numeric_limits<std::int64_t>::min();
  std::array<std::int64_t, 3> lastOutputChannel{kNullChannel, kNullChannel, kNullChannel};
  bool inputsOutOfOrder = false;
  bool outputsOutOfOrder = false;

  // A device asked for more than once keeps its lists for the next reader.
  bool Keeps() const { return readers > 1; }
  // The three output lists by a number from 0 to 2.
  SPATH_OUTPUT_LIST& ListAt(std::size_t i) { return i == 0 ? outputs : i == 1 ? signalChannels : windowChannels; }
  SPATH_OUTPUT_LIST* List(const char* channelType) {
    const std::int32_t list = OutputListOf(channelType);
    return list < 0 ? nullptr : &ListAt(static_cast<std::size_t>(list));
  }
};

PortRowBatch::PortRowBatch(CppSQLite3DB& db, const std::vector<const std::string*>& oids, unsigned tables,
                           Reading reading) {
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
  // How each table is read: whole, by the span of the OIDs in its index (in stored order where the span's
  // rows lie together there), or by the OIDs themselves. The span is found only for a table not read whole.
  std::optional<OidSpan> span;
  bool spanFound = false;
  const auto wayOf = [&](Table table, const char* name, SpanRows& rows) {
    if (!(tables & table)) return Way::kNone;
    if (reading == Reading::kWholeTables || ScansPortTableWhole(db, name, devices_.size())) return Way::kWhole;
    if (!spanFound) span = SpanOf(oids);
    spanFound = true;
    if (!span) return Way::kByOid;
    rows = CountSpanRows(db, name, *span, devices_.size());
    return !rows.counted ? Way::kByOid : rows.StoredOrderPays() ? Way::kStoredSpan : Way::kSpan;
  };
  SpanRows inputRows, outputRows;
  const Way inputs = wayOf(kInputRows, "INCHANNELPORT", inputRows);
  const Way outputs = wayOf(kOutputRows, "OUTCHANNELPORT", outputRows);
  if (inputs == Way::kWhole) ScanInputRows(db, StoredRows(db, "INCHANNELPORT"));
  if (outputs == Way::kWhole) ScanOutputRows(db, StoredRows(db, "OUTCHANNELPORT"));
  if (inputs == Way::kStoredSpan) ScanInputRows(db, StoredRows(db, "INCHANNELPORT", inputRows));
  if (outputs == Way::kStoredSpan) ScanOutputRows(db, StoredRows(db, "OUTCHANNELPORT", outputRows));
  if (inputs == Way::kSpan) ReadInputRows(RowsOfSpan(db, "INCHANNELPORT", *span));
  if (outputs == Way::kSpan) ReadOutputRows(RowsOfSpan(db, "OUTCHANNELPORT", *span));
  for (std::size_t first = 0; first < oids.size(); first += kDevicesPerStatement) {
    const std::size_t count = std::min(kDevicesPerStatement, oids.size() - first);
    if (inputs == Way::kByOid) ReadInputRows(RowsOfDevices(db, "INCHANNELPORT", oids, first, count));
    if (outputs == Way::kByOid) ReadOutputRows(RowsOfDevices(db, "OUTCHANNELPORT", oids, first, count));
  }
  TrimLists();
}

void PortRowBatch::RememberLengths(const Device& device) {
  inputLength_ = device.inputs.size();
  outputLengths_ = {device.outputs.size(), device.signalChannels.size(), device.windowChannels.size()};
}

void PortRowBatch::TrimLists() {
  const auto trim = [](auto& list) {
    if (list.capacity() > list.size()) list.shrink_to_fit();
  };
  for (auto& [oid, device] : devices_) {
    trim(device.inputs);
    for (std::size_t kind = 0; kind < outputLengths_.size(); ++kind) trim(device.ListAt(kind));
  }
}

// Rows in stored order come in channel order for most devices: those are taken as they come. A device
// with a row of a lower channel than one already taken, or with a channel that is not a whole number
// (which the index orders among the numbers and texts), is read again with its own statement.
void PortRowBatch::ScanInputRows(CppSQLite3DB& db, CppSQLite3Statement stmt) {
  ForgetLastRow();
  RowTexts texts;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    Device* device = FindForRow(q);
    if (!device || device->inputsOutOfOrder) continue;
    // The channel as InputChannelOf reads it, with the storage class and the number read once.
    std::int64_t stored = 0;
    const int storage = q.FieldDataType(kInChannel, stored);
    if (storage == kNullClass) continue;
    if (storage != kIntegerClass) {
      if (q.GetIntField(kInChannel) != kNoChannel) device->inputsOutOfOrder = true;
      continue;
    }
    const auto channel = static_cast<std::int32_t>(stored);  // as sqlite3_column_int converts it
    if (channel == kNoChannel) continue;
    if (stored < device->lastInputChannel) {
      device->inputsOutOfOrder = true;
      continue;
    }
    device->lastInputChannel = stored;
    ReserveInputs(device->inputs);
    AddInputRow(q, q.NumFields(), channel, device->inputs, device->inputState, texts);
  }
  for (auto& [oid, device] : devices_) {
    if (!device.inputsOutOfOrder) continue;
    device.inputs.clear();
    device.inputState = {};
    ReadDeviceInputs(db, oid, device.inputs, device.inputState);
  }
}

void PortRowBatch::ScanOutputRows(CppSQLite3DB& db, CppSQLite3Statement stmt) {
  ForgetLastRow();
  RowTexts texts;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    Device* device = FindForRow(q);
    if (!device || device->outputsOutOfOrder) continue;
    const std::int32_t kind = ListOfRow(q, texts);
    if (kind < 0) continue;
    const auto index = static_cast<std::size_t>(kind);
    std::int64_t stored = kNullChannel;  // where a row without a channel number sorts
    const int storage = q.FieldDataType(kOutChannel, stored);
    std::int64_t& last = device->lastOutputChannel[index];
    if ((storage != kIntegerClass && storage != kNullClass) || stored < last) {
      device->outputsOutOfOrder = true;
      continue;
    }
    last = stored;
    SPATH_OUTPUT_LIST& list = device->ListAt(index);
    ReserveOutputs(list, index);
    ReadOutputOfRow(q, list.emplace_back(), texts, storage == kNullClass ? kNoChannel : static_cast<std::int32_t>(stored));
  }
  for (auto& [oid, device] : devices_) {
    if (!device.outputsOutOfOrder) continue;
    device.outputs.clear();
    device.signalChannels.clear();
    device.windowChannels.clear();
    ReadUnitOutChannels(db, oid, device.outputs, device.signalChannels, device.windowChannels);
  }
}

PortRowBatch::~PortRowBatch() = default;

PortRowBatch::Device* PortRowBatch::Find(std::string_view oid) {
  const auto found = devices_.find(oid);
  return found == devices_.end() ? nullptr : &found->second;
}

PortRowBatch::Device* PortRowBatch::FindForRow(const CppSQLite3Query& query) {
  const std::string_view oid = query.GetTextView(0);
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

PortRowBatch::Device* PortRowBatch::Asked(std::string_view oid) {
  if (asked_ && SameOid(*asked_->oid, oid)) return asked_;
  const std::size_t next = asked_ ? asked_->position + 1 : 0;
  if (next < order_.size() && SameOid(*order_[next]->oid, oid)) {
    asked_ = order_[next];
  } else {
    asked_ = Find(oid);
  }
  return asked_;
}

void PortRowBatch::ForgetLastRow() {
  last_ = nullptr;
  lastKnown_ = false;
  next_ = 0;
}

// The rows come in index order: by OID (without case, as the statement matches them), then by channel;
// rows of devices not asked for are passed over.
void PortRowBatch::ReadInputRows(CppSQLite3Statement stmt) {
  ForgetLastRow();
  // The rows of one run all go to one record: its kinds are those of the run's first row by rowid when the
  // run made it, its texts those of the last, its sources in rowid order.
  ChannelValue<Device> run;
  std::size_t record = 0;
  bool made = false;
  std::int64_t kindsRowid = 0, textsRowid = 0;
  RunTail sources;
  RowTexts texts;
  const auto finish = [&] {
    if (run.device()) sources.Restore(run.device()->inputs[record].headwater);
  };
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    Device* device = FindForRow(q);
    const auto channel = device ? InputChannelOf(q) : std::nullopt;
    if (!channel) continue;
    const int columns = q.NumFields() - 1;  // the last is the rowid
    const std::int64_t rowid = q.GetInt64Field(columns);
    SPATH_INPUT_LIST& inputs = device->inputs;
    if (!run.Same(device, q, kInChannel)) {
      finish();
      run.Take(device, q, kInChannel);
      SPATH_INPUT_DYNAMIC* found = RecordOfChannel(*channel, inputs, device->inputState);
      made = !found;
      if (!found) {
        ReserveInputs(inputs);
        found = &NewInputOfRow(q, *channel, inputs, device->inputState, texts);
      }
      record = static_cast<std::size_t>(found - inputs.data());
      kindsRowid = rowid;
      textsRowid = std::numeric_limits<std::int64_t>::min();
      sources.Start(found->headwater.size());
    }
    SPATH_INPUT_DYNAMIC& input = inputs[record];
    if (made && rowid < kindsRowid) {
      input.support = texts.inputKinds.Of(q.GetTextView(kInKinds));
      kindsRowid = rowid;
    }
    if (AddSourceOfRow(q, texts, input.headwater)) sources.Add(rowid);
    if (rowid > textsRowid) {
      TakeInputTexts(q, columns, input);
      textsRowid = rowid;
    }
  }
  finish();
}

void PortRowBatch::ReadOutputRows(CppSQLite3Statement stmt) {
  ForgetLastRow();
  // A run's rows of one list are that list's rows of one channel value.
  ChannelValue<Device> run;
  std::array<RunTail, 3> tails;
  RowTexts texts;
  const auto finish = [&] {
    if (!run.device()) return;
    for (std::size_t i = 0; i < tails.size(); ++i) tails[i].Restore(run.device()->ListAt(i));
  };
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    Device* device = FindForRow(q);
    const std::int32_t kind = device ? ListOfRow(q, texts) : -1;
    if (kind < 0) continue;
    const auto index = static_cast<std::size_t>(kind);
    if (!run.Same(device, q, kOutChannel)) {
      finish();
      run.Take(device, q, kOutChannel);
      for (std::size_t i = 0; i < tails.size(); ++i) tails[i].Start(device->ListAt(i).size());
    }
    tails[index].Add(q.GetInt64Field(q.NumFields() - 1));
    SPATH_OUTPUT_LIST& list = device->ListAt(index);
    ReserveOutputs(list, index);
    ReadOutputOfRow(q, list.emplace_back(), texts);
  }
  finish();
}

std::int32_t PortRowBatch::InChannels(const std::string& oid, SPATH_INPUT_LIST& inputs) {
  Device* device = Asked(oid);
  if (!device) return OutputKindOf({});
  const std::int32_t kind = OutputKindOfInputs(device->inputs, device->inputState);
  AppendList(device->inputs, inputs, device->Keeps());
  return kind;
}

void PortRowBatch::OutChannels(const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) {
  Device* device = Asked(oid);
  SPATH_OUTPUT_LIST* list = device ? device->List(channelType) : nullptr;
  if (list) AppendList(*list, outputs, device->Keeps());
}

void PortRowBatch::UnitOutChannels(const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                                   SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels) {
  Device* device = Asked(oid);
  if (!device) return;
  AppendList(device->outputs, outputs, device->Keeps());
  AppendList(device->signalChannels, signalChannels, device->Keeps());
  AppendList(device->windowChannels, windowChannels, device->Keeps());
}

std::int32_t PortRowBatch::CountOutChannels(const std::string& oid, const char* channelType) {
  Device* device = Asked(oid);
  const SPATH_OUTPUT_LIST* list = device ? device->List(channelType) : nullptr;
  return list ? static_cast<std::int32_t>(list->size()) : 0;
}
}  // namespace resdb
