/*
 * Issues the commands that top, activate, stop and show window pictures, and records each result
 * as a style item in the window's scope. Unit windows go to the cube library with the display
 * units their roads end on; other windows go to the processors found in their entries.
 * ActivateWndImage also marks the scope as asking for activation, which a later
 * ApplyOpenedWndStyles call reads. In show-all mode that call only collects processors in the map,
 * so ShowAllProcessorWnds has to run afterwards, while the scopes still hold the collected items.
 */
#include "wall/wnd_styles.h"

#include <algorithm>

#include "core/type_codes.h"
#include "wall/cube_sdk_dll.h"
#include "wall/processor_mgr.h"
#include "wall/unit_port.h"
#include "wall/wall_codes.h"

namespace {

// The window's processor entries: those its opening built, else built from its roads once.
const PROC_ENTRY_MAP& StyleEntries(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope) {
  if (!scope.procParams.empty()) return scope.procParams;
  // A flag, not an emptiness test, marks the build as done, so roads that yield no entries are not
  // processed again on each call.
  if (!scope.styleEntriesBuilt) {
    BuildProcessorEntries(target.sources, nullptr, nullptr, scope.window->spathroad, false, {}, scope.styleEntries);
    scope.styleEntriesBuilt = true;
  }
  return scope.styleEntries;
}

// A library style call, or its success under offline-debug.
template <class Call>
void UnitStyleCall(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, Call call) {
  // The item is taken before the offline test, so an offline run records as many library items as
  // a real one.
  RESULT_ITEM& item = scope.NewStyleItem();
  if (target.offline) {
    item.result = wallcode::kOk;
    return;
  }
  call(item);
}

bool IsUnitWnd(const INNER_LORQ_WINDOW& window) { return window.type == wndtype::kLsp; }

// Styles one processor display of a show-all opening.
void StyleShowAllDisplay(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, SHOW_ALL_MAP& showAll,
                         const std::string& display, std::int32_t channel, bool setTop) {
  INNER_LORQ_WINDOW& window = *scope.window;
  // A processor without show-all runs the picture at once and never enters the map.
  if (!target.processors.GetShowAllWin(display)) {
    RESULT_ITEM& item = scope.NewStyleItem();
    target.processors.WinImageStop(item, display, window.devhandle, window.type, channel, true, window.style);
    return;
  }
  // One item per display serves all windows: the first window to reach it supplies the item, later
  // ones find the key. The map keeps a raw pointer, so the item must not move as the scope gains
  // more.
  if (!showAll.count(display)) showAll[display] = &scope.NewStyleItem();
  const bool shown = (window.style & wndstyle::kShown) != 0;
  // The commands below carry a style without the shown bit, since showing is left to the show-all
  // command; the bit is put back at the end only if it was set.
  window.style &= ~wndstyle::kShown;
  if (setTop || scope.asksActivation) {
    RESULT_ITEM& item = scope.NewStyleItem();
    // Inputs arrive with channel -1 and are set on top; an entry's own port gets its picture run
    // instead.
    if (channel == -1) {
      target.processors.WinImageSetTop(item, display, window.devhandle, window.type, channel, window.style);
    } else {
      target.processors.WinImageStop(item, display, window.devhandle, window.type, channel, true, window.style);
    }
  }
  if (shown) window.style |= wndstyle::kShown;
}

void ApplyUnitStyle(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, bool setTop) {
  INNER_LORQ_WINDOW& window = *scope.window;
  // Worked out once and shared by the calls below, which go out in the order top, activate, show.
  const CUBE_UNIT_LIST units = UnitsOfRoutes(window.spathroad);
  if (setTop) {
    UnitStyleCall(target, scope, [&](RESULT_ITEM& item) {
      target.cubeSdk.WinImageSetTop(target.wallOid, window.devhandle, units, item);
    });
  }
  if (scope.asksActivation) {
    UnitStyleCall(target, scope, [&](RESULT_ITEM& item) {
      target.cubeSdk.WinImageActivate(target.wallOid, window.devhandle, units, true, item);
    });
  }
  // A window that keeps its id was positioned shown already.
  if (!scope.keepsId && (window.style & wndstyle::kShown) != 0) {
    UnitStyleCall(target, scope, [&](RESULT_ITEM& item) {
      target.cubeSdk.WinImageShow(target.wallOid, window.devhandle, units, item);
    });
  }
}

void ApplyProcessorStyle(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, SHOW_ALL_MAP& showAll,
                         bool showAllFlag, bool setTop) {
  INNER_LORQ_WINDOW& window = *scope.window;
  const PROC_ENTRY_MAP& entries = StyleEntries(target, scope);
  if (showAllFlag) {
    for (const auto& [key, entry] : entries) {
      // An open flag skips only the entry's own display; its inputs are still styled.
      if (!entry.openFlag) StyleShowAllDisplay(target, scope, showAll, entry.oid, entry.port, setTop);
      for (const auto& [oid, input] : entry.inputs) StyleShowAllDisplay(target, scope, showAll, oid, -1, setTop);
    }
    return;
  }
  // The default is stored in the window itself, while the bits added below stay in the local word.
  // From 33, asking for activation leaves 33, as that bit is already set.
  if (window.style == wndstyle::kNone) window.style = kShownActiveStyle;
  // Bits are set, not added: adding the active bit to a style that has it would set the lock bit.
  std::int32_t word = window.style;
  if (setTop) word |= wndstyle::kTopMost;
  if (scope.asksActivation) word |= wndstyle::kActive;
  const SIGNAL_PARAM_LIST none;
  for (const auto& [key, entry] : entries) {
    if (!entry.openFlag) {
      RESULT_ITEM& item = scope.NewStyleItem();
      target.processors.SendUserMsg(entry.oid, window.devhandle, word, window.type, entry.procOptions, none, item);
    }
    for (const auto& [oid, input] : entry.inputs) {
      RESULT_ITEM& item = scope.NewStyleItem();
      target.processors.SendUserMsg(oid, window.devhandle, word, window.type, entry.procOptions, none, item);
    }
  }
}

}  // namespace

CUBE_UNIT_LIST UnitsOfRoutes(const SPATH_ROAD_LIST& roads) {
  CUBE_UNIT_LIST units;
  for (const SPATH_ROAD& road : roads) {
    const GRID_POINT cell = UNIT_PORT::Unpack(road.dest.channel).Point();
    // Roads ending on cells A, B, A give A, B: the first occurrence fixes the order, and no roads
    // give an empty list.
    if (std::find(units.begin(), units.end(), cell) == units.end()) units.push_back(cell);
  }
  return units;
}

void ActivateWndImage(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, bool activate) {
  if (!scope.window) return;
  INNER_LORQ_WINDOW& window = *scope.window;
  // Set for a stop as well as a run, so a window stopped before a change is activated again when
  // its styles are applied.
  scope.asksActivation = true;
  if (IsUnitWnd(window)) {
    UnitStyleCall(target, scope, [&](RESULT_ITEM& item) {
      target.cubeSdk.WinImageActivate(target.wallOid, window.devhandle, UnitsOfRoutes(window.spathroad), activate, item);
    });
    return;
  }
  if (window.type == wndtype::kDap) return;
  // Only the entries' own displays are addressed here, whatever their open flag; inputs are left
  // alone.
  for (const auto& [key, entry] : StyleEntries(target, scope)) {
    RESULT_ITEM& item = scope.NewStyleItem();
    target.processors.WinImageStop(item, entry.oid, window.devhandle, window.type, entry.port, activate, window.style);
  }
}

void ApplyOpenedWndStyles(const StyleTarget& target, const std::vector<INNER_LORQ_WINDOW_SCOPED*>& scopes,
                          SHOW_ALL_MAP& showAll, bool showAllFlag, bool setTop) {
  for (INNER_LORQ_WINDOW_SCOPED* scope : scopes) {
    // A scope may lack a window, but the scope pointers themselves must not be null.
    if (!scope->window) continue;
    if (IsUnitWnd(*scope->window)) {
      ApplyUnitStyle(target, *scope, setTop);
    } else {
      ApplyProcessorStyle(target, *scope, showAll, showAllFlag, setTop);
    }
  }
}

void ShowAllProcessorWnds(IProcessorMgr& processors, SHOW_ALL_MAP& showAll) {
  // Each processor gets one command however many windows were prepared on it; an empty map sends
  // nothing.
  for (auto& [processor, item] : showAll) processors.ShowAllWin(processor, *item);
}
