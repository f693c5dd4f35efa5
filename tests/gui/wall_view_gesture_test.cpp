#include "wall_view_fixture.h"

namespace {

using namespace gui_test;

// A 4 x 4 wall of 7680 x 4320 in 800 x 600: cells of 200 x 112 pixels from (0, 76).
class WallViewGestures : public WallViewTest {
 protected:
  void SetUp() override {
    ShowView(MakeWall(4, 4));
    overlapped = Open(1, {1920, 1080, 1920, 1080});            // cell (1, 1): pixels 200..399, 188..299
    touching = Open(2, {3840, 1080, 1920, 1080}, wndtype::kDsp);  // cell (1, 2)
    ASSERT_TRUE(overlapped && touching);
  }
  // From (100, 150) to (400, 250): the wall rectangle {960, 713, 2880, 964}, whose right edge is the left
  // edge of the second window.
  void DrawBand() { RubberBand({100, 150}, {400, 250}); }

  CZEMBWnd* overlapped = nullptr;
  CZEMBWnd* touching = nullptr;
};

TEST_F(WallViewGestures, TheRubberBandClosesTheWindowsItOverlapsThenOpensTheDrawnRectangle) {
  DrawBand();
  ASSERT_EQ(walls.Ops(), (std::vector<std::string>{"close", "open"}));
  EXPECT_EQ(walls.calls[0].ids, (WND_ID_LIST{1}));  // touching is not overlapping
  ASSERT_EQ(walls.calls[1].opens.size(), 1u);
  const INNER_CREATE_WND_PARAM& request = walls.calls[1].opens[0];
  EXPECT_EQ(request.wndrect, (WND_RECT{960, 713, 2880, 964}));  // not snapped to cells
  EXPECT_EQ(request.type, wndtype::kLsp);
  EXPECT_EQ(request.spathroad[0].src.oid, "ZEMB_SIGNAL.cam1");
  EXPECT_TRUE(notifier.messages.empty());
  // The children go only when the engine says so.
  EXPECT_EQ(view->Children().size(), 2u);
}

TEST_F(WallViewGestures, WhenTheNewWindowCannotOpenTheClosedWindowsOpenAgain) {
  for (const std::uint32_t status : {0x3007u, 1u}) {
    walls.calls.clear();
    walls.statuses = {status};
    std::size_t callsAtMessage = 0;
    notifier.onMessage = [&](const std::string&) { callsAtMessage = walls.calls.size(); };
    DrawBand();
    ASSERT_EQ(walls.Ops(), (std::vector<std::string>{"close", "open", "open"})) << status;
    ASSERT_EQ(walls.calls[2].opens.size(), 1u);
    const INNER_CREATE_WND_PARAM& reopened = walls.calls[2].opens[0];
    EXPECT_EQ(reopened.wndrect, (WND_RECT{1920, 1080, 1920, 1080}));
    EXPECT_EQ(reopened.type, wndtype::kLsp);
    ASSERT_EQ(reopened.spathroad.size(), 1u);
    EXPECT_EQ(reopened.spathroad[0].src.oid, "ZEMB_SIGNAL.cam1");
    // "No Channel" comes once everything is back.
    EXPECT_EQ(notifier.messages.back(), "通道不足！");
    EXPECT_EQ(callsAtMessage, 3u);
  }
}

TEST_F(WallViewGestures, NothingHappensWithoutASelectedSignalOrOutsideTheGridOrAfterEscape) {
  selection.signal = nullptr;
  DrawBand();
  EXPECT_TRUE(walls.calls.empty());
  selection.signal = signal;
  RubberBand({100, 10}, {700, 70});  // wholly above the grid
  EXPECT_TRUE(walls.calls.empty());
  Click(view.get(), {100, 150});  // no movement: no rectangle
  EXPECT_TRUE(walls.calls.empty());
  // Escape and the right button end the band without a rectangle.
  for (const bool escape : {true, false}) {
    Mouse(view.get(), QEvent::MouseButtonPress, {100, 150}, Qt::LeftButton, Qt::LeftButton);
    Mouse(view.get(), QEvent::MouseMove, {300, 250}, Qt::NoButton, Qt::LeftButton);
    if (escape) {
      QTest::keyClick(view.get(), Qt::Key_Escape);
    } else {
      Mouse(view.get(), QEvent::MouseButtonPress, {300, 250}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    }
    Mouse(view.get(), QEvent::MouseButtonRelease, {300, 250}, Qt::LeftButton, Qt::NoButton);
    ProcessPendingEvents();
    EXPECT_TRUE(walls.calls.empty());
  }
  // A band with nothing under it closes nothing; a band in the margin is cut to the grid.
  RubberBand({10, 40}, {150, 120});
  ASSERT_EQ(walls.Ops(), std::vector<std::string>{"open"});
  EXPECT_EQ(walls.calls[0].opens[0].wndrect, (WND_RECT{96, 0, 1344, 424}));
}

TEST_F(WallViewGestures, AClickOnAWindowOnlySelectsIt) {
  Click(overlapped, {10, 30});
  EXPECT_EQ(view->SelectedChild(), overlapped);
  EXPECT_EQ(view->SelectedCell(), (GRID_POINT{1, 1}));
  Click(touching, {10, 30});
  EXPECT_EQ(view->SelectedChild(), touching);
  Click(view.get(), CellCentre(3, 3));  // the empty grid does not deselect
  EXPECT_EQ(view->SelectedChild(), touching);
  EXPECT_TRUE(walls.calls.empty());
  const QImage image = Grab();
  EXPECT_EQ(PixelAt(image, 300, 192), Rgb(190, 228, 252));  // unselected title strip
  EXPECT_EQ(PixelAt(image, 500, 192), Rgb(49, 172, 247));   // selected
  EXPECT_EQ(PixelAt(image, 401, 189), 0u);                   // and its handle
  EXPECT_NE(PixelAt(image, 201, 189), 0u);                   // the other has none
  // Over its handles the selected window shows the resize cursors; elsewhere its own.
  Mouse(touching, QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(touching->cursor().shape(), Qt::SizeFDiagCursor);
  Mouse(touching, QEvent::MouseMove, {198, 56}, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(touching->cursor().shape(), Qt::SizeHorCursor);
  Mouse(touching, QEvent::MouseMove, {100, 56}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(touching->testAttribute(Qt::WA_SetCursor));
  Mouse(overlapped, QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoButton);
  EXPECT_FALSE(overlapped->testAttribute(Qt::WA_SetCursor));
}

TEST_F(WallViewGestures, ADoubleClickWidensAWindowToWholeCellsAndTheNextPutsItBack) {
  CZEMBWnd* child = Open(3, {960, 540, 1920, 1080});  // pixels 100..299, 132..243: parts of four cells
  ASSERT_TRUE(child);
  ASSERT_EQ(child->geometry(), QRect(100, 132, 200, 112));
  DoubleClick(child, {50, 50});
  ASSERT_EQ(walls.Ops(), std::vector<std::string>{"move"});
  ASSERT_EQ(walls.calls[0].moves.size(), 1u);
  EXPECT_EQ(walls.calls[0].moves[0].handle, 3);
  EXPECT_EQ(walls.calls[0].moves[0].wndrect, (WND_RECT{0, 0, 3840, 2160}));
  EXPECT_TRUE(walls.calls[0].moves[0].spathroad.empty());
  view->OnWndMessage(MoveMsg(3, {0, 0, 3840, 2160}));
  EXPECT_EQ(child->geometry(), QRect(0, 76, 400, 224));

  DoubleClick(child, {50, 50});
  EXPECT_EQ(walls.calls.back().moves[0].wndrect, (WND_RECT{960, 540, 1920, 1080}));
  view->OnWndMessage(MoveMsg(3, {960, 540, 1920, 1080}));
  DoubleClick(child, {50, 50});
  EXPECT_EQ(walls.calls.back().moves[0].wndrect, (WND_RECT{0, 0, 3840, 2160}));
  EXPECT_TRUE(notifier.messages.empty());
}

// The corner one pixel past a window's last row and column decides its far cell: a window on whole cells grows
// by one cell to the right and down, also past the wall's last cell (the engine fits what it is sent), and the
// next double click puts it back.
TEST_F(WallViewGestures, ADoubleClickGrowsAWindowOnWholeCellsByOneCellAndTheNextPutsItBack) {
  CZEMBWnd* corner = Open(4, {5760, 3240, 1920, 1080});  // cell (3, 3)
  ASSERT_TRUE(corner);
  const struct {
    CZEMBWnd* child;
    WND_RECT shown, widened;
  } cases[] = {
      {overlapped, {1920, 1080, 1920, 1080}, {1920, 1080, 3840, 2160}},
      {touching, {3840, 1080, 1920, 1080}, {3840, 1080, 3840, 2160}},
      {corner, {5760, 3240, 1920, 1080}, {5760, 3240, 3840, 2160}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child->WndId());
    DoubleClick(c.child, {150, 80});
    ASSERT_EQ(walls.calls.back().moves.size(), 1u);
    EXPECT_EQ(walls.calls.back().moves[0].handle, c.child->WndId());
    EXPECT_EQ(walls.calls.back().moves[0].wndrect, c.widened);
    view->OnWndMessage(MoveMsg(c.child->WndId(), c.widened));
    DoubleClick(c.child, {150, 80});
    EXPECT_EQ(walls.calls.back().moves[0].wndrect, c.shown);
    view->OnWndMessage(MoveMsg(c.child->WndId(), c.shown));
  }
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(WallViewGestures, AMoveWithoutSuccessAndAWindowCopySaysNoChannel) {
  walls.moveCarriesWindow = false;
  DoubleClick(overlapped, {50, 50});
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"通道不足！"});
  walls.moveCarriesWindow = true;
  walls.statuses = {1};
  DoubleClick(overlapped, {50, 50});
  EXPECT_EQ(notifier.messages.size(), 2u);
  // On the empty grid a double click only moves the cell selection.
  const std::size_t calls = walls.calls.size();
  DoubleClick(view.get(), CellCentre(3, 2));
  EXPECT_EQ(walls.calls.size(), calls);
  EXPECT_EQ(view->SelectedCell(), (GRID_POINT{2, 3}));
}

}  // namespace
