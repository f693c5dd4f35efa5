#pragma once
// A rectangle of view pixels as the views compute with it: left and top inside, right and bottom one past
// the last pixel, and allowed to be inverted (right < left or bottom < top) while a tracker drags it.
#include <algorithm>
#include <cstdint>

#include <QPoint>
#include <QRect>

struct PIXEL_RECT {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  constexpr std::int32_t Width() const { return right - left; }
  constexpr std::int32_t Height() const { return bottom - top; }
  // Empty when it covers no pixel (inverted rectangles are empty too).
  constexpr bool IsEmpty() const { return right <= left || bottom <= top; }
  constexpr bool Contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
  bool Contains(QPoint p) const { return Contains(p.x(), p.y()); }
  // Left/right and top/bottom swapped where inverted.
  constexpr PIXEL_RECT Normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  constexpr PIXEL_RECT Inflated(std::int32_t dx, std::int32_t dy) const {
    return {left - dx, top - dy, right + dx, bottom + dy};
  }
  constexpr PIXEL_RECT Inflated(std::int32_t d) const { return Inflated(d, d); }
  // The common part; the empty rectangle when there is none.
  constexpr PIXEL_RECT Intersected(const PIXEL_RECT& other) const {
    PIXEL_RECT r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                 std::min(bottom, other.bottom)};
    return r.IsEmpty() ? PIXEL_RECT{} : r;
  }
  QRect ToQRect() const { return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)); }
  static PIXEL_RECT FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

  friend constexpr bool operator==(const PIXEL_RECT&, const PIXEL_RECT&) = default;
};
