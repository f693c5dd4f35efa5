// What one window does inside the batched phases of an opening: switching its inputs, opening its processor
// windows or its unit window, and the parameters sent to its processors.
#include <algorithm>

#include "core/builtin_options.h"
#include "core/grid_split.h"
#include "core/type_codes.h"
#include "server/default_options.h"
#include "wall/cube_sdk_dll.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/unit_port.h"
#include "wall/unit_wnd_inputs.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_geometry.h"
#include "wall/wnd_id_pool.h"

namespace {

// The window's rectangle relative to a processor output of the wall; all zero when the wall has none of
// that name.
WND_RECT RectOnDevice(const WallLayout& layout, const std::string& device, const WND_RECT& rect) {
  const auto found = layout.processorDevices.find(device);
  if (found == layout.processorDevices.end()) return {};
  // A window whose left edge is at 2000 on the wall gets left 80 on a processor whose originX is
  // 1920. Width and height pass unchanged, with no clipping to the processor's output.
  return {rect.left - found->second->originX, rect.top - found->second->originY, rect.width, rect.height};
}

}  // namespace

ProcEntrySources MakeEntrySources(const CMultiWall& manager) {
  // The lambda holds the manager by reference, so the returned sources must not outlive it. The
  // same goes for the contexts and style targets built below.
  return {[&manager](std::int32_t type, const std::string& oid) { return manager.GetDeviceModel(type, oid); },
          manager.Services().signalParams};
}

SignalParamContext MakeParamContext(const CMultiWall& manager, bool offline) {
  const WallServices& services = manager.Services();
  return {*services.resources, *services.cubeSdk, *services.signalParams,
          [&manager](std::int32_t type, const std::string& oid) { return manager.GetDeviceModel(type, oid); },
          offline, manager.Options().ApShareProtocol()};
}

StyleTarget MakeStyleTarget(const CMultiWall& manager, const std::string& wallOid, bool offline) {
  return {*manager.Services().cubeSdk, *manager.Services().processors, wallOid, offline, MakeEntrySources(manager)};
}

// The leading :: is needed: inside the class the plain name finds this one-argument member, which
// hides the free function.
void CWall::SwitchWndInputs(INNER_LORQ_WINDOW_SCOPED& scope) { ::SwitchWndInputs(manager_.Services(), GetWallId(), scope); }

void SwitchWndInputs(const WallServices& services, const std::string& wallName, INNER_LORQ_WINDOW_SCOPED& scope) {
  // The wall name and the offline flag reach only the two unit steps; the quarter-picture and
  // processor steps are called without them.
  const UnitStepTarget units{*services.cubeSdk, wallName, IsOffLineDebugEnabled()};
  SwitchInnerStep(units, scope.occupy.map3, scope.window->devhandle, scope.deviceItems);
  SwitchLoopStep(units, scope.occupy.map4, scope.deviceItems);
  QuarterPictureStep(scope.occupy.map5, *scope.window);
  ProcessorChannelStep(*services.processors, scope.occupy.map1, scope.deviceItems);
}

// Builds one entry per processor target, works out its split and options, then opens the window on
// the entry's processor and on every further processor in entry.inputs. Each device call gets its
// own result item. The time-outs collected in state are handed to the plug-ins when OpenOnDevices
// ends its batch.
void CWall::OpenProcessorWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  const WallServices& services = manager_.Services();
  const auto layout = Layout();
  INNER_LORQ_WINDOW& window = *scope.window;
  scope.status->status = wallcode::kOk;
  // The default goes into the window record before the shown bit is masked out of the local style,
  // so the record still says that the window is to be shown.
  if (window.style == wndstyle::kNone) window.style = kShownActiveStyle;
  // Processor windows open hidden; the show phase shows them.
  const std::int32_t style = window.style & ~wndstyle::kShown;
  BuildProcessorEntries(MakeEntrySources(manager_), nullptr, scope.occupy.ports.get(), window.spathroad, true,
                        window.paramfile, scope.procParams);
  const SignalParamContext context = MakeParamContext(manager_, IsOffLineDebugEnabled());
  const CWallOptions& options = manager_.Options();
  for (auto& [key, entry] : scope.procParams) {
    std::int32_t count = BuildProcessorParams(context, window.spathroad, entry, entry.procOptions);
    if (entry.viaDecollator) {
      window.splitrows = window.splitcols = 2;
    } else {
      // An IP-video entry without a count falls back to the size of its source set. For other
      // signals a count of 0 leaves the split the window already has.
      if (count == 0 && entry.signalType == sigtype::kIpVideo) count = static_cast<std::int32_t>(entry.sourceSet.size());
      if (count > 0) SplitCountToGrid(count, window.splitcols, window.splitrows);
      // A processor entry knows only one cell or 2 x 2: with 6 sources, any grid of more than one
      // cell becomes 2 x 2, and signal-count below is min(4, 6) = 4. The split is stored in the
      // window, so with several entries the last one processed determines what the window keeps.
      if (entry.type == restype::kProcessor && window.splitrows * window.splitcols > 1) {
        window.splitrows = window.splitcols = 2;
      }
    }
    entry.procOptions["row-screen"] = std::to_string(window.splitrows);
    entry.procOptions["column-screen"] = std::to_string(window.splitcols);
    entry.procOptions["signal-count"] = std::to_string(std::min(window.splitrows * window.splitcols, count));
    const WND_RECT rect = RectOnDevice(*layout, entry.oid, window.wndrect);
    RESULT_ITEM& item = scope.NewItem();
    if (HasSize(rect)) {
      switch (entry.signalType) {
        case sigtype::kIpVideo:
          window.type = wndtype::kDnp;
          // Added once per entry with a size, over all windows of the opening: two IP-video
          // entries add this time-out twice. The default kind adds nothing.
          state.timeoutSum += options.IpVideoTimeoutMs();
          break;
        case sigtype::kQunda:
          window.type = wndtype::kDvp;
          state.timeoutSum += options.QundaTimeoutMs();
          break;
        case sigtype::kApp:
          window.type = wndtype::kDap;
          state.timeoutSum += options.AppTimeoutMs();
          break;
        default:
          window.type = wndtype::kDsp;
          break;
      }
      KeepUnservedAnswer(
          services.processors->OpenWnd(entry.oid, rect, style, window.devhandle, window.type, entry.procOptions, item),
          item);
    } else {
      // Not on this wall: the processor only collects the signal for the windows it shows elsewhere.
      CollectOnProcessor(*services.processors, scope, entry, count, item);
    }
    // A copy, taken after the entry's own open call. The further processors below are given the
    // same option map, and an IP-video entry gets this value back afterwards, because the
    // parameter phase sends the map again.
    const std::string signal = entry.procOptions["signal"];
    for (const auto& [oid, input] : entry.inputs) {
      // There is no size check here, unlike above: a further processor that the wall's layout
      // lacks is still called, with the all-zero rectangle.
      const WND_RECT inputRect = RectOnDevice(*layout, oid, window.wndrect);
      RESULT_ITEM& inputItem = scope.NewItem();
      KeepUnservedAnswer(services.processors->OpenWnd(oid, inputRect, style, window.devhandle, window.type,
                                                      entry.procOptions, inputItem),
                         inputItem);
    }
    if (entry.signalType == sigtype::kIpVideo) entry.procOptions["signal"] = signal;
  }
}

void CWall::PrepareUnitWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  // Cleared first, so that preparing a window again for a new signal does not mix in data of its
  // former routes. The paramsLoaded set, in contrast, lasts for the whole opening and is shared by
  // its windows.
  scope.unitParams.clear();
  scope.unitRecords.clear();
  scope.unitChannels.clear();
  ComputeUnitWndData(MakeParamContext(manager_, IsOffLineDebugEnabled()), scope.window->spathroad,
                     scope.window->paramfile, state.paramsLoaded, &scope.occupy.map3, scope);
}

void CWall::OpenUnitWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  const WallServices& services = manager_.Services();
  const std::string wallOid = GetWallId();
  const bool offline = IsOffLineDebugEnabled();
  INNER_LORQ_WINDOW& window = *scope.window;
  // Data prepared earlier is kept; if either the channels or the parameters are missing, both are
  // computed anew.
  if (scope.unitChannels.empty() || scope.unitParams.empty()) PrepareUnitWndParams(state, scope);
  if (window.style == wndstyle::kNone) window.style = kShownActiveStyle;

  // Inputs of the window's own units are remembered for this window only, those of other units for
  // the whole opening.
  std::set<UNIT_INPUT_KEY> ownInputs;
  for (const SPATH_ROAD& road : window.spathroad) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type != restype::kUnitInterface) continue;
      const UNIT_PORT unit = UNIT_PORT::Unpack(hop.outport);
      const std::uint8_t input = LowByte(hop.inport);
      const bool own = std::find(scope.unitParams.begin(), scope.unitParams.end(), unit.Point()) != scope.unitParams.end();
      // A loop hop counts only on a unit of the window itself.
      if (hop.inportoutput == sigtype::kLoop && !own) continue;
      const UNIT_INPUT_KEY key{unit.row, unit.column, unit.port, input};
      // If two windows pass the same input of a unit that belongs to neither, only the first sends
      // the signal and gets a result item for it. On a unit that belongs to both, each window
      // sends its own. The check precedes the offline branch, so offline runs skip the same
      // repeats.
      if (!(own ? ownInputs : state.otherUnitInputs).insert(key).second) continue;
      RESULT_ITEM& item = scope.NewItem();
      if (offline) {
        item.result = wallcode::kOk;
        continue;
      }
      // This key is column, row, input, whereas UNIT_INPUT_KEY starts with row, then column.
      // Swapping the two would look up another unit's channel.
      const auto channel = scope.unitChannels.find({unit.column, unit.row, input});
      const bool channelParams = channel != scope.unitChannels.end() && channel->second.send != 0;
      services.cubeSdk->SetSignal(wallOid, unit.Cell(), unit.port, input, false,
                                  {scope.unitParamCount, channelParams, window.devhandle}, item);
    }
  }

  RESULT_ITEM& item = scope.NewRefusableItem();
  if (offline) {
    item.result = wallcode::kOk;
    scope.status->status = wallcode::kOk;
  } else {
    std::int32_t devHandle = window.devhandle;
    // A new unit window opens active but hidden (the show phase shows it); a replacing one shown.
    const std::int32_t style = scope.keepsId ? kShownActiveStyle : wndstyle::kActive;
    scope.status->status = services.cubeSdk->SetWndPositionOnPorts(
        wallOid, devHandle, UnitWindowInputs(scope), style, scope.unitParamCount, item, window.wndrect);
    // The call may return another handle in devHandle. It is then held in the pool of device
    // window ids before the window takes it over, and later steps address the window by the new
    // one.
    if (devHandle != window.devhandle) window.SetDevHandle(CWndIDGenerator::Instance().DevWndIds().Hold(static_cast<std::uint32_t>(devHandle)));
  }
  LoadChannelParamStep({*services.cubeSdk, wallOid, offline}, scope.unitChannels, scope.deviceItems);
}

// Gives a window that stays open its new signal. If one cell changed and its signal is known, the
// window is moved in place with that single source; the general parameters follow unless the cell
// index is 1 or higher.
void CWall::UpdateProcessorWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  auto* cell = dynamic_cast<NEW_LORQ_WINDOW_SCOPED*>(&scope);
  INNER_LORQ_WINDOW& window = *scope.window;
  if (cell && cell->cellChange && cell->cellSignal) {
    const auto layout = Layout();
    BuildProcessorEntries(MakeEntrySources(manager_), nullptr, nullptr, window.spathroad, true, window.paramfile,
                          scope.procParams);
    scope.status->status = wallcode::kOk;
    const SignalParamContext context = MakeParamContext(manager_, IsOffLineDebugEnabled());
    for (auto& [key, entry] : scope.procParams) {
      BuildProcessorParamsForSource(context, entry.procOptions, window.spathroad, entry, cell->cellIndex,
                                    *cell->cellSignal);
      entry.procOptions["row-screen"] = std::to_string(window.splitrows);
      entry.procOptions["column-screen"] = std::to_string(window.splitcols);
      // Only the changed cell's source is described, so the count is 1 although the split stays
      // that of the whole window.
      entry.procOptions["signal-count"] = std::to_string(1);
      const WND_RECT rect = RectOnDevice(*layout, entry.oid, window.wndrect);
      RESULT_ITEM& item = scope.NewItem();
      if (HasSize(rect)) {
        // Uses the window's full style and existing handle, since this window is already open and
        // is not hidden first as a new one is.
        manager_.Services().processors->MoveWnd(entry.oid, rect, window.style, window.devhandle, window.type,
                                                entry.procOptions, item);
      }
    }
  }
  // A cell change at index 0 still sends the window's parameters, as does a scope that is no cell
  // scope at all; a change at index 2 does not.
  if (!(cell && cell->cellChange && cell->cellIndex >= 1)) SetWndParams(state, scope);
}

void CWall::SetWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  if (kUnitWndKinds.count(window.type)) {
    PrepareUnitWndParams(state, scope);
    LoadChannelParamStep({*manager_.Services().cubeSdk, GetWallId(), IsOffLineDebugEnabled()}, scope.unitChannels,
                         scope.deviceItems);
  } else if (kProcessorWndKinds.count(window.type)) {
    // Entries that opening or a cell change has already built are reused, together with the
    // options filled in there.
    if (scope.procParams.empty()) {
      BuildProcessorEntries(MakeEntrySources(manager_), nullptr, nullptr, window.spathroad, true, window.paramfile,
                            scope.procParams);
    }
    SetProcessorWndParams(state, scope, false);
  }
}

void CWall::SetProcessorWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope, bool force) {
  IProcessorMgr& processors = *manager_.Services().processors;
  INNER_LORQ_WINDOW& window = *scope.window;
  for (auto& [key, entry] : scope.procParams) {
    if (entry.type != restype::kProcessor) continue;
    if (!entry.params.empty()) {
      // The counter starts at 1 for a processor's first window and drops to 0 once its options are
      // sent, so later windows of the same opening do not send them to that processor again.
      // emplace leaves an existing counter untouched.
      std::int32_t& left = state.optionCounters.emplace(entry.oid, 1).first->second;
      if (left > 0) {
        processors.SetWndOption(entry.oid, entry.procOptions, entry.params, scope.NewItem());
        --left;
      }
    }
    // With force, messages go out even when there are no parameters to carry; an entry with
    // openFlag set gets none on its main processor either way.
    if (!entry.openFlag && (force || !entry.destParams.empty())) {
      processors.SendUserMsg(entry.oid, window.devhandle, window.style, window.type, entry.procOptions,
                             entry.destParams, scope.NewItem());
    }
    for (const auto& [oid, input] : entry.inputs) {
      if (!force && input.params.empty()) continue;
      processors.SendUserMsg(oid, window.devhandle, window.style, window.type, entry.procOptions, input.params,
                             scope.NewItem());
    }
  }
}

void CWall::SetProcessorWndParamsHidden(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  if (!kProcessorWndKinds.count(window.type)) return;
  const bool shown = (window.style & wndstyle::kShown) != 0;
  // SendUserMsg carries the window's style, so the shown bit must be off while the parameters go
  // out, or it would reach the processor before the show phase. It is put back afterwards because
  // the record has to keep it.
  window.style &= ~wndstyle::kShown;
  SetProcessorWndParams(state, scope, false);
  if (shown) window.style |= wndstyle::kShown;
}

// The window's type picks the path, so it must be set before the call; a kind in neither set opens
// nothing.
void CWall::OpenWndOnDevices(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (kProcessorWndKinds.count(scope.window->type)) {
    OpenProcessorWnd(state, scope);
  } else if (kUnitWndKinds.count(scope.window->type)) {
    OpenUnitWnd(state, scope);
  }
}

// A failed opening may have succeeded on some of its devices, so it is closed like an open window.
// SendParameters and Commit release the scope's routes before this call and its device resources
// after it.
void CWall::CloseFailedOpenWnd(INNER_LORQ_WINDOW_SCOPED& scope) { CloseWndOnDevices(scope); }
