#pragma once
// The working record of one window for the length of one window operation (open, replace, move, close):
// it owns the window while the window is off the wall's list and the result that will be reported for it,
// and collects, while the window's routes are occupied and released in the signal-path graph, what the
// devices along those routes must switch. The executor sends the commands from these maps.
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/window_requests.h"
#include "core/window_results.h"
#include "resdb/signal_param_key.h"
#include "wall/inner_window.h"
#include "wall/proc_entries.h"
#include "wall/spath_owner_view.h"

struct WallServices;
struct WallLayout;

// What occupying (or releasing) a window's routes asks of the devices: switch maps 1, 3, 4, 5 and 6 and
// the shared port map, and the view that hands them to the graph's callbacks. Not copied or moved: the
// view points into the group.
struct SCOPE_SWITCH_GROUP {
  DEVICE_SWITCH_MAP map1;  // processor channels and audio outputs
  DEVICE_SWITCH_MAP map3;  // display-unit inner switching
  DEVICE_SWITCH_MAP map4;  // display-unit loop switching
  DEVICE_SWITCH_MAP map5;  // display-unit window channels
  DEVICE_SWITCH_MAP map6;  // matrices and decollators, through the device controllers
  std::shared_ptr<DEVICE_PORT_MAP> ports;
  bool controllerReleased = false;  // release group: the controllers were asked once already
  SPATH_OWNER_VIEW view;

  SCOPE_SWITCH_GROUP();
  SCOPE_SWITCH_GROUP(const SCOPE_SWITCH_GROUP&) = delete;
  SCOPE_SWITCH_GROUP& operator=(const SCOPE_SWITCH_GROUP&) = delete;

  // Empties switch maps 6, 3, 4 and 1; map 5 and the port map stay.
  void Reset();
};

// The unit data of a unit window.
struct UNIT_RECORD {
  GRID_POINT cell;  // x column, y row
  std::int32_t port = 0;
  bool hasChannelParams = false;
};
struct UNIT_CHANNEL_KEY {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t channel = 0;
  friend auto operator<=>(const UNIT_CHANNEL_KEY&, const UNIT_CHANNEL_KEY&) = default;
};
struct UNIT_CHANNEL_ENTRY {
  std::int32_t channel = 0;
  std::int32_t signalType = 0;  // arriving at the unit
  SIGNAL_PARAM_LIST data;       // stored channel parameters
  std::int32_t send = 0;        // non-zero when data is present
};
using UNIT_CHANNEL_MAP = std::map<UNIT_CHANNEL_KEY, UNIT_CHANNEL_ENTRY>;

// A result of one of a window's device calls, and whether code 1 in it refuses the call. Code 1 says nothing
// against a command where a unit line that reads no reply sent it, or where a processor plug-in answers so,
// and windows on those devices rely on it; the display-unit library answers it to a window position the units
// refused and to a loop switch whose frame did not go out.
struct SCOPE_ITEM : RESULT_ITEM {
  bool oneRefuses = false;
};
// Results of one window's device calls. Items keep their place while more are added (a deque), so that
// batched commands may fill them when their batch ends.
using SCOPE_ITEM_LIST = std::deque<SCOPE_ITEM>;

struct INNER_LORQ_WINDOW_SCOPED {
  std::unique_ptr<INNER_LORQ_WINDOW> window;
  std::unique_ptr<WND_OPRESULT_WINDOW_STATUSTREE> status;
  // The outcome of every device call that decides whether the window counts as opened, closed or moved.
  SCOPE_ITEM_LIST deviceItems;
  // Style calls (set on top, show, activate, stop): reported with the window, never deciding its outcome.
  SCOPE_ITEM_LIST items;
  std::vector<GRID_POINT> unitParams;  // cells of the units the roads end on
  std::int32_t unitParamCount = 0;     // the window's resolution kind
  bool asksActivation = false;
  bool keepsId = false;  // the window keeps an id it had; on a close scope: a silent close
  std::string reqtext;
  std::int32_t zorder = 0;
  SCOPE_SWITCH_GROUP occupy;
  SCOPE_SWITCH_GROUP release;
  PROC_ENTRY_MAP procParams;
  UNIT_CHANNEL_MAP unitChannels;
  std::vector<UNIT_RECORD> unitRecords;
  // Processor entries for the style commands of a window whose entries were not built by its opening.
  PROC_ENTRY_MAP styleEntries;
  bool styleEntriesBuilt = false;

  INNER_LORQ_WINDOW_SCOPED(std::unique_ptr<WND_OPRESULT_WINDOW_STATUSTREE> result,
                           std::unique_ptr<INNER_LORQ_WINDOW> wnd);
  virtual ~INNER_LORQ_WINDOW_SCOPED() = default;
  INNER_LORQ_WINDOW_SCOPED(const INNER_LORQ_WINDOW_SCOPED&) = delete;
  INNER_LORQ_WINDOW_SCOPED& operator=(const INNER_LORQ_WINDOW_SCOPED&) = delete;

  // A new device result, appended to deviceItems.
  RESULT_ITEM& NewItem() { return deviceItems.emplace_back(); }
  // The same for a call whose code 1 refuses it: a unit window's position.
  RESULT_ITEM& NewRefusableItem() {
    SCOPE_ITEM& item = deviceItems.emplace_back();
    item.oneRefuses = true;
    return item;
  }
  RESULT_ITEM& NewStyleItem() { return items.emplace_back(); }
};

struct NEW_LORQ_WINDOW_SCOPED : INNER_LORQ_WINDOW_SCOPED {
  bool cellChange = false;  // a dropped signal fills a free cell of a split processor window
  std::int32_t cellIndex = 0;
  std::shared_ptr<const LORQ_RESOURCE> cellSignal;

  using INNER_LORQ_WINDOW_SCOPED::INNER_LORQ_WINDOW_SCOPED;
  // A scope for the next request after a failed one: the occupy group's switching is forgotten.
  void Reset() { occupy.Reset(); }
};

using SCOPE_PTR = std::unique_ptr<INNER_LORQ_WINDOW_SCOPED>;
using SCOPE_LIST = std::vector<SCOPE_PTR>;

// A close scope for a window that left the wall's list: status {0, 0x10001}, the window's id and a copy
// of its base record.
SCOPE_PTR MakeCloseScope(std::unique_ptr<INNER_LORQ_WINDOW> window);

// A new window takes what a request sets on every kind of wall; its rectangle and devices are the caller's.
void TakeRequestedFields(INNER_LORQ_WINDOW& window, const INNER_CREATE_WND_PARAM& asked);

// The scope's status says the window, now holding its id, was made for the request at that index.
void MarkScopeCreated(INNER_LORQ_WINDOW_SCOPED& scope, std::int32_t index);

void ResetReleaseGroup(INNER_LORQ_WINDOW_SCOPED& scope);

// For every device and input present in both maps: a keeps the outputs b lacks and b those a lacks;
// inputs and devices left empty are dropped.
void ReconcileSwitchMaps(DEVICE_SWITCH_MAP& a, DEVICE_SWITCH_MAP& b);
// The same on two port maps (device level), only when both exist.
void ReconcilePortMaps(std::shared_ptr<DEVICE_PORT_MAP>& a, std::shared_ptr<DEVICE_PORT_MAP>& b);

// Fills the window's displayRoutes from its roads when they pass one processor distributor towards more
// than one destination: each destination display keeps the outputs whose share of the requested rectangle
// overlaps its cell.
void SplitDistributorRoutes(const WallLayout& layout, const WND_RECT& requested, INNER_LORQ_WINDOW& window);
// The same from any roads into out.
void SplitDistributorRoutes(const WallLayout& layout, const WND_RECT& requested, const SPATH_ROAD_LIST& roads,
                            SPATH_ROAD_LIST& out);
// A split-output element of the road: its ends and its processor hops at the end, in road order.
SPATH_ROAD SplitOutputOf(const SPATH_ROAD& road);

// Occupies the window's roads with the occupy view as owner (when its routes are in use and the finder
// is enabled). The caller holds the finder's critical section.
void OccupyScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope);
// Gives back the one use the split outputs lack, then frees the window's roads with the release view.
void ReleaseScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope);
// Undoes ReleaseScopeWndRoutes for a window that stays: its roads occupied again with the occupy view, its
// split outputs one use less again.
void ReoccupyScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope);

// Gives back, once per scope, the matrix and decollator switching its release group recorded.
void ReleaseScopeSwitching(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope);
// Before a batch gives back the switching of the released scopes and switches the matrices of the switched ones,
// one window after another: tells the device controllers of all their matrices at once (IDeviceControllerMgr::Reach),
// so that matrices that do not answer hold the operator's action once.
void ReachScopeSwitching(const WallServices& services, std::initializer_list<const SCOPE_LIST*> released,
                         std::initializer_list<const SCOPE_LIST*> switched = {});
// Adds the matrices and decollators the roads pass (no switching), as an action that spans several walls tells the
// device controllers of all of them before the first wall's first switch.
void AddRoadMatrices(const SPATH_ROAD_LIST& roads, DEVICE_SWITCH_MAP& out);

// Status code 0 and every device result 0, or 1 from a call whose code 1 does not refuse it (a unit's
// refusal of a window's position or a failed loop switch, {1, 0x30001}, fails); otherwise the status takes
// the first other result's pair. Style results play no part.
bool IsScopeGood(INNER_LORQ_WINDOW_SCOPED& scope);
// The scope's results join its result's items (device results, then style results) and the result leaves
// the scope for the end of the list.
void AppendScopeResult(INNER_LORQ_WINDOW_SCOPED& scope, WND_RESULT_LIST& results);
