#pragma once
// How the window engine's unit commands become calls of the library's table. The engine walks a window's
// switch maps and issues, per entry, a command with the unit's cell, the unit port the route leaves the unit
// by (the low byte of the packed destination port) and the unit input the signal arrives on (the low byte of
// the input); it places the window with the cells it covers. The library knows a unit's switches by these
// slot arguments:
//
//   engine command                               library slot
//   SwitchInner(cell, devHandle, port, input) -> SwitchInner(cell, source = devHandle, window = port,
//                                                            input kind = input)
//   SwitchLoop(cell, port, input)             -> SwitchLoop(cell, window id = port, source = input)
//   ReleaseInner(cell, port, input)           -> ReleaseInner(cell, window id = port)
//   ReleaseLoop(cell, port, input)            -> ReleaseLoop(cell, window id = port)
//   SetWndPosition(cells with their ports)    -> SetWndPosition, each unit's input number = its port
//
// Why this pairing: an inner switch records, under its window (the port), the kind of the input it switched;
// a loop switch to a port with bit 7 (0x80 and up: the unit's window inputs) records that port as standing
// for its source (the port the inner switch fed); a window command finds its kind through the unit's input
// number: the window port, then the port it stands for, then that port's kind. With any other pairing the
// chain breaks and every 08LCD window is refused ({1, 0x30001}, its item {0x102a, 0x30001}).
#include <cstdint>
#include <string>
#include <vector>

#include "core/cube_records.h"
#include "core/result_item.h"
#include "unitlib/cube_sdk_funcs.h"

// A unit a window covers, with the port the window's route leaves it by (0 when no route reaches it).
struct ENGINE_WINDOW_UNIT {
  CUBE_POSITION cell;
  std::uint8_t port = 0;
};

RESULT_PAIR EngineSwitchInner(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                              std::int32_t devHandle, std::uint8_t port, std::uint8_t input, RESULT_ITEM& item);
RESULT_PAIR EngineSwitchLoop(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                             std::uint8_t port, std::uint8_t input, RESULT_ITEM& item);
RESULT_PAIR EngineReleaseInner(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                               std::uint8_t port, std::uint8_t input, RESULT_ITEM& item);
RESULT_PAIR EngineReleaseLoop(const CUBE_SDK_FUNCS& funcs, const std::string& wall, CUBE_POSITION cell,
                              std::uint8_t port, std::uint8_t input, RESULT_ITEM& item);
// Opens or places the window on the units; devHandle and rect receive what the library applied, whatever
// the result. Each unit's flag is 0.
RESULT_PAIR EngineSetWndPosition(const CUBE_SDK_FUNCS& funcs, const std::string& wall, std::int32_t& devHandle,
                                 const std::vector<ENGINE_WINDOW_UNIT>& units, std::int32_t style,
                                 std::int32_t resolution, RESULT_ITEM& item, WND_RECT& rect);
