#include <thread>

#include "wall_view_fixture.h"

namespace {

using namespace gui_test;

class WallViewMessages : public WallViewTest {
 protected:
  // Posts the messages from a worker thread and waits until the view has handled them all.
  void PostFromWorker(std::vector<VMSG_PTR> messages) {
    std::thread worker([&] {
      for (VMSG_PTR& message : messages) view->PostWndMessage(std::move(message));
    });
    worker.join();
    ProcessPendingEvents();
  }
  static std::vector<VMSG_PTR> List(VMSG_PTR a, VMSG_PTR b = nullptr, VMSG_PTR c = nullptr) {
    std::vector<VMSG_PTR> list;
    for (VMSG_PTR* m : {&a, &b, &c}) {
      if (*m) list.push_back(std::move(*m));
    }
    return list;
  }
};

TEST_F(WallViewMessages, WindowMessagesFromAWorkerCreateMoveReplaceCloseAndClearChildren) {
  ShowView(MakeWall(4, 4));  // 800 x 448 pixels for 7680 x 4320 from (0, 76)
  resources.Add(MakeSignal("ZEMB_SIGNAL.pc", "PC", sigtype::kDp));
  PostFromWorker(List(OpenMsg(MakeWindow(1, {0, 0, 1920, 1080}, wndtype::kLsp, "ZEMB_SIGNAL.cam1")),
                      OpenMsg(MakeWindow(2, {3840, 2160, 3840, 2160}, wndtype::kDsp, "ZEMB_SIGNAL.pc")),
                      OpenMsg(MakeWindow(3, {0, 0, 7680, 4320}), "ZEMB_VWALL.other")));
  ASSERT_EQ(view->Children().size(), 2u);
  CZEMBWnd* first = view->FindChildByWndId(1);
  CZEMBWnd* second = view->FindChildByWndId(2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->geometry(), QRect(0, 76, 200, 112));
  EXPECT_EQ(second->geometry(), QRect(400, 300, 400, 224));
  EXPECT_EQ(first->Signal()->name, "Camera 1");
  EXPECT_EQ(second->Signal()->name, "PC");
  EXPECT_EQ(PixelAt(Grab(), 100, 150), Rgb(100, 149, 237));  // the window body over cell (0, 0)
  EXPECT_EQ(PixelAt(Grab(), 600, 400), Rgb(255, 127, 80));

  // The wall identifier is compared without case.
  PostFromWorker(List(MoveMsg(1, {1920, 1080, 1920, 1080}, "zemb_vwall.W1"), MoveMsg(2, {0, 0, 1, 1}, "ZEMB_VWALL.other")));
  EXPECT_EQ(first->geometry(), QRect(200, 188, 200, 112));
  EXPECT_EQ(first->Window()->wndrect, (WND_RECT{1920, 1080, 1920, 1080}));
  EXPECT_EQ(second->geometry(), QRect(400, 300, 400, 224));

  auto replacement = MakeWindow(1, {0, 0, 10, 10}, wndtype::kDsp, "ZEMB_SIGNAL.pc");
  PostFromWorker(List(ReplacedMsg(replacement)));
  EXPECT_EQ(first->Signal()->name, "PC");
  EXPECT_EQ(first->WndKind(), wndtype::kDsp);
  EXPECT_EQ(first->geometry(), QRect(200, 188, 200, 112));  // a replaced window keeps its place

  Click(second, {30, 60});
  PostFromWorker(List(CloseMsg(2, "ZEMB_VWALL.other"), CloseMsg(99)));
  EXPECT_EQ(view->Children().size(), 2u);
  PostFromWorker(List(CloseMsg(2)));
  EXPECT_EQ(view->Children().size(), 1u);
  EXPECT_EQ(view->SelectedChild(), nullptr);
  EXPECT_EQ(view->FindChildByWndId(2), nullptr);

  PostFromWorker(List(OpenMsg(MakeWindow(4, {0, 2160, 1920, 1080}, wndtype::kLsp))));
  PostFromWorker(List(ClearMsg({wndtype::kLsp}, "ZEMB_VWALL.other"), ClearMsg({wndtype::kDnp, wndtype::kPreview})));
  EXPECT_EQ(view->Children().size(), 2u);
  PostFromWorker(List(ClearMsg({wndtype::kLsp})));
  ASSERT_EQ(view->Children().size(), 1u);
  EXPECT_EQ(view->Children()[0]->WndId(), 1);  // of another kind: stays
  PostFromWorker(List(ClearMsg({wndtype::kDsp})));
  EXPECT_TRUE(view->Children().empty());
  EXPECT_EQ(PixelAt(Grab(), 300, 150), 0x808080u);  // the grid shows again
}

TEST_F(WallViewMessages, MessagesOfTheWrongClassNoWindowOrNoWallAreDropped) {
  ShowView(MakeWall(4, 4));
  auto wrongClass = std::make_unique<MSG_CLOSE_WND>();
  wrongClass->code = msgcode::MESSAGE_OPEN_WINDOW;
  wrongClass->wall = kWallOid;
  wrongClass->handle = 1;
  view->OnWndMessage(std::move(wrongClass));
  view->OnWndMessage(OpenMsg(nullptr));
  view->OnWndMessage(ReplacedMsg(nullptr));
  auto other = std::make_unique<VMSG>();
  other->code = msgcode::MESSAGE_DEVICE_WARN;
  view->OnWndMessage(std::move(other));
  view->OnWndMessage(nullptr);
  EXPECT_TRUE(view->Children().empty());

  ShowView(nullptr);  // no wall shown: everything is dropped
  view->OnWndMessage(OpenMsg(MakeWindow(1, {0, 0, 1920, 1080})));
  EXPECT_TRUE(view->Children().empty());
}

TEST_F(WallViewMessages, AnOpenForAnotherWallIsNotShownWhenTheViewSwitchesToIt) {
  auto second = MakeWall(2, 2, "ZEMB_VWALL.w2");
  walls.engines[second->oid] = second;
  ShowView(MakeWall(4, 4));
  Open(1, {0, 0, 1920, 1080});
  view->OnWndMessage(OpenMsg(MakeWindow(2, {0, 0, 1920, 1080}), second->oid));
  view->SetWall("ZEMB_VWALL.unknown");  // unknown: nothing changes
  EXPECT_EQ(view->CurrentWallOid(), kWallOid);
  EXPECT_EQ(view->Children().size(), 1u);
  view->SetWall(second->oid);
  EXPECT_EQ(view->CurrentWallOid(), second->oid);
  EXPECT_TRUE(view->Children().empty());  // the first wall's windows are not this wall's
  EXPECT_EQ(view->Grid().Rows(), 2u);
  view->OnWndMessage(OpenMsg(MakeWindow(2, {0, 0, 1920, 1080}), second->oid));
  ASSERT_EQ(view->Children().size(), 1u);
  // The same wall again, with other unit sizes: its windows stay and move to the new layout.
  auto resized = std::make_shared<WALL_RESOURCE>(*second);
  resized->unitwidth = resized->wallwidth = 1000;
  walls.engines[second->oid] = resized;
  const QRect before = view->Children()[0]->geometry();
  view->SetWall(second->oid);
  ASSERT_EQ(view->Children().size(), 1u);
  EXPECT_NE(view->Children()[0]->geometry(), before);
}

// The engine of the first wall holds its record, read whole at start; the store gives it only when no
// engine runs that wall.
TEST_F(WallViewMessages, TheFirstWallIsTheRecordItsEngineHoldsElseTheStoredOne) {
  const auto stored = MakeWall(2, 2);
  const auto running = MakeWall(4, 4);
  resources.walls = {stored};
  walls.engines[running->oid] = running;
  view = std::make_unique<CZEMBView>(services);
  view->Init(&selection);
  EXPECT_EQ(view->CurrentWall(), running);

  walls.engines.clear();
  view = std::make_unique<CZEMBView>(services);
  view->Init(&selection);
  EXPECT_EQ(view->CurrentWall(), stored);
}

TEST_F(WallViewMessages, MessagesStillQueuedWhenTheViewGoesAreReleased) {
  ShowView(MakeWall(4, 4));
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) view->PostWndMessage(OpenMsg(MakeWindow(i, {0, 0, 1920, 1080})));
  });
  worker.join();
  view.reset();  // the sanitizer build finds any message left behind
  ProcessPendingEvents();
}

TEST_F(WallViewMessages, AWindowWhoseRoadsNameNoKnownResourceShowsNoIconOrName) {
  ShowView(MakeWall(4, 4));
  CZEMBWnd* child = Open(1, {0, 0, 1920, 1080}, wndtype::kLsp, "ZEMB_SIGNAL.unknown");
  ASSERT_TRUE(child);
  EXPECT_EQ(child->Signal(), nullptr);
  const QImage image = child->grab().toImage();
  for (int x = 0; x < image.width(); x += 7) EXPECT_EQ(PixelAt(image, x, 10), Rgb(190, 228, 252)) << x;
  // A window record without roads keeps the signal it had.
  auto noRoads = MakeWindow(1, {0, 0, 1920, 1080});
  child->SetWindow(MakeWindow(1, {0, 0, 1920, 1080}, wndtype::kLsp, "ZEMB_SIGNAL.cam1"));
  child->SetWindow(noRoads);
  EXPECT_EQ(child->Signal()->name, "Camera 1");
}

}  // namespace
