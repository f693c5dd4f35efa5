#pragma once
// Placing, moving and closing windows on a wall's display units. Window commands go out at once (never
// batched) and only to the serial LCD units of the models "T-707" and "T-702": one command per transport
// group, built by the group's top-left covered unit for the whole block the window covers, then a pause of
// 50 ms.
#include <cstdint>

#include "unitlib/cube_wall.h"
#include "unitlib/wall_engine.h"

class CCubeLibrary;

inline constexpr std::chrono::milliseconds kWndPositionPause{50};
// The input a move gives the route units that the window does not cover.
inline constexpr std::int32_t kRouteUnitInput = 143;

// {0, 0x30001}; {1, 0x30001} when a unit refused to build the command (its item {0x102a, 0x30001}) or the
// send failed; {0x1035, 0x30001} for a model without a model-table row; {0x1036, 0x30001} for units of
// other models. applied receives the block's rectangle in unit pixels (the param's rectangle until then).
RESULT_PAIR WallSetWndPosition(CCubeLibrary& library, RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param,
                               CUBE_WALL& wall, WND_RECT& applied);
RESULT_PAIR WallMoveLspWnd(CCubeLibrary& library, CUBE_WALL& wall, const CUBE_MOVE_WND_PARAM& param,
                           WND_RECT& applied, RESULT_ITEM& item);
// Always {0, 0x30001}; one nested item per command sent (a position listed twice is closed twice).
RESULT_PAIR WallCloseLspWnd(CUBE_WALL& wall, std::int32_t windowId, const CUBE_POSITION_LIST& positions,
                            RESULT_ITEM& item, bool noSend);
// Always {0, 0x30001}; empties every unit's switch caches first.
RESULT_PAIR WallCloseAllLspWnd(CUBE_WALL& wall, RESULT_ITEM& item);
