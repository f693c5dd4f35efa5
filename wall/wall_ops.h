#pragma once
// What the window operations of a wall engine share among their steps (not for use outside the engine).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/type_codes.h"
#include "wall/wall.h"
#include "wall/wnd_scope.h"
#include "wall/wnd_signal_params.h"
#include "wall/wnd_styles.h"

class CMultiWall;
struct INNER_ONLINE_USER_RESOURCE;

// The kinds of windows drawn by the display units and by processors.
inline const WND_KIND_SET kUnitWndKinds{wndtype::kLsp};
inline const WND_KIND_SET kProcessorWndKinds{wndtype::kDsp, wndtype::kDnp, wndtype::kDap, wndtype::kDvp};

// The lists of one opening.
struct OpenLists {
  WND_REQUEST_REFS unitRequests;
  WND_REQUEST_REFS processorRequests;
  WND_REQUEST_LIST mdeviceRequests;
  SCOPE_LIST unitScopes;
  SCOPE_LIST processorScopes;
  SCOPE_LIST closeNow;    // preempted and replaced windows closed before the new ones open
  SCOPE_LIST closeLater;  // replaced windows closed after the new ones are shown
  SCOPE_LIST rerouted;    // replaceable windows kept in place for a new signal
  bool replacing = false; // signals dropped on open windows (the replacement's rules)
};

// A unit input given a signal in this operation: {row, column, port, input}.
using UNIT_INPUT_KEY = std::tuple<std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t>;

// What all windows of one opening share.
struct OpenWndState {
  std::int32_t timeoutSum = 0;                // default time-outs of the processor windows opened
  std::set<UNIT_INPUT_KEY> otherUnitInputs;   // inputs of units that are not the window's own
  std::set<std::string> paramsLoaded;         // unit interfaces whose stored parameters were read
  std::map<std::string, std::int32_t> optionCounters;  // processors that still get their options
};

// What a move hands each processor display of a processor window: the window's signal parameters of the
// display's processor. A QUNDA or APP window whose parameters describe no source instead gets its kind and
// the source name a processor reported.
struct MovedWndParams {
  struct Processor {
    PROC_PARAM_MAP params;
    std::int32_t sources = 0;
  };
  std::map<std::string, Processor> byProcessor;  // by processor OID, the further processors of an entry too
  std::optional<PROC_PARAM_MAP> sourceless;

  const PROC_PARAM_MAP& Of(const std::string& processor) const;
};

SignalParamContext MakeParamContext(const CMultiWall& manager, bool offline);
StyleTarget MakeStyleTarget(const CMultiWall& manager, const std::string& wallOid, bool offline);
ProcEntrySources MakeEntrySources(const CMultiWall& manager);

// The switching a new window's routes recorded: unit inputs, unit loops, the quarter-picture split, then the
// processor channels.
void SwitchWndInputs(const WallServices& services, const std::string& wallName, INNER_LORQ_WINDOW_SCOPED& scope);
// What a window leaving its devices gives back: unit inputs and loops, processor channels (unless they are
// kept), the matrices (once per scope), and, for processor and multi-device windows, the state of its
// processor windows.
void ReleaseWndDeviceResources(const WallServices& services, const std::string& wallName,
                               INNER_LORQ_WINDOW_SCOPED& scope, bool giveBackChannels = true);
// A processor that does not show the window collects its signal for the windows shown elsewhere: an IP-video
// entry with sources first asks the window's status (into item), then its collecting channel is switched (into
// item, or a new one after a status request); an unserved processor's answer is kept.
void CollectOnProcessor(IProcessorMgr& processors, INNER_LORQ_WINDOW_SCOPED& scope, PROCESSOR_WND_ENTRY& entry,
                        std::int32_t sources, RESULT_ITEM& item);
// The processor-window steps of one processor target of a multi-device or preview window: the window opens
// on the processor its route reaches it through (processorHop) when it has a size; any other target collects
// the signal for it; then every further processor of the target's family opens it too (or, for a window
// without a size, switches its channels). A processor that no plug-in serves fails the window.
void OpenProcessorTargetWnds(IProcessorMgr& processors, const SignalParamContext& context,
                             INNER_LORQ_WINDOW_SCOPED& scope, PROCESSOR_WND_ENTRY& entry,
                             const std::string& processorHop);
// The processors a window's roads end on or pass, in road order, each once: its opening, its styles and its
// window states name it by them.
std::vector<std::string> RoadProcessors(const INNER_LORQ_WINDOW& window);
// Every name processors know a processor window by: its road processors, then each display a move showed it
// on (a display's name holds its processor's OID after a "|", by which the processor manager finds the
// processor's plug-in).
std::vector<std::string> ProcessorWndNames(const INNER_LORQ_WINDOW& window);
// Closes one processor window under each of its names, except those left out.
void CloseProcessorWnd(IProcessorMgr& processors, INNER_LORQ_WINDOW_SCOPED& scope,
                       const std::set<std::string>& leaveOut);
// The window of a good scope joins the wall's list at its end, owned by the user (when given), announced as
// opened, or as replaced when it keeps the id of the window it replaces; its result carries the message's
// copy of it.
void CommitOpenedWnd(INNER_LORQ_WINDOW_SCOPED& scope, const INNER_ONLINE_USER_RESOURCE* user,
                     const std::string& wallOid, CWallWndMgr& wndMgr, VMSG_LIST& messages);
// The matrices switch for the windows' new routes, one request per window, in the order of the lists and of
// each list; then the longest delay a controller reported is waited, once.
void SwitchScopeMatrices(const WallServices& services, std::initializer_list<const SCOPE_LIST*> lists);
// A window-closed message for the scope's window, unless the scope is silent.
void PostWndClosedMsg(INNER_LORQ_WINDOW_SCOPED& scope, const std::string& wallOid, VMSG_LIST& messages);
// Whether a window of that owner level may not be taken from the user (no user: level 0). Levels compare
// unsigned, so the local operator's -1 outranks every other level.
bool OwnerOutranks(std::int32_t ownerLevel, const INNER_ONLINE_USER_RESOURCE* user);
// Takes the windows of the list that match off it, in list order, each into a close scope; a locked window
// stays where it is and gets the result 0x3000 (with a copy of its base record). The list is synchronised.
void TakeUnlockedWnds(CWallWndMgr& wnds, const std::function<bool(const INNER_LORQ_WINDOW&)>& match,
                      SCOPE_LIST& scopes, WND_RESULT_LIST& lockedResults);
// Whether a road of the window ends at or passes the device.
bool WndRoutesUseDevice(const INNER_LORQ_WINDOW& window, const std::string& device);
