// The finder filled from a resource store at start-up and kept up to date by the store's notifications.
#include "store_fixture.h"

namespace {

LORQ_RESOURCE_LIST AsList(const StoredWall& wall) {
  LORQ_RESOURCE_LIST list{wall.wall};
  list.insert(list.end(), wall.units.begin(), wall.units.end());
  return list;
}

// Signals, two cascaded matrices and a 3 x 3 wall of "T-707" units, stored by the wall configuration.
class StartUp : public StoreTest {
 protected:
  void StoreInstallation() {
    LORQ_RESOURCE_LIST records;
    std::vector<SPATH_HEADWATER> signals, first;
    for (int i = 1; i <= 4; ++i) {
      records.push_back(StoredSignal("s" + std::to_string(i), sigtype::kDrgb));
      signals.push_back({"ZEMB_SIGNAL.s" + std::to_string(i), restype::kSignal, -1});
      first.push_back({"ZEMB_MATRIX.a", restype::kMatrix, i});
    }
    records.push_back(StoredMatrix("a", signals, 4));
    records.push_back(StoredMatrix("b", first, 9));
    wall = MakeStoredWall("w3", "COM3", "T-707", 3, 3);
    std::int32_t output = 1;
    ApplyDefaultChannels(wall.units, "ZEMB_MATRIX.b", output);
    const LORQ_RESOURCE_LIST units = AsList(wall);
    records.insert(records.end(), units.begin(), units.end());
    Add(records);
  }
  std::int32_t Port(int x, int y, std::int32_t low) {
    return static_cast<std::int32_t>(UnitPortBase(x, y).value() | static_cast<std::uint32_t>(low));
  }

  StoredWall wall;
};

TEST_F(StartUp, BuildsTheStoredInstallation) {
  StoreInstallation();
  DebugCapture debug;
  Start();
  ExpectMatchesFile(DumpGraph(graph), "startup_graph.txt");
  EXPECT_TRUE(debug.Lines().empty()) << debug.Lines().front();

  // The units at (1, 2) and (2, 1) have ports of their own.
  const std::string u12 = UnitOid("COM3", 2, 1), u21 = UnitOid("COM3", 1, 2);
  EXPECT_EQ(Linked("INTERFACE|" + u12, 0x02010102), std::vector<std::string>{"ZEMB_MATRIX.b:8"});
  EXPECT_EQ(Linked("INTERFACE|" + u21, 0x01020102), std::vector<std::string>{"ZEMB_MATRIX.b:6"});
  EXPECT_EQ(Linked(u12, 0x02010080), std::vector<std::string>{"LOOP|" + u12 + ":" + std::to_string(0x02010080)});
  EXPECT_FALSE(graph.FindDevice("INTERFACE|" + u12)->FindInLink(0x01020102));
}

TEST_F(StartUp, FollowsAdditionsChangesAndDeletions) {
  StoreInstallation();
  Start();
  const std::size_t nodes = graph.Devices().size();

  // Added: a Zav5 processor and a unit with quarter-picture inputs.
  auto processor =
      MakeProcessor("zav5", "Morvane Zav5400",
                    {In(1, {sigtype::kDrgb}, {{"ZEMB_MATRIX.a", restype::kMatrix, 1}}), In(2, {sigtype::kEp}),
                     In(3, {sigtype::kAudio}), In(0x104, {sigtype::kDp}), In(5, {sigtype::kIpVideo})},
                    {Display("10.0.0.2", 1, 1), Display("10.0.0.3", 1, 2)});
  processor->inport[4].outputcount = 2;
  auto quad = MakeWallUnit("COM9", "T-707", 0, 0, 1, 1);
  quad->inport.push_back(In(0x10, {sigtype::kQuarterPic}));
  quad->inport.push_back(In(0x11, {sigtype::kDrgb}, {{"ZEMB_MATRIX.b", restype::kMatrix, 9}}));
  Add({processor, quad});
  const std::vector<std::string> processorNodes = NodesNaming("ZEMB_PROCESSOR.zav5");
  EXPECT_EQ(processorNodes.size(), 8u);  // processor, audio twin, 2 splitters, 2 bars, 2 channel displays
  EXPECT_EQ(NodesNaming("ZEMB.COM9").size(), 4u);
  EXPECT_EQ(processors.manager.calls,
            std::vector<std::string>{"add Morvane Zav5400 ZEMB_PROCESSOR.zav5 "
                                     "tcp://10.0.0.5:9000/?id=1&l=1920&t=0&mw=3840&mh=2160&ww=7680&wh=3240"});

  // Changed: a unit cabled to another matrix; the processor on another port and without its DP board.
  wall.units[0]->inport[2].headwater = {{"ZEMB_MATRIX.a", restype::kMatrix, 4}};
  Modify(wall.units[0]);
  EXPECT_EQ(Linked("INTERFACE|" + wall.units[0]->oid, Port(0, 0, 0x102)), std::vector<std::string>{"ZEMB_MATRIX.a:4"});
  processor->ctrlstring = "tcp://10.0.0.6:9000/?id=1";
  processor->inport.erase(processor->inport.begin() + 3);
  Modify(processor);
  EXPECT_EQ(processors.manager.calls.back(),
            "add Morvane Zav5400 ZEMB_PROCESSOR.zav5 "
            "tcp://10.0.0.6:9000/?id=1&l=1920&t=0&mw=3840&mh=2160&ww=7680&wh=3240");
  EXPECT_FALSE(graph.FindDevice("1-4.DP|ZEMB_PROCESSOR.zav5"));
  EXPECT_EQ(NodesNaming("ZEMB_PROCESSOR.zav5").size(), 7u);

  // Deleted: every node built for the processor and the unit goes; the processor leaves the manager.
  const auto twin = graph.FindDevice("Audio|ZEMB_PROCESSOR.zav5");
  Delete({processor, quad});
  EXPECT_TRUE(NodesNaming("ZEMB_PROCESSOR.zav5").empty());
  EXPECT_TRUE(NodesNaming("ZEMB.COM9").empty());
  EXPECT_TRUE(twin->disabled);
  EXPECT_EQ(processors.manager.calls.back(), "remove ZEMB_PROCESSOR.zav5");
  EXPECT_EQ(processors.manager.calls.size(), 3u);  // added once per build, removed once
  EXPECT_EQ(graph.Devices().size(), nodes);

  Delete({wall.units[4]});
  EXPECT_TRUE(NodesNaming(wall.units[4]->oid).empty());
  EXPECT_EQ(graph.Devices().size(), nodes - 3);
}

// A processor whose model changes line loses the nodes of its old line.
TEST_F(StartUp, AProcessorOfAnotherLineKeepsNoOldNode) {
  auto processor = MakeProcessor("p", "Morvane Zav7000", {In(1, {sigtype::kHdmi})}, {Display("10.0.0.4", 1, 1)});
  Add({processor});
  Start();
  EXPECT_EQ(NodesNaming("ZEMB_PROCESSOR.p").size(), 2u);
  EXPECT_EQ(processors.manager.calls.size(), 1u);  // handed to the manager once at start-up
  processor->model = "Morvane Parlune";
  Modify(processor);
  EXPECT_EQ(NodesNaming("ZEMB_PROCESSOR.p"), (std::vector<std::string>{"0-0|ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p"}));
  processor->model = "Brand X";
  Modify(processor);
  EXPECT_TRUE(NodesNaming("ZEMB_PROCESSOR.p").empty());
}

}  // namespace
