#include <unistd.h>

#include <QUrl>

#include "wall_view_fixture.h"

namespace {

using namespace gui_test;

class WallViewDrop : public WallViewTest {
 protected:
  // The data of a drag from a resource list, made by the drag side's own functions.
  static std::unique_ptr<QMimeData> DragOf(const LORQ_RESOURCE_LIST& records) {
    return MakeDragMimeData(BuildDragPayload(records));
  }
};

TEST_F(WallViewDrop, ASignalDroppedOnAnEmptyCellOpensOneWindowOverThatCell) {
  ShowView(MakeWall(4, 4));
  Click(view.get(), CellCentre(3, 3));
  const auto second = MakeSignal("ZEMB_SIGNAL.pc", "PC");
  ASSERT_TRUE(Drop(*DragOf({signal, second}), CellCentre(1, 2)));
  ASSERT_EQ(walls.Ops(), std::vector<std::string>{"open"});
  const WALL_CALL& call = walls.calls[0];
  EXPECT_EQ(call.wall, kWallOid);
  ASSERT_EQ(call.opens.size(), 1u);
  const INNER_CREATE_WND_PARAM& request = call.opens[0];
  EXPECT_EQ(request.type, wndtype::kLsp);
  EXPECT_EQ(request.wndrect, (WND_RECT{3840, 1080, 1920, 1080}));
  ASSERT_EQ(request.spathroad.size(), 1u);  // the first signal only
  EXPECT_EQ(request.spathroad[0].src.oid, "ZEMB_SIGNAL.cam1");
  EXPECT_EQ(request.spathroad[0].src.type, restype::kSignal);
  EXPECT_TRUE(request.spathroad[0].routing.empty());
  EXPECT_EQ(request.spathroad[0].dest, SPATH_ROAD_END{});
  EXPECT_EQ(request.index, 0);
  EXPECT_EQ(request.style, wndstyle::kNone);
  EXPECT_EQ(request.handle, -1);
  EXPECT_TRUE(notifier.messages.empty());
  // The drop moved neither the selected cell nor the selected child.
  EXPECT_EQ(view->SelectedCell(), (GRID_POINT{3, 3}));
  EXPECT_TRUE(view->Children().empty());  // the child comes with the engine's message
}

TEST_F(WallViewDrop, ASignalDroppedOnAWindowReplacesItsSignal) {
  ShowView(MakeWall(4, 4));
  CZEMBWnd* child = Open(7, {0, 0, 3840, 2160}, wndtype::kDsp);
  ASSERT_TRUE(child);
  const auto other = MakeSignal("ZEMB_SIGNAL.pc", "PC", sigtype::kDp);
  ASSERT_TRUE(Drop(*DragOf({other}), CellCentre(1, 1)));
  ASSERT_EQ(walls.Ops(), std::vector<std::string>{"replace"});
  ASSERT_EQ(walls.calls[0].replaces.size(), 1u);
  const REPLACE_WND_PARAM& request = walls.calls[0].replaces[0];
  EXPECT_EQ(request.handle, 7);
  EXPECT_EQ(request.type, wndtype::kDsp);
  ASSERT_EQ(request.spathroad.size(), 1u);
  EXPECT_EQ(request.spathroad[0].src.oid, "ZEMB_SIGNAL.pc");
  EXPECT_EQ(request.reqtext, "");
  EXPECT_FALSE(request.enablemark);
  EXPECT_EQ(view->SelectedChild(), nullptr);
}

TEST_F(WallViewDrop, OnlyAResultOfZeroIsASuccess) {
  ShowView(MakeWall(4, 4));
  Open(7, {0, 0, 1920, 1080});
  for (const std::uint32_t status : {1u, 0x3001u}) {
    notifier.messages.clear();
    walls.statuses = {status, status};
    Drop(*DragOf({signal}), CellCentre(2, 2));
    Drop(*DragOf({signal}), CellCentre(0, 0));
    EXPECT_EQ(notifier.messages, (std::vector<std::string>{"通道不足！", "通道不足！"})) << status;
  }
  services.language = "en";
  ShowView(MakeWall(4, 4));
  walls.statuses = {1};
  Drop(*DragOf({signal}), CellCentre(2, 2));
  EXPECT_EQ(notifier.messages.back(), "No Channel");
}

TEST_F(WallViewDrop, APayloadOfAnotherProcessOrOfAnotherKindIsRefused) {
  ShowView(MakeWall(4, 4));
  const std::string payload = BuildDragPayload({signal});
  QMimeData otherProcess, files, text;
  otherProcess.setData(DragMimeType(getpid() + 1), QByteArray::fromStdString(payload));
  files.setUrls({QUrl::fromLocalFile("/tmp/a.txt")});
  text.setText(QString::fromStdString(payload));
  EXPECT_FALSE(Drop(otherProcess, CellCentre(1, 1)));
  EXPECT_FALSE(Drop(files, CellCentre(1, 1)));
  EXPECT_FALSE(Drop(text, CellCentre(1, 1)));
  EXPECT_TRUE(walls.calls.empty());
}

// A drop in the margin names the cell counted from the grid without clamping, under one cell away the edge
// cell, further away one outside the grid; the engine gets that cell's rectangle as it is.
TEST_F(WallViewDrop, ADropInTheMarginSendsTheUnclampedCellToTheEngine) {
  ShowView(MakeWall(4, 4), {1400, 432});  // cells 192 x 108, the grid from x 316 to 1084
  ASSERT_EQ(view->Grid().GridRect(), (PIXEL_RECT{316, 0, 1084, 432}));
  const int row2 = CellCentre(2, 0).y();
  const struct {
    QPoint at;
    WND_RECT rect;
  } wide[] = {
      {{306, row2}, {0, 2160, 1920, 1080}},       // left of row 2, under one cell: column 0
      {{114, row2}, {-1920, 2160, 1920, 1080}},   // further left: column -1
      {{1094, row2}, {7680, 2160, 1920, 1080}},   // right of row 2: column 4
  };
  for (const auto& c : wide) {
    walls.calls.clear();
    ASSERT_TRUE(Drop(*DragOf({signal}), c.at));
    ASSERT_EQ(walls.Ops(), std::vector<std::string>{"open"}) << c.at.x();
    EXPECT_EQ(walls.calls[0].opens.at(0).wndrect, c.rect) << c.at.x();
  }
  EXPECT_TRUE(notifier.messages.empty());
  // A drop the engine refuses says so.
  walls.statuses = {0x3010};
  Drop(*DragOf({signal}), {1094, row2});
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"通道不足！"});

  ShowView(MakeWall(4, 4));  // 800 x 600: cells 200 x 112, the grid from y 76 to 524
  const struct {
    QPoint at;
    WND_RECT rect;
  } tall[] = {
      {{500, 30}, {3840, 0, 1920, 1080}},     // above column 2: row 0
      {{500, 560}, {3840, 4320, 1920, 1080}}, // below: row 4
  };
  for (const auto& c : tall) {
    walls.calls.clear();
    ASSERT_TRUE(Drop(*DragOf({signal}), c.at));
    EXPECT_EQ(walls.calls.at(0).opens.at(0).wndrect, c.rect) << c.at.y();
  }
}

TEST_F(WallViewDrop, EmptyPayloadsAndUnknownWallsDoNothing) {
  ShowView(MakeWall(4, 4));
  QMimeData garbage;
  garbage.setData(DragMimeType(), "not xml");
  Drop(garbage, CellCentre(1, 1));
  QMimeData empty;
  empty.setData(DragMimeType(), "<VResource version=\"1\"><list/></VResource>");
  Drop(empty, CellCentre(1, 1));
  EXPECT_TRUE(walls.calls.empty());
  walls.engines.clear();  // the wall's engine is gone: the gesture ends silently
  Drop(*DragOf({signal}), CellCentre(1, 1));
  EXPECT_TRUE(walls.calls.empty());
  EXPECT_TRUE(notifier.messages.empty());
}

TEST_F(WallViewDrop, TheDropEffectIsACopyForTheListsDrag) {
  ShowView(MakeWall(4, 4));
  const auto data = DragOf({signal});
  QDragEnterEvent enter(CellCentre(0, 0), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::ShiftModifier);
  QCoreApplication::sendEvent(view.get(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
  QDragMoveEvent move(CellCentre(0, 1), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(view.get(), &move);
  EXPECT_EQ(move.dropAction(), Qt::MoveAction);
}

}  // namespace
