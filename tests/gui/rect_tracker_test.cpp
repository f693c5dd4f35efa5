/*
 * Checks the rectangle tracker's arithmetic: where its handles lie, which of them a point hits,
 * which cursor belongs there, and how dragging resizes the rectangle. Rectangles are written as
 * left, top, right, bottom, with right and bottom just outside. Most tests set a rectangle and a
 * style and compare plain numbers. The rubber band and drawing tests first create the Qt
 * application, and the band is driven by direct calls in the order begin, move, then end or
 * cancel.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui/rect_tracker.h"
#include "gui_fixtures.h"

namespace {

// Leaves the other fields at their defaults, so the expected numbers below build on handles of 4,
// a minimum of 8 and no inversion.
CRectTracker Tracker(PIXEL_RECT rect, std::uint32_t style) {
  CRectTracker tracker;
  tracker.rect = rect;
  tracker.style = style;
  return tracker;
}

TEST(RectTracker, StartsWithTheDesktopHandleWidth) {
  const CRectTracker tracker;
  EXPECT_EQ(tracker.handleSize, 4);
  EXPECT_EQ(tracker.minimumWidth, 8);
  EXPECT_EQ(tracker.minimumHeight, 8);
  EXPECT_EQ(tracker.style, 0u);
  EXPECT_FALSE(tracker.allowInvert);
}

// Bits 0 to 3 of the mask are the corners, 4 and 6 the top and bottom handles, 5 and 7 the right
// and left ones. A side gets its handle when it is longer than four handle widths: 16 is not
// enough, 17 is. At a height of 6 the handles shrink to 3 so that two fit above each other, while
// an empty rectangle keeps 4.
TEST(RectTracker, ShowsSideHandlesOnlyOnLongEnoughSidesAndShrinksHandlesOnSmallRectangles) {
  struct Case {
    PIXEL_RECT rect;
    std::uint32_t mask;
    int handleSize;
  } cases[] = {
      {{0, 0, 16, 16}, 0x0F, 4}, {{0, 0, 30, 16}, 0x5F, 4}, {{0, 0, 16, 30}, 0xAF, 4},
      {{0, 0, 17, 17}, 0xFF, 4}, {{0, 0, 40, 6}, 0x5F, 3},   {{10, 10, 0, 0}, 0x0F, 4},
  };
  for (const Case& c : cases) {
    const CRectTracker tracker = Tracker(c.rect, CRectTracker::kResizeInside);
    EXPECT_EQ(tracker.ShownHandleMask(), c.mask);
    EXPECT_EQ(tracker.HandleSizeFor(), c.handleSize);
  }
  // Handles outside the rectangle don't compete for its height, so they keep their full size.
  EXPECT_EQ(Tracker({0, 0, 40, 6}, CRectTracker::kResizeOutside).HandleSizeFor(), 4);
}

// Corners are numbered clockwise from the top left as 0 to 3, then the sides clockwise from the
// top as 4 to 7. Side handles are centred: the top one starts at 10 + (40 - 4) / 2 = 28, the right
// one at 20 + (30 - 4) / 2 = 33.
TEST(RectTracker, PlacesTheEightHandlesAndTellsWhichOneAPointIsOn) {
  const CRectTracker tracker = Tracker({10, 20, 50, 50}, CRectTracker::kResizeInside);  // 40 x 30
  const PIXEL_RECT handles[8] = {
      {10, 20, 14, 24}, {46, 20, 50, 24}, {46, 46, 50, 50}, {10, 46, 14, 50},
      {28, 20, 32, 24}, {46, 33, 50, 37}, {28, 46, 32, 50}, {10, 33, 14, 37},
  };
  for (int h = 0; h < 8; ++h) {
    SCOPED_TRACE(h);
    EXPECT_EQ(tracker.HandleRect(h), handles[h]);
    EXPECT_EQ(tracker.HitCodeAt(handles[h].left + 1, handles[h].top + 1), h);
  }
  EXPECT_EQ(tracker.HitCodeAt(30, 30), CRectTracker::kHitMiddle);
  EXPECT_EQ(tracker.HitCodeAt(9, 30), CRectTracker::kHitNothing);
  // x = 50 is the right edge itself, which no longer belongs to the rectangle.
  EXPECT_EQ(tracker.HitCodeAt(50, 30), CRectTracker::kHitNothing);
}

TEST(RectTracker, AnOutlineWidensWhatIsHit) {
  // One pixel left of the edge, between the corner handle and the side handle.
  EXPECT_EQ(Tracker({10, 20, 50, 50}, CRectTracker::kSolidLine).HitCodeAt(9, 27), CRectTracker::kHitMiddle);
  EXPECT_EQ(Tracker({10, 20, 50, 50}, CRectTracker::kResizeInside).HitCodeAt(9, 27), CRectTracker::kHitNothing);
  // A hatched border: the decoration grows by the handle size less one, all of it is the middle.
  const CRectTracker hatched = Tracker({10, 20, 50, 50}, CRectTracker::kHatchedBorder);
  // The growth is 4 - 1 = 3 on each side: 10 - 3 = 7 and 50 + 3 = 53.
  EXPECT_EQ(hatched.DecorationRect(), (PIXEL_RECT{7, 17, 53, 53}));
  EXPECT_EQ(hatched.HitCodeAt(8, 30), CRectTracker::kHitMiddle);
  EXPECT_EQ(hatched.CursorIndexAt(8, 30), 9);   // on the border: the move cursor
  EXPECT_EQ(hatched.CursorIndexAt(30, 30), 8);  // inside
  // Outside handles grow the rectangle by their full 4. The solid line's one pixel lies within
  // that and is not added on top.
  EXPECT_EQ(Tracker({10, 20, 50, 50}, CRectTracker::kResizeOutside | CRectTracker::kSolidLine).DecorationRect(),
            (PIXEL_RECT{6, 16, 54, 54}));
}

TEST(RectTracker, InvertedRectanglesSwapTheirHandlesAndCursors) {
  // Handle 0 stays with the rectangle's own left and top, and left is 50 here, so it appears at
  // the top right of the screen. A hit still reports 0, so that a drag moves the right edges, but
  // the cursor must suit what is seen and so uses index 1.
  const CRectTracker tracker = Tracker({50, 20, 10, 50}, CRectTracker::kResizeInside);  // inverted in x
  const PIXEL_RECT topRight{46, 20, 50, 24};
  EXPECT_EQ(tracker.HandleRect(0), topRight);
  EXPECT_EQ(tracker.HitCodeAt(47, 21), 0);
  ASSERT_EQ(tracker.CursorIndexAt(47, 21), 1);
  EXPECT_EQ(CRectTracker::CursorResourceId(1), 240);
  EXPECT_EQ(CRectTracker::CursorShape(1), Qt::SizeBDiagCursor);
  // Diagonally opposite corners share a cursor, as do facing sides. The last two entries serve the
  // inside and the hatched border.
  const int resources[10] = {239, 240, 239, 240, 241, 242, 241, 242, 243, 244};
  const Qt::CursorShape shapes[10] = {Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeFDiagCursor,
                                      Qt::SizeBDiagCursor, Qt::SizeVerCursor,   Qt::SizeHorCursor,
                                      Qt::SizeVerCursor,   Qt::SizeHorCursor,   Qt::SizeAllCursor,
                                      Qt::SizeAllCursor};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(CRectTracker::CursorResourceId(i), resources[i]);
    EXPECT_EQ(CRectTracker::CursorShape(i), shapes[i]);
  }
  EXPECT_EQ(Tracker({10, 50, 50, 20}, 0).NormalizedHit(0), 3);  // inverted in y
  EXPECT_EQ(Tracker({50, 50, 10, 20}, 0).NormalizedHit(0), 2);  // in both
}

TEST(RectTracker, ClampsToTheMinimumSizeOnTheEdgesTheHandleMoves) {
  CRectTracker tracker = Tracker({10, 10, 13, 12}, 0);
  // Handle 2 moves right and bottom, so these give way: 10 + 8 = 18 in both directions.
  tracker.ClampToMinimum(2);
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{10, 10, 18, 18}));
  tracker.rect = {10, 10, 13, 40};
  // The left edge moves to 13 - 8 = 5 while right stays. The height of 30 is already enough.
  tracker.ClampToMinimum(7);  // moves left only
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{5, 10, 13, 40}));
  tracker.rect = {10, 10, 5, 40};  // inverted without inversion allowed: made upright
  tracker.ClampToMinimum(1);
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{10, 10, 18, 40}));
  tracker.allowInvert = true;
  tracker.rect = {10, 10, 5, 7};  // inverted and too small: stays inverted
  // With inversion allowed the minimum applies in the inverted direction: 10 - 8 = 2 for right and
  // bottom.
  tracker.ClampToMinimum(2);
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{10, 10, 2, 2}));
  tracker.rect = {10, 10, 13, 12};
  // Moving the whole rectangle drags no single edge, so even a 3 by 2 rectangle is left as it is.
  tracker.ClampToMinimum(CRectTracker::kHitMiddle);
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{10, 10, 13, 12}));
}

TEST(RectTracker, RubberBandStretchesFromAPointAndReportsWhetherTheRectangleChanged) {
  gui_test::App();
  CRectTracker tracker;
  tracker.allowInvert = true;
  // Each round starts from an empty rectangle at the press point, which is what the end of the
  // band is compared with.
  const auto start = [&] {
    tracker.rect = {100, 100, 100, 100};
    return tracker.BeginRubberBand(nullptr, 100, 100);
  };
  // Up and to the left: an inverted rectangle of at least the minimum size.
  ASSERT_TRUE(start());
  // The pointer is 3 left and 2 up of the start, less than the minimum, so both edges are pushed
  // out to 100 - 8 = 92. The last argument is true for the move that releases the button.
  tracker.RubberBandTo(97, 98, false);
  EXPECT_TRUE(tracker.RubberBandShown());
  tracker.RubberBandTo(97, 98, true);
  EXPECT_TRUE(tracker.EndRubberBand());
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{100, 100, 92, 92}));
  // Released where it started: nothing changed.
  ASSERT_TRUE(start());
  // The minimum size must not be applied here, or a plain click would leave an 8 by 8 rectangle.
  tracker.RubberBandTo(100, 100, true);
  EXPECT_FALSE(tracker.EndRubberBand());
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{100, 100, 100, 100}));
  // Escape after a drag: back to where it was.
  ASSERT_TRUE(start());
  tracker.RubberBandTo(160, 150, false);
  tracker.CancelRubberBand();
  EXPECT_FALSE(tracker.RubberBandShown());
  EXPECT_FALSE(tracker.EndRubberBand());
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{100, 100, 100, 100}));
  // A plain drag.
  ASSERT_TRUE(start());
  tracker.RubberBandTo(130, 120, false);
  // The second move replaces the first instead of adding to it, because the band is stretched from
  // the fixed start point.
  tracker.RubberBandTo(160, 150, true);
  EXPECT_TRUE(tracker.EndRubberBand());
  EXPECT_EQ(tracker.rect, (PIXEL_RECT{100, 100, 160, 150}));
}

TEST(RectTracker, DrawsBlackHandlesInsideTheRectangle) {
  gui_test::App();
  QImage image(60, 60, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    // The block ends the painter before the image is read.
    QPainter painter(&image);
    Tracker({10, 10, 50, 50}, CRectTracker::kResizeInside).DrawDecoration(painter);
  }
  // The corner handles cover pixels 10 to 13 and 46 to 49, and the top one covers 28 to 31 across.
  // The sampled points lie inside these or clearly between them.
  EXPECT_EQ(gui_test::PixelAt(image, 10, 10), 0u);          // corner handle
  EXPECT_EQ(gui_test::PixelAt(image, 49, 49), 0u);
  EXPECT_EQ(gui_test::PixelAt(image, 30, 12), 0u);          // top side handle
  EXPECT_EQ(gui_test::PixelAt(image, 30, 30), 0xffffffu);   // inside stays
  EXPECT_EQ(gui_test::PixelAt(image, 20, 10), 0xffffffu);   // between handles
}

}  // namespace
