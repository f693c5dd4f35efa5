/*
 * Checks what a CZEMBView paints by reading single pixels of a grabbed image at positions worked
 * out from the grid's layout. The tests show a wall through WallViewTest, click or open windows
 * with its helpers, then grab. Two tests use layouts without cells, where gestures must leave the
 * fake walls' call list empty. The last one also saves its image as a picture.
 */
#include <QDir>

#include "picture_file.h"
#include "wall_view_fixture.h"

namespace {

using namespace gui_test;

constexpr QRgb kBackground = 0xf5f6f7, kLight = 0xc0c0c0, kDark = 0x808080, kRed = 0xff0000;

// Whether the area holds a pixel much darker than the cell: a label's glyph.
bool HasDarkPixel(const QImage& image, QRect area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      // The limit of 90 lies below both cell colours, whose grey values are 192 and 128. The
      // frame's red comes to 255 * 11 / 32 = 87 and would count as dark, so the searched area has
      // to stay clear of it.
      if (qGray(image.pixel(x, y)) < 90) return true;
    }
  }
  return false;
}

class WallViewDrawing : public WallViewTest {};

TEST_F(WallViewDrawing, PaintsTheCheckerboardLabelsSelectedFrameAndBackground) {
  ShowView(MakeWall(4, 4));  // cells 200 x 112 from (0, 76)
  Click(view.get(), CellCentre(1, 2));
  // CellCentre takes row then column, but GRID_POINT holds column then row: cell (1, 2) is {2, 1}
  // here.
  EXPECT_EQ(view->SelectedCell(), (GRID_POINT{2, 1}));
  const QImage image = Grab();
  EXPECT_EQ(PixelAt(image, 400, 20), kBackground);
  EXPECT_EQ(PixelAt(image, 400, 580), kBackground);
  // These samples sit two or three pixels inside a cell's corner, away from its label. A cell is
  // light when row + column is even.
  EXPECT_EQ(PixelAt(image, 3, 79), kLight);      // row 0, column 0
  EXPECT_EQ(PixelAt(image, 203, 79), kDark);     // row 0, column 1
  EXPECT_EQ(PixelAt(image, 203, 191), kLight);   // row 1, column 1
  EXPECT_EQ(PixelAt(image, 797, 521), kLight);   // row 3, column 3
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 4; ++column) {
      const QRect cell = view->Grid().CellRect(row, column).ToQRect();
      EXPECT_TRUE(HasDarkPixel(image, QRect(cell.center() - QPoint(30, 8), QSize(60, 16)))) << row << "," << column;
    }
  }
  // The one-pixel frame of the selected cell (row 1, column 2: x 400..599, y 188..299).
  EXPECT_EQ(PixelAt(image, 400, 200), kRed);
  EXPECT_EQ(PixelAt(image, 599, 200), kRed);
  EXPECT_EQ(PixelAt(image, 450, 188), kRed);
  EXPECT_EQ(PixelAt(image, 450, 299), kRed);
  // One pixel inside the frame the cell's own colour returns, dark because 1 + 2 is odd, so the
  // frame is one pixel wide.
  EXPECT_EQ(PixelAt(image, 401, 200), kDark);
  EXPECT_EQ(PixelAt(image, 399, 200), kLight);  // the neighbour's edge is not framed
}

TEST_F(WallViewDrawing, WithoutAWallOrWithAnEmptyOneOnlyTheBackgroundShows) {
  auto noRows = MakeWall(0, 4);
  auto noUnitWidth = MakeWall(2, 2);
  noUnitWidth->unitwidth = 0;
  for (const auto& wallRecord : {std::shared_ptr<WALL_RESOURCE>(), noRows, noUnitWidth}) {
    ShowView(wallRecord);
    Click(view.get(), {400, 300});  // ignored: there is no cell to select
    Mouse(view.get(), QEvent::MouseButtonDblClick, {400, 300}, Qt::LeftButton, Qt::LeftButton);
    RightClick(view.get(), {400, 300});
    EXPECT_EQ(view->SelectedCell(), (GRID_POINT{-1, -1}));
    const QImage image = Grab();
    for (const QPoint p : {QPoint(0, 0), QPoint(400, 300), QPoint(799, 599), QPoint(123, 456)}) {
      EXPECT_EQ(PixelAt(image, p.x(), p.y()), kBackground);
    }
  }
  // The fake outlives the three views, so this covers the gestures of all three rounds.
  EXPECT_TRUE(walls.calls.empty());
}

TEST_F(WallViewDrawing, AViewTooNarrowForItsColumnsIgnoresClicksAndDrops) {
  // Sixteen columns in 15 pixels leave less than one pixel a column, so the layout yields no
  // cells.
  ShowView(MakeWall(2, 16), {15, 300});
  EXPECT_FALSE(view->Grid().HasCells());
  Click(view.get(), {5, 100});
  RubberBand({1, 1}, {14, 200});
  Drop(*MakeDragMimeData(BuildDragPayload({signal})), {5, 100});
  EXPECT_TRUE(walls.calls.empty());
}

TEST_F(WallViewDrawing, RendersAFourByFourWallWithThreeWindowsForAReviewer) {
  // Cells are 240 x 134 pixels: 240 * 1080 / 1920 = 135 is odd and loses one. The grid is 536 high
  // and starts at y (600 - 536) / 2 = 32.
  ShowView(MakeWall(4, 4), {960, 600});
  resources.Add(MakeSignal("ZEMB_SIGNAL.cn", "会议室摄像机 01", sigtype::kVideo));
  resources.Add(MakeSignal("ZEMB_SIGNAL.long", "HDMI Laptop of the conference room, left socket", sigtype::kHdmi));
  resources.Add(MakeSignal("ZEMB_SIGNAL.ip", "网络视频 IPVIDEO-4K", sigtype::kIpVideo4k));
  // The three windows leave column 0 of rows 2 and 3 free, which gives the later click on cell (3,
  // 0) an empty cell.
  CZEMBWnd* first = Open(1, {0, 0, 3840, 2160}, wndtype::kLsp, "ZEMB_SIGNAL.cn");
  CZEMBWnd* second = Open(2, {5760, 0, 1920, 1080}, wndtype::kDsp, "ZEMB_SIGNAL.long");
  CZEMBWnd* third = Open(3, {1920, 2160, 5760, 2160}, wndtype::kDnp, "ZEMB_SIGNAL.ip");
  ASSERT_TRUE(first && second && third);
  Click(third, {40, 60});
  Click(view.get(), CellCentre(3, 0));  // the empty grid moves the cell frame, not the window selection
  ProcessPendingEvents();

  const QImage image = Grab();
  ASSERT_TRUE(QDir().mkpath(ZEMB_TEST_PICTURES));
  const QString file = QString(ZEMB_TEST_PICTURES) + "/wall_view_4x4.png";
  // Saved before the colour checks, so a mismatch still leaves a picture to look at.
  ASSERT_TRUE(test_pictures::SaveWhole(image, file));
  std::printf("wall view picture: %s\n", file.toStdString().c_str());

  // Window bodies in their kind's colour, title strips selected and not, the selected cell's frame.
  const QRect one = first->geometry(), two = second->geometry(), three = third->geometry();
  EXPECT_EQ(PixelAt(image, one.center().x(), one.center().y()), Rgb(100, 149, 237));
  EXPECT_EQ(PixelAt(image, two.center().x(), two.center().y()), Rgb(255, 127, 80));
  EXPECT_EQ(PixelAt(image, three.center().x(), three.center().y()), Rgb(154, 205, 50));
  EXPECT_EQ(PixelAt(image, one.right() - 4, one.top() + 10), Rgb(190, 228, 252));
  EXPECT_EQ(PixelAt(image, three.right() - 40, three.top() + 10), Rgb(49, 172, 247));
  EXPECT_EQ(PixelAt(image, three.left() + 1, three.bottom() - 1), 0u);  // a handle of the selected window
  const QRect cell = view->Grid().CellRect(3, 0).ToQRect();
  EXPECT_EQ(PixelAt(image, cell.left(), cell.center().y()), kRed);
  EXPECT_TRUE(HasDarkPixel(image, QRect(one.left() + 22, one.top() + 4, 80, 12)));  // the Chinese name
  // An icon without dark pixels also passes if its sample differs from the title strip's colour.
  EXPECT_TRUE(HasDarkPixel(image, QRect(one.left() + 2, one.top() + 2, 16, 16)) ||
              PixelAt(image, one.left() + 9, one.top() + 6) != Rgb(190, 228, 252));  // the icon
}

}  // namespace
