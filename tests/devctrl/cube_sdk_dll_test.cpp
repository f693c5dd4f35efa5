/*
 * Checks the wrapper between the wall engine and the cube library. The wrapper calls through a
 * table of slots, which the tests either overwrite with fakes or let Open fill with the library's
 * own functions. The fakes note their arguments in one shared object and return the answer stored
 * there, so a test sets the answer first, calls the wrapper, then compares what went in and what
 * came back. Options are read from a file in a temporary folder, and one of them switches the
 * wrapper to offline mode, where no slot is called.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/option_file.h"
#include "devctrl/cube_sdk_dll.h"
#include "server/default_options.h"
#include "test_support.h"
#include "unitlib/cube_library.h"

namespace fs = std::filesystem;

namespace {

// The first number is the result code, with 0 for success. The second is the same in both
// constants, while offline answers carry 0x10001 there, so a check can tell whether a slot or the
// offline branch answered.
constexpr RESULT_PAIR kLibraryOk{0, 0x30001};
constexpr RESULT_PAIR kFailed{0x102a, 0x30001};

// What the fake slots saw, and what they answer.
struct SlotCalls {
  int count = 0;
  // Slots that return this value fail until a test sets kLibraryOk, so the failure path is what a
  // test gets unless it asks for success.
  RESULT_PAIR answer = kFailed;
  std::string wall;
  CUBE_OPEN_WND_PARAM open;
  CUBE_MOVE_WND_PARAM move;
  CUBE_POSITION_LIST units;
  std::string operation;
  // A copy of the set as it arrived, taken before the slot adds to it.
  CUBE_POSITION_SET handed;
  bool flag = false;
  std::int32_t number = 0;
  std::vector<CUBE_ENTRY> entries;
  CUBE_POSITION position;
  CUBE_SETSIGNAL_PARAM signal;
};
// The fake slots are lambdas without captures, so what they write to must live at namespace scope.
// SetUp resets it, or one test's answers would reach the next.
SlotCalls calls;

class CubeSdkDll : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = SlotCalls{};
    // The option file path is global to the process. It is saved before it is changed, and
    // TearDown puts it back for the tests that follow.
    previousOptionFile = GetOptionFilePath();
    SetOptionFilePath(temp.Path() / "SERVERCONFIG.xml");
  }
  void TearDown() override {
    ReleaseDefaultOptions();
    SetOptionFilePath(previousOptionFile);
  }
  void SetOptions(const std::string& items) {
    // The file must be written before the options are loaded from it.
    test_support::WriteBytes(temp.Path() / "SERVERCONFIG.xml",
                             "<?xml version=\"1.0\"?><serverconfig><config>" + items + "</config></serverconfig>");
    SetDefaultOptions();
  }
  void GoOffline() { SetOptions(R"(<item oid="@Develop-Offline-Debug" value="true"/>)"); }

  // Must stay above workDir, whose initializer asks it for its path.
  test_support::TempFolder temp;
  test_support::ScopedEnv workDir{"ZEMB_WORK_DIR", temp.Path().string()};
  fs::path previousOptionFile;
  CCubeSDKDll dll;
  // A reference to the wrapper's own table, not a copy: assigning to a slot here changes what dll
  // calls.
  CUBE_SDK_FUNCS& funcs = dll.Funcs();
};

TEST_F(CubeSdkDll, OpenStartsTheLibraryWithTheServiceOptions) {
  SetOptions(R"(<item oid="KELTO" value="Kelto://10.1.1.1:7000"/><item oid="HESTRA" value="Hestra://10.1.1.2:7100/MsgPort=7101"/>)");
  ASSERT_EQ(dll.Open(), kLibraryOk);
  // The third number is the message port. It is 0 here because the option text names no MsgPort,
  // and 7101 for the controller service, whose text does.
  EXPECT_EQ(CCubeLibrary::Instance().SerialServiceAddress(), (SERVICE_ADDRESS{"10.1.1.1", 7000, 0}));
  EXPECT_EQ(CCubeLibrary::Instance().ControllerServiceAddress(), (SERVICE_ADDRESS{"10.1.1.2", 7100, 7101}));
  EXPECT_EQ(funcs.CubeSdkUninit(), kLibraryOk);

  // The options loaded earlier are dropped and their file removed, so the second Open finds
  // neither.
  ReleaseDefaultOptions();
  fs::remove(temp.Path() / "SERVERCONFIG.xml");
  ASSERT_EQ(dll.Open(), kLibraryOk) << "without the options the defaults serve";
  EXPECT_EQ(CCubeLibrary::Instance().SerialServiceAddress(), (SERVICE_ADDRESS{"127.0.0.1", 5962, 0}));
  RESULT_ITEM item;
  // No fake was put in the table, and the wall name is unknown. The error code therefore comes
  // from the library itself.
  EXPECT_EQ(funcs.CloseAllLspWnd("none", item), (RESULT_PAIR{0x1009, 0x30001})) << "the table reaches the library";
  funcs.CubeSdkUninit();
}

TEST_F(CubeSdkDll, OfflineModeAnswersWithoutTheLibrary) {
  GoOffline();
  // The comma operator counts the call and then returns kFailed, so a slot reached by mistake
  // shows both in the count and in the result.
  funcs.SetWndPosition = [](const std::string&, CUBE_OPEN_WND_PARAM&, RESULT_ITEM&) { return ++calls.count, kFailed; };
  funcs.MoveLspWnd = [](const std::string&, CUBE_MOVE_WND_PARAM&, RESULT_ITEM&) { return ++calls.count, kFailed; };
  funcs.CloseLspWnd = [](const std::string&, std::int32_t, const CUBE_POSITION_LIST&, RESULT_ITEM&) {
    return ++calls.count, kFailed;
  };
  funcs.CloseAllLspWnd = [](const std::string&, RESULT_ITEM&) { return ++calls.count, kFailed; };
  funcs.WinImageOperate = [](const std::string&, std::int32_t, const CUBE_POSITION_LIST&, const std::string&,
                             RESULT_ITEM&) { return ++calls.count, kFailed; };
  funcs.SetSignal = [](const std::string&, CUBE_POSITION, std::uint8_t, std::uint8_t, CUBE_SETSIGNAL_PARAM,
                       RESULT_ITEM&) { return ++calls.count, kFailed; };
  funcs.EndWallBatch = [](const std::string&, bool, CUBE_POSITION_SET&) { return ++calls.count, kFailed; };
  funcs.GetCubeResolutionInfo = [](const std::string&, bool, std::int32_t, SIGNAL_RESOLUTION_INFO& info) {
    // Differs from the 9 the caller starts with, so a link count that was copied back would be
    // noticed.
    info.linkCount = 2;
    return ++calls.count, kFailed;
  };

  std::int32_t windowId = 7;
  WND_RECT rect{1, 2, 3, 4};
  const std::vector<GRID_POINT> units{{0, 0}};
  struct Case {
    const char* operation;
    std::function<RESULT_PAIR(RESULT_ITEM&)> call;
  };
  const std::vector<Case> cases = {
      {"SetWndPosition", [&](RESULT_ITEM& item) { return dll.SetWndPosition("W", windowId, {{0, 0, 1, 1}}, 33, 10, item, rect); }},
      {"MoveLspWnd", [&](RESULT_ITEM& item) { return dll.MoveLspWnd("W", 7, units, {}, 10, item, rect); }},
      {"CloseLspWnd", [&](RESULT_ITEM& item) { return dll.CloseLspWnd("W", 7, units, item); }},
      {"CloseAllLspWnd", [&](RESULT_ITEM& item) { return dll.CloseAllLspWnd("W", item); }},
      {"WinImageOperate", [&](RESULT_ITEM& item) { return dll.WinImageOperate("W", 7, units, "WinImageShow", item); }},
      {"WinImageSetTop", [&](RESULT_ITEM& item) { return dll.WinImageSetTop("W", 7, units, item); }},
      {"WinImageShow", [&](RESULT_ITEM& item) { return dll.WinImageShow("W", 7, units, item); }},
      {"WinImageActivate", [&](RESULT_ITEM& item) { return dll.WinImageActivate("W", 7, true, units, item); }},
      {"SetSignal", [&](RESULT_ITEM& item) { return dll.SetSignal("W", {0, 0}, 1, 2, true, false, 10, 7, item); }},
  };
  // Offline success is reported twice, as the return value and in the item, and a caller may look
  // at either.
  for (const Case& c : cases) {
    RESULT_ITEM item;
    EXPECT_EQ(c.call(item), (RESULT_PAIR{0, 0x10001})) << c.operation;
    EXPECT_EQ(item.result, (RESULT_PAIR{0, 0x10001})) << c.operation;
  }
  // A slot's answer is normally copied back into the id and the rectangle. Offline they must keep
  // the caller's values.
  EXPECT_EQ(windowId, 7);
  EXPECT_EQ(rect, (WND_RECT{1, 2, 3, 4}));

  // A final batch would empty this set if it went through the slot, so its unchanged content shows
  // that the offline check comes first.
  CUBE_POSITION_SET set{{1, 1}};
  EXPECT_EQ(dll.EndWallBatch("W", true, set), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(set, (CUBE_POSITION_SET{{1, 1}})) << "the caller's set is left as it was";
  std::uint8_t links = 9;
  EXPECT_EQ(dll.GetCubeResolutionInfo("U", 6, true, links), (RESULT_PAIR{0, 0x10001}));
  EXPECT_EQ(links, 9);
  EXPECT_EQ(calls.count, 0) << "no slot was called";
}

TEST_F(CubeSdkDll, FinalBatchEmptiesTheCallersSetWhateverTheSlotDid) {
  funcs.EndWallBatch = [](const std::string& wall, bool final, CUBE_POSITION_SET& units) {
    calls.wall = wall;
    calls.flag = final;
    calls.handed = units;
    // The slot changes the set it was handed and then fails. In a final batch the caller's set
    // must come back empty despite both.
    units.insert({2, 2});
    return calls.answer;
  };
  CUBE_POSITION_SET set{{0, 1}};
  EXPECT_EQ(dll.EndWallBatch("W", true, set), kFailed);
  EXPECT_EQ(calls.handed, (CUBE_POSITION_SET{{0, 1}}));
  EXPECT_TRUE(set.empty());

  // Without the final flag the slot gets an empty set instead of {0, 1}. What it puts there is
  // merged afterwards: {0, 1} and {2, 2}.
  set = {{0, 1}};
  calls.answer = kLibraryOk;
  EXPECT_EQ(dll.EndWallBatch("W", false, set), kLibraryOk);
  EXPECT_TRUE(calls.handed.empty()) << "a batch that is not final starts from an empty set";
  EXPECT_EQ(set, (CUBE_POSITION_SET{{0, 1}, {2, 2}})) << "the library's positions are added";
}

TEST_F(CubeSdkDll, WindowRecordsAreBuiltFromTheEnginesArguments) {
  funcs.SetWndPosition = [](const std::string&, CUBE_OPEN_WND_PARAM& param, RESULT_ITEM&) {
    calls.open = param;
    // The slot writes its results into the parameter record, and the wrapper has to carry them
    // from there to the caller's variables.
    param.windowId = 42;
    param.rect = {1920, 0, 1920, 1080};
    return calls.answer;
  };
  funcs.MoveLspWnd = [](const std::string&, CUBE_MOVE_WND_PARAM& param, RESULT_ITEM&) {
    calls.move = param;
    param.windowId = 43;
    param.rect = {0, 0, 3840, 1080};
    return calls.answer;
  };
  std::int32_t windowId = 5;
  WND_RECT rect{10, 20, 30, 40};
  RESULT_ITEM item;
  // {column, row, input, flag}: the same unit twice keeps the later input.
  const std::vector<CUBE_UNIT_INPUT_ITEM> inputs{{1, 0, 3, 1}, {2, 1, 4, 0}, {1, 0, 6, 0}};
  EXPECT_EQ(dll.SetWndPosition("W", windowId, inputs, 33, 11, item, rect), kFailed);
  EXPECT_EQ(calls.open.windowId, 5);
  EXPECT_EQ(calls.open.rect, (WND_RECT{10, 20, 30, 40}));
  EXPECT_EQ(calls.open.style, 33);
  EXPECT_EQ(calls.open.resolution, 11);
  // Keys are {row, column} and values {input, flag}. The items {1, 0, 3, 1} and {1, 0, 6, 0} share
  // the key {0, 1}, where the second replaces the first and leaves {6, 0}.
  EXPECT_EQ(calls.open.unitInputs, (CUBE_UNIT_INPUT_MAP{{{0, 1}, {6, 0}}, {{1, 2}, {4, 0}}}));
  EXPECT_EQ(windowId, 42) << "copied back whatever the result";
  EXPECT_EQ(rect, (WND_RECT{1920, 0, 1920, 1080}));

  EXPECT_EQ(dll.MoveLspWnd("W", 9, {{2, 1}, {0, 3}}, inputs, 12, item, rect), kFailed);
  EXPECT_EQ(calls.move.routeUnits, (CUBE_POSITION_LIST{{1, 2}, {3, 0}})) << "{y, x} in the given order";
  EXPECT_EQ(calls.move.windowId, 9);
  // The rectangle is input and output at once: the move starts from what SetWndPosition left in it
  // and then overwrites it.
  EXPECT_EQ(calls.move.rect, (WND_RECT{1920, 0, 1920, 1080}));
  EXPECT_EQ(rect, (WND_RECT{0, 0, 3840, 1080}));
}

TEST_F(CubeSdkDll, WindowImageAndSignalOperationsLeaveTheOutcomeInTheItem) {
  funcs.WinImageOperate = [](const std::string&, std::int32_t id, const CUBE_POSITION_LIST& units,
                             const std::string& operation, RESULT_ITEM& item) {
    calls.number = id;
    calls.units = units;
    calls.operation = operation;
    // The slot itself writes the outcome into the item, as well as returning it.
    item.result = calls.answer;
    return calls.answer;
  };
  funcs.SetSignal = [](const std::string&, CUBE_POSITION unit, std::uint8_t input, std::uint8_t, CUBE_SETSIGNAL_PARAM param,
                       RESULT_ITEM& item) {
    calls.position = unit;
    calls.number = input;
    calls.signal = param;
    item.result = calls.answer;
    return calls.answer;
  };
  struct Case {
    const char* operation;
    std::function<RESULT_PAIR(RESULT_ITEM&)> call;
  };
  const std::vector<GRID_POINT> units{{3, 1}};
  // Here the first column is the operation text expected at the slot. WinImageActivate has no text
  // of its own: its flag chooses between WinImageActive and WinImageStop.
  const std::vector<Case> cases = {
      {"WinImageSetTop", [&](RESULT_ITEM& item) { return dll.WinImageSetTop("W", 8, units, item); }},
      {"WinImageShow", [&](RESULT_ITEM& item) { return dll.WinImageShow("W", 8, units, item); }},
      {"WinImageActive", [&](RESULT_ITEM& item) { return dll.WinImageActivate("W", 8, true, units, item); }},
      {"WinImageStop", [&](RESULT_ITEM& item) { return dll.WinImageActivate("W", 8, false, units, item); }},
  };
  for (const Case& c : cases) {
    RESULT_ITEM item;
    // The wrapper returns success although the slot returned kFailed. A caller that wants the real
    // outcome has to read item.result.
    EXPECT_EQ(c.call(item), kLibraryOk) << c.operation;
    EXPECT_EQ(item.result, kFailed) << c.operation;
    EXPECT_EQ(calls.operation, c.operation);
    EXPECT_EQ(calls.units, (CUBE_POSITION_LIST{{1, 3}}));
  }
  RESULT_ITEM item;
  EXPECT_EQ(dll.SetSignal("W", {4, 2}, 5, 1, true, false, 12, 77, item), kLibraryOk);
  EXPECT_EQ(item.result, kFailed);
  // Grid points are given as {x, y} and cube positions as {row, column}, so {4, 2} arrives as {2,
  // 4}.
  EXPECT_EQ(calls.position, (CUBE_POSITION{2, 4}));
  EXPECT_EQ(calls.number, 5);
  EXPECT_EQ(calls.signal.resolution, 12);
  EXPECT_TRUE(calls.signal.firstFlag);
  EXPECT_FALSE(calls.signal.secondFlag);
  EXPECT_EQ(calls.signal.windowId, 77);
}

TEST_F(CubeSdkDll, ResolutionQueryReportsTheLinkCountEvenWhenItFails) {
  funcs.GetCubeResolutionInfo = [](const std::string&, bool flag, std::int32_t type, SIGNAL_RESOLUTION_INFO& info) {
    calls.flag = flag;
    calls.number = type;
    // A failing slot leaves the count alone, so the 1 expected below is the wrapper's own value
    // for a failed query.
    if (calls.answer.code == 0) info.linkCount = 2;
    return calls.answer;
  };
  std::uint8_t links = 0;
  // 0x106 keeps its low byte, 0x06, so the slot sees 6.
  EXPECT_EQ(dll.GetCubeResolutionInfo("U", 0x106, true, links), kFailed);
  EXPECT_EQ(links, 1);
  EXPECT_FALSE(calls.flag) << "the rule flag is negated";
  EXPECT_EQ(calls.number, 6) << "the input type is cut to 8 bits";
  calls.answer = kLibraryOk;
  EXPECT_EQ(dll.GetCubeResolutionInfo("U", 6, false, links), kLibraryOk);
  EXPECT_EQ(links, 2);
}

TEST_F(CubeSdkDll, ModelsAreCopiedOnlyOnSuccess) {
  // The list starts with one record, to show that a failed query neither clears nor changes it.
  std::vector<CUBE_MODEL_RECORD> models{CUBE_MODEL_RECORD{1, "kept"}};
  funcs.EnumCubeModels = [](CUBE_MODEL_REFS&) { return calls.answer; };
  EXPECT_EQ(dll.EnumCubeModels(models), kFailed);
  ASSERT_EQ(models.size(), 1u);
  EXPECT_EQ(models[0].model, "kept");

  // Open also replaces the failing fake set above, so the next query reaches the library.
  ASSERT_EQ(dll.Open(), kLibraryOk);
  ASSERT_EQ(dll.EnumCubeModels(models), kLibraryOk);
  // The library is shut down before the records are read. The list holds them by value, so they
  // stay usable.
  funcs.CubeSdkUninit();
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[1], (CUBE_MODEL_RECORD{255, "T-707", "LCD", "Kelto", "false", 10000, 2000, 1920, 1080}));
}

TEST_F(CubeSdkDll, WallsAreHandedOverAsCubeEntries) {
  funcs.AddCubeWall = [](const std::string& wall, std::int32_t rows, std::int32_t columns,
                         const std::vector<CUBE_ENTRY>& entries, CUBE_POSITION sync) {
    calls.wall = wall;
    // Packs two numbers into one field: 2 rows and 3 columns give 203, and swapped arguments would
    // give 302.
    calls.number = rows * 100 + columns;
    calls.entries = entries;
    calls.position = sync;
    return kLibraryOk;
  };
  auto unit = std::make_shared<BASE_CUBE_RESOURCE>();
  unit->oid = "ZEMB_UNIT.1";
  unit->index = {2, 1};
  unit->model = "T-707";
  unit->ctrlstring = "Kelto://127.0.0.1/COM=3";
  unit->engine = "GH60";
  unit->mcu = "1.02.03";
  unit->fpga = "2.00.01";
  unit->flash = "PROC";
  // The null unit is skipped, so one entry is expected from a list of two.
  ASSERT_EQ(dll.AddCubeWall({unit, nullptr}, "ZEMB_VWALL.1", 2, 3, {4, 5}), kLibraryOk);
  EXPECT_EQ(calls.wall, "ZEMB_VWALL.1");
  EXPECT_EQ(calls.number, 203);
  EXPECT_EQ(calls.position, (CUBE_POSITION{5, 4}));
  ASSERT_EQ(calls.entries.size(), 1u);
  // The index {2, 1} is {x, y}, and the entry holds the row first: 1, then 2. The four version
  // texts follow in the order engine, mcu, fpga, flash.
  EXPECT_EQ(calls.entries[0], (CUBE_ENTRY{"ZEMB_UNIT.1", 1, 2, "T-707", "Kelto://127.0.0.1/COM=3",
                                          {"GH60", "1.02.03", "2.00.01", "PROC"}}));
}

TEST_F(CubeSdkDll, ChannelDescriptionFillsTheHardwareRecord) {
  funcs.GetCubeChannelProperty = [](const std::string&, CUBE_POSITION unit, CUBE_CHANNEL_PROPERTY_INFO& info) {
    calls.position = unit;
    info.version = {"main", "mcu", "proc", "board"};
    // Each channel number leads to its supported types and a description. In the port tables
    // below, a port number leads to the available inputs and then the supported types.
    info.channels = {{0, {{6, 7}, "DVI"}}, {3, {{20}, "LOOP"}}};
    info.firstPorts = {{1, {{0, 3}, {6}}}};
    info.secondPorts = {{2, {{0}, {7}}}};
    info.thirdPorts = {{3, {{3}, {20}}}, {4, {{}, {1}}}};
    return calls.answer;
  };
  CUBE_HARDWAREINFO info;
  // The slot has filled the whole record by now and still fails. Only the result may be copied, or
  // the caller would take the rest for valid data.
  EXPECT_EQ(dll.GetCubeChannelProperty("W", {2, 1}, info), kFailed);
  EXPECT_EQ(info.result, kFailed);
  EXPECT_TRUE(info.inport.empty()) << "only the result on failure";
  EXPECT_TRUE(info.engine.empty());

  calls.answer = kLibraryOk;
  ASSERT_EQ(dll.GetCubeChannelProperty("W", {2, 1}, info), kLibraryOk);
  EXPECT_EQ(calls.position, (CUBE_POSITION{1, 2}));
  EXPECT_EQ(info.x, 2);
  EXPECT_EQ(info.y, 1);
  // One comparison covers four fields. The library's third text, "proc", must land in fpga and its
  // fourth, "board", in flash.
  EXPECT_EQ(info.engine + info.mcu + info.fpga + info.flash, "mainmcuprocboard");
  ASSERT_EQ(info.inport.size(), 2u);
  // Channels come out in the order of their numbers, so 3 is the second entry. The index in the
  // list is not the channel number.
  EXPECT_EQ(info.inport[1].logicno, 3);
  EXPECT_EQ(info.inport[1].desc, "LOOP");
  EXPECT_EQ(info.inport[0].support, (NumberSet{6, 7}));
  ASSERT_EQ(info.outport.size(), 1u);
  EXPECT_EQ(info.outport[0].logicno, 1);
  EXPECT_EQ(info.outport[0].availableinput, (NumberSet{0, 3}));
  EXPECT_EQ(info.outport[0].support, (NumberSet{6}));
  ASSERT_EQ(info.wndchannel.size(), 1u) << "the second port table";
  EXPECT_EQ(info.wndchannel[0].logicno, 2);
  ASSERT_EQ(info.signalchannel.size(), 2u) << "the third port table";
  EXPECT_EQ(info.signalchannel[1].support, (NumberSet{1}));
}

}  // namespace
