#pragma once
// Rectangles of windows on a wall.
#include "core/geometry.h"

// Whether two rectangles overlap: the distance between their centres is less than half the sum of their
// widths horizontally and less than half the sum of their heights vertically. Rectangles that only touch
// at an edge do not overlap. Worked in doubled signed 64-bit values, so negative positions and odd sizes
// give the geometric answer.
bool RectsOverlap(const WND_RECT& a, const WND_RECT& b);

// Whether the rectangle has a width and a height (a window without one shows nothing on a device).
inline bool HasSize(const WND_RECT& rect) { return rect.width != 0 && rect.height != 0; }
