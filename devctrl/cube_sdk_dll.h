#pragma once
// The server's handle on the display-unit library: it owns the library's function table, starts the library
// with the two service addresses, and offers one operation per slot that the server uses often. Each
// operation converts the server's records into the library's, applies the offline-debug short cut, calls one
// slot and copies the results back. Other callers use the table directly (Funcs()) and follow the same rule:
// with "@Develop-Offline-Debug" on they skip the call and write {0, 0x10001} into the result item, except for
// slots 1 and 8, which are called regardless.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/device_records.h"
#include "core/result_item.h"
#include "core/singleton.h"
#include "devctrl/cube_host_records.h"
#include "unitlib/cube_sdk_funcs.h"

inline constexpr RESULT_PAIR kOfflineDebugResult{0, result_module::kServer};

class CCubeSDKDll : public CSingleton<CCubeSDKDll> {
 public:
  // The table holds the library's entry points from the start, so that no slot is ever empty.
  CCubeSDKDll();

  // Called once by the wall manager's start: fills the table and starts the library (slot 0) with the values of
  // the options "KELTO" and "HESTRA", returning its result.
  RESULT_PAIR Open();
  CUBE_SDK_FUNCS& Funcs() { return funcs_; }

  // Whether "@Develop-Offline-Debug" is on; off while the option does not exist.
  static bool IsOfflineDebug();

  // Slot 3. With final set, the caller's positions go to the library and the caller's set ends empty whatever
  // the library did; with it clear, the positions the library reports are added to the caller's set.
  // Offline: {0, 0x10001}, set untouched.
  RESULT_PAIR EndWallBatch(const std::string& wall, bool final, CUBE_POSITION_SET& units);
  // Slot 6. On success models is replaced by the library's model table; on failure it is untouched.
  RESULT_PAIR EnumCubeModels(std::vector<CUBE_MODEL_RECORD>& models);
  // Slot 9. The result always goes into info; on success also the unit's position, versions and channels.
  RESULT_PAIR GetCubeChannelProperty(const std::string& wall, GRID_POINT unit, CUBE_HARDWAREINFO& info);
  // Slot 7: one cube entry per unit resource, in list order.
  RESULT_PAIR AddCubeWall(const std::vector<std::shared_ptr<const BASE_CUBE_RESOURCE>>& units, const std::string& wall,
                          std::int32_t rows, std::int32_t columns, GRID_POINT syncStartIndex);
  // Slot 10. The applied rectangle and the window id are copied back whatever the result. Offline: item and
  // result {0, 0x10001}, rectangle and id untouched.
  RESULT_PAIR SetWndPosition(const std::string& wall, std::int32_t& windowId, const std::vector<CUBE_UNIT_INPUT_ITEM>& inputs,
                             std::int32_t style, std::int32_t resolution, RESULT_ITEM& item, WND_RECT& rect);
  // Slot 11: the route units in the order given; the rectangle is copied back, the id is not.
  RESULT_PAIR MoveLspWnd(const std::string& wall, std::int32_t windowId, const std::vector<GRID_POINT>& routeUnits,
                         const std::vector<CUBE_UNIT_INPUT_ITEM>& inputs, std::int32_t resolution, RESULT_ITEM& item,
                         WND_RECT& rect);
  // Slots 12 and 13.
  RESULT_PAIR CloseLspWnd(const std::string& wall, std::int32_t windowId, const std::vector<GRID_POINT>& units,
                          RESULT_ITEM& item);
  RESULT_PAIR CloseAllLspWnd(const std::string& wall, RESULT_ITEM& item);
  // Slot 27 with a named operation; returns the slot's result.
  RESULT_PAIR WinImageOperate(const std::string& wall, std::int32_t windowId, const std::vector<GRID_POINT>& units,
                              const std::string& operation, RESULT_ITEM& item);
  // "WinImageSetTop", "WinImageShow", and "WinImageActive" or "WinImageStop": {0, 0x30001} whatever the outcome,
  // which the result item carries.
  RESULT_PAIR WinImageSetTop(const std::string& wall, std::int32_t windowId, const std::vector<GRID_POINT>& units,
                             RESULT_ITEM& item);
  RESULT_PAIR WinImageShow(const std::string& wall, std::int32_t windowId, const std::vector<GRID_POINT>& units,
                           RESULT_ITEM& item);
  RESULT_PAIR WinImageActivate(const std::string& wall, std::int32_t windowId, bool active,
                               const std::vector<GRID_POINT>& units, RESULT_ITEM& item);
  // Slot 29 for the unit at {x column, y row}: {0, 0x30001} whatever the outcome, which the item carries.
  RESULT_PAIR SetSignal(const std::string& wall, GRID_POINT unit, std::uint8_t input, std::uint8_t route,
                        bool firstFlag, bool secondFlag, std::int32_t resolution, std::int32_t windowId,
                        RESULT_ITEM& item);
  // Slot 30 with the rule flag negated; linkCount receives the link count whatever the result (1 when the
  // query failed). Offline: {0, 0x10001}, linkCount untouched.
  RESULT_PAIR GetCubeResolutionInfo(const std::string& unit, std::int32_t inputType, bool ruleFlag,
                                    std::uint8_t& linkCount);

 private:
  CUBE_SDK_FUNCS funcs_;
};
