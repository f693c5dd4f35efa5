/*
 * Decides window overlap one axis at a time; rectangles overlap when both axes do.
 */
#include "wall/wnd_geometry.h"

#include <cstdint>

namespace {

bool AxisOverlap(std::int64_t startA, std::int64_t sizeA, std::int64_t startB, std::int64_t sizeB) {
  // Sizes of 10 at starts 0 and 9 give |10 - 28| = 18 < 20, an overlap.
  const std::int64_t centres = (2 * startA + sizeA) - (2 * startB + sizeB);
  return (centres < 0 ? -centres : centres) < sizeA + sizeB;
}

}  // namespace

bool RectsOverlap(const WND_RECT& a, const WND_RECT& b) {
  return AxisOverlap(a.left, a.width, b.left, b.width) && AxisOverlap(a.top, a.height, b.top, b.height);
}
