/*
 * Passes each unit command straight to a slot of the function table the caller supplies, keeping
 * no state and handing back the slot's result unchanged. The switches come before the placement,
 * which looks up the input kind they recorded.
 */
#include "unitlib/engine_unit_commands.h"

RESULT_PAIR EngineSwitchInner(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                              std::int32_t devHandle, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
  // Port and input have the same type, so swapping them would still compile but record the kind
  // under the wrong window.
  return funcs.SwitchInner(wall, cell, devHandle, port, input, item);
}

RESULT_PAIR EngineSwitchLoop(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                             std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
  // For example, after an inner switch with port 3 and input 2, a loop switch with port 0x81 and
  // input 3 lets a window on port 0x81 resolve through 3 to kind 2.
  return funcs.SwitchLoop(wall, cell, port, input, item);
}

RESULT_PAIR EngineReleaseInner(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                               std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
  return funcs.ReleaseInner(wall, cell, port, input, item);
}

RESULT_PAIR EngineReleaseLoop(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                              std::uint8_t port, std::uint8_t input, RESULT_ITEM& item) {
  return funcs.ReleaseLoop(wall, cell, port, input, item);
}

RESULT_PAIR EngineSetWndPosition(const CUBE_SDK_FUNCS& funcs, const std::string& wall, std::int32_t& devHandle,
                                 const std::vector<ENGINE_WINDOW_UNIT>& units, std::int32_t style,
                                 std::int32_t resolution, RESULT_ITEM& item, WND_RECT& rect) {
  CUBE_OPEN_WND_PARAM param;
  param.windowId = devHandle;
  param.rect = rect;
  param.resolution = resolution;
  param.style = style;
  // A cell listed twice keeps the port of its later entry.
  for (const ENGINE_WINDOW_UNIT& unit : units) param.unitInputs[unit.cell] = {unit.port, 0};
  // The result is held, not returned at once, because the handle and rectangle must first be
  // copied back out of param, on failure too.
  const RESULT_PAIR result = funcs.SetWndPosition(wall, param, item);
  devHandle = param.windowId;
  rect = param.rect;
  return result;
}
