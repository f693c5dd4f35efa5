#include "resdb/port_counts.h"

#include <algorithm>

#include "resdb/sql_text.h"
#include "resdb/text_forms.h"

namespace {
// A channel number of -1 marks a row without a channel, as NULL does.
constexpr std::int32_t kWithoutChannel = -1;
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
  for (std::size_t first = 0; first < asked.size(); first += kDevicesPerStatement) {
    const std::size_t count = std::min(kDevicesPerStatement, asked.size() - first);
    CountInputs(db, asked, first, count);
    CountOutputs(db, asked, first, count);
  }
  for (auto& [oid, device] : devices_) {
    device.counts.inputs = static_cast<std::int32_t>(device.channels.size());
    device.counts.outputKind = OutputKindOf(device.kinds);
    device.channels = {};
    device.kinds = {};
  }
}

PortCounts PortCountBatch::Of(std::string_view oid) const {
  const auto found = devices_.find(oid);
  return found == devices_.end() ? PortCounts{0, OutputKindOf({}), 0} : found->second.counts;
}

// One row per device and channel value, in the order the device's own reading takes them (by channel),
// with the kinds of the value's first row by rowid. Values that read as the same channel number (3 and
// 3.5, 3 and '3') make one input, whose kinds are those of the first of them.
void PortCountBatch::CountInputs(CppSQLite3DB& db, const std::vector<const std::string*>& oids, std::size_t first,
                                 std::size_t count) {
  auto stmt = db.CompileStatement("SELECT OID, CHANNEL, OUTPUT, min(rowid) FROM INCHANNELPORT WHERE OID IN (" +
                                  Placeholders(count) +
                                  ") AND CHANNEL IS NOT NULL GROUP BY OID, CHANNEL ORDER BY OID, CHANNEL;");
  for (std::size_t i = 0; i < count; ++i) stmt.Bind(static_cast<int>(i + 1), *oids[first + i]);
  std::string lastText;
  NumberSet lastKinds;
  bool parsed = false;
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const auto found = devices_.find(q.GetTextView(0));
    if (found == devices_.end()) continue;
    const std::int32_t channel = q.GetIntField(1);
    if (channel == kWithoutChannel) continue;
    Device& device = found->second;
    // Channel values come in order: one above every channel seen is new, a lower one is looked for.
    if (!device.channels.empty() && channel <= device.highest &&
        std::find(device.channels.begin(), device.channels.end(), channel) != device.channels.end()) {
      continue;
    }
    device.highest = device.channels.empty() ? channel : std::max(device.highest, channel);
    device.channels.push_back(channel);
    const std::string_view text = q.GetTextView(2);
    if (!parsed || text != lastText) {
      lastText.assign(text);
      lastKinds.clear();
      TextToSignalTypes(text, lastKinds);
      parsed = true;
    }
    device.kinds.insert(lastKinds.begin(), lastKinds.end());
  }
}

void PortCountBatch::CountOutputs(CppSQLite3DB& db, const std::vector<const std::string*>& oids, std::size_t first,
                                  std::size_t count) {
  auto stmt = db.CompileStatement("SELECT OID, COUNT(*) FROM OUTCHANNELPORT WHERE OID IN (" + Placeholders(count) +
                                  ") AND CHANNEL_TYPE = ? GROUP BY OID;");
  for (std::size_t i = 0; i < count; ++i) stmt.Bind(static_cast<int>(i + 1), *oids[first + i]);
  stmt.Bind(static_cast<int>(count + 1), kNormalChannels);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const auto found = devices_.find(q.GetTextView(0));
    if (found != devices_.end()) found->second.counts.normalOutputs += q.GetIntField(1);
  }
}
}  // namespace resdb
