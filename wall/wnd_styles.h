#pragma once
// The style commands the wall engine issues itself: stopping and activating a window's picture around a
// change, and bringing newly opened windows to the top, activating and showing them. Their results are the
// window's style results: reported with it, never deciding whether it counts as opened, closed or moved.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "wall/cube_sdk_dll.h"
#include "wall/proc_entries.h"
#include "wall/wnd_scope.h"

class ICubeSDKDll;
class IProcessorMgr;

struct StyleTarget {
  ICubeSDKDll& cubeSdk;
  IProcessorMgr& processors;
  const std::string& wallOid;
  bool offline;             // library calls are not made; their items report success
  ProcEntrySources sources;  // for windows whose processor entries are not built yet
};

// Style commands and the bits they stand for: style = (style & ~mask) | value.
namespace wndstylecmd {
struct Command {
  const char* name;
  std::int32_t value;
  std::int32_t mask;
};
inline constexpr Command kActive{"WinImageActive", 32, 32};
inline constexpr Command kStop{"WinImageStop", 0, 32};
inline constexpr Command kShow{"WinImageShow", 1, 1};
inline constexpr Command kHide{"WinImageHide", 0, 1};
inline constexpr Command kSetTop{"WinImageSetTop", 128, 128};
inline constexpr Command kLock{"WinLock", 64, 64};
inline constexpr Command kUnlock{"WinUnock", 0, 64};
inline constexpr std::int32_t Apply(std::int32_t style, const Command& command) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(style) & ~static_cast<std::uint32_t>(command.mask)) |
                                   static_cast<std::uint32_t>(command.value));
}
}  // namespace wndstylecmd

// The style of a processor window whose style is not known yet: shown and active.
inline constexpr std::int32_t kShownActiveStyle = 33;

// Processors that show all prepared windows at once, each with the item of its show-all command.
using SHOW_ALL_MAP = std::map<std::string, RESULT_ITEM*>;

// Stops (false) or runs (true) the window's picture on its units or processors; WT_DAP windows are left.
void ActivateWndImage(const StyleTarget& target, INNER_LORQ_WINDOW_SCOPED& scope, bool activate);
void ApplyOpenedWndStyles(const StyleTarget& target, const std::vector<INNER_LORQ_WINDOW_SCOPED*>& scopes,
                          SHOW_ALL_MAP& showAll, bool showAllFlag, bool setTop);
void ShowAllProcessorWnds(IProcessorMgr& processors, SHOW_ALL_MAP& showAll);

// The display units the window's roads end on, in order, each once.
CUBE_UNIT_LIST UnitsOfRoutes(const SPATH_ROAD_LIST& roads);
