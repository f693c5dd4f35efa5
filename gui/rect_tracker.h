#pragma once
// A rectangle's selection decoration (outline, hatching, eight resize handles), which handle a point is
// on, the cursor for it, and the rubber band in which the operator stretches a rectangle from a point with
// the mouse. The tracker owns no window: the owner feeds it the mouse and paints what it reports.
#include <cstdint>
#include <optional>

#include <Qt>

#include "gui/pixel_rect.h"

class QPainter;
class QWidget;

class CRectTracker {
 public:
  // Style flags.
  static constexpr std::uint32_t kSolidLine = 1;
  static constexpr std::uint32_t kDottedLine = 2;
  static constexpr std::uint32_t kHatchedBorder = 4;
  static constexpr std::uint32_t kResizeInside = 8;
  static constexpr std::uint32_t kResizeOutside = 16;
  static constexpr std::uint32_t kHatchInside = 32;

  // Hit codes: the handles 0 to 7 (corners clockwise from the top left, then the sides top, right,
  // bottom, left), the middle, or nothing.
  static constexpr int kHitNothing = -1;
  static constexpr int kHitMiddle = 8;

  // The handle width of the desktop's in-place border setting.
  static constexpr std::int32_t kHandleWidth = 4;

  std::uint32_t style = 0;
  PIXEL_RECT rect;  // may be inverted
  std::int32_t minimumWidth = 2 * kHandleWidth;
  std::int32_t minimumHeight = 2 * kHandleWidth;
  std::int32_t handleSize = kHandleWidth;
  bool allowInvert = false;

  virtual ~CRectTracker() = default;

  // The handle size for a rectangle (rect when none): at most half its smaller side unless the handles
  // lie outside.
  std::int32_t HandleSizeFor(const std::optional<PIXEL_RECT>& r = std::nullopt) const;
  // Bit i set when handle i is shown: the corners always, the side handles when the side is long enough.
  virtual std::uint32_t ShownHandleMask() const;
  // What the decoration covers.
  PIXEL_RECT DecorationRect() const;
  PIXEL_RECT HandleRect(int handle) const;
  int HitCodeAt(std::int32_t x, std::int32_t y) const;
  // The handle that takes this one's place on the rectangle as it stands (inverted or not).
  int NormalizedHit(int handle) const;
  // The cursor for a point: its index 0 to 9 in the tracker's cursor table, none over nothing.
  std::optional<int> CursorIndexAt(std::int32_t x, std::int32_t y) const;
  static Qt::CursorShape CursorShape(int cursorIndex);
  static int CursorResourceId(int cursorIndex);  // the original cursor pictures 239 to 244

  void DrawDecoration(QPainter& painter) const;

  // Enforces the minimum size on rect for the coordinates the handle moves (the middle moves nothing).
  virtual void ClampToMinimum(int handle);
  virtual void RectChanged(const PIXEL_RECT& old) { (void)old; }

  // The rubber band, fed by the owner's mouse and key events; x and y are in the window's coordinates.
  // Begin refuses (false) while another window holds the mouse.
  bool BeginRubberBand(QWidget* window, std::int32_t x, std::int32_t y);
  // A mouse move, or the left button's release (which ends the band).
  void RubberBandTo(std::int32_t x, std::int32_t y, bool buttonReleased);
  // Escape or the right button: the rectangle goes back to where it was.
  void CancelRubberBand();
  bool RubberBandActive() const { return banding_; }
  // Whether the band has a frame to show, and where (normalised, window coordinates).
  bool RubberBandShown() const { return banding_ && moved_; }
  // After the band ended: true when rect differs from what it was at Begin. Ends the band if it runs.
  bool EndRubberBand();

 private:
  PIXEL_RECT saved_;
  std::int32_t offsetX_ = 0, offsetY_ = 0;
  bool banding_ = false;
  bool moved_ = false;
};
