#include "resdb/channel_ports.h"

#include <map>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/text.h"
#include "resdb/text_forms.h"

namespace resdb {
namespace {
// Positions in "SELECT * FROM INCHANNELPORT" and "SELECT * FROM OUTCHANNELPORT".
enum InColumn { kInChannel = 1, kSourceOid, kSourceType, kSourceChannel, kInKinds, kDesc, kOutputCount };
enum OutColumn { kOutChannel = 1, kOutKinds, kAvailableInputs, kChannelType };

constexpr int kNoChannel = -1;

// An output of the current row; a row without a channel number gives channel -1 and nothing else.
SPATH_OUTPUT_STATIC OutputOfRow(const CppSQLite3Query& q) {
  SPATH_OUTPUT_STATIC output;
  output.logicno = q.GetIntField(kOutChannel, kNoChannel);
  if (output.logicno != kNoChannel) {
    TextToSignalTypes(q.GetTextView(kOutKinds), output.support);
    TextToNumbers(q.GetTextView(kAvailableInputs), output.availableinput);
  }
  return output;
}

void RunForDevice(CppSQLite3DB& db, const char* sql, const std::string& oid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, oid);
  stmt.ExecDML();
}
}  // namespace

void ReadDeviceColumns(const CppSQLite3Query& query, BASE_DEVICE_RESOURCE& record) {
  record.oid = query.GetStringField(0);
  record.name = query.GetStringField(1);
  record.model = query.GetStringField(2);
  record.ctrlstring = query.GetStringField(3);
}

std::int32_t OutputKindOf(const std::set<std::int32_t>& kinds) {
  if (kinds.empty()) return sigtype::kUnknown;
  return kinds.size() == 1 ? *kinds.begin() : sigtype::kMix;
}

std::int32_t ReadInChannels(CppSQLite3DB& db, const std::string& oid, SPATH_INPUT_LIST& inputs) {
  auto stmt = db.CompileStatement("SELECT * FROM INCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  std::map<std::int32_t, std::size_t> positionOfChannel;  // positions, since appends move the records
  std::set<std::int32_t> allKinds;
  auto q = stmt.ExecQuery();
  const bool hasOutputCount = q.NumFields() > kOutputCount;  // older files lack the column
  for (; !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(kInChannel)) continue;
    const std::int32_t channel = q.GetIntField(kInChannel);
    if (channel == kNoChannel) continue;
    auto [found, isNew] = positionOfChannel.try_emplace(channel, inputs.size());
    if (isNew) {
      SPATH_INPUT_DYNAMIC input;
      input.logicno = channel;
      TextToSignalTypes(q.GetTextView(kInKinds), input.support);
      allKinds.insert(input.support.begin(), input.support.end());
      inputs.push_back(std::move(input));
    }
    SPATH_INPUT_DYNAMIC& input = inputs[found->second];
    if (!q.FieldIsNull(kSourceOid)) {
      const std::int32_t sourceType = ResTypeFromName(q.GetTextView(kSourceType));
      if (sourceType != restype::kNotSupported)
        input.headwater.push_back({q.GetStringField(kSourceOid), sourceType, q.GetIntField(kSourceChannel, 0)});
    }
    // Every row of a channel repeats these; the last one counts.
    input.desc = q.GetStringField(kDesc);
    if (hasOutputCount) input.outputcount = q.GetIntField(kOutputCount, 1);
  }
  return OutputKindOf(allKinds);
}

void ReadOutChannels(CppSQLite3DB& db, const std::string& oid, const char* channelType, SPATH_OUTPUT_LIST& outputs) {
  auto stmt = db.CompileStatement(
      "SELECT * FROM OUTCHANNELPORT WHERE OID = ? AND CHANNEL_TYPE = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  stmt.Bind(2, channelType);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) outputs.push_back(OutputOfRow(q));
}

void ReadUnitOutChannels(CppSQLite3DB& db, const std::string& oid, SPATH_OUTPUT_LIST& outputs,
                         SPATH_OUTPUT_LIST& signalChannels, SPATH_OUTPUT_LIST& windowChannels) {
  auto stmt = db.CompileStatement("SELECT * FROM OUTCHANNELPORT WHERE OID = ? ORDER BY CHANNEL ASC, rowid ASC;");
  stmt.Bind(1, oid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const std::string_view channelType = q.GetTextView(kChannelType);
    SPATH_OUTPUT_LIST* list = platform::EqualsNoCase(channelType, kNormalChannels)   ? &outputs
                              : platform::EqualsNoCase(channelType, kSignalChannels) ? &signalChannels
                              : platform::EqualsNoCase(channelType, kWindowChannels) ? &windowChannels
                                                                                     : nullptr;
    if (list) list->push_back(OutputOfRow(q));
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
