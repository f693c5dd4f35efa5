// The operator's main road in the built zemb, driven with the real pointer: zemb runs on a virtual X display
// with a stored installation (a 4 x 4 wall of "T-707" units on a serial line that ZEMB_COM47 points at the
// unit simulator, a 16 x 16 "Creator" matrix on the TCP matrix simulator), the test moves and presses the
// display's pointer through the XTEST extension, and the simulators show what reached the devices. Nothing
// stands between the pointer and the devices: a plug-in preloaded into zemb only tells where the signal
// list's items, the wall's cells, the windows and the menu commands are on the screen.
//
// What each gesture must send, from the device and engine rules rather than from the program:
// - the matrix gets its model script's one-to-more command, input "V" outputs ".", for the matrix outputs
//   of the units a window needs (unit (row, column) is on output 4 row + column + 1), and the engine then
//   waits the script's switch delay (10 ms, made a second here) before the units are told anything;
// - a "T-707" unit wall places a new window with one frame to the block's top-left unit: D6, the unit's
//   address ((column + 1) << 4 | (row + 1)), the block's far corner ((column + columns) << 4 | (row + rows)),
//   0x20, 03 for the units' input 2, D6; closing, window pictures, inner switches and channel loads send
//   nothing to these units, and the model has no release, so closing sends nothing at all;
// - a signal dropped on an open unit window re-routes it in place: only the matrix switches, and the unit
//   keeps its window;
// - a window moved (by a double click) gets the matrix command for the outputs its new place adds, and one
//   frame of the opening's form for its new block, naming the input the window was opened on;
// - a scene's windows get their matrix commands one window after the other, in the scene's order, whatever
//   their inputs, and the units are told after the longest switch delay.
#include <gtest/gtest.h>

#include "main_road_pointer.h"

namespace {

using main_road_pointer::Clock;
using main_road_pointer::MainRoadPointer;
using main_road_pointer::ROAD_TRAFFIC;
using road_probe::Numbers;
using road_probe::SCREEN_POINT;
using road_probe::SCREEN_RECT;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST_F(MainRoadPointer, DragsRubberBandAndWallMenuReachTheDevicesWithTheirBytesAndPausesAndAMatrixDownIsTold) {
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  Picture("started");
  Mark();

  // A signal dragged onto an empty cell opens a window of exactly that cell.
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam1", Cell(0, 0).Centre()));
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  ROAD_TRAFFIC traffic = Traffic(4, 1);
  EXPECT_EQ(traffic.matrix, "1V1.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 11 11 20 03 D6"});
  EXPECT_GE(traffic.pause, kSwitchDelay / 2) << "the units are told only after the matrix's switch delay";
  const std::vector<SCREEN_RECT> opened = Windows();
  ASSERT_EQ(opened.size(), 1u);
  const SCREEN_RECT cell00 = Cell(0, 0);
  EXPECT_NEAR(opened[0].x, cell00.x, 2);
  EXPECT_NEAR(opened[0].width, cell00.width, 2);
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("drag_onto_cell");

  // A signal dropped on the open window gives it that signal: the matrix switches, the window stays.
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam2", opened[0].Centre()));
  traffic = Traffic(4, 0);
  EXPECT_EQ(traffic.matrix, "2V1.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{});
  const std::vector<SCREEN_RECT> replaced = Windows();
  ASSERT_EQ(replaced.size(), 1u);
  EXPECT_EQ(replaced[0].x, opened[0].x);
  EXPECT_EQ(replaced[0].width, opened[0].width);
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("drag_onto_window");

  // A rubber band over 2 x 2 cells opens the selected signal there.
  ClickItem("cam3");
  const SCREEN_RECT from = Cell(1, 1), to = Cell(2, 2);
  DrawBand({from.x + from.width / 8, from.y + from.height / 8},
           {to.x + to.width - to.width / 8, to.y + to.height - to.height / 8});
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  traffic = Traffic(12, 1);
  EXPECT_EQ(traffic.matrix, "3V6,7,10,11.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 22 33 20 03 D6"});
  EXPECT_GE(traffic.pause, kSwitchDelay / 2);
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("rubber_band");

  // The wall's menu fills the whole wall with the selected signal: the windows on it close (nothing to
  // send), and one window over every unit opens.
  ClickItem("cam4");
  ChooseFromWallMenu(Cell(3, 3).Centre(), 33014);
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  traffic = Traffic(40, 1);
  EXPECT_EQ(traffic.matrix, "4V1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 11 44 20 03 D6"});
  EXPECT_GE(traffic.pause, kSwitchDelay / 2);
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("whole_wall");

  // "Close current window" from the menu of the window: it goes, and the devices hear nothing.
  ChooseFromWallMenu(Cell(1, 2).Centre(), 32965);
  ASSERT_TRUE(WaitForWindows(0)) << ZembErrors();
  traffic = Traffic(0, 0);
  EXPECT_EQ(traffic.matrix, "");
  EXPECT_EQ(traffic.units, std::vector<std::string>{});
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("closed");
  EXPECT_EQ(probe.Ask("notice"), "-") << "no device fault on the way";

  // With no signal selected (a click on the list's empty part clears the selection) the whole-wall entry
  // says so in a message box and sends nothing.
  const std::vector<int> space = Numbers(probe.Ask("listspace"));
  ASSERT_EQ(space.size(), 2u) << "the signal list has no empty part";
  pointer->Click(space[0], space[1], 1);
  ChooseFromWallMenu(Cell(0, 3).Centre(), 33014);
  ASSERT_TRUE(WaitForMessageBox());
  Picture("no_signal_selected");
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{"请选择目标信号源！"});
  EXPECT_EQ(probe.Ask("boxes"), "0");
  traffic = Traffic(0, 0);
  EXPECT_EQ(traffic.matrix, "");
  EXPECT_EQ(traffic.units, std::vector<std::string>{});

  // The matrix goes down: the window still opens on the units, and the status bar says why its picture
  // does not come, without a box in the operator's way; when the matrix takes commands again, the line says what
  // to do about the window whose command was not sent.
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  matrix.ResetConnections();
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam5", Cell(3, 0).Centre()));
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  traffic = Traffic(0, 1);
  EXPECT_EQ(traffic.matrix, "");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 14 14 20 03 D6"});
  const std::string matrixLine = "矩阵 main (TCP://127.0.0.1:" + std::to_string(matrix.Port()) + "): ";
  const std::string down = matrixLine + "发送失败 (1 条命令中 1 条未发送：无法连接（连接被拒绝）)";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == down; }))
      << probe.Ask("notice");
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("matrix_down");
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kAccept);
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam6", Cell(3, 1).Centre()));
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  traffic = Traffic(4, 1);
  EXPECT_EQ(traffic.matrix, "6V14.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 24 24 20 03 D6"});
  // The window opened while the matrix refused still shows its old input: the line says so, and what to do.
  const std::string worksAgain =
      matrixLine + "已恢复正常；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == worksAgain; }))
      << probe.Ask("notice");
  const std::string errors = ZembErrors();
  EXPECT_NE(errors.find("zemb: " + down + "\n"), std::string::npos) << errors;
  EXPECT_NE(errors.find("zemb: " + worksAgain + "\n"), std::string::npos) << errors;
}

// A double click on a window of one cell widens it to 2 x 2 cells, as the corner one pixel past its last row
// and column lies in the next cell, and the next double click puts it back; each move places the window on
// the units by its window channel (input code 03). A unit that refuses the frame fails the move: the window
// stays where it was and the operator is told. A drop in the margin beside the grid names the cell counted
// from the grid without clamping: left of the first column, under one cell away, column 0; right of the last,
// the column past it, which the engine refuses.
TEST_F(MainRoadPointer, DoubleClicksWidenAndRestoreAWindowAndDropsInTheMarginsOpenOrAreRefused) {
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  Mark();

  // A window of one cell to start from (its opening's bytes are the first test's).
  const SCREEN_RECT cell00 = Cell(0, 0), cell11 = Cell(1, 1);
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam1", cell00.Centre()));
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  ROAD_TRAFFIC traffic = Traffic(4, 1);
  ASSERT_TRUE(WindowOver(cell00, cell00));

  // Widened, the matrix switches the outputs of the four units and one frame places the block; put back, the
  // matrix switches the unit's output (the model has no release, the others keep the signal) and one frame
  // places the window.
  const struct {
    const char* picture;
    SCREEN_RECT last;  // the window's last cell after the double click
    std::string matrix, unit;
  } doubleClicks[] = {
      {"double_click_widened", cell11, "1V1,2,5,6.", "D6 11 22 20 03 D6"},
      {"double_click_restored", cell00, "1V1.", "D6 11 11 20 03 D6"},
  };
  for (const auto& c : doubleClicks) {
    SCOPED_TRACE(c.picture);
    pointer->DoubleClick(cell00.Centre().x, cell00.Centre().y, 1);
    ASSERT_TRUE(WaitForWindowOver(cell00, c.last)) << ZembErrors();
    traffic = Traffic(c.matrix.size(), 1);
    EXPECT_EQ(traffic.matrix, c.matrix);
    EXPECT_EQ(traffic.units, std::vector<std::string>{c.unit});
    EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
    Picture(c.picture);
  }

  // The units refuse the frame: the window stays on its cell, in the engine's answer and on the screen.
  units.RefuseFrames();
  pointer->DoubleClick(cell00.Centre().x, cell00.Centre().y, 1);
  ASSERT_TRUE(WaitForMessageBox()) << ZembErrors();
  Picture("double_click_refused");
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{"通道不足！"});
  traffic = Traffic(0, 0);
  EXPECT_EQ(traffic.units, std::vector<std::string>{});
  ASSERT_EQ(Windows().size(), 1u);
  EXPECT_TRUE(WindowOver(cell00, cell00));
  const std::string line = "拼接墙 main (COM" + std::to_string(MainRoadInstallation::kCom) + "): ";
  const std::string lineDown = line + "串口线路已断开";
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == lineDown; }))
      << probe.Ask("notice");
  // The line is opened again for every write the refused move makes, and none passes: it is down, once.
  const auto told = [&](const std::string& what) {
    return test_support::Occurrences(ZembErrors(), "zemb: " + line + what + "\n");
  };
  EXPECT_EQ(told("串口线路已断开"), 1u) << ZembErrors();
  EXPECT_EQ(told("已恢复正常"), 0u) << ZembErrors();
  // Taking frames again, the next double click asks for the place the view remembered before the refused
  // one, where the window is, and the units take its frame: the line works again, said once.
  units.TakeFrames();
  pointer->DoubleClick(cell00.Centre().x, cell00.Centre().y, 1);
  traffic = Traffic(0, 1);
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 11 11 20 03 D6"});
  EXPECT_TRUE(WindowOver(cell00, cell00));
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  EXPECT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("notice") == "-"; }))
      << probe.Ask("notice");
  EXPECT_EQ(told("串口线路已断开"), 1u) << ZembErrors();
  EXPECT_EQ(told("已恢复正常"), 1u) << ZembErrors();

  // Drops in the margins, on row 2.
  const std::vector<int> view = Numbers(probe.Ask("view"));
  ASSERT_EQ(view.size(), 4u);
  const SCREEN_RECT first = Cell(2, 0), last = Cell(2, kSide - 1);
  const int left = first.x - view[0], right = view[0] + view[2] - (last.x + last.width);
  ASSERT_GT(left, 2) << "no margin left of the grid";
  ASSERT_GT(right, 2) << "no margin right of the grid";
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam2", {first.x - std::min(left, first.width) / 2, first.Centre().y}));
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  traffic = Traffic(4, 1);
  EXPECT_EQ(traffic.matrix, "2V9.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 13 13 20 03 D6"});
  EXPECT_TRUE(WindowOver(first, first));
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});

  ASSERT_NO_FATAL_FAILURE(
      DragSignalTo("cam3", {last.x + last.width + std::min(right, last.width) / 2, last.Centre().y}));
  ASSERT_TRUE(WaitForMessageBox()) << ZembErrors();
  Picture("drop_right_of_the_grid");
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{"通道不足！"});
  traffic = Traffic(0, 0);
  EXPECT_EQ(traffic.matrix, "");
  EXPECT_EQ(traffic.units, std::vector<std::string>{});
  EXPECT_EQ(Windows().size(), 2u);
}

// A scene recalled from the scene tree with a double click: its first window shows signal 11 over the 2 x 2
// units from the top-left one, its second signal 4 on the bottom-right unit. The matrix is told window by
// window in that order, the later window's lower input after the earlier's higher one, and the units place
// both windows once the switch delay is over.
TEST_F(MainRoadPointer, ASceneRecalledFromTheSceneTreeSwitchesTheMatrixWindowByWindowInTheScenesOrder) {
  using Window = MainRoadInstallation::SCENE_WINDOW;
  const auto scene = MainRoadInstallation::Scene(
      "two inputs", {Window{11, MainRoadInstallation::Cells(0, 0, 2, 2)}, Window{4, MainRoadInstallation::Cells(3, 3, 1, 1)}});
  ASSERT_TRUE(MainRoadInstallation::StoreScene((work / "Resource.db").string(), *scene));
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  Mark();

  ASSERT_NO_FATAL_FAILURE(RecallScene(scene->name));
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  const std::string matrixCommands = "11V1,2,5,6.4V16.";
  const ROAD_TRAFFIC traffic = Traffic(matrixCommands.size(), 2);
  EXPECT_EQ(traffic.matrix, matrixCommands);
  EXPECT_EQ(traffic.units, (std::vector<std::string>{"D6 11 22 20 03 D6", "D6 44 44 20 03 D6"}));
  EXPECT_GE(traffic.pause, kSwitchDelay / 2);
  EXPECT_TRUE(WindowOver(Cell(0, 0), Cell(1, 1)));
  EXPECT_TRUE(WindowOver(Cell(3, 3), Cell(3, 3)));
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  EXPECT_EQ(probe.Ask("notice"), "-") << "the scene is applied in full";
  Picture("scene_two_inputs");
}

// Signal 9 lies in a group that no view has shown before the gestures, behind 400 signals of that group
// whose names sort before its own, and a scene shows it. The scene, recalled from the scene tree (whose tab
// is opened for the first time), switches signal 9's input; then the group is opened in the signal tree, its
// list scrolled with the wheel until signal 9's item comes, and the item dragged onto a cell.
TEST_F(MainRoadPointer, ASceneAndADragReachASignalOfAGroupNoViewHasShown) {
  constexpr int kFillers = 400;
  const std::string file = (work / "Resource.db").string();
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = "ZEMB_GROUP.far";
  group->name = "远端信号";
  group->type = restype::kGroup;
  group->leaf = restype::kSignal;
  LORQ_RESOURCE_LIST fillers;
  for (int n = 1; n <= kFillers; ++n) {
    auto filler = std::make_shared<SIGNAL_RESOURCE>();
    filler->oid = "ZEMB_SIGNAL.filler" + std::to_string(n);
    filler->name = "a-filler " + std::to_string(n);
    filler->type = restype::kSignal;
    filler->output = sigtype::kDrgb;
    fillers.push_back(filler);
  }
  ASSERT_TRUE(MainRoadInstallation::StoreIntoGroup(file, GetTypeRootIdName(restype::kSignal), {group}));
  ASSERT_TRUE(MainRoadInstallation::StoreIntoGroup(file, group->oid, fillers));
  ASSERT_TRUE(MainRoadInstallation::MoveSignalIntoGroup(file, 9, group->oid));
  using Window = MainRoadInstallation::SCENE_WINDOW;
  const auto scene = MainRoadInstallation::Scene("far", {Window{9, MainRoadInstallation::Cells(3, 3, 1, 1)}});
  ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *scene));
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  Mark();

  ASSERT_NO_FATAL_FAILURE(RecallScene(scene->name));
  ASSERT_TRUE(WaitForWindows(1)) << ZembErrors();
  ROAD_TRAFFIC traffic = Traffic(5, 1);
  EXPECT_EQ(traffic.matrix, "9V16.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 44 44 20 03 D6"});
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});

  ClickOn("tab leftTabs 信号源");
  const std::string groupItem = "treeitem signalGroupTree 远端信号";
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask(groupItem) != "none"; }));
  ClickOn(groupItem);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("shown a-filler 1") != "none"; }));
  const std::vector<int> rows = Numbers(probe.Ask("listrows"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_LT(rows[0], kFillers) << "the list has not had signal 9's row before the wheel turns";
  const std::vector<int> list = Numbers(probe.Ask("listview"));
  ASSERT_EQ(list.size(), 4u);
  std::string shown = "none";
  for (int turns = 0; turns < 2000 && (shown = probe.Ask("shown cam9")) == "none"; ++turns) {
    pointer->Click(list[0] + list[2] / 2, list[1] + list[3] / 2, 5);
  }
  ASSERT_NE(shown, "none") << "the wheel did not bring signal 9's item into the list's view";
  // Turns of the wheel still queued on a busy machine move the list on after the item first shows: it is
  // taken where it has come to rest, turned back a notch at a time if they took it out of view.
  const auto rested = [&] {
    std::string now = probe.Ask("shown cam9");
    EXPECT_TRUE(zemb_process::WaitUntil([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const std::string later = probe.Ask("shown cam9");
      return std::exchange(now, later) == later;
    }));
    return now;
  };
  shown = rested();
  for (int back = 0; back < 100 && shown == "none"; ++back) {
    pointer->Click(list[0] + list[2] / 2, list[1] + list[3] / 2, 4);
    shown = rested();
  }
  ASSERT_NE(shown, "none") << "signal 9's item left the list's view and the wheel did not bring it back";
  Picture("far_signal_scrolled_to");
  const std::vector<int> item = Numbers(shown);
  ASSERT_EQ(item.size(), 2u);
  road_probe::Drag(*pointer, {item[0], item[1]}, Cell(0, 0).Centre());
  ASSERT_TRUE(WaitForWindows(2)) << ZembErrors();
  traffic = Traffic(4, 1);
  EXPECT_EQ(traffic.matrix, "9V1.");
  EXPECT_EQ(traffic.units, std::vector<std::string>{"D6 11 11 20 03 D6"});
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});
  Picture("far_signal_dragged");
}

// The store also holds matrices of models whose scripts crash the script compiler, hold it for seconds, run a
// native string function for seconds or never end, and three signals whose roads pass through the matrices of
// the models that fail at a switch into inputs 17 to 19 of the main matrix. The window comes up and the program
// stays up; the log and the status line name each bad model with its reason; a drop switches the main matrix
// with its script's bytes, also where the road first passes a matrix whose script fails (which gets nothing).
TEST_F(MainRoadPointer, BadScriptsOfOtherModelsNeitherStopNorHoldTheProgramAndTheGoodModelSwitches) {
  using bad_matrix_scripts::BAD_SCRIPT;
  const std::vector<BAD_SCRIPT> bad = bad_matrix_scripts::BadScripts();
  sim::MatrixUdpSimulator badLinks;
  struct FEEDER {
    std::string signal;
    const BAD_SCRIPT* script;  // of the matrix its road passes first
  };
  std::vector<FEEDER> feeders;  // the signals through the matrices that fail at a switch
  {
    const std::string file = (work / "Resource.db").string();
    const auto provider = CResDB::CreateBuiltIn(&file);
    ASSERT_TRUE(provider);
    const auto& table = provider->Table();
    auto* db = table.ResDBOpenConnection();
    std::vector<std::string> cameras;
    for (int n = 1; n <= MainRoadInstallation::kSignals; ++n) cameras.push_back(MainRoadInstallation::Signal(n));
    auto main = MakeCabledMatrix(MainRoadInstallation::MatrixOid(), "main", "Creator", matrix.ControlString(),
                                 MainRoadInstallation::kSignals + 3, cameras);
    const auto store = [&](const LORQ_RESOURCE_PTR& record) {
      RESULT_PAIR result;
      table.ResDBAddRes(db, kLocalAdminOid, GetTypeRootIdName(record->type), record, result);
      EXPECT_FALSE(result.Failed()) << record->oid;
    };
    for (std::size_t i = 0; i < bad.size(); ++i) {
      const std::string name = "bad" + std::to_string(i);
      std::vector<std::string> input;
      if (bad[i].atSwitch) {
        auto signal = std::make_shared<SIGNAL_RESOURCE>();
        signal->oid = "ZEMB_SIGNAL.via" + std::to_string(feeders.size());
        signal->name = "via" + std::to_string(feeders.size());
        signal->type = restype::kSignal;
        signal->output = sigtype::kDrgb;
        store(signal);
        input.push_back(signal->oid);
        main->inport[MainRoadInstallation::kSignals + feeders.size()].headwater = {
            {"ZEMB_MATRIX." + name, restype::kMatrix, 1}};
        feeders.push_back({signal->name, &bad[i]});
      }
      store(MakeCabledMatrix("ZEMB_MATRIX." + name, name, bad[i].kind, badLinks.ControlString(), 1, input));
      RESULT_PAIR result;
      table.ResDBSetMatrixScript(db, bad[i].kind, bad[i].script, result);
      EXPECT_FALSE(result.Failed()) << bad[i].kind;
    }
    RESULT_PAIR result;
    std::string group;
    table.ResDBModRes(db, main, result, group);
    EXPECT_FALSE(result.Failed());
    table.ResDBCloseConnection(db);
  }
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  Mark();

  // How the log and the status line name the bad model in errors: for what the script does itself, or only for
  // a bound that the busy machine met, which the program tries again at a later switch (a script that does not
  // fail at a switch is built as the program starts, and so again at its next start). What the script does
  // itself is one of its reasons; a time bound of its own is met by the script's processor time, or by the
  // clock's backstop of the same phase where the busy machine does not give it half a processor (the script
  // process's tests tell the two apart); where a sanitizer takes seconds to report a crash, the script may be
  // named for the processor-time bound it met first. The busy machine's are a script process that started late,
  // or a backstop of a phase that the script does not hold.
  enum class TOLD { kNot, kBusyMachine, kOwnReason };
  const auto toldIn = [](const std::string& errors, BAD_SCRIPT script) {
    for (const std::string& reason : std::vector<std::string>(script.reasons)) {
      if (const char* backstop = bad_matrix_scripts::BackstopOf(reason)) script.reasons.emplace_back(backstop);
    }
    for (const char* bound : {bad_matrix_scripts::kCompilingBound, bad_matrix_scripts::kInitialisersBound,
                              bad_matrix_scripts::kMakeCodeBound}) {
      script.reasons.emplace_back(bound);
    }
    const std::string model = "The switch script of matrix model \"" + script.kind + "\" ";
    const std::string line = "zemb: 矩阵型号 " + script.kind + ": " + (script.atSwitch ? "切换脚本运行失败" : "切换脚本不可用") +
                             " (";
    // A backstop is told as the machine's: not used for now, or failed and tried again at a later switch.
    const std::vector<std::string> namings =
        script.atSwitch ? std::vector<std::string>{"failed ("}
                        : std::vector<std::string>{"is not used (", "is not used for now ("};
    for (const std::string& named : namings) {
      const std::string reason = bad_matrix_scripts::ReasonAfter(script, errors, model + named);
      if (!reason.empty() && errors.find(line + reason) != std::string::npos) return TOLD::kOwnReason;
    }
    for (const char* busy : bad_matrix_scripts::kBusyMachineReasons) {
      for (const char* telling : {"failed (", "is not used for now ("}) {
        if (errors.find(model + telling + busy) != std::string::npos) return TOLD::kBusyMachine;
      }
    }
    return TOLD::kNot;
  };
  const auto told = [&](const BAD_SCRIPT& script) { return toldIn(ZembErrors(), script); };

  // Each drop takes a free cell of its own, row by row, and opens a window there: the units are told last in
  // the drop, so that what reached the devices then is that drop's. The main matrix must switch the signal's
  // input to the cell's output with its script's bytes, and the bad matrix on the road must be told failing for
  // its own reason. A busy machine may meet a bound of the program's in a switch (the main matrix's, or the bad
  // matrix's), which the program tells, and tries again at a later switch: so does a drop whose switches met
  // one, on the next cell, a few times.
  constexpr int kDropAttempts = 3;
  int cell = 0;
  const auto drop = [&](const std::string& signal, std::size_t input, const BAD_SCRIPT* through) {
    for (int attempt = 1;; ++attempt) {
      SCOPED_TRACE(signal + ", drop " + std::to_string(attempt));
      ASSERT_LT(cell, kSide * kSide) << "no free cell left";
      const int row = cell / kSide, column = cell % kSide;
      const std::string command = std::to_string(input) + "V" + std::to_string(++cell) + ".";
      const std::size_t toldBefore = ZembErrors().size();
      ASSERT_NO_FATAL_FAILURE(DragSignalTo(signal, Cell(row, column).Centre()));
      ASSERT_TRUE(WaitForWindows(cell)) << "message boxes: " << probe.Ask("boxes")
                                        << "\nthe matrix got: " << matrix.Log().Text() << "\n" << ZembErrors();
      const ROAD_TRAFFIC traffic = Traffic(0, 1);
      ASSERT_EQ(traffic.units.size(), 1u) << ZembErrors();
      const bool served = traffic.matrix == command && (!through || zemb_process::WaitUntil([&] {
                                                          return told(*through) == TOLD::kOwnReason;
                                                        }, kQuietPeriod));
      const bool busy = bad_matrix_scripts::TellsABusyMachine(ZembErrors().substr(toldBefore));
      if (served || !busy || attempt == kDropAttempts) {
        EXPECT_EQ(traffic.matrix, command) << "the matrix got: " << matrix.Log().Text() << "\n" << ZembErrors();
        if (through) {
          EXPECT_EQ(told(*through), TOLD::kOwnReason) << through->kind << "\n" << ZembErrors();
        }
        const std::string unit = test_support::Hex({static_cast<std::uint8_t>((column + 1) << 4 | (row + 1))});
        EXPECT_EQ(traffic.units[0], "D6 " + unit + " " + unit + " 20 03 D6");
        return;
      }
    }
  };
  ASSERT_NO_FATAL_FAILURE(drop("cam1", 1, nullptr));
  // Through a matrix whose script fails: that one gets nothing, the main matrix switches the feeder's input.
  for (std::size_t j = 0; j < feeders.size(); ++j) {
    ASSERT_NO_FATAL_FAILURE(drop(feeders[j].signal, MainRoadInstallation::kSignals + 1 + j, feeders[j].script));
  }
  EXPECT_EQ(CloseMessageBoxes(), std::vector<std::string>{});

  // The builds as the program starts are paced, each after a pause some times its length: the waits for all of
  // them end together. A model told only for a bound the busy machine met is built again at the next start, a
  // few times, until it is told for its own reason.
  constexpr int kStarts = 3;
  std::string earlierErrors;  // of the starts before this one
  for (int start = 1;; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    const auto deadline = Clock::now() + 5min;
    bool again = false;
    for (const BAD_SCRIPT& script : bad) {
      // One that fails at a switch was dropped through above.
      if ((start > 1 && script.atSwitch) || toldIn(earlierErrors, script) == TOLD::kOwnReason) continue;
      const auto left = std::chrono::ceil<std::chrono::seconds>(std::max<Clock::duration>(deadline - Clock::now(), 1s));
      EXPECT_TRUE(zemb_process::WaitUntil([&] { return told(script) != TOLD::kNot; }, left))
          << script.kind << "\n" << ZembErrors();
      EXPECT_NE(probe.Ask("notice").find("矩阵型号 " + script.kind + ": "), std::string::npos) << script.kind;
      again = again || (!script.atSwitch && told(script) == TOLD::kBusyMachine);
    }
    if (start == 1) Picture("bad_scripts");
    if (!again || start == kStarts) break;
    earlierErrors += ZembErrors();
    ASSERT_NO_FATAL_FAILURE(Restart());
  }
  for (const BAD_SCRIPT& script : bad) {
    EXPECT_EQ(toldIn(earlierErrors + ZembErrors(), script), TOLD::kOwnReason) << script.kind << "\n" << ZembErrors();
  }
  EXPECT_EQ(badLinks.Log().Frames().size(), 0u) << "a matrix whose script failed got bytes";
  EXPECT_EQ(probe.Ask("ready"), "yes");
}

// A termination signal while the matrix's pacing holds the operator's window in a switch (each command ten
// times, 900 ms after each write: 9 s of pauses, within the bound of a switch) ends the program normally: the
// pauses end at once and the rest of the switch is left.
TEST_F(MainRoadPointer, ATerminationSignalDuringALongSwitchEndsTheProgramNormally) {
  ASSERT_NO_FATAL_FAILURE(EditCreatorScript((work / "Resource.db").string(), "const uint nCmdDelay = 5;",
                                            "const uint nCmdDelay = 900; const int nRepeat = 10;"));
  WriteDebugConsoleOption();
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  ASSERT_NO_FATAL_FAILURE(DragSignalTo("cam1", Cell(0, 0).Centre()));
  // The first write is there: the switch is in its pauses.
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return !matrix.Log().Text().empty(); })) << ZembErrors();
  int status = 0;
  ASSERT_TRUE(SignalZembAndWait(SIGTERM, status)) << ZembErrors();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << ZembErrors();
  const std::string sent = matrix.Log().Text();
  std::string whole;
  while (whole.size() < sent.size()) whole += "1V1.";
  EXPECT_EQ(sent, whole) << "only whole commands were written";
  EXPECT_LT(sent.size(), 10 * std::string("1V1.").size()) << "the switch was not cut short";
  EXPECT_NE(ZembErrors().find("The program is ending: the switch stops after command 1 of 1."), std::string::npos)
      << ZembErrors();
}

}  // namespace
