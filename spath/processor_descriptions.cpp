// The processor entry of the builder table: each processor line plans its own splitters, displays and
// rule, and every processor, built or not, is handed to the processor manager.
#include "spath/processor_descriptions.h"

#include <charconv>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/description_builders.h"
#include "spath/device_services.h"
#include "spath/model_text.h"
#include "spath/processor_core.h"
#include "spath/switch_operations.h"
#include "spathgraph/inport_rule.h"

namespace {

bool UnitCellIsLarge(const BASE_PROCESSOR_RESOURCE& record) {
  return static_cast<std::uint32_t>(record.unitwidth) >= 1600 || static_cast<std::uint32_t>(record.unitheight) >= 1200;
}

bool IsFirstHalf(const PRO_DISPLAY_ITEM& entry) { return entry.channel == 1 || entry.channel == 2; }

// One channel display per entry; count answers the entry's channels.
template <typename Count>
RPO_DISPLAY_PLAN ChannelPlan(const BASE_PROCESSOR_RESOURCE& record, Count count) {
  RPO_DISPLAY_PLAN plan;
  for (const PRO_DISPLAY_ITEM& entry : record.display) {
    AddStrategy(plan, ChannelStrategy(entry, record.oid, count(entry)));
  }
  return plan;
}

// "Morvane Zav7": 4 channels per display where every entry of the address uses channel 1 or 2, else 2.
RPO_DISPLAY_PLAN Zav7Plan(const BASE_PROCESSOR_RESOURCE& record) {
  std::map<std::string, bool> halfUsed;  // ip -> only channels 1 and 2
  for (const PRO_DISPLAY_ITEM& entry : record.display) {
    auto [found, added] = halfUsed.try_emplace(entry.ip, true);
    found->second = found->second && IsFirstHalf(entry);
  }
  return ChannelPlan(record, [&](const PRO_DISPLAY_ITEM& entry) { return halfUsed[entry.ip] ? 4 : 2; });
}

// "Morvane Zav5": a bar display per address, feeding the channel displays of that address.
RPO_DISPLAY_PLAN Zav5Plan(const BASE_PROCESSOR_RESOURCE& record) {
  const std::int32_t count = Zav5DisplayCount(record);
  RPO_DISPLAY_PLAN plan;
  for (const PRO_DISPLAY_ITEM& entry : record.display) {
    AddStrategy(AddStrategy(plan, BarStrategy(entry, record.oid, count)).second,
                ChannelStrategy(entry, record.oid, count));
  }
  return plan;
}

// "Morvane TW5000" and "Morvane Wux5000": a display per half of an address, feeding its channel displays.
RPO_DISPLAY_PLAN HalfPlan(const BASE_PROCESSOR_RESOURCE& record) {
  RPO_DISPLAY_PLAN plan;
  for (const PRO_DISPLAY_ITEM& entry : record.display) {
    AddStrategy(AddStrategy(plan, HalfStrategy(entry, record.oid)).second, ChannelStrategy(entry, record.oid, 4));
  }
  return plan;
}

RPO_DISPLAY_PLAN GridPlan(const BASE_PROCESSOR_RESOURCE& record) {
  RPO_DISPLAY_PLAN plan;
  for (const PRO_DISPLAY_ITEM& entry : record.display) AddStrategy(plan, GridStrategy(entry, record.oid));
  return plan;
}

// "Morvane Zav500": the channels of a group of four on one address share the processor's channels
// (4 for large cells, else 8) evenly. Every display keeps at least one channel, and all of them as many as
// the smallest share.
RPO_DISPLAY_PLAN Zav500Plan(const BASE_PROCESSOR_RESOURCE& record, std::uint32_t& maxChannels) {
  const std::uint32_t total = UnitCellIsLarge(record) ? 4 : 8;
  using GroupKey = std::pair<std::uint32_t, std::string>;
  std::map<GroupKey, std::set<std::pair<std::int32_t, std::int32_t>>> groups;  // -> distinct (slot, channel)
  const auto keyOf = [](const PRO_DISPLAY_ITEM& entry) {
    return GroupKey{(static_cast<std::uint32_t>(entry.channel) - 1) / 4, entry.ip};
  };
  for (const PRO_DISPLAY_ITEM& entry : record.display) groups[keyOf(entry)].insert({entry.slot, entry.channel});
  maxChannels = 8;
  RPO_DISPLAY_PLAN plan = ChannelPlan(record, [&](const PRO_DISPLAY_ITEM& entry) {
    const auto size = static_cast<std::uint32_t>(groups[keyOf(entry)].size());
    std::uint32_t share = total / size;
    if (share == 0) {
      platform::DebugOutput("signal path: processor " + record.oid + ": " + std::to_string(size) + " displays share " +
                            entry.ip + " channel group " + std::to_string(keyOf(entry).first) +
                            "; each keeps one channel");
      share = 1;
    }
    maxChannels = std::min(maxChannels, share);
    return static_cast<std::int32_t>(share);
  });
  return plan;
}

using MaxChannels = std::optional<std::uint32_t>;

RPO_DISPLAY_PLAN NoPlan(const BASE_PROCESSOR_RESOURCE&, MaxChannels&) { return {}; }
RPO_DISPLAY_PLAN Zav7Displays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels&) { return Zav7Plan(record); }
RPO_DISPLAY_PLAN Zav5Displays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels&) { return Zav5Plan(record); }
RPO_DISPLAY_PLAN Zav500Displays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels& most) {
  return Zav500Plan(record, most.emplace());
}
RPO_DISPLAY_PLAN HalfDisplays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels&) { return HalfPlan(record); }
RPO_DISPLAY_PLAN GridDisplays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels&) { return GridPlan(record); }
RPO_DISPLAY_PLAN WuxDisplays(const BASE_PROCESSOR_RESOURCE& record, MaxChannels&) {
  return ChannelPlan(record, [](const PRO_DISPLAY_ITEM&) { return 4; });
}

// What a line makes of a processor besides the processor node.
struct FamilyTraits {
  bool makesRule;                       // the device's input-port rule, made before the nodes
  std::set<std::int32_t> virtualKinds;  // one virtual input per kind
  bool defaultInput;                    // an IP-video input 1 when the record has no input
  bool marksInputs;                     // inputs taken and released are noted for the window engine
  RPO_DISPLAY_PLAN (*plan)(const BASE_PROCESSOR_RESOURCE& record, MaxChannels& most);
};

const FamilyTraits& TraitsOf(ProcessorFamily family) {
  const std::set<std::int32_t> qundaApp{sigtype::kQunda, sigtype::kApp};
  static const std::map<ProcessorFamily, FamilyTraits> table{
      {ProcessorFamily::kTovin, {true, qundaApp, false, false, NoPlan}},
      {ProcessorFamily::kAp, {true, qundaApp, true, false, NoPlan}},
      {ProcessorFamily::kZav7, {true, qundaApp, false, false, Zav7Displays}},
      {ProcessorFamily::kYuvo, {true, {sigtype::kQunda}, true, false, NoPlan}},
      {ProcessorFamily::kRasmo, {true, {}, true, false, NoPlan}},
      {ProcessorFamily::kZav5, {true, {}, false, true, Zav5Displays}},
      {ProcessorFamily::kZav500, {false, {}, false, false, Zav500Displays}},
      {ProcessorFamily::kTw5000, {true, {}, false, true, HalfDisplays}},
      // Its virtual QUNDA input depends on its rule.
      {ProcessorFamily::kParlune, {true, {}, true, false, GridDisplays}},
      {ProcessorFamily::kWux, {true, {}, false, false, WuxDisplays}},
  };
  return table.at(family);
}

void BuildFamily(const std::shared_ptr<PROCESSOR_RESOURCE>& stored, ProcessorFamily family,
                 SPATH_DESCRIPTION_LIST& batch, const SPathBuildContext& context) {
  const PROCESSOR_RESOURCE& record = *stored;
  const FamilyTraits& traits = TraitsOf(family);
  std::shared_ptr<CInportRule> rule;
  if (traits.makesRule) rule = context.MakeRule(restype::kProcessor, record.model, record.oid);
  std::set<std::int32_t> virtualKinds = traits.virtualKinds;
  if (family == ProcessorFamily::kParlune && rule && rule->AcceptsName("QUNDA")) virtualKinds = {sigtype::kQunda};
  MaxChannels maxChannels;
  const RPO_DISPLAY_PLAN plan = traits.plan(record, maxChannels);

  SPATH_INPUT_LIST defaultInputs;
  if (traits.defaultInput && record.inport.empty()) {
    SPATH_INPUT_DYNAMIC& input = defaultInputs.emplace_back();
    input.logicno = 1;
    input.support = {sigtype::kIpVideo};
  }
  const SPATH_INPUT_LIST& inputs = defaultInputs.empty() ? record.inport : defaultInputs;

  SPathProcessorDescription& processor =
      BuildProcessorCore({record, SharedText::Within(stored, record.model), inputs, virtualKinds, plan, maxChannels,
                          rule},
                         batch);
  if (traits.marksInputs) {
    processor.inputTaken = MarkInputTaken;
    processor.inputReleased = MarkInputReleased;
  }
  if (family == ProcessorFamily::kTw5000) BuildProcessorDecollators(record, processor, batch);
  processor.rule = std::move(rule);
}

}  // namespace

ProcessorFamily ProcessorFamilyOf(std::string_view model) {
  if (ModelHas(model, "Morvane Tovin")) return ProcessorFamily::kTovin;
  if (ModelHas(model, "Morvane AP") || ModelIs(model, "Morvane")) return ProcessorFamily::kAp;
  if (ModelHas(model, "Morvane Zav7")) return ProcessorFamily::kZav7;
  if (ModelHas(model, "Morvane Yuvo")) return ProcessorFamily::kYuvo;
  if (ModelHas(model, "Morvane Rasmo")) return ProcessorFamily::kRasmo;
  if (ModelIs(model, "Morvane Zav500")) return ProcessorFamily::kZav500;
  if (ModelHas(model, "Morvane Zav5")) return ProcessorFamily::kZav5;
  if (ModelHas(model, "Morvane TW5000") || ModelHas(model, "Morvane Wux5000")) return ProcessorFamily::kTw5000;
  if (ModelHas(model, "Morvane Parlune")) return ProcessorFamily::kParlune;
  if (ModelHas(model, "Morvane Wux")) return ProcessorFamily::kWux;
  return ProcessorFamily::kNone;
}

std::int32_t Zav5DisplayCount(const BASE_PROCESSOR_RESOURCE& record) {
  // The firmware version is three numbers x.y.z; anything else counts as newer firmware.
  std::int64_t parts[3] = {0, 0, 0};
  std::string_view text = record.commversion;
  for (int i = 0; i < 3; ++i) {
    if (i > 0) {
      if (text.empty() || text.front() != '.') return 8;
      text.remove_prefix(1);
    }
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parts[i]);
    if (error == std::errc::invalid_argument) return 8;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  }
  // Compared as unsigned 32-bit numbers, as the firmware reports them.
  const auto x = static_cast<std::uint32_t>(parts[0]);
  const auto y = static_cast<std::uint32_t>(parts[1]);
  const auto z = static_cast<std::uint32_t>(parts[2]);
  const bool oldFirmware = x < 2 || (x == 2 && y == 0 && z <= 8);
  return oldFirmware && UnitCellIsLarge(record) ? 4 : 8;
}

std::string BuildProcessorControlString(const BASE_PROCESSOR_RESOURCE& record) {
  // 64-bit, so that no stored geometry overflows.
  const std::int64_t width = record.unitwidth;
  const std::int64_t height = record.unitheight;
  const GRID_POINT& begin = record.beginindex;
  const GRID_POINT& end = record.endindex;
  return record.ctrlstring + "&l=" + std::to_string(width * begin.x) + "&t=" + std::to_string(height * begin.y) +
         "&mw=" + std::to_string((static_cast<std::int64_t>(end.x) - begin.x + 1) * width) +
         "&mh=" + std::to_string((static_cast<std::int64_t>(end.y) - begin.y + 1) * height) +
         "&ww=" + std::to_string(record.column * width) + "&wh=" + std::to_string(record.row * height);
}

bool BuildProcessorDescriptions(const LORQ_RESOURCE_PTR& record, SPATH_DESCRIPTION_LIST& batch,
                                const SPathBuildContext& context) {
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(record);
  if (!processor) return false;
  const ProcessorFamily family = ProcessorFamilyOf(processor->model);
  if (family != ProcessorFamily::kNone) BuildFamily(processor, family, batch, context);
  // The manager answers an error while no plug-in serves the model; the graph does not depend on it.
  SPathProcessorMgr().AddProcessor(processor->model, processor->oid, BuildProcessorControlString(*processor));
  return true;
}

void ForgetProcessor(const LORQ_RESOURCE_PTR& record) {
  if (const auto processor = RecordCast<BASE_PROCESSOR_RESOURCE>(record))
    SPathProcessorMgr().RemoveProcessor(processor->oid);
}
