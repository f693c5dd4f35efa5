#pragma once
// The display-unit library's function table: 33 plain entry points, the only way into the library. The
// binding in the device layer fills it from CubeSdkEntryPoints() and starts the library with slot 0. Every
// entry answers a RESULT_PAIR (module 0x30001 unless a unit or service answered) and never throws. A "wall"
// argument is the wall's name; entries that take one answer {0x1009, 0x30001} for a name that is not
// registered, and write that into the result item where they have one.
#include <cstdint>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/result_item.h"

struct EVENT_INFO;

// The host's callbacks. Notices go to HostNotifyRoutine with an empty text and the notice record; nothing in
// the library calls HostEventRoutine.
using HostEventRoutine = void (*)(const void* first, const void* second);
using HostNotifyRoutine = void (*)(const std::string& text, const EVENT_INFO& notice);

// References to the rows of the library's model table, which stay owned by the table.
using CUBE_MODEL_REFS = std::vector<const CUBE_MODEL_INFO*>;

struct CUBE_SDK_FUNCS {
  // 0: starts the library with the service addresses (serial service, controller service); always succeeds.
  RESULT_PAIR (*CubeSdkInit)(const std::vector<std::string>& addresses) = nullptr;
  // 1: stops the library; always succeeds.
  RESULT_PAIR (*CubeSdkUninit)() = nullptr;
  // 2, 3: the calling thread's command batch on a wall; End adds the positions of the units whose
  // commands succeeded to units.
  RESULT_PAIR (*BeginWallBatch)(const std::string& wall, bool force) = nullptr;
  RESULT_PAIR (*EndWallBatch)(const std::string& wall, bool final, CUBE_POSITION_SET& units) = nullptr;
  // 4, 5: controller-service queries; {0x100b, 0x30001} while no controller-service link exists.
  RESULT_PAIR (*QueryHestraService)() = nullptr;
  RESULT_PAIR (*GetHestraSystemName)(std::uint32_t systemId, std::string& name) = nullptr;
  // 6: appends a reference to every model-table row in model-name order.
  RESULT_PAIR (*EnumCubeModels)(CUBE_MODEL_REFS& models) = nullptr;
  // 7, 8: (re)builds a wall with its connections; removes one (always succeeds).
  RESULT_PAIR (*AddCubeWall)(const std::string& wall, std::int32_t rows, std::int32_t columns,
                             const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION syncCell) = nullptr;
  RESULT_PAIR (*RemoveCubeWall)(const std::string& wall) = nullptr;
  // 9: the channel and port description of one unit.
  RESULT_PAIR (*GetCubeChannelProperty)(const std::string& wall, CUBE_POSITION unit,
                                        CUBE_CHANNEL_PROPERTY_INFO& info) = nullptr;
  // 10, 11: open or move a window; the applied rectangle (and for 10 the window id) are written back.
  RESULT_PAIR (*SetWndPosition)(const std::string& wall, CUBE_OPEN_WND_PARAM& param, RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*MoveLspWnd)(const std::string& wall, CUBE_MOVE_WND_PARAM& param, RESULT_ITEM& result) = nullptr;
  // 12, 13: close one window on the listed units; close every window of the wall.
  RESULT_PAIR (*CloseLspWnd)(const std::string& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                             RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*CloseAllLspWnd)(const std::string& wall, RESULT_ITEM& result) = nullptr;
  // 14-17: one unit channel's parameters, as channel-property text, set, read, or loaded (batched).
  RESULT_PAIR (*GetChannelParamEx)(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                                   std::string& propertyText, RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*SetChannelParam)(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                                 const CUBE_TEXT_PAIR_LIST& params, RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*GetChannelParam)(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                                 CUBE_TEXT_PAIR_LIST& values, RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*LoadChannelParam)(const std::string& wall, CUBE_POSITION unit, std::int32_t channel,
                                  const CUBE_TEXT_PAIR_LIST& params, RESULT_ITEM& result) = nullptr;
  // 18: appends every parameter name in name order; the two numbers are not used.
  RESULT_PAIR (*EnumCubeParamNames)(const std::string& wall, std::int32_t unused1, std::int32_t unused2,
                                    std::vector<std::string>& names) = nullptr;
  // 19: the unit's settings tree as "XmlParam" text; the number is not used.
  RESULT_PAIR (*GetCubeOperationTree)(const std::string& unit, std::int32_t unused, std::string& tree) = nullptr;
  // 20, 21: ask one unit for the listed keys; apply options to one unit or (empty name) to every unit.
  RESULT_PAIR (*ExecCubeOperation)(const std::string& wall, const std::string& unit,
                                   std::vector<CUBE_INFO_REQUEST>& requests, RESULT_LIST& results) = nullptr;
  RESULT_PAIR (*SetUnitOptions)(const std::string& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options,
                                RESULT_LIST& results) = nullptr;
  // 22-25: switch and release a unit's internal and loop inputs; the last number of 24 and 25 is not used.
  RESULT_PAIR (*SwitchInner)(const std::string& wall, CUBE_POSITION unit, std::int32_t source, std::int32_t window,
                             std::int32_t inputKind, RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*SwitchLoop)(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t source,
                            RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*ReleaseInner)(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t unused,
                              RESULT_ITEM& result) = nullptr;
  RESULT_PAIR (*ReleaseLoop)(const std::string& wall, CUBE_POSITION unit, std::int32_t windowId, std::int32_t unused,
                             RESULT_ITEM& result) = nullptr;
  // 26: stores both callbacks (null keeps a routine that does nothing).
  RESULT_PAIR (*RegisterHostCallbacks)(HostEventRoutine event, HostNotifyRoutine notify) = nullptr;
  // 27: a named window-image operation on the units a window covers.
  RESULT_PAIR (*WinImageOperate)(const std::string& wall, std::int32_t windowId, const CUBE_POSITION_LIST& units,
                                 const std::string& operation, RESULT_ITEM& result) = nullptr;
  // 28: loop configuration of the wall's units; per-unit results in the item's children.
  RESULT_PAIR (*SetQEBLoopConfiguration)(const std::string& wall, const CUBE_LOOP_CONFIG& config,
                                         RESULT_ITEM& result) = nullptr;
  // 29: checks the wall only; sends nothing.
  RESULT_PAIR (*SetSignal)(const std::string& wall, CUBE_POSITION unit, std::uint8_t input, std::uint8_t route,
                           CUBE_SETSIGNAL_PARAM param, RESULT_ITEM& result) = nullptr;
  // 30: resolution class and link count of one unit input, the unit found by name.
  RESULT_PAIR (*GetCubeResolutionInfo)(const std::string& unit, bool libraryFlag, std::int32_t inputType,
                                       SIGNAL_RESOLUTION_INFO& info) = nullptr;
  // 31, 32: library configuration and schedules by key ("misc", "auto_screen_protect", ...).
  RESULT_PAIR (*GetPluginData)(const std::string& key, std::string& data) = nullptr;
  RESULT_PAIR (*SetPluginData)(const std::string& key, const std::string& data) = nullptr;
};

inline constexpr int kCubeSdkSlotCount = 33;

// Plug-in data keys (exact, case-sensitive).
namespace plugin_key {
inline constexpr const char* kMisc = "misc";
inline constexpr const char* kAutoScreenProtect = "auto_screen_protect";
inline constexpr const char* kCancelScreenProtect = "cancel_screen_protect";
inline constexpr const char* kAutoExecShowMode = "auto_exec_show_mode";
}  // namespace plugin_key

// The library's own entry points, in slot order.
CUBE_SDK_FUNCS CubeSdkEntryPoints();
