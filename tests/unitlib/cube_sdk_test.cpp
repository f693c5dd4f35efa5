/*
 * Drives the library through funcs, its table of entry points, and looks at the effects through
 * Library(). The first tests need no working unit: they pin the results for unknown walls and
 * units, a missing controller link, and a start, stop and restart. The last one puts
 * RecordingEngine in place of the wall engine, so that what an entry does before and after the
 * engine call can be told apart. Results travel twice, as the returned pair and in the caller's
 * RESULT_ITEM, and the tests compare both where an entry fills the item.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "server/alarm_records.h"
#include "unitlib/unitless_wall_engine.h"
#include "unitproto/cube_results.h"

namespace {

// Both failures come from the same module, 0x30001, and differ in the code alone, so a test that
// expects one of them also proves which lookup failed.
constexpr RESULT_PAIR kUnknownWall{0x1009, 0x30001};
constexpr RESULT_PAIR kUnknownUnit{0x100c, 0x30001};

using CubeSdkTable = LibraryTest;

// Reads the struct of function pointers as a plain array, so that a failure can name the slot by
// its index.
TEST_F(CubeSdkTable, FillsEverySlot) {
  const auto* slots = reinterpret_cast<void* const*>(&funcs);
  // The cast above holds only while the struct is nothing but pointers. An entry added without
  // raising kCubeSdkSlotCount stops the build here instead of going unchecked in the loop.
  static_assert(sizeof(CUBE_SDK_FUNCS) == kCubeSdkSlotCount * sizeof(void*));
  for (int slot = 0; slot < kCubeSdkSlotCount; ++slot) EXPECT_NE(slots[slot], nullptr) << "slot " << slot;
}

// Every entry that takes a wall, called with a wall that is not registered: its result, and what it writes
// into the result item where it has one (the item's operation name, or nullopt when the entry has no item).
TEST_F(CubeSdkTable, UnknownWallInEveryWallSlot) {
  // This name is never given to AddWall(), so each call below has to fail at the wall lookup,
  // before its other arguments matter.
  const std::string wall = "ZEMB_VWALL.none";
  CUBE_POSITION unit{0, 1};
  CUBE_TEXT_PAIR_LIST pairs{{"Luminance", "3"}};
  struct Case {
    const char* slot;
    std::optional<std::string> operation;
    // Takes the item by reference so that the loop can look at it after the call. Entries without
    // an item ignore it.
    std::function<RESULT_PAIR(RESULT_ITEM&)> call;
  };
  // The expected operation is not always the entry's own name: CloseAllLspWnd reports as
  // CloseLspWnd, GetChannelParamEx as GetChannelParam, and WinImageOperate under the operation
  // text it was passed. SwitchLoop sets no name itself, so the caller's stays.
  const std::vector<Case> cases = {
      {"2 BeginWallBatch", {}, [&](RESULT_ITEM&) { return funcs.BeginWallBatch(wall, true); }},
      {"3 EndWallBatch", {}, [&](RESULT_ITEM&) {
         CUBE_POSITION_SET units{unit};
         const RESULT_PAIR r = funcs.EndWallBatch(wall, true, units);
         EXPECT_EQ(units, CUBE_POSITION_SET{unit}) << "the set is left as it was";
         return r;
       }},
      {"9 GetCubeChannelProperty", {}, [&](RESULT_ITEM&) {
         CUBE_CHANNEL_PROPERTY_INFO info;
         return funcs.GetCubeChannelProperty(wall, unit, info);
       }},
      {"10 SetWndPosition", "SetWndPosition", [&](RESULT_ITEM& item) {
         // The window number and the rectangle are also outputs: an engine's answer is written
         // back into them. A wall that is not found must leave both as the caller set them.
         CUBE_OPEN_WND_PARAM param;
         param.windowId = 17;
         param.rect = {1, 2, 3, 4};
         const RESULT_PAIR r = funcs.SetWndPosition(wall, param, item);
         EXPECT_EQ(param.windowId, 17);
         EXPECT_EQ(param.rect, (WND_RECT{1, 2, 3, 4}));
         return r;
       }},
      {"11 MoveLspWnd", "MoveLspWnd", [&](RESULT_ITEM& item) {
         CUBE_MOVE_WND_PARAM param;
         param.rect = {1, 2, 3, 4};
         const RESULT_PAIR r = funcs.MoveLspWnd(wall, param, item);
         EXPECT_EQ(param.rect, (WND_RECT{1, 2, 3, 4}));
         return r;
       }},
      {"12 CloseLspWnd", "CloseLspWnd", [&](RESULT_ITEM& item) { return funcs.CloseLspWnd(wall, 3, {unit}, item); }},
      {"13 CloseAllLspWnd", "CloseLspWnd", [&](RESULT_ITEM& item) { return funcs.CloseAllLspWnd(wall, item); }},
      {"14 GetChannelParamEx", "GetChannelParam", [&](RESULT_ITEM& item) {
         std::string text = "kept";
         const RESULT_PAIR r = funcs.GetChannelParamEx(wall, unit, 0, text, item);
         EXPECT_EQ(text, "kept");
         return r;
       }},
      {"15 SetChannelParam", "SetChannelParam",
       [&](RESULT_ITEM& item) { return funcs.SetChannelParam(wall, unit, 0, pairs, item); }},
      {"16 GetChannelParam", "GetChannelParam", [&](RESULT_ITEM& item) {
         CUBE_TEXT_PAIR_LIST values;
         const RESULT_PAIR r = funcs.GetChannelParam(wall, unit, 0, values, item);
         EXPECT_TRUE(values.empty());
         return r;
       }},
      {"17 LoadChannelParam", "LoadChannelParam",
       [&](RESULT_ITEM& item) { return funcs.LoadChannelParam(wall, unit, 0, pairs, item); }},
      {"18 EnumCubeParamNames", {}, [&](RESULT_ITEM&) {
         std::vector<std::string> names;
         const RESULT_PAIR r = funcs.EnumCubeParamNames(wall, 0, 0, names);
         EXPECT_TRUE(names.empty());
         return r;
       }},
      {"20 ExecCubeOperation", {}, [&](RESULT_ITEM&) {
         std::vector<CUBE_INFO_REQUEST> requests(1);
         RESULT_LIST results;
         const RESULT_PAIR r = funcs.ExecCubeOperation(wall, "unit", requests, results);
         EXPECT_TRUE(results.empty());
         return r;
       }},
      {"21 SetUnitOptions", {}, [&](RESULT_ITEM&) {
         RESULT_LIST results;
         const RESULT_PAIR r = funcs.SetUnitOptions(wall, "", pairs, results);
         EXPECT_TRUE(results.empty());
         return r;
       }},
      {"22 SwitchInner", "SwitchInner", [&](RESULT_ITEM& item) { return funcs.SwitchInner(wall, unit, 1, 2, 3, item); }},
      {"23 SwitchLoop", "given by the caller",
       [&](RESULT_ITEM& item) { return funcs.SwitchLoop(wall, unit, 5, 1, item); }},
      {"24 ReleaseInner", "ReleaseInner", [&](RESULT_ITEM& item) { return funcs.ReleaseInner(wall, unit, 5, 0, item); }},
      {"25 ReleaseLoop", "ReleaseLoop", [&](RESULT_ITEM& item) { return funcs.ReleaseLoop(wall, unit, 5, 0, item); }},
      {"27 WinImageOperate", "WinImageShow",
       [&](RESULT_ITEM& item) { return funcs.WinImageOperate(wall, 5, {unit}, "WinImageShow", item); }},
      {"28 SetQEBLoopConfiguration", "SetQEBLoopConfiguration", [&](RESULT_ITEM& item) {
         const RESULT_PAIR r = funcs.SetQEBLoopConfiguration(wall, {{unit, 1}}, item);
         EXPECT_TRUE(item.children.empty());
         return r;
       }},
      {"29 SetSignal", "SetSignal",
       [&](RESULT_ITEM& item) { return funcs.SetSignal(wall, unit, 1, 2, CUBE_SETSIGNAL_PARAM{}, item); }},
  };
  for (const Case& c : cases) {
    RESULT_ITEM item;
    // A marker that no entry writes: if it is still there after the call, the entry left the name
    // alone, which is what the SwitchLoop row expects.
    item.name = "given by the caller";
    EXPECT_EQ(c.call(item), kUnknownWall) << c.slot;
    // Rows with nullopt are held to the returned pair only, as their entries never see this item.
    if (c.operation) {
      EXPECT_EQ(item.name, *c.operation) << c.slot;
      EXPECT_EQ(item.result, kUnknownWall) << c.slot;
      EXPECT_EQ(item.targettype, 0x1007) << c.slot;
    }
  }
  // Removal is the exception among the wall entries: it answers kOk for a wall that is not there,
  // so a caller may repeat it.
  EXPECT_EQ(funcs.RemoveCubeWall(wall), kOk) << "removing an unknown wall succeeds";
}

// The wall and one unit are registered, so the failure comes from the unit's own name. Both
// queries look the unit up by that name and take no wall.
TEST_F(CubeSdkTable, UnknownUnitInTheUnitSlots) {
  AddWall("ZEMB_VWALL.1", {{"ZEMB_UNIT.1", 0, 0, "T-707", "Kelto://127.0.0.1/COM=1", {}}});
  std::string tree = "kept";
  EXPECT_EQ(funcs.GetCubeOperationTree("ZEMB_UNIT.none", 0, tree), kUnknownUnit);
  EXPECT_EQ(tree, "kept");
  SIGNAL_RESOLUTION_INFO info;
  EXPECT_EQ(funcs.GetCubeResolutionInfo("ZEMB_UNIT.none", true, 6, info), kUnknownUnit);
  EXPECT_EQ(info.resolution, 0);
  EXPECT_EQ(info.linkCount, 1) << "a failed query leaves the defaults";
}

// The wall is registered without units. SetSignal still succeeds for position {0, 0}, while
// SwitchInner needs the unit there and fails, so success from SetSignal does not show that a unit
// exists.
TEST_F(CubeSdkTable, KnownWallWithoutReachableUnits) {
  AddWall("ZEMB_VWALL.1");
  RESULT_ITEM item;
  EXPECT_EQ(funcs.SetSignal("ZEMB_VWALL.1", {0, 0}, 1, 2, CUBE_SETSIGNAL_PARAM{}, item), kOk);
  EXPECT_EQ(item.name, "SetSignal");
  EXPECT_EQ(item.result, kOk);
  EXPECT_EQ(funcs.SwitchInner("ZEMB_VWALL.1", {0, 0}, 1, 0, 0, item), kUnknownUnit);
  EXPECT_EQ(item.result, kUnknownUnit);

  // The entry appends to the list it is given: the one name put in here plus 27 parameter names
  // make the 28 expected below.
  std::vector<std::string> names{"already there"};
  ASSERT_EQ(funcs.EnumCubeParamNames("ZEMB_VWALL.1", 0, 0, names), kOk);
  ASSERT_EQ(names.size(), 28u);
  EXPECT_EQ(names[1], "AbnormaljointHSizeH8") << "upper-case letters sort before lower-case ones";
  EXPECT_EQ(names.back(), "VFrameAdjust");
  // Starts after the caller's own entry, which is not part of the sorted run: \"already there\"
  // begins with a lower-case letter and would sort behind the names that follow it.
  EXPECT_TRUE(std::is_sorted(names.begin() + 1, names.end()));

  EXPECT_EQ(funcs.RemoveCubeWall("ZEMB_VWALL.1"), kOk);
  // The same call succeeded above, so the new result comes from the removal alone. It also
  // replaces the result SwitchInner left in the item.
  EXPECT_EQ(funcs.SetSignal("ZEMB_VWALL.1", {0, 0}, 1, 2, CUBE_SETSIGNAL_PARAM{}, item), kUnknownWall);
}

// No link object is set here, so both queries answer the missing-link code, and the name handed in
// is not cleared.
TEST_F(CubeSdkTable, ControllerServiceSlotsWithoutALink) {
  EXPECT_EQ(funcs.QueryHestraService(), (RESULT_PAIR{0x100b, 0x30001}));
  std::string name = "kept";
  EXPECT_EQ(funcs.GetHestraSystemName(3, name), (RESULT_PAIR{0x100b, 0x30001}));
  EXPECT_EQ(name, "kept");
}

TEST_F(CubeSdkTable, ModelsAreHandedOutAsReferencesToTheTable) {
  CUBE_MODEL_REFS models;
  ASSERT_EQ(funcs.EnumCubeModels(models), kOk);
  ASSERT_EQ(models.size(), 2u);
  EXPECT_EQ(models[0]->model, "T-702");
  EXPECT_EQ(models[1]->model, "T-707");
  // Compares addresses, not contents: a copy of the model with equal fields would fail here.
  EXPECT_EQ(models[0], &Library().ModelTable().at("T-702"));
  EXPECT_EQ(models[1]->type, "LCD");
  EXPECT_EQ(models[1]->link, "Kelto");
  EXPECT_EQ(models[1]->flag, "false");
  EXPECT_EQ(models[1]->width, 1920);
  EXPECT_EQ(models[1]->height, 1080);
  EXPECT_EQ(models[1]->firstNumber, 10000);
  EXPECT_EQ(models[1]->secondNumber, 2000);
}

// Keys the library does not know answer kOk and leave the text alone, so a caller cannot tell them
// from success by the result. \"MISC\" counts as unknown for its case; \"misc\" is known and fails
// because there is no configuration file to read.
TEST_F(CubeSdkTable, PluginDataKeys) {
  std::string data = "kept";
  EXPECT_EQ(funcs.GetPluginData("unknown", data), kOk);
  EXPECT_EQ(funcs.GetPluginData("MISC", data), kOk) << "keys compare with case";
  EXPECT_EQ(data, "kept");
  EXPECT_EQ(funcs.SetPluginData("unknown", "<x/>"), kOk);
  // The value is not checked as XML on the way in: text that cannot be parsed, and an empty one on
  // the next line, are both accepted.
  EXPECT_EQ(funcs.SetPluginData("auto_exec_show_mode", "not xml"), kOk);
  EXPECT_EQ(funcs.SetPluginData("cancel_screen_protect", ""), kOk);
  EXPECT_EQ(funcs.GetPluginData("misc", data), (RESULT_PAIR{0x1039, 0x30001})) << "no configuration file";
  EXPECT_EQ(data, "kept");
}

TEST_F(CubeSdkTable, HostNoticesGoToTheRegisteredRoutine) {
  // Static because the routine below captures nothing and can reach no local of the test. It
  // outlives a run, so it is cleared first in case the test is repeated in one process.
  static std::vector<std::string> notices;
  notices.clear();
  Library().NotifyHost("before");  // the routine that does nothing
  ASSERT_EQ(funcs.RegisterHostCallbacks(nullptr, [](const std::string& text, const EVENT_INFO& notice) {
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(notice.DeviceType, 0x1007);
    notices.push_back(notice.MsgDescb);
  }), kOk);
  Library().NotifyHost("AutoScreenProtect_End");
  // A null routine puts the silent default back, which is why \"after\" does not arrive. It also
  // keeps later tests from calling into this one's list.
  funcs.RegisterHostCallbacks(nullptr, nullptr);
  Library().NotifyHost("after");
  EXPECT_EQ(notices, std::vector<std::string>{"AutoScreenProtect_End"});
}

// The fixture started the library without addresses, so these are the built-in defaults. The
// serial service has no message port and carries 0 in its place.
TEST_F(CubeSdkTable, InitialisationKeepsDefaultAddresses) {
  EXPECT_EQ(Library().ControllerServiceAddress(), (SERVICE_ADDRESS{"127.0.0.1", 5800, 5801}));
  EXPECT_EQ(Library().SerialServiceAddress(), (SERVICE_ADDRESS{"127.0.0.1", 5962, 0}));
  ASSERT_NE(Library().SerialClient(), nullptr);
  EXPECT_EQ(Library().SerialClient()->Port(), 5962);
  EXPECT_TRUE(Library().IsRunning());
  EXPECT_EQ(Library().ConfigFolder(), ConfigFolder());
}

TEST_F(CubeSdkTable, TheLaterAddressOfAKindWins) {
  // The fixture has already started the library, so it is stopped before each start with new
  // addresses.
  funcs.CubeSdkUninit();
  Start({"Kelto://10.0.0.1:6000", "Hestra://10.0.0.2:7000/MsgPort=7001", "Kelto://10.0.0.3:6001",
         "Quelt://10.0.0.9:1", "Hestra://10.0.0.4"});
  EXPECT_EQ(Library().SerialServiceAddress(), (SERVICE_ADDRESS{"10.0.0.3", 6001, 0}));
  // A later address replaces the earlier one whole. The last Hestra text names no ports, so 5800
  // and 5801 apply, and nothing of 7000 and 7001 is carried over. The Quelt address, of unknown
  // kind, changes neither service.
  EXPECT_EQ(Library().ControllerServiceAddress(), (SERVICE_ADDRESS{"10.0.0.4", 5800, 5801}));
  ASSERT_NE(Library().SerialClient(), nullptr);
  EXPECT_EQ(Library().SerialClient()->Host(), "10.0.0.3");

  funcs.CubeSdkUninit();
  Start({"Kelto://10.0.0.5"});
  EXPECT_EQ(Library().SerialServiceAddress(), (SERVICE_ADDRESS{"10.0.0.5", 5800, 0}))
      << "an address without a port takes the URL's default port";
  EXPECT_EQ(Library().SerialClient()->Port(), 5800);

  funcs.CubeSdkUninit();
  // Without \"://\" the parser reports the kind and nothing else, so even the host in the text is
  // dropped for 127.0.0.1. Compare the case above, where \"://\" without a port gives 5800 and not
  // 5962.
  Start({"Kelto:10.0.0.6"});  // no "://": the serial service's own defaults
  EXPECT_EQ(Library().SerialServiceAddress(), (SERVICE_ADDRESS{"127.0.0.1", 5962, 0}));
}

TEST_F(CubeSdkTable, RestartRebuildsTheSameTables) {
  AddWall("ZEMB_VWALL.1");
  // Copies, not references: the library rebuilds its tables at the restart, and a reference would
  // compare the new table with itself.
  const CUBE_PARAM_TABLE params = Library().ParamTable();
  const CUBE_COMMAND_TABLE commands = Library().CommandTable();
  const CUBE_MODEL_TABLE models = Library().ModelTable();
  const LIBRARY_SETTINGS_MAP settings = Library().Settings().Snapshot();

  ASSERT_EQ(funcs.CubeSdkUninit(), kOk);
  EXPECT_FALSE(Library().IsRunning());
  EXPECT_EQ(Library().SerialClient(), nullptr);
  // Stopping also forgets the registered walls, so a host has to add them again after a restart.
  EXPECT_FALSE(Library().Walls().Contains("ZEMB_VWALL.1"));

  Start();
  EXPECT_TRUE(Library().IsRunning());
  EXPECT_NE(Library().SerialClient(), nullptr) << "a new serial-service client";
  EXPECT_EQ(Library().ParamTable(), params);
  EXPECT_EQ(Library().EngineParamMap(), params);
  EXPECT_EQ(Library().CommandTable(), commands);
  EXPECT_EQ(Library().ModelTable(), models);
  EXPECT_EQ(Library().Settings().Snapshot(), settings);
  // The tables must be replaced and not added to: entries appended by a repeated start would break
  // the comparison or the count of 102 below.
  Start();  // a second start without a stop
  EXPECT_EQ(Library().ParamTable(), params);
  EXPECT_EQ(Library().CommandTable().size(), 102u);
}

// Records what the engine saw of the result item when it ran, and answers a fixed result.
class RecordingEngine : public CUnitlessWallEngine {
 public:
  RecordingEngine() : CUnitlessWallEngine(CCubeLibrary::Instance()) {}
  // Fills in the window number and the rectangle although the answer is a failure, so that the
  // test can see whether the entry writes them back regardless of the result.
  RESULT_PAIR WallSetWndPosition(RESULT_ITEM& item, CUBE_OPEN_WND_PARAM_SDK& param, CUBE_WALL&,
                                 WND_RECT& applied) override {
    seenName = item.name;
    covered = param.coveredUnits;
    param.windowId = 99;
    applied = {1920, 0, 3840, 2160};
    return answer;
  }
  RESULT_PAIR WallMoveLspWnd(CUBE_WALL&, const CUBE_MOVE_WND_PARAM& param, WND_RECT& applied,
                             RESULT_ITEM& item) override {
    seenName = item.name;
    // Taken before applied is overwritten two lines down, as it is the value the entry passed in
    // that matters here.
    seenRect = applied;
    EXPECT_EQ(param.rect, (WND_RECT{5, 6, 7, 8}));
    applied = {0, 1080, 1920, 1080};
    return answer;
  }
  // The text put into detail is what the entry should hand on as the item's target.
  RESULT_PAIR WallSetChannelParam(CUBE_POSITION, const CUBE_TEXT_PAIR_LIST&, CUBE_WALL&, std::int32_t,
                                  std::string& detail) override {
    detail = "unit name";
    return answer;
  }
  RESULT_PAIR WallGetChannelParam(CUBE_WALL&, CUBE_POSITION, std::int32_t, int propertyFlag, std::string& detail,
                                  CUBE_TEXT_PAIR_LIST& values, std::string& propertyText) override {
    detail = "unit name";
    // One override serves two entries: GetChannelParamEx wants the property text and
    // GetChannelParam the pairs. Filling just the one asked for shows that each entry passes the
    // right flag.
    if (propertyFlag) propertyText = "<CubeChannelPropertyDesp/>";
    else values.push_back({"Luminance", "50"});
    return answer;
  }
  RESULT_PAIR WallReleaseInner(std::int32_t, CUBE_WALL&, CUBE_POSITION) override { return answer; }
  RESULT_PAIR WallSwitchLoop(CUBE_POSITION, CUBE_WALL&, std::int32_t, std::int32_t, RESULT_ITEM& item) override {
    seenName = item.name;
    seenKind = item.targettype;
    // Names the item itself, since SwitchLoop is the entry that leaves this to the engine.
    item.name = "SwitchLoop";
    return answer;
  }
  RESULT_PAIR WallSetQEBLoopConfiguration(CUBE_WALL&, const CUBE_LOOP_CONFIG&, RESULT_LIST& nested) override {
    // The nested result differs from the answer, so that the test can tell the child's result from
    // the item's own.
    nested.push_back(RESULT_ITEM{"unit", "", {1, 0x30006}, "ZEMB_UNIT.1", 0x1007, {}});
    return answer;
  }
  RESULT_PAIR WallSwitchInner(CUBE_POSITION, CUBE_WALL&, std::int32_t, std::int32_t, std::int32_t,
                              RESULT_ITEM&) override {
    // Stands for a fault deep in the engine. The entry has to catch it, or it would leave the
    // library and end the test with an exception.
    throw std::out_of_range("protocol_parse failed");
  }

  // A failure on purpose: it proves that outputs are passed on even when the call does not
  // succeed.
  RESULT_PAIR answer{0x102a, 0x30001};
  std::string seenName = "not called";
  std::int32_t seenKind = 0;
  // Starts at -1 so that the zeros expected later can only have come from the entry, not from a
  // field that was never written.
  WND_RECT seenRect{-1, -1, -1, -1};
  CUBE_POSITION_SET covered;
};

TEST_F(CubeSdkTable, EntriesReportIntoTheItemInTheirOwnOrder) {
  AddWall("ZEMB_VWALL.1");
  auto owned = std::make_unique<RecordingEngine>();
  // Taken before the move below, which hands the engine to the library. The reference stays good
  // while the library keeps that engine.
  RecordingEngine& engine = *owned;
  Library().SetWallEngine(std::move(owned));
  const RESULT_PAIR failed = engine.answer;

  CUBE_OPEN_WND_PARAM open;
  open.windowId = 4;
  open.rect = {1, 2, 3, 4};
  // Inputs are keyed by unit position. The entry derives the covered units from the keys, here {0,
  // 1} and {1, 2}, before it calls the engine.
  open.unitInputs = {{{0, 1}, {3, 1}}, {{1, 2}, {3, 0}}};
  RESULT_ITEM item;
  EXPECT_EQ(funcs.SetWndPosition("ZEMB_VWALL.1", open, item), failed);
  EXPECT_EQ(engine.seenName, "SetWndPosition") << "named before the engine runs";
  EXPECT_EQ(engine.covered, (CUBE_POSITION_SET{{0, 1}, {1, 2}}));
  EXPECT_EQ(open.windowId, 99) << "written back whatever the result";
  EXPECT_EQ(open.rect, (WND_RECT{1920, 0, 3840, 2160}));
  EXPECT_EQ(item.result, failed);

  CUBE_MOVE_WND_PARAM move;
  move.rect = {5, 6, 7, 8};
  EXPECT_EQ(funcs.MoveLspWnd("ZEMB_VWALL.1", move, item), failed);
  EXPECT_EQ(engine.seenRect, (WND_RECT{0, 0, 0, 0})) << "the engine fills a zeroed rectangle";
  EXPECT_EQ(move.rect, (WND_RECT{0, 1080, 1920, 1080}));

  // A fresh item before each of the following steps, so that a name or result left by the previous
  // entry cannot satisfy the checks.
  item = RESULT_ITEM{};
  EXPECT_EQ(funcs.SetChannelParam("ZEMB_VWALL.1", {0, 0}, 1, {}, item), failed);
  EXPECT_EQ(item.name, "SetChannelParam");
  EXPECT_EQ(item.target, "unit name");
  EXPECT_EQ(item.result, failed);
  EXPECT_EQ(item.targettype, 0x1007);

  item = RESULT_ITEM{};
  CUBE_TEXT_PAIR_LIST values;
  EXPECT_EQ(funcs.GetChannelParam("ZEMB_VWALL.1", {0, 0}, 1, values, item), failed);
  EXPECT_EQ(item.name, "GetChannelParam");
  EXPECT_EQ(item.target, "unit name");
  EXPECT_EQ(values, (CUBE_TEXT_PAIR_LIST{{"Luminance", "50"}}));
  std::string property;
  EXPECT_EQ(funcs.GetChannelParamEx("ZEMB_VWALL.1", {0, 0}, 1, property, item), failed);
  EXPECT_EQ(property, "<CubeChannelPropertyDesp/>");

  item = RESULT_ITEM{};
  EXPECT_EQ(funcs.ReleaseInner("ZEMB_VWALL.1", {0, 0}, 1, 0, item), failed);
  EXPECT_EQ(item.name, "ReleaseInner");
  EXPECT_EQ(item.result, failed);

  item = RESULT_ITEM{};
  // The engine records the name on entry, so finding \"caller\" there shows that SwitchLoop,
  // unlike SetWndPosition, did not set it first.
  item.name = "caller";
  EXPECT_EQ(funcs.SwitchLoop("ZEMB_VWALL.1", {0, 0}, 1, 2, item), failed);
  EXPECT_EQ(engine.seenName, "caller") << "the entry leaves the name to the engine";
  EXPECT_EQ(engine.seenKind, 0x1007);
  EXPECT_EQ(item.name, "SwitchLoop");

  item = RESULT_ITEM{};
  EXPECT_EQ(funcs.SetQEBLoopConfiguration("ZEMB_VWALL.1", {{{0, 0}, 1}}, item), failed);
  EXPECT_EQ(item.name, "SetQEBLoopConfiguration");
  // Asserted, not expected, because the next line reads the first child.
  ASSERT_EQ(item.children.size(), 1u);
  EXPECT_EQ(item.children[0].result, (RESULT_PAIR{1, 0x30006}));

  item = RESULT_ITEM{};
  EXPECT_EQ(funcs.SwitchInner("ZEMB_VWALL.1", {0, 0}, 1, 0, 0, item), (RESULT_PAIR{0x1018, 0x30001}))
      << "an exception inside the engine becomes a result";
  // The item gets the same pair as the caller, so an exception leaves no stale or empty result
  // behind.
  EXPECT_EQ(item.result, (RESULT_PAIR{0x1018, 0x30001}));
}

}  // namespace
