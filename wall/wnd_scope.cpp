/*
 * A scope carries one window through an operation together with its result and two switch groups,
 * one for connections given up and one for those made. The route functions change use counts and
 * record the switching in those groups. Reconciling strikes out what stands on both sides, which
 * has an effect only before the matrix maps are passed to the controllers. Split outputs are
 * worked out from the roads and the requested rectangle. Finally the device results are folded
 * into the status, which is moved out to the caller's list.
 */
#include "wall/wnd_scope.h"

#include <algorithm>
#include <climits>

#include "core/type_codes.h"
#include "wall/cube_sdk_dll.h"
#include "wall/device_controller_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_layout.h"
#include "wall/wall_services.h"
#include "wall/wnd_geometry.h"
#include "wall/wnd_messages.h"

// The view holds pointers to this group's own members, so the group must stay at its address as
// long as the view is used.
SCOPE_SWITCH_GROUP::SCOPE_SWITCH_GROUP() {
  view.maps[SPATH_OWNER_VIEW::kMatrixSlot] = &map6;
  view.maps[SPATH_OWNER_VIEW::kProcessorSlot] = &map1;
  view.maps[SPATH_OWNER_VIEW::kInnerSlot] = &map3;
  view.maps[SPATH_OWNER_VIEW::kLoopSlot] = &map4;
  view.maps[SPATH_OWNER_VIEW::kWndChannelSlot] = &map5;
  view.ports = &ports;
}

// map5, the ports and the controllerReleased flag keep what they hold.
void SCOPE_SWITCH_GROUP::Reset() {
  map6.clear();
  map3.clear();
  map4.clear();
  map1.clear();
}

INNER_LORQ_WINDOW_SCOPED::INNER_LORQ_WINDOW_SCOPED(std::unique_ptr<WND_OPRESULT_WINDOW_STATUSTREE> result,
                                                   std::unique_ptr<INNER_LORQ_WINDOW> wnd)
    : window(std::move(wnd)), status(std::move(result)) {}

// The window must not be null: the result is filled from it before ownership passes to the scope.
// The status starts as success, and IsScopeGood may replace it later.
SCOPE_PTR MakeCloseScope(std::unique_ptr<INNER_LORQ_WINDOW> window) {
  auto result = std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>();
  result->status = wallcode::kOk;
  result->handle = window->handle;
  result->window = ReportedBaseCopy(*window);
  return std::make_unique<INNER_LORQ_WINDOW_SCOPED>(std::move(result), std::move(window));
}

// Only these descriptive fields are taken over; the window's handle, roads and route state stay as
// they are.
void TakeRequestedFields(INNER_LORQ_WINDOW& window, const INNER_CREATE_WND_PARAM& asked) {
  window.type = asked.type;
  window.paramfile = asked.paramfile;
  window.groupid = asked.groupid;
  window.modeid = asked.modeid;
  window.style = asked.style;
  window.WallDesktopmode = asked.WallDesktopmode;
}

void MarkScopeCreated(INNER_LORQ_WINDOW_SCOPED& scope, std::int32_t index) {
  scope.status->handle = scope.window->handle;
  scope.status->index = index;
  scope.status->status = wallcode::kOk;
  scope.status->window = ReportedBaseCopy(*scope.window);
}

void ResetReleaseGroup(INNER_LORQ_WINDOW_SCOPED& scope) { scope.release.Reset(); }

// Outputs found under the same device and input in both maps are removed from both. If a has
// outputs {1, 2, 5} on input 3 and b has {2, 5, 7}, a keeps {1} and b keeps {7}. Inputs and
// devices left empty are erased, so what remains is real work only.
void ReconcileSwitchMaps(DEVICE_SWITCH_MAP& a, DEVICE_SWITCH_MAP& b) {
  for (auto deviceA = a.begin(); deviceA != a.end();) {
    const auto deviceB = b.find(deviceA->first);
    if (deviceB != b.end()) {
      auto& inputsA = deviceA->second;
      auto& inputsB = deviceB->second;
      for (auto inputA = inputsA.begin(); inputA != inputsA.end();) {
        const auto inputB = inputsB.find(inputA->first);
        if (inputB != inputsB.end()) {
          std::set<std::int32_t> onlyA, onlyB;
          std::set_difference(inputA->second.begin(), inputA->second.end(), inputB->second.begin(),
                              inputB->second.end(), std::inserter(onlyA, onlyA.end()));
          std::set_difference(inputB->second.begin(), inputB->second.end(), inputA->second.begin(),
                              inputA->second.end(), std::inserter(onlyB, onlyB.end()));
          // Both differences are computed before either set is overwritten, because each needs the
          // other's original contents.
          inputA->second = std::move(onlyA);
          inputB->second = std::move(onlyB);
          if (inputB->second.empty()) inputsB.erase(inputB);
        }
        // An input of a that was empty from the start is dropped here too, even without a
        // counterpart in b.
        inputA = inputA->second.empty() ? inputsA.erase(inputA) : std::next(inputA);
      }
      if (inputsB.empty()) b.erase(deviceB);
    }
    deviceA = deviceA->second.empty() ? a.erase(deviceA) : std::next(deviceA);
  }
}

// The same reconciliation one level flatter, with a set of ports per device. If either map is
// missing, the other stays whole.
void ReconcilePortMaps(std::shared_ptr<DEVICE_PORT_MAP>& a, std::shared_ptr<DEVICE_PORT_MAP>& b) {
  if (!a || !b) return;
  for (auto deviceA = a->begin(); deviceA != a->end();) {
    const auto deviceB = b->find(deviceA->first);
    if (deviceB != b->end()) {
      std::set<std::uint16_t> onlyA, onlyB;
      std::set_difference(deviceA->second.begin(), deviceA->second.end(), deviceB->second.begin(),
                          deviceB->second.end(), std::inserter(onlyA, onlyA.end()));
      std::set_difference(deviceB->second.begin(), deviceB->second.end(), deviceA->second.begin(),
                          deviceA->second.end(), std::inserter(onlyB, onlyB.end()));
      deviceA->second = std::move(onlyA);
      deviceB->second = std::move(onlyB);
      if (deviceB->second.empty()) b->erase(deviceB);
    }
    deviceA = deviceA->second.empty() ? a->erase(deviceA) : std::next(deviceA);
  }
}

namespace {

// The shares of the requested rectangle: halves for two outputs, quadrants for four, none otherwise.
std::vector<WND_RECT> SplitRect(const WND_RECT& rect, std::size_t outputs) {
  if (outputs == 2) {
    // Halving drops the remainder: a width of 1921 gives two pieces of 960, and the last column
    // belongs to neither.
    const std::int32_t half = rect.width / 2;
    return {{rect.left, rect.top, half, rect.height}, {rect.left + half, rect.top, half, rect.height}};
  }
  // The quadrants run top left, top right, bottom left, bottom right. SplitDistributorRoutes pairs
  // them with the outports in ascending order, so this order decides which output shows which
  // part.
  if (outputs == 4) {
    const std::int32_t w = rect.width / 2;
    const std::int32_t h = rect.height / 2;
    return {{rect.left, rect.top, w, h}, {rect.left + w, rect.top, w, h},
            {rect.left, rect.top + h, w, h}, {rect.left + w, rect.top + h, w, h}};
  }
  return {};
}

}  // namespace

// Walks back from the road's end over processor and display hops and keeps that tail. A road of
// matrix, distributor, processor and display yields the last two; if the last hop is of another
// type, the routing is empty.
SPATH_ROAD SplitOutputOf(const SPATH_ROAD& road) {
  auto first = road.routing.end();
  while (first != road.routing.begin()) {
    const auto previous = std::prev(first);
    if (previous->type != restype::kProcessor && previous->type != restype::kBhProcDisplay) break;
    first = previous;
  }
  SPATH_ROAD output;
  output.src = road.src;
  output.dest = road.dest;
  output.routing.assign(first, road.routing.end());
  return output;
}

void SplitDistributorRoutes(const WallLayout& layout, const WND_RECT& requested, INNER_LORQ_WINDOW& window) {
  SplitDistributorRoutes(layout, requested, window.spathroad, window.displayRoutes);
}

void SplitDistributorRoutes(const WallLayout& layout, const WND_RECT& requested, const SPATH_ROAD_LIST& roads,
                            SPATH_ROAD_LIST& out) {
  // The entries point into roads, so out must be a different list: appending to roads itself could
  // leave these pointers dangling.
  std::map<std::string, std::vector<std::pair<std::int32_t, const SPATH_ROAD*>>> byDestination;
  std::set<std::int32_t> outports;
  for (const SPATH_ROAD& road : roads) {
    const auto hop = std::find_if(road.routing.begin(), road.routing.end(),
                                  [](const SPATH_ROUTING& h) { return h.type == restype::kBhProcDistributor; });
    // A single road without a distributor rules out the split for the whole window; nothing has
    // been added to out at this point.
    if (hop == road.routing.end()) return;
    byDestination[road.dest.oid].emplace_back(hop->outport, &road);
    outports.insert(hop->outport);
  }
  // A window with one destination is not split. Beyond that, the number of distinct outports
  // chooses the division, and anything but two or four gives no pieces.
  if (byDestination.size() < 2) return;
  const std::vector<WND_RECT> pieces = SplitRect(requested, outports.size());
  if (pieces.empty() || !layout.wall) return;
  for (const auto& [destination, recorded] : byDestination) {
    const auto device = layout.processorDevices.find(destination);
    if (device == layout.processorDevices.end()) return;
    // The displays of one processor share its canvas origin: each is told apart by the cell it feeds.
    const GRID_POINT& at = device->second->cell;
    // The product is formed in 64 bits and clamped, so a large cell index cannot overflow: index 3
    // with a unit width of 1920 gives 5760.
    const auto origin = [](std::int64_t index, std::int32_t size) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(index * size, INT32_MIN, INT32_MAX));
    };
    const WND_RECT cell{origin(at.x, layout.wall->unitwidth), origin(at.y, layout.wall->unitheight),
                        layout.wall->unitwidth, layout.wall->unitheight};
    std::set<std::int32_t> selected;
    auto outport = outports.begin();
    // There are as many pieces as outports, so the iterator stays in range. With a requested width
    // of 3000 from 0, outports 1 and 2 and cells 1000 wide, the pieces meet at 1500: cell 0
    // selects port 1, cell 1 both ports, and cell 2 port 2.
    for (const WND_RECT& piece : pieces) {
      if (RectsOverlap(piece, cell)) selected.insert(*outport);
      ++outport;
    }
    // Only roads already recorded for this destination are used, so a selected port without a road
    // to it adds nothing.
    for (const auto& [port, road] : recorded) {
      if (selected.count(port)) out.push_back(SplitOutputOf(*road));
    }
  }
}

// A missing window, routes not in use or a disabled finder make this a no-op. Release and reoccupy
// test the same conditions, so these must hold alike for both halves of a pair to keep the use
// counts balanced.
void OccupyScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (!scope.window || !scope.window->routesInUse || !services.finder->IsEnabled()) return;
  services.routes->SetRoutesInUse(scope.window->spathroad, &scope.occupy.view, false);
}

void ReleaseScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (!scope.window || !scope.window->routesInUse || !services.finder->IsEnabled()) return;
  // While the window holds its routes, its split outputs have one use taken off, as
  // ReoccupyScopeWndRoutes does. That use is put back first: an output on two roads and split once
  // stands at 1, rises to 2 here, and the release of both roads brings it to 0.
  if (!scope.window->displayRoutes.empty()) services.routes->SetRoutesInUse(scope.window->displayRoutes, nullptr, false);
  services.routes->SetRoutesInUse(scope.window->spathroad, &scope.release.view, true);
}

// The mirror image of the release: the roads are occupied first, so that the split outputs have a
// use to give up.
void ReoccupyScopeWndRoutes(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (!scope.window || !scope.window->routesInUse || !services.finder->IsEnabled()) return;
  services.routes->SetRoutesInUse(scope.window->spathroad, &scope.occupy.view, false);
  if (!scope.window->displayRoutes.empty()) services.routes->SetRoutesInUse(scope.window->displayRoutes, nullptr, true);
}

// The flag is set even when there is nothing to release, so matrix switching recorded after the
// first call is not given up by a later one.
void ReleaseScopeSwitching(const WallServices& services, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (scope.release.controllerReleased) return;
  if (!scope.release.map6.empty()) services.controllers->Release(scope.release.map6);
  scope.release.controllerReleased = true;
}

// The released connections of all lists are handled before any new switching. The lists must not
// contain null scopes.
void ReachScopeSwitching(const WallServices& services, std::initializer_list<const SCOPE_LIST*> released,
                         std::initializer_list<const SCOPE_LIST*> switched) {
  for (const SCOPE_LIST* scopes : released) {
    for (const auto& scope : *scopes) {
      if (!scope->release.map6.empty()) services.controllers->Reach(scope->release.map6);
    }
  }
  for (const SCOPE_LIST* scopes : switched) {
    for (const auto& scope : *scopes) {
      if (!scope->occupy.map6.empty()) services.controllers->Reach(scope->occupy.map6);
    }
  }
}

// Devices are entered without inputs, and one already in the map keeps its contents.
void AddRoadMatrices(const SPATH_ROAD_LIST& roads, DEVICE_SWITCH_MAP& out) {
  for (const SPATH_ROAD& road : roads) {
    for (const SPATH_ROUTING& hop : road.routing) {
      if (hop.type == restype::kMatrix || hop.type == restype::kNDecollator) out.try_emplace(hop.oid);
    }
  }
}

namespace {

// Code 0 is good and codes other than 0 and 1 are bad. Code 1 passes unless the item has
// oneRefuses set and the unit library reported it.
bool IsDeviceItemGood(const SCOPE_ITEM& item) {
  if (item.result.code == 0) return true;
  if (item.result.code != 1) return false;
  return !(item.oneRefuses && item.result.module == result_module::kUnitLibrary);
}

}  // namespace

// The first bad item's result becomes the scope's status, and later items are not examined. Once
// AppendScopeResult has moved the status out, a scope counts as not good, so this check has to
// come before it.
bool IsScopeGood(INNER_LORQ_WINDOW_SCOPED& scope) {
  if (!scope.status) return false;
  if (scope.status->status.Failed()) return false;
  for (const SCOPE_ITEM& item : scope.deviceItems) {
    if (!IsDeviceItemGood(item)) {
      scope.status->status = item.result;
      return false;
    }
  }
  return true;
}

// Device items are reported ahead of the other items. Dropping the status afterwards makes a
// second call do nothing, so a scope is reported at most once.
void AppendScopeResult(INNER_LORQ_WINDOW_SCOPED& scope, WND_RESULT_LIST& results) {
  if (!scope.status) return;
  auto& items = scope.status->items;
  for (SCOPE_ITEM_LIST* list : {&scope.deviceItems, &scope.items}) {
    items.insert(items.end(), std::make_move_iterator(list->begin()), std::make_move_iterator(list->end()));
    // Moving the items leaves emptied shells in the list; clearing removes them.
    list->clear();
  }
  results.push_back(std::move(*scope.status));
  scope.status.reset();
}
