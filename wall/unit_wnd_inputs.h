#pragma once
// The input each display unit of a unit window places the window by. Opening and moving a window address
// the same inputs: a unit told another input has no window there and refuses the position.
#include "wall/cube_sdk_dll.h"

struct INNER_LORQ_WINDOW_SCOPED;

// The units the scope's unit data names, each with its window input: the unit window channel a road ends on,
// else the port by which the roads leave the unit's inputs last (a road through the unit's loop ends on a
// window channel that no input hop names); 0 for a unit no road reaches.
CUBE_WINDOW_UNIT_LIST UnitWindowInputs(const INNER_LORQ_WINDOW_SCOPED& scope);
