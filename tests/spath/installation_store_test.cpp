// An installation shaped like a real one, from the store: sixteen signals into a 16 x 16 matrix feeding a
// 4 x 4 wall of "T-707" units, and a 2 x 3 wall of "T-702" units whose loops run in a ring.
#include "store_fixture.h"

namespace {

class InstallationStore : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    std::vector<SPATH_HEADWATER> signals;
    for (int i = 1; i <= 16; ++i) {
      records.push_back(StoredSignal("cam" + std::to_string(i), sigtype::kDrgb));
      signals.push_back({"ZEMB_SIGNAL.cam" + std::to_string(i), restype::kSignal, -1});
    }
    records.push_back(StoredMatrix("main", signals, 16));
    matrixWall = MakeStoredWall("main", "COM1", "T-707", 4, 4);
    std::int32_t output = 1;
    ApplyDefaultChannels(matrixWall.units, "ZEMB_MATRIX.main", output);
    ringWall = MakeStoredWall("ring", "COM2", "T-702", 2, 3);
    ApplyDefaultChannels(ringWall.units, "ZEMB_MATRIX.main", output);
    for (const StoredWall* wall : {&matrixWall, &ringWall}) {
      records.push_back(wall->wall);
      records.insert(records.end(), wall->units.begin(), wall->units.end());
    }
    Add(records);
  }

  LORQ_RESOURCE_LIST records;
  StoredWall matrixWall;
  StoredWall ringWall;
};

// The graph the start builds from the whole set at once is the graph the same records give one device at a
// time, each told to the finder as an edit is: every node, port, source, kind and flag.
TEST_F(InstallationStore, TheGraphBuiltAtOnceIsTheGraphBuiltDeviceByDevice) {
  Start();
  const std::string atOnce = DumpGraph(graph);
  for (const LORQ_RESOURCE_PTR& record : records) {
    if (record->type == restype::kSignal) continue;  // no node of their own
    finder.OnResourcesModified({record});
  }
  EXPECT_EQ(DumpGraph(graph), atOnce);
  EXPECT_NE(atOnce.find("flagged"), std::string::npos);
}

TEST_F(InstallationStore, BuildsWithoutErrors) {
  DebugCapture debug;
  Start();
  EXPECT_TRUE(debug.Lines().empty()) << debug.Lines().front();
  ExpectMatchesFile(DumpGraph(graph), "installation_graph.txt");
  // The matrix, 3 nodes per unit of both walls, the IP-video and preview nodes (signals are no nodes).
  EXPECT_EQ(graph.Devices().size(), 1u + 3 * (16 + 6) + 2);

  for (const auto& unit : matrixWall.units) {
    const std::uint32_t base = UnitPortBase(unit->index.x, unit->index.y).value();
    const std::int32_t output = unit->index.y * 4 + unit->index.x + 1;
    EXPECT_EQ(Linked("INTERFACE|" + unit->oid, static_cast<std::int32_t>(base | 0x102)),
              std::vector<std::string>{"ZEMB_MATRIX.main:" + std::to_string(output)});
  }
  // Each ring unit's loop input comes from the loop-out of the unit before it; following them from the
  // first unit visits every unit once and comes back.
  std::map<std::string, std::string> feeder;
  for (const auto& unit : ringWall.units) {
    const std::uint32_t base = UnitPortBase(unit->index.x, unit->index.y).value();
    const std::vector<std::string> sources = Linked("INTERFACE|" + unit->oid, static_cast<std::int32_t>(base | 0x104));
    ASSERT_EQ(sources.size(), 1u) << unit->oid;
    const std::string loop = sources[0].substr(0, sources[0].find(':'));
    ASSERT_EQ(loop.rfind("LOOP|", 0), 0u);
    feeder[unit->oid] = loop.substr(5);
  }
  std::set<std::string> visited;
  std::string at = ringWall.units[0]->oid;
  while (visited.insert(at).second) at = feeder.at(at);
  EXPECT_EQ(visited.size(), ringWall.units.size());
  EXPECT_EQ(at, ringWall.units[0]->oid);
}

}  // namespace
