// The processor entry of the builder table: each processor line plans its own splitters, displays and
// rule, and every processor, built or not, is handed to the processor manager.
#include "spath/processor_descriptions.h"

#include <cstdio>
#include <map>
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
  for (const PRO_DISPLAY_ITEM& entry : record.display) AddStrategy(plan, ChannelStrategy(entry, record.oid, count(entry)));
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

struct FamilyPlan {
  bool makesRule = false;
  std::set<std::int32_t> virtualKinds;
  bool defaultInput = false;
  bool marksInputs = false;
};

FamilyPlan PlanOf(ProcessorFamily family) {
  const std::set<std::int32_t> qundaApp{sigtype::kQunda, sigtype::kApp};
  switch (family) {
    case ProcessorFamily::kTovin: return {true, qundaApp, false, false};
    case ProcessorFamily::kAp: return {true, qundaApp, true, false};
    case ProcessorFamily::kZav7: return {true, qundaApp, false, false};
    case ProcessorFamily::kYuvo: return {true, {sigtype::kQunda}, true, false};
    case ProcessorFamily::kRasmo: return {true, {}, true, false};
    case ProcessorFamily::kZav5: return {true, {}, false, true};
    case ProcessorFamily::kZav500: return {false, {}, false, false};
    case ProcessorFamily::kTw5000: return {true, {}, false, true};
    case ProcessorFamily::kParlune: return {true, {}, true, false};
    case ProcessorFamily::kWux: return {true, {}, false, false};
    case ProcessorFamily::kNone: break;
  }
  return {};
}

void BuildFamily(const PROCESSOR_RESOURCE& record, ProcessorFamily family, SPATH_DESCRIPTION_LIST& batch,
                 const SPathBuildContext& context) {
  FamilyPlan familyPlan = PlanOf(family);
  std::shared_ptr<CInportRule> rule;
  if (familyPlan.makesRule) rule = context.MakeRule(restype::kProcessor, record.model, record.oid);
  if (family == ProcessorFamily::kParlune && rule && rule->AcceptsName("QUNDA")) {
    familyPlan.virtualKinds = {sigtype::kQunda};
  }

  std::optional<std::uint32_t> maxChannels;
  RPO_DISPLAY_PLAN plan;
  switch (family) {
    case ProcessorFamily::kZav7: plan = Zav7Plan(record); break;
    case ProcessorFamily::kZav5: plan = Zav5Plan(record); break;
    case ProcessorFamily::kZav500: plan = Zav500Plan(record, maxChannels.emplace()); break;
    case ProcessorFamily::kTw5000: plan = HalfPlan(record); break;
    case ProcessorFamily::kParlune: plan = GridPlan(record); break;
    case ProcessorFamily::kWux: plan = ChannelPlan(record, [](const PRO_DISPLAY_ITEM&) { return 4; }); break;
    default: break;
  }

  SPATH_INPUT_LIST defaultInputs;
  if (familyPlan.defaultInput && record.inport.empty()) {
    SPATH_INPUT_DYNAMIC& input = defaultInputs.emplace_back();
    input.logicno = 1;
    input.support = {sigtype::kIpVideo};
  }
  const SPATH_INPUT_LIST& inputs = defaultInputs.empty() ? record.inport : defaultInputs;

  SPathProcessorDescription& processor =
      BuildProcessorCore({record, inputs, familyPlan.virtualKinds, plan, maxChannels, rule}, batch);
  if (familyPlan.marksInputs) {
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
  int x = 0;
  int y = 0;
  int z = 0;
  if (std::sscanf(record.commversion.c_str(), "%d.%d.%d", &x, &y, &z) != 3) return 8;
  const auto ux = static_cast<unsigned>(x);
  const bool oldFirmware = ux < 2 || (ux == 2 && static_cast<unsigned>(y) == 0 && static_cast<unsigned>(z) <= 8);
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
  if (family != ProcessorFamily::kNone) BuildFamily(*processor, family, batch, context);
  // The manager answers an error while no plug-in serves the model; the graph does not depend on it.
  SPathProcessorMgr().AddProcessor(processor->model, processor->oid, BuildProcessorControlString(*processor));
  return true;
}

void ForgetProcessor(const LORQ_RESOURCE_PTR& record) {
  if (const auto processor = RecordCast<BASE_PROCESSOR_RESOURCE>(record)) SPathProcessorMgr().RemoveProcessor(processor->oid);
}
