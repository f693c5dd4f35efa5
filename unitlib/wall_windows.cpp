/*
 * Positions and closes windows on a wall's units and records what was sent as child items.
 * Positioning groups the units by transport and sends one request per group, while closing sends
 * one per unit. WallMoveLspWnd only converts its parameters and hands over to WallSetWndPosition,
 * which takes the wall's unitLock; the closing functions take the lock themselves. The window
 * rectangle is derived from whole cells, not from the requested pixels.
 */
#include "unitlib/wall_windows.h"

#include <set>

#include "unitlib/cube_library.h"
#include "unitlib/wall_factory.h"
#include "unitproto/cube_results.h"

namespace {

struct SELECTED_UNIT {
  CUBE_UNIT_SLOT* slot;
  // False for a unit that has an input for the window but lies outside its covered cells. Its
  // input kind still counts, its row and column do not.
  bool covered;
  CUBE_UNIT_INPUT input;
};

// Units in the wall's order, grouped by transport in the order the transports were first met.
template <class Unit>
using TRANSPORT_GROUPS = std::vector<std::pair<CComBase*, std::vector<Unit>>>;

template <class Unit>
std::vector<Unit>& GroupOf(TRANSPORT_GROUPS<Unit>& groups, CComBase* transport) {
  for (auto& [owner, group] : groups) {
    if (owner == transport) return group;
  }
  // The returned reference holds only until another group is added, since the vector may then move
  // its elements. Callers use it at once.
  return groups.emplace_back(transport, std::vector<Unit>()).second;
}

// Each unit of the wall once for every time its position is listed.
TRANSPORT_GROUPS<CUBE_UNIT_SLOT*> GroupListedUnits(CUBE_WALL& wall, const CUBE_POSITION_LIST& positions) {
  TRANSPORT_GROUPS<CUBE_UNIT_SLOT*> groups;
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    for (const CUBE_POSITION& position : positions) {
      if (position.row == slot.unit->Row() && position.column == slot.unit->Column()) {
        GroupOf(groups, slot.transport).push_back(&slot);
      }
    }
  }
  return groups;
}

bool IsSerialLcd08(const CProjector& unit) {
  return unit.LinkKind() == unit_link::kSerialService && IsLcd08Model(unit.Model());
}

// The input kind a unit's window input stands for: its loop input's real input, then that input's kind.
bool WindowInputKind(const CProjector& unit, std::int32_t input, std::int32_t& kind) {
  // Both look-ups must succeed: the input has to be recorded as a loop input, as WallSwitchLoop
  // does, and its real input must have a cached kind. Otherwise the caller leaves the input out of
  // its count of kinds.
  const auto real = unit.LoopInputs().find(input);
  return real != unit.LoopInputs().end() && unit.GetCachedInputKind(real->second, kind);
}

}  // namespace

RESULT_PAIR WallSetWndPosition(CCubeLibrary& library, RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param,
                               CUBE_WALL& wall, WND_RECT& applied) {
  std::lock_guard lock(wall.unitLock);
  // The requested rectangle is the answer when no unit has an input for the window; each group
  // with a known model then overwrites it.
  applied = param.rect;
  TRANSPORT_GROUPS<SELECTED_UNIT> groups;
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    const CUBE_POSITION position{slot.unit->Row(), slot.unit->Column()};
    const auto input = param.unitInputs.find(position);
    if (input == param.unitInputs.end()) continue;
    GroupOf(groups, slot.transport).push_back({&slot, param.coveredUnits.count(position) > 0, input->second});
  }
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  for (auto& [transport, group] : groups) {
    const CProjector& first = *group.front().slot->unit;
    // Only the group's first unit is tested, and its model also supplies the cell size for the
    // whole group.
    if (!IsLcd08Model(first.Model())) return CubeResult(cube_code::kWndPositionRefused);
    std::set<std::int32_t> kinds;
    std::set<std::uint8_t> rows;
    std::set<std::uint8_t> columns;
    const SELECTED_UNIT* topLeft = &group.front();
    for (const SELECTED_UNIT& selected : group) {
      const CProjector& unit = *selected.slot->unit;
      std::int32_t kind = 0;
      if (WindowInputKind(unit, selected.input.input, kind)) kinds.insert(kind);
      if (!selected.covered) continue;
      // Sets, because several units share a row or a column: four units in a 2 x 2 block leave two
      // rows and two columns.
      rows.insert(unit.Row());
      columns.insert(unit.Column());
      const CProjector& corner = *topLeft->slot->unit;
      // The smallest row + column marks the top-left cell of a block: cells 1-2, 1-3, 2-2 and 2-3
      // have the sums 3, 4, 4 and 5, so 1-2 is taken. On a tie the earlier unit stays.
      if (unit.Row() + unit.Column() < corner.Row() + corner.Column()) topLeft = &selected;
    }
    const auto model = library.ModelTable().find(first.Model());
    if (model == library.ModelTable().end()) return CubeResult(cube_code::kModelNotInTable);
    CProjector& corner = *topLeft->slot->unit;
    const std::int32_t width = model->second.width;
    const std::int32_t height = model->second.height;
    // With cells of 1000 x 800, a corner at row 1, column 2 and a 2 x 2 block, this gives 2000,
    // 800, 2000, 1600.
    applied = {corner.Column() * width, corner.Row() * height, static_cast<std::int32_t>(columns.size()) * width,
               static_cast<std::int32_t>(rows.size()) * height};

    CUBE_UNIT_WND_PARAM window;
    window.windowId = param.windowId;
    window.inputNumber = topLeft->input.input;
    window.extent1 = static_cast<std::int32_t>(rows.size());
    window.extent2 = static_cast<std::int32_t>(columns.size());
    window.style = param.style;
    window.flag = static_cast<std::uint8_t>(topLeft->input.flag);
    window.resolution = param.resolution;

    RESULT_ITEM sent = MakeUnitItem("SetWndPosition", first.Name());
    std::uint8_t packets = 0;
    std::uint16_t messageCode = 0;
    CUBE_BYTES request;
    // One kind of input, or none known, takes SetWndPosition; two or more take CommitWndPosition.
    // Either way the corner unit builds the request, but it is addressed to the group's first
    // unit.
    const bool built = kinds.size() <= 1
                           ? corner.SetWndPosition(first.UnitAddress(), window, packets, request, messageCode)
                           : corner.CommitWndPosition(first.UnitAddress(), window, packets, request);
    // Stops at the first failure. Groups already sent keep their new position, and the item tells
    // which unit failed.
    if (!built) {
      sent.result = CubeResult(cube_code::kWndPositionFailed);
      item.children.push_back(std::move(sent));
      return CubeResult(cube_code::kSomeFailed);
    }
    sent.result = transport->Send(line.comNumber, request, line.setting);
    item.children.push_back(sent);
    if (sent.result.code != 0) return CubeResult(cube_code::kSomeFailed);
    // Follows every successful send, the last one included, with the lock still held.
    library.Pause(kWndPositionPause);
  }
  return kCubeOk;
}

RESULT_PAIR WallMoveLspWnd(CCubeLibrary& library, CUBE_WALL& wall, const CUBE_MOVE_WND_PARAM& param,
                           WND_RECT& applied, RESULT_ITEM& item) {
  CUBE_OPEN_WND_PARAM_SDK moved;
  moved.windowId = param.windowId;
  moved.rect = param.rect;
  moved.resolution = param.resolution;
  moved.unitInputs = param.unitInputs;
  for (const CUBE_POSITION& route : param.routeUnits) {
    // try_emplace leaves a cell that already has a real input alone; only the remaining route
    // cells get the route input.
    moved.unitInputs.try_emplace(route, CUBE_UNIT_INPUT{kRouteUnitInput, 0});
  }
  // Taken from param, not from moved, so that route cells stay uncovered and do not enlarge the
  // window rectangle.
  for (const auto& [position, input] : param.unitInputs) moved.coveredUnits.insert(position);
  return WallSetWndPosition(library, item, moved, wall, applied);
}

RESULT_PAIR WallCloseLspWnd(CUBE_WALL& wall, std::int32_t windowId, const CUBE_POSITION_LIST& positions,
                            RESULT_ITEM& item, bool noSend) {
  std::lock_guard lock(wall.unitLock);
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  for (auto& [transport, group] : GroupListedUnits(wall, positions)) {
    for (CUBE_UNIT_SLOT* slot : group) {
      // With noSend set the call still succeeds, but adds no items.
      if (noSend || !IsSerialLcd08(*slot->unit)) continue;
      std::uint8_t packets = 0;
      std::uint16_t messageCode = 0;
      CUBE_BYTES request;
      slot->unit->CloseWnd(slot->unit->UnitAddress(), windowId, packets, request, messageCode);
      RESULT_ITEM sent = MakeUnitItem("CloseLspWnd", slot->unit->Name());
      // A unit's outcome belongs in its own item; the loop goes on to the next unit, and the
      // function returns kCubeOk regardless.
      SendUnitRequest(*slot->unit, *transport, line, request, sent);
      item.children.push_back(std::move(sent));
    }
  }
  return kCubeOk;
}

RESULT_PAIR WallCloseAllLspWnd(CUBE_WALL& wall, RESULT_ITEM& item) {
  std::lock_guard lock(wall.unitLock);
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  for (CUBE_UNIT_SLOT& slot : wall.units) {
    // Done before the filter, so units that get no close request lose their cached switch state
    // too, and it stays cleared even if a send fails.
    slot.unit->ClearSwitchCaches();
    if (!slot.transport || !IsSerialLcd08(*slot.unit)) continue;
    std::uint8_t packets = 0;
    std::uint16_t messageCode = 0;
    CUBE_BYTES request;
    slot.unit->CloseAllWnd(slot.unit->UnitAddress(), packets, request, messageCode);
    // Named as the entry names the operation, so that the caller can tell the items apart from others.
    RESULT_ITEM sent = MakeUnitItem("CloseLspWnd", slot.unit->Name());
    SendUnitRequest(*slot.unit, *slot.transport, line, request, sent);
    item.children.push_back(std::move(sent));
  }
  return kCubeOk;
}
