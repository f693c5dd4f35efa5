// A whole installation given as one batch of descriptions: signals, two cascaded matrices and a 2 x 2 wall.
#include <gtest/gtest.h>

#include <algorithm>

#include "spath/spath_module.h"
#include "spath_fixture.h"

namespace {

using Names = std::vector<std::string>;

// The name carries the column first and then the row, so Unit(1, 0) is "ZEMB_UNIT.u10".
std::string Unit(int x, int y) { return "ZEMB_UNIT.u" + std::to_string(x) + std::to_string(y); }

// Units first, then the matrices from the wall's side: every description names one that comes later.
SPATH_DESCRIPTION_LIST Installation() {
  SPATH_DESCRIPTION_LIST batch;
  for (int y = 0; y < 2; ++y) {
    // Outputs are numbered row by row from 1: unit (1, 0) is fed by output 2 and unit (0, 1) by
    // output 3. The tests repeat this formula, so both have to change together.
    for (int x = 0; x < 2; ++x) AddUnitDescriptions(batch, Unit(x, y), x, y, {"ZEMB_MATRIX.b", 0x1001, y * 2 + x + 1});
  }
  batch.push_back(MatrixDescription("ZEMB_MATRIX.b", {{"ZEMB_MATRIX.a", 0x1001, 1},
                                                     {"ZEMB_MATRIX.a", 0x1001, 2},
                                                     {"ZEMB_MATRIX.a", 0x1001, 3},
                                                     {"ZEMB_MATRIX.a", 0x1001, 4}}));
  batch.push_back(MatrixDescription("ZEMB_MATRIX.a", {{"ZEMB_SIGNAL.s1", 3, -1},
                                                     {"ZEMB_SIGNAL.s2", 3, -1},
                                                     {"ZEMB_SIGNAL.s3", 3, -1},
                                                     {"ZEMB_SIGNAL.s4", 3, -1}}));
  // Only s1 and s2 get a description, although matrix a also names s3 and s4. Those two inputs
  // must keep their links by name without a node behind them.
  for (int s = 1; s <= 2; ++s) {
    batch.push_back(std::make_unique<SPathSignal>("ZEMB_SIGNAL.s" + std::to_string(s), "cam", sigtype::kHdmi));
  }
  return batch;
}

// Gives the tests one way to read an input's sources, which also checks that the stored links and
// the graph's nodes agree.
class InstallationTest : public GraphTest {
 protected:
  // "name:port" of an input's sources, each checked to resolve to the live node of its name.
  Names Linked(const std::string& node, std::int32_t port) {
    const auto device = graph.FindDevice(node);
    EXPECT_TRUE(device) << node;
    // EXPECT_TRUE only records the failure, so this return keeps a missing node from being
    // dereferenced below. The port itself must exist on the device, since FindInLink's result is
    // used directly.
    if (!device) return {};
    for (const spath_port& source : device->FindInLink(port)->sources) {
      // A signal without a node, such as s3 or s4, has nothing to resolve to; it is passed over
      // here but still appears in the returned names.
      if (source.GetType() == restype::kSignal && !graph.FindDevice(source.Name())) continue;
      EXPECT_EQ(source.Device(), graph.FindDevice(source.Name())) << node << " <- " << source.Name();
      EXPECT_TRUE(source.GetLink()) << node << " <- " << source.Name();
    }
    return SourcesOf(*device, port);
  }
};

// Loads the whole batch at once and compares the full node map, so an extra node fails the test
// just as a missing one does.
TEST_F(InstallationTest, BuildsTheExpectedNodesKindsAndLinks) {
  EXPECT_EQ(SPathUpdateDevices(Installation()), (RESULT_PAIR{0, result_module::kSignalPath}));

  std::map<std::string, std::int32_t> kinds;
  for (const auto& [name, node] : graph.Devices()) kinds[std::string(name)] = node->type;
  // The two names in question marks are built-in nodes that no description in the batch supplies.
  // s3 and s4 are absent because they were never described.
  std::map<std::string, std::int32_t> expected{
      {"?AutoSelectSingalPreview?", restype::kPreview}, {"?IpVideo?", restype::kMatrix},
      {"ZEMB_MATRIX.a", restype::kMatrix},              {"ZEMB_MATRIX.b", restype::kMatrix},
      {"ZEMB_SIGNAL.s1", restype::kSignal},             {"ZEMB_SIGNAL.s2", restype::kSignal}};
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      // Each unit becomes three nodes, and the signal runs through them from interface to loop to
      // window.
      expected[Unit(x, y)] = restype::kUnitWnd;
      expected["INTERFACE|" + Unit(x, y)] = restype::kUnitInterface;
      expected["LOOP|" + Unit(x, y)] = restype::kUnitLoop;
    }
  }
  EXPECT_EQ(kinds, expected);

  for (int input = 1; input <= 4; ++input) {
    EXPECT_EQ(Linked("ZEMB_MATRIX.a", input), Names{"ZEMB_SIGNAL.s" + std::to_string(input) + ":-1"});
    EXPECT_EQ(Linked("ZEMB_MATRIX.b", input), Names{"ZEMB_MATRIX.a:" + std::to_string(input)});
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) {
      const auto base = static_cast<std::int32_t>(UnitPortBase(x, y).value());
      const std::string unit = Unit(x, y);
      // Follows the chain backwards for each unit: the interface is fed by matrix b, the loop by
      // the interface on the same port number, and the window by the loop. For unit (1, 1) the
      // matrix output is 1 * 2 + 1 + 1 = 4.
      EXPECT_EQ(Linked("INTERFACE|" + unit, base | 0x101), Names{"ZEMB_MATRIX.b:" + std::to_string(y * 2 + x + 1)});
      EXPECT_EQ(Linked("LOOP|" + unit, base | 0x101), Names{"INTERFACE|" + unit + ":" + std::to_string(base | 0x101)});
      EXPECT_EQ(Linked(unit, base | 1), Names{"LOOP|" + unit + ":" + std::to_string(base | 1)});
    }
  }
  // Nothing here carries IP video: the IP-video node has only its wildcard.
  EXPECT_TRUE(SourcesOf(*graph.IpVideoNode(), 1).empty());
  EXPECT_EQ(graph.MultiSignalDevices().size(), 0u);
}

// Uses the adding entry point with the same batch, where units come before the matrix they name,
// so a link must be completed when its source arrives later.
TEST_F(InstallationTest, ChangesOneAtATimeStillFindEveryNodeByName) {
  EXPECT_EQ(SPathAddDevices(Installation()), (RESULT_PAIR{0, result_module::kSignalPath}));
  // The units were configured before the matrix that feeds them existed; their cables find it now.
  EXPECT_EQ(Linked("INTERFACE|" + Unit(1, 1), static_cast<std::int32_t>(UnitPortBase(1, 1).value() | 0x101)),
            Names{"ZEMB_MATRIX.b:4"});
}

TEST_F(InstallationTest, ModuleEntryPointsWithoutHostExports) {
  // Empties the graph first, so that the built-in nodes found below can only come from SPathInit.
  graph.ClearGraph();
  EXPECT_EQ(SPathInit(), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_FALSE(graph.HasResourceLookup());  // a test program exports no host interface
  EXPECT_TRUE(graph.FindDevice("?IpVideo?"));
  EXPECT_TRUE(graph.FindDevice("?AutoSelectSingalPreview?"));
  std::string name;
  SPathMakeAudioName(name, "ZEMB_PROCESSOR.p");
  EXPECT_EQ(name, "Audio|ZEMB_PROCESSOR.p");
  // Fills the graph again so that the removal has a matrix to take away and SPathUninit has nodes
  // to clear.
  SPathUpdateDevices(Installation());
  EXPECT_EQ(SPathRemoveDevice("ZEMB_MATRIX.a"), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.a"));
  SPathUninit();
  EXPECT_TRUE(graph.Devices().empty());
}

}  // namespace
