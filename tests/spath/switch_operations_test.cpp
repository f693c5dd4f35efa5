// What the switching operations record in a window request's callback context, and the check operations.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/option_file.h"
#include "server/default_options.h"
#include "spath/device_services.h"
#include "spath/switch_operations.h"
#include "spathgraph/callback_context.h"
#include "spathgraph/descriptions.h"
#include "test_support.h"

namespace {

using Pairs = std::map<std::int32_t, std::set<std::int32_t>>;

// A request's maps and the view on them.
struct Request {
  // The context holds addresses of this object's own members, so a Request must stay where it was
  // built: in a copy the context would still point at the tables of the first one.
  Request() {
    for (std::size_t i = 0; i < tables.size(); ++i) context.tables[i] = &tables[i];
    context.inputMarks = &marks;
  }
  std::array<SPATH_SWITCH_MAP, 7> tables;
  // Empty until an operation needs it. The context points at the shared pointer itself, so the
  // operation can create the map and leave it here.
  std::shared_ptr<SPATH_INPUT_MARK_MAP> marks;
  SPATH_CALLBACK_CONTEXT context;
};

// Every operation is called with the ports 3 and 7, so a recorded pair reads as 3 leading to the
// set {7}.
TEST(SwitchOperations, EachRecordsInItsTableAtItsUseCounts) {
  struct Case {
    SPathSwitchCallback operation;
    std::size_t table;
    const char* name;
    const char* key;        // the entry it records under
    std::int32_t useCount;
    // These are separate because the first-use operations differ at a later use: those for the
    // controller and loop tables still make an empty entry, while those for the processor and
    // interface tables leave no trace.
    bool entry, pair;       // the entry made, the pair added
  };
  // The processor table drops the prefix up to the bar, so "ip|ZEMB_PROCESSOR.p" records under the
  // processor itself, while the interface, loop and unit tables keep the whole name. The audio
  // twin is recorded by the first-use operation even at a count of 5.
  const Case cases[] = {
      {SwitchToControllerTable, 0, "ZEMB_MATRIX.m", "ZEMB_MATRIX.m", 2, true, true},
      {SwitchToControllerTableOnFirstUse, 0, "ZEMB_MATRIX.m", "ZEMB_MATRIX.m", 1, true, true},
      {SwitchToControllerTableOnFirstUse, 0, "ZEMB_MATRIX.m", "ZEMB_MATRIX.m", 2, true, false},
      {SwitchToProcessorTable, 1, "ip|ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p", 3, true, true},
      {SwitchToProcessorTableOnFirstUse, 1, "ip|ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p", 1, true, true},
      {SwitchToProcessorTableOnFirstUse, 1, "ip|ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p", 2, false, false},
      {SwitchToProcessorTableOnFirstUse, 1, "Audio|ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p", 5, true, true},
      {SwitchToProcessorTable, 1, "ZEMB_MATRIX.x", "ZEMB_MATRIX.x", 1, true, true},
      {SwitchToInterfaceTable, 3, "INTERFACE|u", "INTERFACE|u", 2, true, true},
      {SwitchToInterfaceTableOnFirstUse, 3, "INTERFACE|u", "INTERFACE|u", 1, true, true},
      {SwitchToInterfaceTableOnFirstUse, 3, "INTERFACE|u", "INTERFACE|u", 2, false, false},
      {SwitchToLoopTable, 4, "LOOP|u", "LOOP|u", 2, true, true},
      {SwitchToLoopTableOnFirstUse, 4, "LOOP|u", "LOOP|u", 1, true, true},
      {SwitchToLoopTableOnFirstUse, 4, "LOOP|u", "LOOP|u", 2, true, false},
      {SwitchToUnitTable, 5, "1|u", "1|u", 4, true, true},
  };
  for (const Case& c : cases) {
    // A fresh request for each case, so that an entry left by an earlier case cannot pass for this
    // one's.
    Request request;
    c.operation(c.name, 3, 7, c.useCount, &request.context);
    for (std::size_t table = 0; table < request.tables.size(); ++table) {
      if (table != c.table) {
        EXPECT_TRUE(request.tables[table].empty()) << c.name << " table " << table;
      }
    }
    const SPATH_SWITCH_MAP& recorded = request.tables[c.table];
    const auto entry = recorded.find(c.key);
    // Has to stop the test on a mismatch, because the next check reads through the iterator.
    ASSERT_EQ(entry != recorded.end(), c.entry) << c.name << " " << c.useCount;
    if (c.entry) {
      EXPECT_EQ(entry->second, c.pair ? (Pairs{{3, {7}}}) : Pairs{}) << c.name << " " << c.useCount;
    }
    // Without a context, or without the table in it, nothing is recorded and nothing breaks.
    c.operation(c.name, 3, 7, c.useCount, nullptr);
    SPATH_CALLBACK_CONTEXT empty;
    c.operation(c.name, 3, 7, c.useCount, &empty);
  }
}

TEST(SwitchOperations, InputMarksKeepTheLowSixteenBitsAtTheirCounts) {
  Request request;
  // A use count of 2 marks nothing; only a count of 1 does.
  MarkInputTaken("ZEMB_NDECOLLATOR.d", 0x01000005, 2, &request.context);
  ASSERT_TRUE(request.marks);  // made on first use, even when nothing is marked
  EXPECT_TRUE(request.marks->empty());
  MarkInputTaken("ZEMB_NDECOLLATOR.d", 0x01000005, 1, &request.context);
  MarkInputTaken("ZEMB_NDECOLLATOR.d", 0xF0010002, 1, &request.context);
  // The upper sixteen bits are cut off: 0x01000005 leaves 5 and 0xF0010002 leaves 2.
  EXPECT_EQ(request.marks->at("ZEMB_NDECOLLATOR.d"), (std::set<std::uint16_t>{2, 5}));
  MarkInputReleased("ZEMB_NDECOLLATOR.e", 9, 1, &request.context);
  EXPECT_FALSE(request.marks->count("ZEMB_NDECOLLATOR.e"));
  // Releasing marks at a count of 0, when no use is left, and not at 1. It adds the number to the
  // same map that taking an input uses.
  MarkInputReleased("ZEMB_NDECOLLATOR.e", 9, 0, &request.context);
  EXPECT_EQ(request.marks->at("ZEMB_NDECOLLATOR.e"), (std::set<std::uint16_t>{9}));
  MarkInputTaken("x", 1, 1, nullptr);
}

// Stands in for both device services at once and keeps only the last question asked, as text, so
// that a test can see which name, flag and channel reached it.
class RecordingDevices : public ISPathProcessorMgr, public ISPathCubeLibrary {
 public:
  RESULT_PAIR AddProcessor(const std::string&, const std::string&, const std::string&) override { return {}; }
  void RemoveProcessor(const std::string&) override {}
  std::int32_t GetChannelCounts(const std::string& name, std::int32_t port) override {
    asked = name + ":" + std::to_string(port);
    // Differs from the 1 that is given without a manager, so the two cases cannot be confused.
    return 6;
  }
  std::int32_t GetCubeResolutionInfo(const std::string& unit, std::int32_t flag, std::uint8_t channel) override {
    asked = unit + ":" + std::to_string(flag) + ":" + std::to_string(channel);
    // Only channel 11, the low byte 0x0B of the ports below, has the higher capability.
    return channel == 11 ? 2 : 1;
  }
  std::string asked;
};

class CheckOperations : public ::testing::Test {
 protected:
  // The services are set globally and point at a member of this fixture, so they must be cleared
  // before it is destroyed. The options and their file path are global too and would otherwise
  // carry over into later tests.
  void TearDown() override {
    SetSPathProcessorMgr(nullptr);
    SetSPathCubeLibrary(nullptr);
    ReleaseDefaultOptions();
    SetOptionFilePath(previousFile);
  }
  void GoOffline() {
    previousFile = GetOptionFilePath();
    SetOptionFilePath(temp.File("SERVERCONFIG.xml"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the options are loaded from it.
    std::ofstream(temp.File("SERVERCONFIG.xml"))
        << R"(<?xml version="1.0"?><serverconfig><config><item oid="@Develop-Offline-Debug" value="true"/>)"
        << "</config></serverconfig>\n";
    SetDefaultOptions();
    // A failure here leaves only GoOffline; the calling test goes on.
    ASSERT_TRUE(IsOffLineDebugEnabled());
  }

  test_support::TempFolder temp;
  // Read at construction, so TearDown restores the right path even for a test that never goes
  // offline.
  std::filesystem::path previousFile = GetOptionFilePath();
  RecordingDevices devices;
};

TEST_F(CheckOperations, CapacitiesComeFromTheDeviceLayer) {
  EXPECT_EQ(DistributorDefaultCallback(7), 2);
  EXPECT_EQ(FixedCapacityTwo("x", 1), 2);
  EXPECT_EQ(ProcessorChannelCount("10.0.0.1|ZEMB_PROCESSOR.p", 3), 1);  // no processor manager yet
  EXPECT_EQ(UnitSignalCapability("INTERFACE|ZEMB_UNIT.u", 0x10B), 1);  // no display-unit library yet
  SetSPathProcessorMgr(&devices);
  SetSPathCubeLibrary(&devices);
  // The address before the bar is removed and the manager is asked for the processor by its oid.
  EXPECT_EQ(ProcessorChannelCount("10.0.0.1|ZEMB_PROCESSOR.p", 3), 6);
  EXPECT_EQ(devices.asked, "ZEMB_PROCESSOR.p:3");
  // Only the low byte of the port is passed on as the channel: 0x0201010B asks for channel 11.
  EXPECT_EQ(UnitSignalCapability("INTERFACE|ZEMB_UNIT.u", 0x0201010B), 2);
  EXPECT_EQ(devices.asked, "ZEMB_UNIT.u:1:11");
  // All the channels of a node in one call: the library is asked for each, the unit named once.
  EXPECT_EQ(UnitInputCheck("INTERFACE|ZEMB_UNIT.u", {0x105, 0x10B, 0x20B}, true), (NumberSet{0x10B, 0x20B}));
  EXPECT_EQ(devices.asked, "ZEMB_UNIT.u:1:11");
  // With false the input check reports nothing, not even channel 11, which has the capability.
  EXPECT_EQ(UnitInputCheck("INTERFACE|ZEMB_UNIT.u", {0x10B}, false), NumberSet{});
  // Window channels (no bit 0x100) are flagged without asking.
  EXPECT_EQ(UnitLoopOutputCheck("LOOP|ZEMB_UNIT.u", {0x05, 0x102, 0x10B}, false), (NumberSet{0x05, 0x10B}));
  // The loop check asks with flag 0 where the input check asks with flag 1.
  EXPECT_EQ(devices.asked, "ZEMB_UNIT.u:0:11");
  // The last argument works the other way round here: the loop outputs are reported for false and
  // none for true, window channels included.
  EXPECT_EQ(UnitLoopOutputCheck("LOOP|ZEMB_UNIT.u", {0x05, 0x10B}, true), NumberSet{});
}

TEST_F(CheckOperations, OfflineTheUnitsAnswerWithoutTheLibrary) {
  GoOffline();
  // The library is installed on purpose, so that the empty record at the end proves it was passed
  // over and not merely absent.
  SetSPathCubeLibrary(&devices);
  EXPECT_EQ(UnitSignalCapability("INTERFACE|ZEMB_UNIT.u", 0x10B), 2);
  EXPECT_EQ(UnitSignalCapability("INTERFACE|ZEMB_UNIT.u", 0x10C), 1);
  EXPECT_EQ(UnitInputCheck("INTERFACE|ZEMB_UNIT.u", {0x10B, 0x10C}, true), NumberSet{0x10B});
  // Channel 3 is reported although the recording library would have answered 1 for it, so the
  // offline answer does not come from there.
  EXPECT_EQ(UnitLoopOutputCheck("LOOP|ZEMB_UNIT.u", {0x102, 0x103}, false), NumberSet{0x103});
  EXPECT_TRUE(devices.asked.empty());
}

}  // namespace
