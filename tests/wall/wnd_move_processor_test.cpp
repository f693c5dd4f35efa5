// Moving processor windows: the displays a move addresses come from the placement, old and new; a display
// covered before and after is updated with the window's parameters, a new one opened, a left one closed;
// windows placed on the processor itself keep addressing it; moved and displaced windows set their processor
// windows' state.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"
#include "wall/wall_layout.h"

namespace {

class ProcessorMoveTest : public OpenCloseTest {
 protected:
  RESULT_PAIR Move(CWall& wall, std::int32_t id, WND_RECT rect) {
    processors.log.Clear();
    processors.updated.clear();
    return MoveTo(wall, id, rect);
  }
  // The window commands the processor manager was given, without their rectangles.
  std::vector<std::string> WindowCalls() {
    std::vector<std::string> calls;
    for (const std::string& call : processors.log.Calls()) {
      for (const char* command : {"UpdateWnd ", "OpenWnd ", "MoveWnd ", "CloseWnd ", "SetWndsState "}) {
        if (call.rfind(command, 0) == 0) calls.push_back(call.substr(0, call.find(" rect")));
      }
    }
    return calls;
  }
};

TEST_F(ProcessorMoveTest, AMoveAddressesTheDisplaysItsPlacesCoverAndUpdatesThoseItKeeps) {
  const auto wall = ZavWall();
  processors.plugin = true;
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::string wnd = " wnd " + std::to_string(DevId(*wall));

  // Over both cells: display 0 is updated, display 1 opened; the processor's other names are not addressed.
  ASSERT_EQ(Move(*wall, id, {0, 0, 200, 100}), wallcode::kOk);
  EXPECT_EQ(WindowCalls(), (std::vector<std::string>{"SetWndsState " + std::string(kZav) + ":" + std::to_string(DevId(*wall)),
                                                     "UpdateWnd " + displays[0] + wnd, "OpenWnd " + displays[1] + wnd}));
  EXPECT_EQ(processors.channels, (std::set<std::string>{std::string(kZav) + " 1>1", std::string(kZav) + " 1>2"}));
  // Back to the second cell alone: display 1 is updated, display 0 closed, and the processor gives up the
  // channel to display 0 that the window no longer needs.
  ASSERT_EQ(Move(*wall, id, {100, 0, 100, 100}), wallcode::kOk);
  EXPECT_EQ(WindowCalls(), (std::vector<std::string>{"SetWndsState " + std::string(kZav) + ":" + std::to_string(DevId(*wall)),
                                                     "UpdateWnd " + displays[1] + wnd, "CloseWnd " + displays[0] + wnd}));
  EXPECT_EQ(processors.channels, (std::set<std::string>{std::string(kZav) + " 1>2"}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  EXPECT_TRUE(graph.AllFree());
}

// A display that no plug-in serves does not show the window: the move fails and is undone, the window back on
// its display with its routes, and the processor channel its new route took given back.
TEST_F(ProcessorMoveTest, AMoveOntoADisplayThatNoPlugInServesFailsAndIsUndone) {
  const auto wall = ZavWall();
  processors.plugin = true;
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const auto channels = processors.channels;
  const auto uses = Uses();
  processors.unserved = {displays[1]};
  EXPECT_EQ(Move(*wall, id, {0, 0, 200, 100}), wallcode::Result(wallcode::kOperationRefused));
  ExpectMoveUndoneAfter(kNoProcessorPlugin);
  EXPECT_EQ(Places(*wall), (std::map<std::int32_t, WND_RECT>{{id, {0, 0, 100, 100}}}));
  EXPECT_EQ(processors.channels, channels);
  EXPECT_EQ(Uses(), uses);
  EXPECT_TRUE(MessageCodes().empty());
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  EXPECT_TRUE(graph.AllFree());
}

// An IP-video window moved from display 0 onto both: display 0 is updated and display 1 opened, each with
// the window's parameters for their processor: its source, and the channel and outputs that collect it.
TEST_F(ProcessorMoveTest, EachDisplayOfAMoveGetsTheWindowsParameters) {
  signalType = sigtype::kIpVideo;
  const auto wall = ZavWall();
  processors.plugin = true;
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDnp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  processors.opened.clear();
  ASSERT_EQ(Move(*wall, id, {0, 0, 200, 100}), wallcode::kOk);
  const PROC_PARAM_MAP expected{{"CollectChannel", "1"},
                                {"collect", kZav},
                                {"outport", "1,2,"},
                                {"signal", "{signal_handle=0,model=,};"},
                                {"type", "IPVIDEO"}};
  ASSERT_EQ(processors.updated.size(), 1u);
  EXPECT_EQ(processors.updated[0], expected) << "display 0";
  ASSERT_EQ(processors.opened.size(), 1u);
  EXPECT_EQ(processors.opened[0], expected) << "display 1";
}

// Opening names the window by its processor, a move by the displays it covers: closing closes it under
// every name it was opened or moved under, so the processor keeps no window of it.
TEST_F(ProcessorMoveTest, AfterOpenMoveAndCloseNoWindowIsLeftOnTheProcessorUnderAnyName) {
  const auto wall = ZavWall();
  processors.plugin = true;
  const struct {
    const char* moves;
    std::vector<WND_RECT> places;
  } cases[] = {
      {"onto both displays", {{0, 0, 200, 100}}},
      {"onto both, then onto display 1 alone", {{0, 0, 200, 100}, {100, 0, 100, 100}}},
      {"onto display 1 alone", {{100, 0, 100, 100}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.moves);
    ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
    const std::int32_t id = results[0].handle;
    for (const WND_RECT& place : c.places) ASSERT_EQ(Move(*wall, id, place), wallcode::kOk);
    EXPECT_FALSE(processors.windows.empty());
    ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
    EXPECT_TRUE(processors.windows.empty()) << *processors.windows.begin();
    EXPECT_TRUE(graph.AllFree());
  }
}

// A stream window reported by the processor keeps its routes and its place on the processor itself; the
// processor is told its new rectangle with the window's kind and source in the parameters.
TEST_F(ProcessorMoveTest, AStreamWindowOnTheProcessorItselfIsUpdatedThereWithItsParameters) {
  auto processor = MakeProcessor("Q", "Morvane Zav7000", 1, 2);
  processor->display = {{"10.0.0.2", {0, 0}, 1, 1}, {"10.0.0.2", {1, 0}, 1, 2}};
  Fake().Put(processor);
  auto record = MakeWallRecord("q", 1, 2);
  record->pro.push_back({processor->oid, {0, 0}, {1, 0}, processor->display});
  const auto wall = AddWall(record);
  processors.plugin = true;
  auto window = MakeWindow(7001, wndtype::kDvp, {0, 0, 100, 100});
  window->srcname = "cam7";
  window->devhandle = 77;
  SPATH_ROAD road;
  road.dest = {processor->oid, restype::kProcessor, 1, sigtype::kQunda, ""};
  window->spathroad.push_back(road);
  PutWindow(*wall, std::move(window));

  ASSERT_EQ(Move(*wall, 7001, {100, 0, 100, 100}), wallcode::kOk);
  EXPECT_EQ(WindowCalls(), (std::vector<std::string>{"SetWndsState " + processor->oid + ":77",
                                                     "UpdateWnd " + processor->oid + " wnd 77"}));
  ASSERT_EQ(processors.updated.size(), 1u);
  EXPECT_EQ(processors.updated[0], (PROC_PARAM_MAP{{"type", "QUNDA"}, {"signal", "{command=cam7,};"}}));

  // A name the processor reported that would end the parameter text early is left out.
  {
    const auto change = wall->LockOperationAndWnds();
    wall->WndMgr().Windows().front()->srcname = "cam,7";
  }
  ASSERT_EQ(Move(*wall, 7001, {0, 0, 100, 100}), wallcode::kOk);
  ASSERT_EQ(processors.updated.size(), 1u);
  EXPECT_EQ(processors.updated[0], (PROC_PARAM_MAP{{"type", "QUNDA"}}));
}

// With preemption on, the window on the display the moved window needs is closed: it leaves its devices and
// sets its processor window's state; the moved window's move reaches the display.
TEST_F(ProcessorMoveTest, AWindowDisplacedByAMoveSetsItsProcessorWindowsState) {
  WriteOptionFile(R"(<item oid="PREEMPTIVE" value="true"/>)");
  const auto wall = ZavWall();
  processors.plugin = true;
  ASSERT_EQ(Open(*wall, {Request(31, wndtype::kDsp, {0, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t moved = results[0].handle;
  const std::int32_t movedDev = DevId(*wall);
  ASSERT_EQ(Open(*wall, {Request(32, wndtype::kDsp, {100, 0, 100, 100})}), wallcode::kOk);
  const std::int32_t displaced = results[0].handle;
  std::int32_t displacedDev = 0;
  {
    std::shared_lock list(wall->WndMgr());
    displacedDev = wall->WndMgr().Windows().back()->devhandle;
  }

  ASSERT_EQ(Move(*wall, moved, {0, 0, 200, 100}), wallcode::kOk);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{moved}));
  const auto calls = WindowCalls();
  const std::string zav(kZav);
  for (const std::string& call : {"CloseWnd " + zav + " wnd " + std::to_string(displacedDev),
                                  "SetWndsState " + zav + ":" + std::to_string(displacedDev),
                                  "SetWndsState " + zav + ":" + std::to_string(movedDev),
                                  "OpenWnd " + displays[1] + " wnd " + std::to_string(movedDev)}) {
    EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
  }
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_MOVE_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW}));
  // The displaced window gave up its channel once it was known to stay closed.
  EXPECT_EQ(processors.channels, (std::set<std::string>{zav + " 1>1", zav + " 1>2"}));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[1].handle, displaced);
  EXPECT_EQ(results[1].status, wallcode::kOk);
  ASSERT_EQ(Close(*wall, {moved}), wallcode::kOk);
  EXPECT_TRUE(graph.AllFree());
}

}  // namespace
