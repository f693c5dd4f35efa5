// Windows on 08LCD walls over the serial simulator, reached as the window engine reaches them: the switches of
// an opening, then one block command from the top-left covered unit; what refuses a window; moving and
// closing; and the switching operations on the other lines.
#include <gtest/gtest.h>

#include "unit_wall_fixture.h"
#include "unitlib/engine_unit_commands.h"
#include "unitproto/lcd08_frames.h"

namespace {

using namespace unit_wall_test;

// Places, moves and closes windows on registered walls and checks both the reported results and
// the bytes on the simulated line. A serial test points the simulator at its port, registers a
// wall, lets each covered unit record an inner and a loop switch, and then places the window. The
// placement reads those records from the units, so the switches must come first; without them it
// is refused with 0x102a and nothing is sent. Later tests cover walls on the controller service,
// moving, closing and single switches.
constexpr RESULT_PAIR kRefused{1, 0x30001};
constexpr std::int32_t kDevHandle = 7;
// The opening's route: the signal arrives on unit input 2, the inner switch takes it to port 3, and the
// window port 0x80 loops that port onto the window.
constexpr std::uint8_t kUnitInput = 2;
constexpr std::uint8_t kInnerPort = 3;
constexpr std::uint8_t kWindowPort = 0x80;
// Two rows by two columns, with the top-left unit (0, 1) first.
const std::vector<CUBE_POSITION> kBlock{{0, 1}, {0, 2}, {1, 1}, {1, 2}};

class WindowsOnUnits : public UnitWallTest {
 protected:
  // Records the two links a placement follows: window port 0x80 to port 3, then port 3 to unit
  // input 2. A fatal check in here ends this helper and not the calling test, so a failed switch
  // also shows up in what the test does next.
  void OpenSwitches(const std::string& wall, const std::vector<CUBE_POSITION>& cells) {
    for (const CUBE_POSITION& cell : cells) {
      RESULT_ITEM inner;
      RESULT_ITEM loop;
      ASSERT_EQ(EngineSwitchInner(funcs, wall, cell, kDevHandle, kInnerPort, kUnitInput, inner), kOk);
      ASSERT_EQ(EngineSwitchLoop(funcs, wall, cell, kWindowPort, kInnerPort, loop), kOk);
      EXPECT_EQ(loop.name, "SwitchLoop");
    }
  }
  // Names the same port for each covered cell. rect goes in with any content and comes back as the
  // pixels the units cover; item collects one child for each command tried.
  RESULT_PAIR PlaceWindow(const std::string& wall, const std::vector<CUBE_POSITION>& cells, std::uint8_t port,
                          RESULT_ITEM& item, WND_RECT& rect) {
    std::vector<ENGINE_WINDOW_UNIT> units;
    for (const CUBE_POSITION& cell : cells) units.push_back({cell, port});
    std::int32_t devHandle = kDevHandle;
    return EngineSetWndPosition(funcs, wall, devHandle, units, cube_style::kShown, 0, item, rect);
  }
};

TEST_F(WindowsOnUnits, AWindowOverFourUnitsSendsOneBlockCommandFromItsTopLeftUnit) {
  PointAt(71);
  ASSERT_EQ(Register("W71", 2, 3, Grid(2, 3, "T-707", SerialUrl(71))), kOk);
  OpenSwitches("W71", kBlock);
  RESULT_ITEM item;
  WND_RECT rect{10, 10, 100, 100};
  EXPECT_EQ(PlaceWindow("W71", kBlock, kWindowPort, item, rect), kOk);
  // The rectangle passed in is replaced by the units' area: columns 1 to 2 at 1920 pixels span
  // 1920 to 3840, rows 0 to 1 at 1080 span 0 to 2160.
  EXPECT_EQ(rect, (WND_RECT{1920, 0, 3840, 2160}));
  ASSERT_EQ(item.children.size(), 1u);
  EXPECT_EQ(item.children[0].name, "SetWndPosition");
  EXPECT_EQ(item.children[0].target, "u01");
  EXPECT_EQ(item.children[0].result, kLineOk);
  // Unit (0, 1) addresses the block (0, 1) to (1, 2): A = 0x21, B = 0x32; input kind 2 is parameter 3.
  EXPECT_EQ(LineBytes(6), (std::vector<std::uint8_t>{0xD6, 0x21, 0x32, 0x20, 0x03, 0xD6}));
  // The single pause belongs to the block command. The switches before it were just recorded in
  // the units, which is why the command's bytes are the first on the line.
  EXPECT_EQ(Pauses(), (std::vector<std::chrono::milliseconds>{50ms}));
}

TEST_F(WindowsOnUnits, UnitsWithoutTheOpeningsSwitchesRefuseTheWindow) {
  PointAt(72);
  ASSERT_EQ(Register("W72", 2, 3, Grid(2, 3, "T-707", SerialUrl(72))), kOk);
  RESULT_ITEM item;
  WND_RECT rect{10, 10, 100, 100};
  // The failure is reported at two levels: the general refusal is returned, and the child of the
  // unit that would have sent the command holds the precise code.
  EXPECT_EQ(PlaceWindow("W72", kBlock, kWindowPort, item, rect), kRefused);
  ASSERT_EQ(item.children.size(), 1u);
  EXPECT_EQ(item.children[0].result, (RESULT_PAIR{0x102a, 0x30001}));
  // Waits for up to 50 ms, so that a byte still on its way would be caught as well.
  EXPECT_FALSE(line_.Log().WaitForBytes(1, 50ms));
  EXPECT_TRUE(Pauses().empty());
}

// Every other way of handing the engine's arguments to the library breaks the chain from window port to
// input kind.
TEST_F(WindowsOnUnits, AnyOtherPairingOfTheEnginesArgumentsRefusesEveryWindow) {
  PointAt(73);
  using Switches = std::function<void(const std::string&, CUBE_POSITION)>;
  struct Pairing {
    const char* name;
    Switches switches;
    std::uint8_t windowInput;
  };
  // Calls the library directly, past the engine's wrappers, so that a pairing can put the
  // arguments in another order. Results are dropped because the placement afterwards is what
  // counts.
  const auto inner = [this](const std::string& wall, CUBE_POSITION cell, std::int32_t source, std::int32_t window,
                            std::int32_t kind) {
    RESULT_ITEM item;
    funcs.SwitchInner(wall, cell, source, window, kind, item);
  };
  const auto loop = [this](const std::string& wall, CUBE_POSITION cell, std::int32_t windowId, std::int32_t source) {
    RESULT_ITEM item;
    funcs.SwitchLoop(wall, cell, windowId, source, item);
  };
  // A placement looks up the window's port among the loop inputs and the port found there among
  // the input kinds. The right pairing gives 0x80 to 3 and 3 to 2; each case below breaks one of
  // these two steps.
  const Pairing pairings[] = {
      {"inner port and input swapped",
       [&](const std::string& w, CUBE_POSITION c) {
         // Files kind 3 under port 2, so the loop leads to port 3, which has no kind.
         inner(w, c, kDevHandle, kUnitInput, kInnerPort);
         loop(w, c, kWindowPort, kInnerPort);
       },
       kWindowPort},
      {"inner source and window swapped",
       [&](const std::string& w, CUBE_POSITION c) {
         // Files the kind under 7, the device handle, and port 3 again has none.
         inner(w, c, kInnerPort, kDevHandle, kUnitInput);
         loop(w, c, kWindowPort, kInnerPort);
       },
       kWindowPort},
      {"loop port and input swapped",
       [&](const std::string& w, CUBE_POSITION c) {
         inner(w, c, kDevHandle, kInnerPort, kUnitInput);
         // Sets the loop of port 3 to 0x80, which leaves window port 0x80 itself without an input.
         loop(w, c, kInnerPort, kWindowPort);
       },
       kWindowPort},
      {"window named by its unit input",
       [&](const std::string& w, CUBE_POSITION c) {
         inner(w, c, kDevHandle, kInnerPort, kUnitInput);
         // Both switches are right here; the placement then asks for port 2, which no loop was set
         // for.
         loop(w, c, kWindowPort, kInnerPort);
       },
       kUnitInput},
  };
  int index = 0;
  for (const Pairing& pairing : pairings) {
    // A wall of its own for each pairing keeps their switches apart. The loop of the first and the
    // inner switch of the third would together complete the chain, and the third window would be
    // accepted.
    const std::string wall = "P" + std::to_string(index++);
    ASSERT_EQ(Register(wall, 2, 3, Grid(2, 3, "T-707", SerialUrl(73))), kOk);
    for (const CUBE_POSITION& cell : kBlock) pairing.switches(wall, cell);
    RESULT_ITEM item;
    WND_RECT rect{10, 10, 100, 100};
    EXPECT_EQ(PlaceWindow(wall, kBlock, pairing.windowInput, item, rect), kRefused) << pairing.name;
    ASSERT_EQ(item.children.size(), 1u) << pairing.name;
    EXPECT_EQ(item.children[0].result, (RESULT_PAIR{0x102a, 0x30001})) << pairing.name;
  }
  // Checked once after all pairings: none of them may have sent a byte.
  EXPECT_FALSE(line_.Log().WaitForBytes(1, 50ms));
}

TEST_F(WindowsOnUnits, AWallRegisteredAgainWithTheSameUnitsStillPlacesOpenWindows) {
  PointAt(74);
  const std::vector<CUBE_ENTRY> units = Grid(2, 3, "T-707", SerialUrl(74));
  ASSERT_EQ(Register("W74", 2, 3, units), kOk);
  OpenSwitches("W74", kBlock);
  // The units' entries are unchanged, so their recorded switches carry over and the placement
  // below succeeds without a second opening.
  ASSERT_EQ(Register("W74", 2, 3, units), kOk);
  RESULT_ITEM item;
  WND_RECT rect;
  EXPECT_EQ(PlaceWindow("W74", kBlock, kWindowPort, item, rect), kOk);

  // A unit registered with another entry starts afresh.
  std::vector<CUBE_ENTRY> changed = units;
  // Entry 1 is the unit at (0, 1). A new model makes it another unit without any records, while
  // its neighbour at (0, 2) keeps its own.
  changed[1].model = "T-702";
  ASSERT_EQ(Register("W74", 2, 3, changed), kOk);
  EXPECT_TRUE(UnitAt("W74", {0, 1})->LoopInputs().empty());
  EXPECT_FALSE(UnitAt("W74", {0, 2})->LoopInputs().empty());
}

TEST_F(WindowsOnUnits, AWallWhoseLineHangsUpAndComesBackPlacesWindowsAgain) {
  PointAt(70);
  ASSERT_EQ(Register("W70", 2, 3, Grid(2, 3, "T-707", SerialUrl(70))), kOk);  // "SETTING=9600,N,8,1"
  OpenSwitches("W70", kBlock);
  RESULT_ITEM item;
  WND_RECT rect;
  ASSERT_EQ(PlaceWindow("W70", kBlock, kWindowPort, item, rect), kOk);
  ASSERT_EQ(LineBytes(6).size(), 6u);

  line_.HangUp();
  // Starts from an empty item, so that the child counted below belongs to this attempt alone.
  item = {};
  EXPECT_EQ(PlaceWindow("W70", kBlock, kWindowPort, item, rect), kRefused);
  ASSERT_EQ(item.children.size(), 1u);
  // 0x30004 is the module of the serial link's results. The child thus shows that the line failed,
  // while the placement as a whole returns the same refusal as for missing switches.
  EXPECT_EQ(item.children[0].result.module, 0x30004u);

  line_.ComeBack();
  item = {};
  // No new registration and no new switches are needed: the wall finds its line again, and the
  // units kept their records through the hang-up.
  EXPECT_EQ(PlaceWindow("W70", kBlock, kWindowPort, item, rect), kOk);
  const std::vector<std::uint8_t> frame{0xD6, 0x21, 0x32, 0x20, 0x03, 0xD6};
  const std::vector<std::uint8_t> bytes = LineBytes(12);
  // LineBytes counts from the start of the log, so bytes 0 to 5 are the first window's command and
  // the second one begins at 6.
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 6, bytes.end()), frame);
}

TEST_F(WindowsOnUnits, ThirdGenerationWallsRefuseWindowPositions) {
  ASSERT_EQ(Register("W3G", 1, 2, Grid(1, 2, "ZUK3", ServiceUrl(5))), kOk);
  RESULT_ITEM item;
  WND_RECT rect{1, 2, 3, 4};
  // No switch was made on this wall, yet the code is 0x1036 and not 0x102a: the kind of wall is
  // refused before the switches matter. The rectangle stays as given.
  EXPECT_EQ(PlaceWindow("W3G", {{0, 0}, {0, 1}}, kWindowPort, item, rect), (RESULT_PAIR{0x1036, 0x30001}));
  EXPECT_EQ(rect, (WND_RECT{1, 2, 3, 4}));
  CUBE_MOVE_WND_PARAM move;
  move.unitInputs[{0, 0}] = {kWindowPort, 0};
  EXPECT_EQ(funcs.MoveLspWnd("W3G", move, item), (RESULT_PAIR{0x1036, 0x30001}));
}

TEST_F(WindowsOnUnits, MovingWidensTheBlockOnlyByTheWindowsOwnUnits) {
  PointAt(75);
  ASSERT_EQ(Register("W75", 2, 3, Grid(2, 3, "T-707", SerialUrl(75))), kOk);
  OpenSwitches("W75", {{0, 0}});
  CUBE_MOVE_WND_PARAM move;
  move.windowId = kDevHandle;
  move.unitInputs[{0, 0}] = {kWindowPort, 0};
  // This cell is listed for the route alone and has no switches. If it counted as covered, the
  // block would reach from (0, 0) to (1, 2) and the rectangle would grow to 5760 x 2160.
  move.routeUnits = {{1, 2}};
  RESULT_ITEM item;
  EXPECT_EQ(funcs.MoveLspWnd("W75", move, item), kOk);
  EXPECT_EQ(move.rect, (WND_RECT{0, 0, 1920, 1080}));
  // Unit (0, 0) alone: A = 0x11, and the block ends one row and one column on: B = 0x11.
  EXPECT_EQ(LineBytes(6), (std::vector<std::uint8_t>{0xD6, 0x11, 0x11, 0x20, 0x03, 0xD6}));
}

TEST_F(WindowsOnUnits, ClosingReportsEveryListedUnitAndClosingAllForgetsTheSwitches) {
  PointAt(76);
  ASSERT_EQ(Register("W76", 1, 2, Grid(1, 2, "T-707", SerialUrl(76))), kOk);
  OpenSwitches("W76", {{0, 0}, {0, 1}});
  RESULT_ITEM closed;
  // The unit named twice is reported twice, and (1, 1), which a wall of one row does not have,
  // adds no child and does not spoil the result.
  EXPECT_EQ(funcs.CloseLspWnd("W76", kDevHandle, {{0, 1}, {0, 1}, {1, 1}}, closed), kOk);
  ASSERT_EQ(closed.children.size(), 2u);
  EXPECT_EQ(closed.children[1].target, "u01");
  RESULT_ITEM all;
  EXPECT_EQ(funcs.CloseAllLspWnd("W76", all), kOk);
  EXPECT_EQ(all.children.size(), 2u);
  EXPECT_EQ(all.children[0].name, "CloseLspWnd");
  // Closing all windows clears both records of a unit; the loop inputs are looked at on one unit
  // and the input kinds on the other.
  EXPECT_TRUE(UnitAt("W76", {0, 0})->LoopInputs().empty());
  EXPECT_TRUE(UnitAt("W76", {0, 1})->InputKinds().empty());
}

TEST_F(WindowsOnUnits, LoopSwitchesOfWindowPortsAreRecordedAndOthersSentAfterAPause) {
  PointAt(77);
  ASSERT_EQ(Register("W77", 1, 2, Grid(1, 2, "ZUK-70", SerialUrl(77))), kOk);
  RESULT_ITEM item;
  // 0x85 is taken as a window port, so the switch just enters it with input 4 in the unit's
  // record.
  EXPECT_EQ(funcs.SwitchLoop("W77", {0, 1}, 0x85, 4, item), kOk);
  EXPECT_EQ(UnitAt("W77", {0, 1})->LoopInputs(), (CUBE_LOOP_INPUT_MAP{{0x85, 4}}));
  EXPECT_EQ(funcs.ReleaseLoop("W77", {0, 1}, 5, 0, item), kOk);
  EXPECT_EQ(funcs.ReleaseLoop("W77", {0, 1}, 0x85, 0, item), kOk);
  EXPECT_TRUE(UnitAt("W77", {0, 1})->LoopInputs().empty());
  // Neither the recorded switch nor the two releases went to the line.
  EXPECT_TRUE(Pauses().empty());

  // 2 is not a window port, so this switch does go out, as a packet of 16 bytes after a pause of
  // 100 ms. The loop number stands in the high nibble of byte 6.
  EXPECT_EQ(funcs.SwitchLoop("W77", {0, 1}, 2, 5, item), kOk);
  const std::vector<std::uint8_t> packet = LineBytes(16);
  EXPECT_EQ(packet[6], 0x20);  // loop 2
  EXPECT_EQ(packet[9], 5);     // its input
  EXPECT_EQ(Pauses(), (std::vector<std::chrono::milliseconds>{100ms}));
  EXPECT_EQ(funcs.SwitchLoop("W77", {1, 1}, 2, 5, item), (RESULT_PAIR{0x100c, 0x30001}));
}

TEST_F(WindowsOnUnits, InnerSwitchesReachOnlySerialUnitsAndReportTheExchange) {
  ASSERT_EQ(Register("W3H", 1, 1, {Unit("z3", 0, 0, "ZUK3", ServiceUrl(6))}), kOk);
  ASSERT_EQ(Register("W2", 1, 1, {Unit("z2", 0, 0, "ZUK-70", SerialUrl(78))}), kOk);
  RESULT_ITEM item;
  // A service unit reports success and its name as target, without an exchange on a serial line.
  EXPECT_EQ(funcs.SwitchInner("W3H", {0, 0}, 1, 2, 3, item), kOk);
  EXPECT_EQ(item.target, "z3");
  EXPECT_EQ(funcs.SwitchInner("W3H", {0, 1}, 1, 2, 3, item), (RESULT_PAIR{0x100c, 0x30001}));
  // A second-generation unit answers a switch; no answer is read in this system.
  RESULT_ITEM sent;
  EXPECT_EQ(funcs.SwitchInner("W2", {0, 0}, 1, 2, 3, sent), (RESULT_PAIR{1, 0x30004}));
  // The line's own result is passed on unchanged, both as return value and in the item.
  EXPECT_EQ(sent.result, (RESULT_PAIR{1, 0x30004}));
  EXPECT_EQ(sent.name, "SwitchInner");
}

TEST_F(WindowsOnUnits, WindowImageOperationsNeedAParameterName) {
  ASSERT_EQ(Register("W3I", 1, 1, {Unit("z3", 0, 0, "ZUK3", ServiceUrl(8))}), kOk);
  RESULT_ITEM item;
  EXPECT_EQ(funcs.WinImageOperate("W3I", 1, {{0, 0}}, "WinLock", item), kOk);
  EXPECT_EQ(funcs.WinImageOperate("W3I", 1, {{0, 0}}, "WinImageStop", item), (RESULT_PAIR{0x1012, 0x30001}));
  // Neither the accepted nor the refused operation added a child to the shared item.
  EXPECT_TRUE(item.children.empty());
}

TEST_F(WindowsOnUnits, LoopConfigurationTalliesTheConfiguredCells) {
  ASSERT_EQ(Register("W79", 1, 1, {Unit("z2", 0, 0, "ZUK-70", SerialUrl(79))}), kOk);
  RESULT_ITEM item;
  // The three results are told apart by code: 3 when no cell is given, success when each cell is
  // configured, and 1 when some cell fails.
  EXPECT_EQ(funcs.SetQEBLoopConfiguration("W79", {}, item), (RESULT_PAIR{3, 0x30001}));
  EXPECT_EQ(funcs.SetQEBLoopConfiguration("W79", {{{0, 0}, 1}}, item), kOk);
  EXPECT_EQ(funcs.SetQEBLoopConfiguration("W79", {{{0, 0}, 1}, {{0, 5}, 1}}, item), (RESULT_PAIR{1, 0x30001}));
  // Just the failed cell (0, 5) gets a child; the cell that was configured beside it leaves none.
  ASSERT_EQ(item.children.size(), 1u);
  EXPECT_EQ(item.children[0].result, (RESULT_PAIR{0x100c, 0x30001}));
}

}  // namespace
