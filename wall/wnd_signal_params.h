#pragma once
// What each device must be told about a window's signal, worked out from the window's roads and the
// records of its sources: the unit data of a unit window, the parameter text of a processor window, the
// targets a request's routes come from, the windows a set of new roads displaces, and small predicates on
// sources.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_item.h"
#include "core/window_requests.h"
#include "wall/proc_entries.h"
#include "wall/wnd_scope.h"

class CLORQResourceMgr;
class ICubeSDKDll;
class IProcessorMgr;
class ISignalParamStore;
class CAPShareProtocol;

// What the derivations read beyond the roads.
struct SignalParamContext {
  CLORQResourceMgr& resources;
  ICubeSDKDll& cubeSdk;
  ISignalParamStore& store;
  // A device's model as the walls know it, else as stored.
  std::function<std::string(std::int32_t type, const std::string& oid)> model;
  bool offline = false;  // "@Develop-Offline-Debug": every unit reports an ordinary signal
  std::shared_ptr<const CAPShareProtocol> apShareProtocol;  // null when the option does not exist
};

// The unit data of a unit window into the scope: unit records and parameters (one per distinct unit the
// roads end on), the channel-parameter map, and the resolution kind. loaded holds the unit interfaces
// whose stored parameters this operation has read already; filter (the occupy group's switch map 3), when
// given, decides which unit-interface hops count.
void ComputeUnitWndData(const SignalParamContext& context, const SPATH_ROAD_LIST& roads, const std::string& paramfile,
                        std::set<std::string>& loaded, const DEVICE_SWITCH_MAP* filter,
                        INNER_LORQ_WINDOW_SCOPED& scope);

// The format kind (1 to 10) of the first road's source signal, when its model is in the format table.
bool ResolveSignalFormatKind(CLORQResourceMgr& resources, const SPATH_ROAD_LIST& roads, std::int32_t& kind);

// Appends "{signal_handle=<h>,model=<m>,<k>=<v>...[,channel=<n>],};" for one source; false when the source
// cannot be described. Pairs that would break the text (a key or value holding "," "=" "{" "}" or ";")
// are left out.
bool AppendSourceParamText(const SignalParamContext& context, const SPATH_ROAD_LIST& roads,
                           const LORQ_RESOURCE& source, const std::string& entryModel, std::int32_t handle,
                           const std::vector<std::int32_t>& ports, std::string& text);
// The parameter map of a processor window for one processor entry; the number of sources written. With
// IP video from two or more sources the roads are reordered to follow the sources.
std::int32_t BuildProcessorParams(const SignalParamContext& context, SPATH_ROAD_LIST& roads,
                                  const PROCESSOR_WND_ENTRY& entry, PROC_PARAM_MAP& params);
// The same with one given source and handle (a re-routed cell of a split window).
void BuildProcessorParamsForSource(const SignalParamContext& context, PROC_PARAM_MAP& params,
                                   const SPATH_ROAD_LIST& roads, const PROCESSOR_WND_ENTRY& entry,
                                   std::int32_t handle, const LORQ_RESOURCE& source);

// Switches the collecting channel to the outputs: for DP and Dual-Link one call per output, on inputs
// n * c - 1 + k (c the channel number, n the outputs, k from 0) with the channel's board byte kept; an
// input outside 0..255 fails the item and nothing is sent. Nothing for channel -1 or no outputs. An unserved
// processor's answer is kept in the item.
void SwitchCollectChannel(IProcessorMgr& processors, const std::string& processor, std::int32_t channel,
                          RESULT_ITEM& item, const std::set<std::int32_t>& outports, std::int32_t signalType);

// The route targets of a request's roads (each target once), and optionally the device channels and the
// covered devices of their destinations. {0x3003, 0x10001} without any target, {0x2006, 0x10001} for a
// target that is not a known resource (targets then empty).
RESULT_PAIR DeriveRouteTargets(CLORQResourceMgr& resources, const SPATH_ROAD_LIST& roads,
                               std::vector<SPATH_ROUTE_TARGET>& targets,
                               std::map<std::string, std::int32_t>* deviceChannels,
                               std::set<std::string>* coveredDevices);

bool IsAudioMDevice(CLORQResourceMgr& resources, const std::string& device);
bool IsAudioMDeviceChannel(CLORQResourceMgr& resources, const std::string& device, std::int32_t channel);
// The first road carries DP or Dual-Link (at its destination or into a processor).
bool IsDpOrDualLinkRoute(const SPATH_ROAD_LIST& roads);
// The window kind from the first road's source signal: Qunda link -> WT_DVP, APP -> WT_DAP; otherwise,
// while kind is 0, the asked kind with WT_DAP and WT_DVP read as WT_DSP.
void SetWndKindFromSource(CLORQResourceMgr& resources, std::int32_t& kind, const SPATH_ROAD_LIST& roads,
                          std::int32_t asked);
// Moves to out every holder whose window has a road ending where one of the roads ends (same OID and
// channel), or switching the output of a device on one of the roads' hops to another input.
void TakeConflictingWnds(const SPATH_ROAD_LIST& roads, SCOPE_LIST& holders, SCOPE_LIST& out);
// The signal type the routes record for a device (names without case); 0 when none.
std::int32_t FindRouteSignalType(const SPATH_ROAD_LIST& roads, const std::string& device);
