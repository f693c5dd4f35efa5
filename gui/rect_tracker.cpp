/*
 * Computes and paints the selection frame around a rectangle, tells which part of it a point hits,
 * and stretches the rectangle with the mouse. Painting and hit testing both use HandleRect,
 * ShownHandleMask and DecorationRect, so what is drawn and what can be hit stay in step. The
 * rectangle may be inverted, and NormalizedHit translates a handle to the place it then occupies.
 * A rubber band runs from BeginRubberBand through RubberBandTo to EndRubberBand, with the starting
 * rectangle kept in saved_ for going back.
 */
#include "gui/rect_tracker.h"

#include <cstdlib>

#include <QBitmap>
#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QWidget>

namespace {

struct HANDLE_INFO {
  bool xRight, yBottom;  // which edge x and y start from
  int centreX, centreY;  // adds half the free width or height
  int handleX, handleY;  // adds that many handle sizes
  int invertX, invertY;  // the handle that takes this one's place when the rectangle is inverted
};

// Indexed by handle code. A handle whose invertX or invertY is its own index does not move that
// coordinate, and ClampToMinimum relies on this.
constexpr HANDLE_INFO kHandles[8] = {
    {false, false, 0, 0, 0, 0, 1, 3},   {true, false, 0, 0, -1, 0, 0, 2}, {true, true, 0, 0, -1, -1, 3, 1},
    {false, true, 0, 0, 0, -1, 2, 0},   {false, false, 1, 0, 0, 0, 4, 6}, {true, false, 0, 1, -1, 0, 7, 5},
    {false, true, 1, 0, 0, -1, 6, 4},   {false, false, 0, 1, 0, 0, 5, 7},
};

// Indexed by cursor index. Opposite handles share a picture, as 0 and 2 do.
constexpr int kCursorResources[10] = {239, 240, 239, 240, 241, 242, 241, 242, 243, 244};

bool IsHandle(int hit) { return hit >= 0 && hit < 8; }

const QBrush& HatchBrush() {
  // Built on first use, not at program start, because a QBitmap needs the GUI application to
  // exist.
  static const QBrush brush = [] {
    static const uchar rows[8] = {0x11, 0x22, 0x44, 0x88, 0x11, 0x22, 0x44, 0x88};
    return QBrush(Qt::black, QBitmap::fromData(QSize(8, 8), rows, QImage::Format_Mono));
  }();
  return brush;
}

void FillStrip(QPainter& painter, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b, const QBrush& brush) {
  const PIXEL_RECT strip{l, t, r, b};
  if (!strip.IsEmpty()) painter.fillRect(strip.ToQRect(), brush);
}

// The four strips between an outer rectangle and the inner one it holds.
void FillBorder(QPainter& painter, const PIXEL_RECT& outer, const PIXEL_RECT& inner, const QBrush& brush) {
  // The top and bottom strips span the full width and the side strips only the inner height, so no
  // corner is painted twice.
  FillStrip(painter, outer.left, outer.top, outer.right, inner.top, brush);
  FillStrip(painter, outer.left, inner.bottom, outer.right, outer.bottom, brush);
  FillStrip(painter, outer.left, inner.top, inner.left, inner.bottom, brush);
  FillStrip(painter, inner.right, inner.top, outer.right, inner.bottom, brush);
}

}  // namespace

std::int32_t CRectTracker::HandleSizeFor(const std::optional<PIXEL_RECT>& r) const {
  const PIXEL_RECT of = r.value_or(rect);
  if (style & kResizeOutside) return handleSize;
  // Absolute values, because an inverted rectangle has negative sizes. With handleSize 4 and a
  // smaller side of 6, 6 < 8 gives handles of 3, so two opposite handles still fit.
  const std::int32_t smaller = std::min(std::abs(of.Width()), std::abs(of.Height()));
  return smaller < 2 * handleSize ? smaller / 2 : handleSize;
}

std::uint32_t CRectTracker::ShownHandleMask() const {
  // Bits 0 to 3 are the corners, 0x50 is top and bottom, 0xA0 is right and left. With handleSize 4
  // the top and bottom handles appear from a width of 17, since 17 - 12 = 5.
  std::uint32_t mask = 0x0F;
  if (std::abs(rect.Width()) - 3 * handleSize >= 5) mask |= 0x50;
  if (std::abs(rect.Height()) - 3 * handleSize >= 5) mask |= 0xA0;
  return mask;
}

PIXEL_RECT CRectTracker::DecorationRect() const {
  std::int32_t grow = 0;
  if (style & (kHatchedBorder | kResizeOutside)) grow += HandleSizeFor() - 1;
  if (style & (kSolidLine | kDottedLine)) ++grow;
  // Normalized first, because inflating an inverted rectangle would move its edges towards each
  // other. A hatched border with handles of 4 and a solid line grows by 3 + 1 = 4.
  return rect.Normalized().Inflated(grow);
}

// The two flips are applied in turn: handle 0 on a rectangle inverted both ways becomes 1, then 2.
// Codes that are not handles come back unchanged.
int CRectTracker::NormalizedHit(int handle) const {
  if (!IsHandle(handle)) return handle;
  if (rect.Width() < 0) handle = kHandles[handle].invertX;
  if (rect.Height() < 0) handle = kHandles[handle].invertY;
  return handle;
}

PIXEL_RECT CRectTracker::HandleRect(int handle) const {
  PIXEL_RECT r = rect.Normalized();
  if (style & (kSolidLine | kDottedLine)) r = r.Inflated(1);
  if (!IsHandle(handle)) return {};
  const HANDLE_INFO& info = kHandles[NormalizedHit(handle)];
  const std::int32_t s = HandleSizeFor();
  if (style & kResizeOutside) r = r.Inflated(s - 1);
  // For rect {0, 0, 100, 50}, handles of 4 inside and no line, handle 5 gets x = 100 - 4 = 96 and
  // y = (50 - 4) / 2 = 23, so {96, 23, 100, 27}.
  const std::int32_t x = (info.xRight ? r.right : r.left) + s * info.handleX + info.centreX * (r.Width() - s) / 2;
  const std::int32_t y = (info.yBottom ? r.bottom : r.top) + s * info.handleY + info.centreY * (r.Height() - s) / 2;
  return {x, y, x + s, y + s};
}

int CRectTracker::HitCodeAt(std::int32_t x, std::int32_t y) const {
  if (!DecorationRect().Contains(x, y)) return kHitNothing;
  const std::uint32_t mask = ShownHandleMask();
  // On a small rectangle where handles overlap, the lowest code wins, so corners go before sides.
  for (int handle = 0; handle < 8; ++handle) {
    if ((mask & (1u << handle)) && HandleRect(handle).Contains(x, y)) return handle;
  }
  if (style & kHatchedBorder) return kHitMiddle;
  // With outside handles the decoration reaches further than the rectangle. A point between two
  // handles and 2 pixels out is therefore a hit on nothing.
  return rect.Normalized().Inflated(1).Contains(x, y) ? kHitMiddle : kHitNothing;
}

std::optional<int> CRectTracker::CursorIndexAt(std::int32_t x, std::int32_t y) const {
  const int hit = HitCodeAt(x, y);
  if (hit < 0) return std::nullopt;
  // Translated so that the cursor fits where the handle is seen: handle 0 of a rectangle inverted
  // in x lies at the top right and gets cursor 1.
  if (IsHandle(hit)) return NormalizedHit(hit);
  return (style & kHatchedBorder) && !rect.Contains(x, y) ? 9 : 8;
}

Qt::CursorShape CRectTracker::CursorShape(int cursorIndex) {
  switch (cursorIndex) {
    case 0: case 2: return Qt::SizeFDiagCursor;
    case 1: case 3: return Qt::SizeBDiagCursor;
    case 4: case 6: return Qt::SizeVerCursor;
    case 5: case 7: return Qt::SizeHorCursor;
    default: return Qt::SizeAllCursor;
  }
}

int CRectTracker::CursorResourceId(int cursorIndex) {
  return cursorIndex >= 0 && cursorIndex < 10 ? kCursorResources[cursorIndex] : 0;
}

void CRectTracker::DrawDecoration(QPainter& painter) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const PIXEL_RECT r = rect.Normalized();
  if (style & (kSolidLine | kDottedLine)) {
    // A one-pixel outline just outside the rectangle.
    const PIXEL_RECT outline = r.Inflated(1);
    // Width 0 is a cosmetic pen, which stays one pixel wide under any painter scaling.
    QPen pen(Qt::black, 0, (style & kSolidLine) ? Qt::SolidLine : Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen makes drawRect cover one pixel more than the given size each way, hence the
    // - 1.
    painter.drawRect(QRect(outline.left, outline.top, outline.Width() - 1, outline.Height() - 1));
  }
  if (style & kHatchInside) {
    FillStrip(painter, r.left + 1, r.top + 1, r.right, r.bottom, HatchBrush());
  }
  if (style & kHatchedBorder) FillBorder(painter, DecorationRect(), r, HatchBrush());
  if (style & (kResizeInside | kResizeOutside)) {
    const std::uint32_t mask = ShownHandleMask();
    for (int handle = 0; handle < 8; ++handle) {
      if (!(mask & (1u << handle))) continue;
      const PIXEL_RECT h = HandleRect(handle);
      // A side shorter than 2 pixels gives inside handles of size 0, which are not painted.
      if (!h.IsEmpty()) painter.fillRect(h.ToQRect(), Qt::black);
    }
  }
  painter.restore();
}

void CRectTracker::ClampToMinimum(int handle) {
  if (!IsHandle(handle)) return;
  const HANDLE_INFO& info = kHandles[handle];
  // Puts the edge the handle moves at the minimum distance from the opposite edge when it is closer, on
  // the side it lies on (an inverted side stays inverted only while inversion is allowed).
  const auto clamp = [this](std::int32_t& low, std::int32_t& high, bool movesHigh, std::int32_t minimum) {
    const std::int32_t size = high - low;
    // When inversion is not allowed a negative size counts as too small and direction becomes 1.
    // With a minimum of 8, size -20 ends at +8; when inversion is allowed, size -3 ends at -8.
    // Size 0 takes direction 1, which avoids dividing by zero.
    const std::int32_t magnitude = allowInvert ? std::abs(size) : size;
    if (magnitude >= minimum) return;
    const std::int32_t direction = magnitude != 0 ? size / magnitude : 1;
    if (movesHigh) {
      high = low + direction * minimum;
    } else {
      low = high - direction * minimum;
    }
  };
  if (info.invertX != handle) clamp(rect.left, rect.right, info.xRight, minimumWidth);
  if (info.invertY != handle) clamp(rect.top, rect.bottom, info.yBottom, minimumHeight);
}

bool CRectTracker::BeginRubberBand(QWidget* window, std::int32_t x, std::int32_t y) {
  if (QWidget* grabber = QWidget::mouseGrabber(); grabber && grabber != window) return false;
  saved_ = rect;
  // Remembers how far the mouse is from the bottom right corner, so the corner does not jump to
  // the pointer. Pressed at 103 with right at 100, a move to 150 sets right to 147.
  offsetX_ = x - rect.right;
  offsetY_ = y - rect.bottom;
  banding_ = true;
  moved_ = false;
  return true;
}

void CRectTracker::RubberBandTo(std::int32_t x, std::int32_t y, bool buttonReleased) {
  if (!banding_) return;
  const PIXEL_RECT old = rect;
  rect.right = x - offsetX_;
  rect.bottom = y - offsetY_;
  ClampToMinimum(2);
  // Compared after clamping, so moves that end on the same rectangle are not reported. The release
  // is reported even without a change.
  if (rect != old || buttonReleased) {
    RectChanged(old);
    // Set by moves only, so EndRubberBand treats a press and release without a change between them
    // as no band and restores saved_.
    if (!buttonReleased) moved_ = true;
  }
  if (buttonReleased) banding_ = false;
}

void CRectTracker::CancelRubberBand() {
  if (!banding_) return;
  // Restored without a call to RectChanged, so the owner must repaint by itself.
  rect = saved_;
  moved_ = false;
  banding_ = false;
}

bool CRectTracker::EndRubberBand() {
  banding_ = false;
  // Call this once per band: it clears moved_, so a second call would put saved_ back and return
  // false.
  if (!moved_) rect = saved_;
  moved_ = false;
  return rect != saved_;
}
