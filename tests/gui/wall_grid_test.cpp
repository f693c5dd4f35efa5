#include <gtest/gtest.h>

#include <climits>

#include "core/wall_records.h"
#include "gui/wall_grid.h"
#include "gui_fixtures.h"

namespace {

using gui_test::MakeWall;

struct LayoutCase {
  int rows, columns, width, height;
  int cellWidth, cellHeight;
  PIXEL_RECT grid;
};

TEST(WallGrid, LaysOutCentredEvenCellsKeepingTheUnitAspectUnlessClamped) {
  const LayoutCase cases[] = {
      // Width-limited, then clamped by the height: the example of four rows of one unit.
      {4, 1, 1000, 600, 1000, 150, {0, 0, 1000, 600}},
      // Odd client sizes lay out as the next smaller even size.
      {4, 1, 1001, 601, 1000, 150, {0, 0, 1000, 600}},
      // Width-limited, centred vertically.
      {4, 4, 800, 600, 200, 112, {0, 76, 800, 524}},
      // Height-limited, centred horizontally; 1920 x 150 / 1080 = 266.6 truncated.
      {2, 2, 1000, 300, 266, 150, {234, 0, 766, 300}},
      // Height-limited, then clamped by the width.
      {1, 10, 1000, 300, 100, 300, {0, 0, 1000, 300}},
      // An odd cell size loses a pixel: 1000 / 3 = 333.
      {1, 3, 1000, 600, 332, 186, {2, 207, 998, 393}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << "x" << c.columns << " in " << c.width << "x" << c.height);
    CWallGrid grid;
    grid.Layout(MakeWall(c.rows, c.columns).get(), c.width, c.height);
    EXPECT_EQ(grid.CellWidth(), c.cellWidth);
    EXPECT_EQ(grid.CellHeight(), c.cellHeight);
    EXPECT_EQ(grid.GridRect(), c.grid);
    EXPECT_TRUE(grid.HasCells());
  }
}

TEST(WallGrid, WallsThatCannotBeLaidOutGiveNoCellsAndNoDivisionByZero) {
  auto zeroRows = MakeWall(0, 4);
  auto zeroColumns = MakeWall(3, 0);
  auto zeroUnitWidth = MakeWall(2, 2);
  zeroUnitWidth->unitwidth = 0;
  auto zeroUnitHeight = MakeWall(2, 2);
  zeroUnitHeight->unitheight = 0;
  auto negativeRows = MakeWall(2, 2);
  negativeRows->row = -2;  // read unsigned: too many rows for any view
  auto manyColumns = MakeWall(2, 16), manyRows = MakeWall(16, 2), small = MakeWall(2, 2);
  struct Case {
    const char* what;
    const WALL_RESOURCE* wall;
    int width, height;
  } cases[] = {
      {"zero rows", zeroRows.get(), 800, 600},
      {"zero columns", zeroColumns.get(), 800, 600},
      {"unit width 0", zeroUnitWidth.get(), 800, 600},
      {"unit height 0", zeroUnitHeight.get(), 800, 600},
      {"negative rows", negativeRows.get(), 800, 600},
      {"narrower than the columns", manyColumns.get(), 15, 600},
      {"lower than the rows", manyRows.get(), 800, 15},
      {"no client area", small.get(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CWallGrid grid;
    grid.Layout(MakeWall(2, 2).get(), 800, 600);  // a previous layout does not survive
    grid.Layout(c.wall, c.width, c.height);
    EXPECT_FALSE(grid.HasCells());
    EXPECT_EQ(grid.GridRect(), PIXEL_RECT{});
    EXPECT_FALSE(grid.PointToCell(10, 10));
    EXPECT_FALSE(grid.ClickedCell(10, 10));
    EXPECT_FALSE(grid.PointToCellRect(10, 10));
    EXPECT_EQ(grid.PixelRectToWallRect({0, 0, 10, 10}), WND_RECT{});
    EXPECT_EQ(grid.WallRectToPixelRect({0, 0, 1920, 1080}), PIXEL_RECT{});
  }
}

TEST(WallGrid, WithoutAWallTheLayoutKeepsItsValues) {
  CWallGrid grid;
  grid.Layout(nullptr, 800, 600);
  EXPECT_EQ(grid.GridRect(), PIXEL_RECT{});
  grid.Layout(MakeWall(4, 4).get(), 800, 600);
  grid.Layout(nullptr, 400, 300);
  EXPECT_EQ(grid.GridRect(), (PIXEL_RECT{0, 76, 800, 524}));
}

TEST(WallGrid, PointsToCellsUnclampedForDropsAndClampedForClicks) {
  CWallGrid grid;
  grid.Layout(MakeWall(4, 4).get(), 800, 600);  // cells 200 x 112 from (0, 76)
  struct Case {
    int x, y;
    GRID_POINT cell, clicked;
  } cases[] = {
      {0, 76, {0, 0}, {0, 0}},
      {799, 523, {3, 3}, {3, 3}},
      {450, 200, {2, 1}, {2, 1}},
      {450, 40, {2, 0}, {2, 0}},     // above the grid, under one cell: row 0 by truncation
      {450, -100, {2, -1}, {2, 0}},  // beyond one cell above: negative, a click takes the first row
      {450, 590, {2, 4}, {2, 3}},    // below the grid: beyond the last row
      {-250, 80, {-1, 0}, {0, 0}},
      {1000, 80, {5, 0}, {3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(*grid.PointToCell(c.x, c.y), c.cell);
    EXPECT_EQ(*grid.ClickedCell(c.x, c.y), c.clicked);
  }
  EXPECT_EQ(*grid.PointToCellRect(450, 200), (WND_RECT{3840, 1080, 1920, 1080}));
  EXPECT_EQ(*grid.PointToCellRect(450, -100), (WND_RECT{3840, -1080, 1920, 1080}));
}

TEST(WallGrid, ConvertsBetweenPixelsAndWallCoordinatesProportionally) {
  CWallGrid grid;
  grid.Layout(MakeWall(4, 4).get(), 800, 600);  // 800 x 448 pixels for 7680 x 4320
  EXPECT_EQ(grid.WallRectToPixelRect({1920, 1080, 1920, 1080}), (PIXEL_RECT{200, 188, 400, 300}));
  EXPECT_EQ(grid.PixelRectToWallRect({200, 188, 400, 300}), (WND_RECT{1920, 1080, 1920, 1080}));
  // Truncation toward zero: 7680 * 3 / 800 = 28.8.
  EXPECT_EQ(grid.PixelRectToWallRect({0, 76, 3, 79}), (WND_RECT{0, 0, 28, 28}));
  // A rectangle beyond the whole wall lies beyond the grid.
  EXPECT_EQ(grid.WallRectToPixelRect({7680, 4320, 1920, 1080}), (PIXEL_RECT{800, 524, 1000, 636}));
}

TEST(WallGrid, ExtremeValuesStayInRange) {
  auto wall = MakeWall(2, 2);
  wall->unitwidth = INT_MAX;
  wall->unitheight = INT_MAX;
  wall->wallwidth = -1;  // read unsigned: 4294967295
  wall->wallheight = -1;
  CWallGrid grid;
  grid.Layout(wall.get(), 800, 600);
  ASSERT_TRUE(grid.HasCells());
  const WND_RECT big = grid.PixelRectToWallRect({-100000, -100000, 100000, 100000});
  EXPECT_EQ(big.left, INT_MIN);
  EXPECT_EQ(big.width, INT_MAX);
  const PIXEL_RECT pixels = grid.WallRectToPixelRect({INT_MAX, INT_MAX, INT_MAX, INT_MAX});
  EXPECT_GT(pixels.right, pixels.left);
  EXPECT_EQ(grid.PointToCellRect(5000, 5000)->width, INT_MAX);
}

}  // namespace
