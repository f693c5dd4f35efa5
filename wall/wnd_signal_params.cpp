/*
 * Turns a window's roads and its source records into what the devices are told. For unit windows,
 * ComputeUnitWndData walks the roads into the scope's unit records, channel entries and resolution
 * kind. For processor windows, BuildProcessorParams groups an entry's sources by record and writes
 * one text entry per source through AppendSourceParamText, which looks up signal types with
 * FindRouteSignalType; AppendCommonParams then adds the rest of the map. The remaining functions
 * read roads to switch collecting channels, derive route targets, choose a window kind and pick
 * out displaced windows. No state is kept between calls except constant tables; what must last
 * through an operation, such as the loaded set, belongs to the caller.
 */
#include "wall/wnd_signal_params.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/builtin_options.h"
#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/string_utils.h"
#include "core/type_codes.h"
#include "core/url_utils.h"
#include "core/vocabularies.h"
#include "platform/text.h"
#include "server/resource_mgr.h"
#include "wall/cube_sdk_dll.h"
#include "wall/processor_mgr.h"
#include "wall/signal_param_store.h"
#include "wall/unit_port.h"
#include "wall/wall_codes.h"
#include "wall/wnd_device_steps.h"

namespace {

constexpr std::int32_t kResolutionOrdinary = 10;
// A unit reporting this kind leaves the choice to the source signal's model. When
// ResolveSignalFormatKind finds no match, 12 itself stays as the window's kind.
constexpr std::int32_t kResolutionNeedsFormat = 12;
constexpr int kProcessorControlPort = 5971;
constexpr const char* kStreamModel = "Morvane TAF-06";

// Looked up by the whole model text and with case, so "@dp" or a model with anything added finds
// nothing.
const std::map<std::string, std::int32_t>& FormatKinds() {
  static const std::map<std::string, std::int32_t> kinds{
      {"@Dual-Link", 10},
      {"@DP", 10},
      {"@HDMI", 10},
      {"@Dual-Link@3D_FrameSequential", 1},
      {"@DP@3D_FramePacking", 2},
      {"@DP@3D_SideBSideFull", 3},
      {"@DP@3D_TopABtmHalf", 4},
      {"@DP@3D_SideBSideHalf", 5},
      {"@HDMI@3D_FramePacking", 6},
      {"@HDMI@3D_SideBSideFull", 7},
      {"@HDMI@3D_TopABtmHalf", 8},
      {"@HDMI@3D_SideBSideHalf", 9},
      {"", 10},
  };
  return kinds;
}

bool Contains(std::string_view text, std::string_view part) {
  return platform::FindNoCase(text, part) != std::string_view::npos;
}

// Returns a reference, so the fallback is static and outlives the call.
const std::string& SignalTypeName(std::int32_t type) {
  static const std::string kUnknown = "UNKNOWN";
  const std::string& name = SignalTypeToText(type);
  return name.empty() ? kUnknown : name;
}

// A pair that would end an entry or a pair early if written as it is.
bool BreaksParamText(std::string_view text) { return text.find_first_of(",={};") != std::string_view::npos; }

using ParamList = std::map<std::string, std::string>;  // ordinal key order

// The first port, 0 without any.
std::int32_t FirstPort(const std::vector<std::int32_t>& ports) { return ports.empty() ? 0 : ports.front(); }

// One bit per stream port (port 1 is bit 0, wrapping every 32); ports below 1 name no stream.
std::int32_t StreamPortMask(const std::vector<std::int32_t>& ports) {
  // Ports 1 and 3 give binary 101, which is 5; port 33 falls on bit 0 again, so 1 and 33 together
  // give 1. The shift is unsigned because port 32 needs the top bit.
  std::uint32_t mask = 0;
  for (const std::int32_t port : ports) {
    if (port < 1) continue;
    mask |= 1u << (static_cast<std::uint32_t>(port - 1) % 32u);
  }
  return static_cast<std::int32_t>(mask);
}

// A null host or port leaves its key out of the list altogether, which differs from writing it
// with an empty value.
ParamList StreamList(const std::string* host, const std::string* port) {
  ParamList list{{"OSD", ""},          {"SigName", kStreamModel}, {"StreamID", "0"},
                 {"decoder", "7"},     {"proxyserver", "0.0.0.0"}, {"signal_type", "15"}};
  if (host) list["HostIp"] = *host;
  if (port) list["Port"] = *port;
  return list;
}

// Without the option object the entry's model alone decides. With it, the source's own model must
// match as well and the protocol must not be Qamo.
bool IsApStream(const SignalParamContext& context, const std::string& entryModel, const std::string& ownModel) {
  if (!Contains(entryModel, "Morvane AP")) return false;
  if (!context.apShareProtocol) return true;
  return Contains(ownModel, "Morvane AP") && !context.apShareProtocol->IsQamo();
}

// Handle 0, model M, the pair a=1 and channel 3 give "{signal_handle=0,model=M,a=1,channel=3,};".
// Entries are appended one after another, so text may already hold earlier sources. A null channel
// omits that pair, and "data_define" is skipped in any letter case.
void WriteEntry(std::string& text, std::int32_t handle, const std::string& model, const ParamList& list,
                const std::int32_t* channel) {
  text += "{signal_handle=" + std::to_string(handle) + ",model=" + model;
  for (const auto& [key, value] : list) {
    if (platform::EqualsNoCase(key, "data_define") || BreaksParamText(key) || BreaksParamText(value)) continue;
    text += "," + key + "=" + value;
  }
  if (channel) text += ",channel=" + std::to_string(*channel);
  text += ",};";
}

ParamList ExtraList(const TEXT_MAP& extra) { return ParamList(extra.begin(), extra.end()); }

void AppendCommonParams(const PROCESSOR_WND_ENTRY& entry, PROC_PARAM_MAP& params) {
  params["type"] = SignalTypeName(entry.signalType);
  // Port -1 means the entry has no collecting channel, so neither the collector nor its outputs
  // are named. Each output is followed by a comma, the last one too: 1 and 2 become "1,2,".
  if (entry.signalType != sigtype::kApp && entry.port != -1) {
    params["collect"] = entry.oid;
    params["CollectChannel"] = std::to_string(entry.port);
    if (!entry.outports.empty()) {
      std::string outports;
      for (const std::int32_t port : entry.outports) outports += std::to_string(port) + ",";
      params["outport"] = outports;
    }
  }
  if (!entry.inputs.empty()) {
    // One "oid=port;" per input port, so a device with ports 1 and 2 appears twice. An input
    // without ports adds nothing.
    std::string terminal;
    for (const auto& [oid, input] : entry.inputs) {
      for (const std::int32_t port : input.inports) terminal += input.oid + "=" + std::to_string(port) + ";";
    }
    params["terminal"] = terminal;
  }
}

// Sources grouped by record, in natural order of the records' names.
struct SourceGroup {
  LORQ_RESOURCE_PTR record;
  std::vector<std::int32_t> ports;
};

// Keys that lead to the same record share one group, so a source used on several ports becomes one
// text entry with all its ports. A key whose record is not found is passed over, which means fewer
// groups than keys is a normal result.
std::vector<SourceGroup> GroupSources(CLORQResourceMgr& resources, const PROCESSOR_WND_ENTRY& entry) {
  std::map<std::string, SourceGroup, platform::LogicalLess> groups;
  for (const PROC_SOURCE_KEY& key : entry.sources) {
    LORQ_RESOURCE_PTR record = resources.GetResource(key.type, key.name);
    if (!record) continue;
    SourceGroup& group = groups[record->name];
    // The name was read for the lookup above before the record is moved away here; swapping the
    // two steps would read a null pointer.
    if (!group.record) group.record = std::move(record);
    group.ports.push_back(key.port);
  }
  std::vector<SourceGroup> ordered;
  for (auto& [name, group] : groups) ordered.push_back(std::move(group));
  return ordered;
}

// The source OID is compared without case, hop OIDs exactly. A source of type 0 counts as no
// source, leaving only the hops to match.
bool RoadComesFrom(const SPATH_ROAD& road, const std::string& oid) {
  if (road.src.type != 0 && platform::EqualsNoCase(road.src.oid, oid)) return true;
  return std::any_of(road.routing.begin(), road.routing.end(), [&](const SPATH_ROUTING& hop) { return hop.oid == oid; });
}

}  // namespace

// kind is written only on success, so a caller may pass in the value it wants to keep otherwise.
bool ResolveSignalFormatKind(CLORQResourceMgr& resources, const SPATH_ROAD_LIST& roads, std::int32_t& kind) {
  if (roads.empty() || roads.front().src.type != restype::kSignal) return false;
  const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(resources.GetResource(restype::kSignal, roads.front().src.oid));
  if (!signal) return false;
  const auto found = FormatKinds().find(signal->model);
  if (found == FormatKinds().end()) return false;
  kind = found->second;
  return true;
}

// Only the first road ending on a unit is worked through. Its interface hops each give a channel
// entry, with stored parameters read once per interface, and each hop that is not a loop sets the
// window's resolution kind, so the last such hop decides it.
void ComputeUnitWndData(const SignalParamContext& context, const SPATH_ROAD_LIST& roads, const std::string& paramfile,
                        std::set<std::string>& loaded, const DEVICE_SWITCH_MAP* filter,
                        INNER_LORQ_WINDOW_SCOPED& scope) {
  // The file each source's parameters were searched in (empty: the source names none), so that a source's
  // own file is looked up once, not once per unit.
  std::map<std::string, std::string> searchedFiles;
  // The cells that have a unit record, so that a large window's roads find theirs without a walk of them all.
  std::set<std::pair<std::int32_t, std::int32_t>> metCells;
  // A scope may arrive with records from an earlier call; seeding their cells keeps those units
  // from being recorded twice.
  for (const UNIT_RECORD& record : scope.unitRecords) metCells.emplace(record.cell.x, record.cell.y);
  std::string sourceText;
  bool haveSource = false;
  bool haveFirstHop = false;
  for (const SPATH_ROAD& road : roads) {
    // Read before the cell check below, so even a skipped road updates the source. Roads without a
    // source of their own go on using the latest one seen.
    if (road.src.type != 0) {
      sourceText = road.src.oid;
      haveSource = true;
    }
    const GRID_POINT cell = UNIT_PORT::Unpack(road.dest.channel).Point();
    if (!metCells.emplace(cell.x, cell.y).second) continue;
    scope.unitRecords.push_back({cell, UNIT_PORT::Unpack(road.dest.channel).port, false});
    scope.unitParams.push_back(cell);
    const std::size_t unitIndex = scope.unitRecords.size() - 1;
    // Stands in for the source only while no road has named one; a later road with a source
    // replaces it.
    if (!haveFirstHop && !road.routing.empty()) {
      haveFirstHop = true;
      if (!haveSource) sourceText = road.routing.front().oid;
    }
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type != restype::kUnitInterface && hop.type != restype::kUnitNDecollator) continue;
      // The packed input holds the unit's column, row and port. The filter is keyed by the packed
      // value, the channel map by its three parts.
      const std::int32_t packed = hop.inport;
      const UNIT_PORT port = UNIT_PORT::Unpack(packed);
      const std::int32_t channel = port.port;
      bool counts = true;
      if (filter) {
        const auto device = filter->find(hop.oid);
        counts = device != filter->end() && device->second.count(packed) != 0;
      }
      if (counts) {
        UNIT_CHANNEL_ENTRY& entry = scope.unitChannels[{port.column, port.row, channel}];
        entry.channel = channel;
        entry.signalType = hop.inportoutput;
        // The insertion succeeds once per interface OID, so a second meeting leaves entry.data as
        // it is and asks the store nothing.
        if (loaded.insert(hop.oid).second) {
          const std::string unitName(SkipBarPrefix(hop.oid));
          const std::string model = context.model ? context.model(restype::kUnit, unitName) : std::string();
          const SIGNAL_PARAM_KEY key{hop.oid, hop.type, channel, hop.inportoutput, 0, false, model};
          const auto searched = searchedFiles.find(sourceText);
          if (searched == searchedFiles.end()) {
            std::string file = paramfile;
            // The file is remembered only when the call returns true; after false, the next unit
            // with this source starts again from paramfile.
            if (context.store.GetSignalParams(sourceText, key, file, entry.data)) {
              searchedFiles.emplace(sourceText, std::move(file));
            }
          } else if (!searched->second.empty()) {
            // A copy is handed over so that the call cannot alter the remembered name.
            std::string file = searched->second;
            context.store.GetSignalParams(sourceText, key, file, entry.data);
          }
          // Else the source names no file and the key asks for no default one: nothing is stored for it.
        }
        entry.send = entry.data.empty() ? 0 : 1;
        // The road may pass other units on its way; the record is flagged only when the parameters
        // belong to the unit the road ends on.
        if (entry.send && port.Point() == cell) scope.unitRecords[unitIndex].hasChannelParams = true;
      }
      // A loop input does not decide the resolution kind. Its channel entry has been made above
      // all the same.
      if (hop.inportoutput == sigtype::kLoop) continue;
      std::int32_t kind = kResolutionOrdinary;
      if (!context.offline) {
        CUBE_RESOLUTION_INFO info;
        context.cubeSdk.GetCubeResolutionInfo(std::string(SkipBarPrefix(hop.oid)), channel, info);
        kind = info.kind;
      }
      // Looks at the first of all the roads, not the one being walked, so every unit needing a
      // format gets the same kind.
      if (kind == kResolutionNeedsFormat) ResolveSignalFormatKind(context.resources, roads, kind);
      scope.unitParamCount = kind;
    }
  }
}

// The source's type picks the layout: a signal is written without a channel, processors and other
// devices with one. Every false return comes before anything is written, so text is then
// unchanged.
bool AppendSourceParamText(const SignalParamContext& context, const SPATH_ROAD_LIST& roads,
                           const LORQ_RESOURCE& source, const std::string& entryModel, std::int32_t handle,
                           const std::vector<std::int32_t>& ports, std::string& text) {
  if (source.type == restype::kSignal) {
    const auto* signal = RecordCast<SIGNAL_RESOURCE>(&source);
    if (!signal) return false;
    WriteEntry(text, handle, signal->model, ExtraList(signal->extra), nullptr);
    return true;
  }
  if (source.type == restype::kProcessor) {
    const auto* processor = RecordCast<BASE_DEVICE_RESOURCE>(&source);
    if (!processor) return false;
    std::string host;
    GetUrlHost(processor->ctrlstring, host);
    std::int32_t channel = FirstPort(ports);
    if (IsApStream(context, entryModel, processor->model)) {
      const ParamList list{{"HostIp", host},
                           {"Port", "7001"},
                           {"SignalType", SignalTypeName(FindRouteSignalType(roads, processor->oid))},
                           {"decoder", "20"},
                           {"signal_type", "20"}};
      WriteEntry(text, handle, "QUELT-AP", list, &channel);
      return true;
    }
    // The channel keeps its low byte and the mapped signal type goes in from bit 16: channel 3
    // with type 2 gives 0x20003. Bits 8 to 15 of the channel are dropped.
    if (Contains(processor->model, "Morvane AP")) {
      const std::int32_t type = MapSignalTypeCode(FindRouteSignalType(roads, processor->oid));
      channel = static_cast<std::int32_t>((static_cast<std::uint32_t>(channel) & 0xFF) |
                                          (static_cast<std::uint32_t>(type) << 16));
    }
    const std::string port = std::to_string(GetUrlPort(processor->ctrlstring, kProcessorControlPort));
    WriteEntry(text, handle, kStreamModel, StreamList(&host, &port), &channel);
    return true;
  }
  const auto* device = RecordCast<LORQ_DEVICE_RESOURCE>(&source);
  if (!device) return false;
  if (source.type == restype::kDvs && platform::EqualsNoCase(device->model, "ZAV-ZOJ517x")) {
    const auto host = device->extra.find("HostIp");
    const std::string* hostText = host == device->extra.end() ? nullptr : &host->second;
    const std::string* portText = nullptr;
    // Port is taken only together with HostIp; a record with a port but no host writes neither.
    if (hostText) {
      const auto port = device->extra.find("Port");
      if (port != device->extra.end()) portText = &port->second;
    }
    // This model takes a bit mask of all its ports instead of the first port: ports 1 and 2 give
    // channel 3.
    const std::int32_t channel = StreamPortMask(ports);
    WriteEntry(text, handle, kStreamModel, StreamList(hostText, portText), &channel);
    return true;
  }
  const std::int32_t channel = FirstPort(ports);
  WriteEntry(text, handle, device->model, ExtraList(device->extra), &channel);
  return true;
}

// The sources must be written before the roads are reordered only in the sense that both follow
// the same group order; the returned count covers written sources, while the reordering also uses
// groups that could not be described.
std::int32_t BuildProcessorParams(const SignalParamContext& context, SPATH_ROAD_LIST& roads,
                                  const PROCESSOR_WND_ENTRY& entry, PROC_PARAM_MAP& params) {
  const std::vector<SourceGroup> groups = GroupSources(context.resources, entry);
  std::int32_t count = 0;
  for (const SourceGroup& group : groups) {
    // The count doubles as the next handle and moves on only after a success, so handles run from
    // 0 without gaps even when a source is left out.
    if (AppendSourceParamText(context, roads, *group.record, entry.model, count, group.ports, params["signal"])) ++count;
  }
  if (entry.signalType == sigtype::kIpVideo && groups.size() >= 2) {
    SPATH_ROAD_LIST ordered;
    // Roads are moved out one by one, so taken must be tested before a road is read again. With
    // groups A and B, the roads b1, a1, x, b2 become a1, b1, b2, x: roads matching no group keep
    // their order at the end.
    std::vector<bool> taken(roads.size(), false);
    for (const SourceGroup& group : groups) {
      for (std::size_t i = 0; i < roads.size(); ++i) {
        if (!taken[i] && RoadComesFrom(roads[i], group.record->oid)) {
          taken[i] = true;
          ordered.push_back(std::move(roads[i]));
        }
      }
    }
    for (std::size_t i = 0; i < roads.size(); ++i) {
      if (!taken[i]) ordered.push_back(std::move(roads[i]));
    }
    roads = std::move(ordered);
  }
  AppendCommonParams(entry, params);
  return count;
}

// No ports are passed, so an entry that carries a channel starts from channel 0. If the source
// cannot be described, the common parameters are still set.
void BuildProcessorParamsForSource(const SignalParamContext& context, PROC_PARAM_MAP& params,
                                   const SPATH_ROAD_LIST& roads, const PROCESSOR_WND_ENTRY& entry,
                                   std::int32_t handle, const LORQ_RESOURCE& source) {
  AppendSourceParamText(context, roads, source, entry.model, handle, {}, params["signal"]);
  AppendCommonParams(entry, params);
}

void SwitchCollectChannel(IProcessorMgr& processors, const std::string& processor, std::int32_t channel,
                          RESULT_ITEM& item, const std::set<std::int32_t>& outports, std::int32_t signalType) {
  if (channel == -1 || outports.empty()) return;
  // Other signal types send all outputs in one call on the channel as given.
  if (signalType != sigtype::kDp && signalType != sigtype::kDualLink) {
    KeepUnservedAnswer(processors.SwitchChannel(processor, channel, outports, item), item);
    return;
  }
  const auto bits = static_cast<std::uint32_t>(channel);
  const std::int64_t number = bits & 0xFF;
  // Worked in 64 bits so the product cannot overflow before the range check. Channel number 0
  // gives a first input of -1 and is refused; with two outputs, number 127 gives 253 and 254 and
  // passes, while 128 would reach 256 and is refused.
  const std::int64_t outputs = static_cast<std::int64_t>(outports.size());
  // The collecting inputs must stay on the channel's board; otherwise nothing is switched.
  if (outputs * number - 1 < 0 || outputs * number - 1 + (outputs - 1) > 0xFF) {
    item.result = wallcode::Result(wallcode::kOperationRefused);
    return;
  }
  std::int64_t input = outputs * number - 1;
  // Channel 0x0102 with outputs 5 and 6 starts at 2 * 2 - 1 = 3, so input 0x0103 goes to 5 and
  // 0x0104 to 6. The outputs come from a set, so they pair with the inputs in rising order. All
  // calls share the one item.
  for (const std::int32_t output : outports) {
    KeepUnservedAnswer(processors.SwitchChannel(
                           processor, static_cast<std::int32_t>(static_cast<std::uint32_t>(input++) | (bits & 0xFF00)),
                           {output}, item),
                       item);
  }
}

// targets is not emptied at the start: what it already holds counts as met and is enough for an OK
// result. On an unknown resource only targets is cleared; the two optional outputs keep what
// earlier roads added.
RESULT_PAIR DeriveRouteTargets(CLORQResourceMgr& resources, const SPATH_ROAD_LIST& roads,
                               std::vector<SPATH_ROUTE_TARGET>& targets,
                               std::map<std::string, std::int32_t>* deviceChannels,
                               std::set<std::string>* coveredDevices) {
  for (const SPATH_ROAD& road : roads) {
    std::optional<SPATH_ROUTE_TARGET> target;
    // Searched from the end, so the target is the last hop with a known output, the device nearest
    // the destination. The road's source serves only when no hop qualifies.
    for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
      if (hop->type != 0 && hop->outport != -1) {
        target = SPATH_ROUTE_TARGET{hop->oid, hop->outport, false, hop->type};
        break;
      }
    }
    if (!target && !road.src.oid.empty()) target = SPATH_ROUTE_TARGET{road.src.oid, road.src.channel, false, road.src.type};
    if (target) {
      const bool met = std::any_of(targets.begin(), targets.end(), [&](const SPATH_ROUTE_TARGET& t) {
        return t.oid == target->oid && t.channel == target->channel;
      });
      if (!met) {
        if (!resources.GetResource(target->type, target->oid)) {
          targets.clear();
          return wallcode::Result(wallcode::kResourceNotFound);
        }
        targets.push_back(*target);
      }
    }
    if (!road.dest.oid.empty() && road.dest.type != 0) {
      // Channel -1 means the road covers the whole device. Otherwise the channel is noted, and the
      // last road to a device wins.
      if (road.dest.channel != -1) {
        if (deviceChannels) (*deviceChannels)[road.dest.oid] = road.dest.channel;
      } else if (coveredDevices) {
        coveredDevices->insert(road.dest.oid);
      }
    }
  }
  return targets.empty() ? wallcode::Result(wallcode::kNoRouteTarget) : wallcode::kOk;
}

bool IsAudioMDevice(CLORQResourceMgr& resources, const std::string& device) {
  const auto record = RecordCast<LORQ_DEVICE_RESOURCE>(resources.GetResource(restype::kMDevice, device));
  return record && record->output == sigtype::kAudio;
}

// The same input must have this logical number and support audio; an unknown device gives false.
bool IsAudioMDeviceChannel(CLORQResourceMgr& resources, const std::string& device, std::int32_t channel) {
  const auto record = RecordCast<MDEVICE_RESOURCE>(resources.GetResource(restype::kMDevice, device));
  if (!record) return false;
  return std::any_of(record->inport.begin(), record->inport.end(), [&](const SPATH_INPUT_DYNAMIC& input) {
    return input.logicno == channel && input.support.count(sigtype::kAudio) != 0;
  });
}

bool IsDpOrDualLinkRoute(const SPATH_ROAD_LIST& roads) {
  if (roads.empty()) return false;
  const auto isDp = [](std::int32_t type) { return type == sigtype::kDp || type == sigtype::kDualLink; };
  const SPATH_ROAD& road = roads.front();
  if (isDp(road.dest.channeloutput)) return true;
  return std::any_of(road.routing.begin(), road.routing.end(), [&](const SPATH_ROUTING& hop) {
    return hop.type == restype::kProcessor && isDp(hop.inportoutput);
  });
}

// A Qunda or APP source overrides even a kind already set, while other sources leave a non-zero
// kind alone. An asked WT_DAP or WT_DVP without such a source becomes WT_DSP. Empty roads or an
// unknown signal count as an ordinary source.
void SetWndKindFromSource(CLORQResourceMgr& resources, std::int32_t& kind, const SPATH_ROAD_LIST& roads,
                          std::int32_t asked) {
  const auto signal = roads.empty() ? nullptr
                                    : RecordCast<BASE_SIGNAL_RESOURCE>(
                                          resources.GetResource(restype::kSignal, roads.front().src.oid));
  const std::int32_t output = signal ? signal->output : 0;
  if (output == sigtype::kQunda) {
    kind = wndtype::kDvp;
    return;
  }
  if (output == sigtype::kApp) {
    kind = wndtype::kDap;
    return;
  }
  if (kind == 0) kind = asked == wndtype::kDap || asked == wndtype::kDvp ? wndtype::kDsp : asked;
}

// Ownership of a displaced scope passes to out, and its slot is erased at once, so no later road
// can take it again. Both lists keep their relative order, and scopes without a window stay in
// holders.
void TakeConflictingWnds(const SPATH_ROAD_LIST& roads, SCOPE_LIST& holders, SCOPE_LIST& out) {
  const auto moveIf = [&](auto conflicts) {
    for (auto holder = holders.begin(); holder != holders.end();) {
      if ((*holder)->window && conflicts(*(*holder)->window)) {
        out.push_back(std::move(*holder));
        holder = holders.erase(holder);
      } else {
        ++holder;
      }
    }
  };
  for (const SPATH_ROAD& road : roads) {
    if (holders.empty()) return;
    moveIf([&](const INNER_LORQ_WINDOW& window) {
      return std::any_of(window.spathroad.begin(), window.spathroad.end(), [&](const SPATH_ROAD& other) {
        return other.dest.oid == road.dest.oid && other.dest.channel == road.dest.channel;
      });
    });
    for (const SPATH_ROUTING& hop : road.routing) {
      if (holders.empty()) return;
      moveIf([&](const INNER_LORQ_WINDOW& window) {
        for (const SPATH_ROAD& other : window.spathroad) {
          for (const SPATH_ROUTING& otherHop : other.routing) {
            // One output can carry only one input: output 4 fed from input 1 in one window and
            // from input 2 in the new road conflicts, while both fed from input 1 can share the
            // switching.
            if (otherHop.oid == hop.oid && otherHop.outport == hop.outport && otherHop.inport != hop.inport) return true;
          }
        }
        return false;
      });
    }
  }
}

// Destinations of all roads are tried before any hop. A matching destination answers even with
// type 0, whereas a hop with type 0 is passed over and the search goes on.
std::int32_t FindRouteSignalType(const SPATH_ROAD_LIST& roads, const std::string& device) {
  for (const SPATH_ROAD& road : roads) {
    if (platform::EqualsNoCase(road.dest.oid, device)) return road.dest.channeloutput;
  }
  for (const SPATH_ROAD& road : roads) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (platform::EqualsNoCase(hop.oid, device) && hop.inportoutput != 0) return hop.inportoutput;
    }
  }
  return 0;
}
