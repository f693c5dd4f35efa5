#pragma once
// Writing one named setting to one unit or to every unit of a wall, the wall's synchronisation cell as the
// setting "ZUK3_SynchronizeMode", and the synchronisation of units after window changes.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "unitlib/cube_wall.h"

class CCubeLibrary;

// Outcome per unit name (a whole-wall setting files each model group's outcome under its first unit).
using CUBE_UNIT_OUTCOMES = std::map<std::string, RESULT_PAIR>;
// Units to synchronise, by unit address; the values (their transports) are not read.
using CUBE_UNIT_TRANSPORT_MAP = std::map<std::uint16_t, CComBase*>;

inline constexpr const char* kSynchronizeModeKey = "ZUK3_SynchronizeMode";

// {0x1012, 0x30001} for a key that is neither a parameter name nor "ZUK3_SynchronizeMode" (outcomes
// untouched); {0x100c, 0x30001} for a named unit the wall lacks; otherwise {0, 0x30001} with each unit's
// outcome in outcomes. An empty name sets every "T-707"/"T-702" model group of the wall with one broadcast.
RESULT_PAIR SetUnitParam(CCubeLibrary& library, CUBE_WALL& wall, const std::string& unitName, std::string_view key,
                         const std::string& value, CUBE_UNIT_OUTCOMES& outcomes);

// Sends the synchronise command to the units of the map: LCD units one by one on the serial line (pausing
// "SysDelayAfterOpenWnd" x 100 ms after each), third-generation units as one controller-service request per
// transport (to the unit at the wall's synchronisation cell when it is valid). Appends a "Synchronize" item
// per reported unit; a failed service exchange ends the call with its result.
RESULT_PAIR WallSynchronize(CCubeLibrary& library, RESULT_LIST& results, CUBE_WALL& wall,
                            const CUBE_UNIT_TRANSPORT_MAP& units);
