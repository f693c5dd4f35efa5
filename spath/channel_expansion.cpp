/*
 * Turns channel records into the channels used on the graph, where one EP record stands for m
 * numbered channels. ExpandOutputs and ExpandInputs expand whole lists by arithmetic on the
 * logical number. BuildIndexedInputs instead counts through the inputs and keeps the numbers that
 * SelectListedInputs reads from the device's settings. Number arithmetic is done in 64 bits and
 * cut back to 32 at the end.
 */
#include "spath/channel_expansion.h"

#include <algorithm>
#include <string_view>

#include "core/proc_model.h"
#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "spath/new_channels.h"

namespace {

constexpr std::string_view kQtx5000 = "ZAV-QTX5000";
constexpr std::string_view kZoj517x = "ZAV-ZOJ517x";
constexpr const char* kScreenCountKey = "N-Screen";
constexpr const char* kListedInputsKey = "list-inport";
// "N-Screen" with a "ZAV-ZOJ517x" stops its list at this many channels.
constexpr std::size_t kZojListedLimit = 4;

bool IsEp(const SPATH_BASE_CHANNEL& channel) { return Carries(channel, sigtype::kEp); }

// Channel numbers are 32-bit values; arithmetic on them wraps as it always has, without overflow.
std::int32_t Wrap(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

// The channel before the first of an EP input's group upstream: its last cable's group, counted in
// channels of m, shifted to the processor's expanded outputs when the cable comes from a processor.
std::int32_t UpstreamGroupBase(const SPATH_INPUT_DYNAMIC& record, std::int32_t m) {
  if (record.headwater.empty()) return 0;
  const SPATH_HEADWATER& last = record.headwater.back();
  // With m = 8, a cable from channel 2 gives base 8, so the group upstream is 9 to 16. From a
  // processor the base is 0xFF00 + 8 = 65288.
  std::int64_t base = (static_cast<std::int64_t>(last.channel) - 1) * m;
  if (last.type == restype::kProcessor) base += kProcessorEpBase;
  return Wrap(base);
}

// A decimal number as the settings hold it: leading blanks, then digits; no digits read as 0, values
// beyond 32 bits as the largest value.
std::uint32_t ReadUnsigned(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  std::uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // Testing after each digit keeps value small enough that the next multiplication cannot
    // overflow 64 bits, however long the text is.
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<std::uint32_t>(value);
}

// Reads the comma-separated numbers of text into selected while more is true; empty pieces are skipped.
template <typename More>
void ReadNumberList(std::string_view text, std::set<std::uint32_t>& selected, More more) {
  std::size_t start = 0;
  // The last piece ends at text.size(), which puts start one past it and ends the loop. Because
  // selected is a set, repeated numbers do not use up a size limit set by more: "1,1,2" with a
  // limit of 2 yields both 1 and 2.
  while (start <= text.size() && more()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = text.substr(start, comma - start);
    // A piece without leading digits, such as "x", goes in as 0. Channel numbering starts at 1, so
    // 0 matches no channel but still takes a place in the set.
    if (!piece.empty()) selected.insert(ReadUnsigned(piece));
    start = comma + 1;
  }
}

// How many channels the device's inputs stand for once EP inputs are counted as m each.
std::uint32_t StandsForChannels(const SPATH_INPUT_LIST& inputs, std::int32_t m) {
  std::uint64_t count = 0;
  // With m = 8, two EP inputs and one plain input stand for 17 channels.
  for (const SPATH_INPUT_DYNAMIC& input : inputs) count += IsEp(input) ? static_cast<std::uint32_t>(m) : 1u;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(count, UINT32_MAX));
}

}  // namespace

SPATH_OUTPUT_LIST ExpandOutputs(const SPATH_OUTPUT_LIST& records, std::int32_t base, std::int32_t m) {
  SPATH_OUTPUT_LIST out;
  out.reserve(records.size());
  for (const SPATH_OUTPUT_STATIC& record : records) {
    if (!IsEp(record)) {
      out.push_back(record);
      continue;
    }
    // With base 0 and m = 8, EP output 3 has first = 16 and becomes outputs 17 to 24. With m = 0
    // an EP output yields nothing, whereas AppendExpandedInput keeps such an input as it is.
    const std::int64_t first = base + static_cast<std::int64_t>(m) * (static_cast<std::int64_t>(record.logicno) - 1);
    for (std::int32_t k = 1; k <= m; ++k) {
      out.push_back(record);
      out.back().logicno = Wrap(first + k);
    }
  }
  return out;
}

void AppendExpandedInput(const SPATH_INPUT_DYNAMIC& record, std::int32_t base, std::int32_t m, SPATH_INPUT_LIST& out) {
  if (m == 0 || !IsEp(record)) {
    out.push_back(record);
    return;
  }
  const std::int64_t first = base + static_cast<std::int64_t>(m) * (static_cast<std::int64_t>(record.logicno) - 1);
  const std::int32_t upstream = UpstreamGroupBase(record, m);
  for (std::int32_t k = 1; k <= m; ++k) {
    out.push_back(record);
    SPATH_INPUT_DYNAMIC& copy = out.back();
    copy.logicno = Wrap(first + k);
    // Only the last cable moves; earlier headwaters are copied unchanged. With m = 8, input 1 fed
    // from channel 2 becomes inputs 1 to 8 fed from channels 9 to 16.
    if (!copy.headwater.empty()) copy.headwater.back().channel = Wrap(static_cast<std::int64_t>(upstream) + k);
  }
}

SPATH_INPUT_LIST ExpandInputs(const SPATH_INPUT_LIST& records, std::int32_t m) {
  SPATH_INPUT_LIST out;
  out.reserve(records.size());
  for (const SPATH_INPUT_DYNAMIC& record : records) AppendExpandedInput(record, 0, m, out);
  return out;
}

std::set<std::uint32_t> SelectListedInputs(const MDEVICE_RESOURCE& record) {
  std::set<std::uint32_t> selected;
  const auto screens = record.extra.find(kScreenCountKey);
  const auto listed = record.extra.find(kListedInputsKey);
  if (platform::EqualsNoCase(record.model, kQtx5000)) {
    std::uint32_t count = screens == record.extra.end() ? 0 : ReadUnsigned(screens->second);
    // A missing, zero or unreadable screen count means one screen.
    if (count == 0) count = 1;
    const std::uint32_t most =
        std::max<std::uint32_t>(1, StandsForChannels(record.inport, GetProcModelFlag(record.model)));
    if (count > most) {
      platform::DebugOutput("signal path: " + record.oid + " selects " + std::to_string(count) +
                            " screens but its inputs stand for " + std::to_string(most) + "; taking " +
                            std::to_string(most));
      count = most;
    }
    if (listed != record.extra.end()) {
      ReadNumberList(listed->second, selected, [&] { return selected.size() < count; });
    }
    // The fallback applies only when the list gave nothing. With a count of 3, the list "5,7,9,11"
    // selects 5, 7 and 9, the list "5" selects just 5, and no list selects 1, 2 and 3.
    if (selected.empty()) {
      for (std::uint32_t number = 1; number <= count; ++number) selected.insert(number);
    }
  } else if (platform::EqualsNoCase(record.model, kZoj517x) && listed != record.extra.end()) {
    // Here the mere presence of the screen count sets the limit; its value is not read. Without a
    // list this model selects nothing.
    const bool limited = screens != record.extra.end();
    ReadNumberList(listed->second, selected, [&] { return !limited || selected.size() < kZojListedLimit; });
  }
  return selected;
}

// Expects out to be empty, because its size is compared with the selection to know when to stop.
// True means that the model is an indexed one, even if no channel was selected.
bool BuildIndexedInputs(SPATH_INPUT_LIST& out, const MDEVICE_RESOURCE& record) {
  if (!platform::EqualsNoCase(record.model, kQtx5000) && !platform::EqualsNoCase(record.model, kZoj517x)) {
    return false;
  }
  const std::set<std::uint32_t> selected = SelectListedInputs(record);
  const std::int32_t m = GetProcModelFlag(record.model);
  if (m == 0) return false;
  std::uint32_t index = 1;
  // Reads index by reference, so the loops below must advance it for every channel they pass,
  // selected or not; otherwise later channels get wrong numbers.
  const auto appendIfSelected = [&](const SPATH_INPUT_DYNAMIC& input) {
    if (!selected.count(index)) return false;
    out.push_back(input);
    out.back().logicno = static_cast<std::int32_t>(index);
    return true;
  };
  for (const SPATH_INPUT_DYNAMIC& input : record.inport) {
    if (out.size() >= selected.size()) break;
    if (!IsEp(input)) {
      appendIfSelected(input);
      ++index;
      continue;
    }
    std::int32_t upstream = UpstreamGroupBase(input, m);
    for (std::int32_t k = 0; k < m; ++k, ++index) {
      // Skipped channels do not advance upstream, so selected ones take consecutive channels of
      // the group. With m = 8 and a cable from channel 2, selecting 3 and 5 feeds them from 9 and
      // 10.
      if (!appendIfSelected(input)) continue;
      SPATH_INPUT_DYNAMIC& copy = out.back();
      if (!copy.headwater.empty())
        copy.headwater.back().channel = upstream = Wrap(static_cast<std::int64_t>(upstream) + 1);
    }
  }
  return true;
}
