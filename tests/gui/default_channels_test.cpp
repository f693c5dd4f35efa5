// The default channel configuration of a wall's units: the loop ring, the rules and the library's part.
#include <gtest/gtest.h>

#include "channel_fixtures.h"
#include "gui/dialogs/default_channels.h"

namespace gui_test {
namespace {

// A rows x columns wall of units of a model, each with the given inputs, row by row.
LORQ_RESOURCE_LIST MakeWallUnits(int rows, int columns, const std::string& model, const SPATH_INPUT_LIST& inputs) {
  LORQ_RESOURCE_LIST units;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      // The id is "U", then the row, then the column, so "U20" stands in row 2, column 0. The
      // expected loop sources below are spelled this way. The position itself goes in as x, then
      // y.
      auto unit = MakeUnit("U" + std::to_string(y) + std::to_string(x), "", x, y);
      unit->model = model;
      // Row and column hold the size of the whole wall here, not the place of the unit.
      unit->row = rows;
      unit->column = columns;
      unit->inport = inputs;
      units.push_back(unit);
    }
  }
  return units;
}

const SPATH_INPUT_DYNAMIC& InputOf(const LORQ_RESOURCE_PTR& unit, int index) {
  // The index is the place in the input list, not the logical number. at() throws on an index
  // beyond the list, so a wrong one fails the test. The reference points into the unit and holds
  // until its input list changes.
  return RecordCast<CUBE_RESOURCE>(unit)->inport.at(index);
}

// The loop snakes through the wall: row 0 from left to right, row 1 back from right to left, and
// so on, and the last cell feeds the first. In 3 x 4 the path ends at (3,2), which is therefore
// the source of (0,0). In 2 x 2 it ends at (0,1). A single cell is its own source.
TEST(DefaultChannelsTest, TheLoopRunsThroughTheWallAsARing) {
  struct CASE {
    int rows, columns;
    // Points are written x first, so {3, 2} is column 3 in row 2. The source is the cell whose
    // output feeds the given cell.
    GRID_POINT cell, source;
  } cases[] = {
      {3, 4, {0, 0}, {3, 2}}, {3, 4, {1, 0}, {0, 0}}, {3, 4, {3, 0}, {2, 0}}, {3, 4, {3, 1}, {3, 0}},
      {3, 4, {2, 1}, {3, 1}}, {3, 4, {0, 1}, {1, 1}}, {3, 4, {0, 2}, {0, 1}}, {3, 4, {3, 2}, {2, 2}},
      {2, 2, {0, 0}, {0, 1}}, {2, 2, {0, 1}, {1, 1}}, {2, 2, {1, 1}, {1, 0}}, {1, 1, {0, 0}, {0, 0}},
      {1, 3, {0, 0}, {2, 0}},
  };
  for (const CASE& c : cases) {
    EXPECT_EQ(LoopSourceCell(c.cell, c.rows, c.columns), c.source)
        << c.rows << "x" << c.columns << " at " << c.cell.x << "," << c.cell.y;
  }
}

TEST(DefaultChannelsTest, MatrixOutputsAreCountedAcrossTheWall) {
  auto units = MakeWallUnits(2, 2, "T-707", {Input(0, {5}), Input(3, {1}), Input(1, {7, 5})});
  auto argb = MakeMatrix("ARGB-1", "a", sigtype::kArgb);
  auto video = MakeMatrix("VID", "v", sigtype::kVideo);
  auto argbLater = MakeMatrix("ARGB-2", "b", sigtype::kArgb);
  // Two ARGB matrices are passed, and the one later in the list supplies the units. Outputs are
  // numbered from 1 along the rows, so the unit at index 2, the first of row 1, takes output 3.
  ApplyDefaultRules(units, CollectDefaultSources({}, {argb, video, argbLater}, units.size()));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(InputOf(units[i], 0).headwater, (std::vector<SPATH_HEADWATER>{{"ARGB-2", restype::kMatrix, i + 1}}));
    EXPECT_EQ(InputOf(units[i], 1).headwater, (std::vector<SPATH_HEADWATER>{{"VID", restype::kMatrix, i + 1}}));
    EXPECT_TRUE(InputOf(units[i], 2).headwater.empty());  // its smallest kind is ARGB, not HDMI
  }
}

TEST(DefaultChannelsTest, NamedSignalsFeedTheirInputs) {
  // An input is its logical number, the kinds of signal it takes, a description and its present
  // connections. The number and the kind pick the rule together: 9 with kind 1 takes VIDEOB, while
  // 9 with kind 6 takes a numbered loop signal. The last two start with connections, to show that
  // old ones are replaced or removed.
  const SPATH_INPUT_LIST inputs{Input(5, {5}), Input(6, {7}), Input(7, {6}), Input(8, {1}), Input(9, {1}),
                                Input(2, {6}), Input(9, {6}), Input(4, {20}, "", {{"old", 3, 0}}), Input(11, {5}, "", {{"hand", 3, 0}})};
  // Two signals share the name VGA, and the later one is used. "vga" in small letters does not
  // match, and "hdmi-wrong" is passed over because its type does not fit its name.
  const LORQ_RESOURCE_LIST signals{MakeSignal("vga-1", "VGA", sigtype::kArgb), MakeSignal("vga-2", "VGA", sigtype::kArgb),
                                   MakeSignal("vga-low", "vga", sigtype::kArgb), MakeSignal("hdmi", "HDMI", sigtype::kHdmi),
                                   MakeSignal("hdmi-wrong", "HDMI", sigtype::kArgb), MakeSignal("dvi", "DVI", sigtype::kDrgb),
                                   MakeSignal("va", "VIDEOA", sigtype::kVideo), MakeSignal("vb", "VIDEOB", sigtype::kVideo),
                                   MakeSignal("v", "VIDEO", sigtype::kVideo), MakeSignal("dvi10", "DVI10", sigtype::kArgb),
                                   MakeSignal("dvi5", "DVI5", sigtype::kDrgb), MakeSignal("loop3", "DVI_LOOPIN3", sigtype::kHdmi)};
  // T-702 at (1, 2) of a 3 x 4 wall is unit 10; the loop input 9 of (2, 0) takes DVI_LOOPIN3.
  auto units = MakeWallUnits(3, 4, "T-702", inputs);
  ApplyDefaultRules(units, CollectDefaultSources(signals, {}, units.size()));
  // Units are stored row by row and numbered from 1: index 2 * 4 + 1 = 9 is unit 10.
  const LORQ_RESOURCE_PTR& unit10 = units[2 * 4 + 1];
  EXPECT_EQ(InputOf(unit10, 0).headwater, (std::vector<SPATH_HEADWATER>{{"vga-2", 3, 0}}));
  EXPECT_EQ(InputOf(unit10, 1).headwater, (std::vector<SPATH_HEADWATER>{{"hdmi", 3, 0}}));
  EXPECT_EQ(InputOf(unit10, 2).headwater, (std::vector<SPATH_HEADWATER>{{"dvi", 3, 0}}));
  EXPECT_EQ(InputOf(unit10, 3).headwater, (std::vector<SPATH_HEADWATER>{{"v", 3, 0}}));       // T-702: VIDEO
  EXPECT_EQ(InputOf(unit10, 4).headwater, (std::vector<SPATH_HEADWATER>{{"vb", 3, 0}}));
  EXPECT_EQ(InputOf(unit10, 5).headwater, (std::vector<SPATH_HEADWATER>{{"dvi10", 3, 0}}));   // any output type
  // A rule whose signal is missing still leaves one entry with an empty id. An input without a
  // rule, such as the one at index 8, gets an empty list instead.
  EXPECT_EQ(InputOf(unit10, 6).headwater, (std::vector<SPATH_HEADWATER>{{"", 3, 0}}));        // no DVI_LOOPIN10
  // The loop runs from left to right in row 2, so (1,2) is fed by its left neighbour (0,2), and
  // the stored "old" connection gives way to it.
  EXPECT_EQ(InputOf(unit10, 7).headwater, (std::vector<SPATH_HEADWATER>{{"U20", restype::kUnit, 0}}));
  EXPECT_TRUE(InputOf(unit10, 8).headwater.empty());  // no rule: the hand-made connection goes
  // Index 2 is unit 3, which is why it finds DVI_LOOPIN3.
  EXPECT_EQ(InputOf(units[2], 6).headwater, (std::vector<SPATH_HEADWATER>{{"loop3", 3, 0}}));
  EXPECT_EQ(InputOf(units[4], 5).headwater, (std::vector<SPATH_HEADWATER>{{"dvi5", 3, 0}}));  // unit 5 of 12

  auto t707 = MakeWallUnits(1, 4, "T-707", {Input(8, {1}), Input(2, {6})});
  // The same input 8 takes VIDEOA on this model, where T-702 takes VIDEO. Input 2 of the fourth
  // unit is fed from output 4 of the DRGB matrix.
  ApplyDefaultRules(t707, CollectDefaultSources(signals, {MakeMatrix("drgb", "d", sigtype::kDrgb)}, t707.size()));
  EXPECT_EQ(InputOf(t707[0], 0).headwater, (std::vector<SPATH_HEADWATER>{{"va", 3, 0}}));
  EXPECT_EQ(InputOf(t707[3], 1).headwater, (std::vector<SPATH_HEADWATER>{{"drgb", restype::kMatrix, 4}}));

  // DVI5 lies beyond a wall of four units.
  auto small = MakeWallUnits(2, 2, "T-702", {Input(2, {6})});
  ApplyDefaultRules(small, CollectDefaultSources(signals, {}, small.size()));
  // front() needs an entry in the list, which is there even when the numbered signal is missing.
  for (const auto& unit : small) EXPECT_NE(InputOf(unit, 0).headwater.front().oid, "dvi5");
}

// In a wall of one unit the ring leads back to the same unit, and the rule then makes no
// connection. With two units each one feeds the other.
TEST(DefaultChannelsTest, AOneUnitWallHasNoLoopToItself) {
  auto units = MakeWallUnits(1, 1, "T-707", {Input(4, {20}), Input(4, {6})});
  ApplyDefaultRules(units, CollectDefaultSources({}, {}, 1));
  EXPECT_TRUE(InputOf(units[0], 0).headwater.empty());
  EXPECT_TRUE(InputOf(units[0], 1).headwater.empty());
  auto pair = MakeWallUnits(1, 2, "T-707", {Input(4, {20})});
  ApplyDefaultRules(pair, CollectDefaultSources({}, {}, 2));
  EXPECT_EQ(InputOf(pair[0], 0).headwater, (std::vector<SPATH_HEADWATER>{{"U01", restype::kUnit, 0}}));
  EXPECT_EQ(InputOf(pair[1], 0).headwater, (std::vector<SPATH_HEADWATER>{{"U00", restype::kUnit, 0}}));
}

TEST(DefaultChannelsTest, TheLibraryDescribesUnitsWithoutInputsAndAFailureChangesNothing) {
  CHANNEL_FAKES fakes;
  fakes.store.Put(MakeMatrix("ARGB", "a", sigtype::kArgb));
  auto units = MakeWallUnits(1, 2, "T-707", {});
  // This unit brings its own input, so the library is not asked about it. The description "kept"
  // would be lost if it were loaded anyway.
  RecordCast<CUBE_RESOURCE>(units[1])->inport = {Input(0, {5}, "kept")};
  CUBE_HARDWAREINFO info;
  SPATH_INPUT_STATIC argb;
  argb.logicno = 0;
  argb.support = {5};
  info.inport = {argb};
  info.engine = "E";
  // The fake library knows the positions entered here, and a request for another position fails.
  fakes.cubes.units[{0, 0}] = info;
  // (1, 0) has inputs; the library is asked about (0, 0) only.
  ASSERT_TRUE(ApplyDefaultChannels(units, "W", fakes.store, fakes.cubes));
  EXPECT_EQ(fakes.cubes.asked.size(), 1u);
  EXPECT_EQ(RecordCast<CUBE_RESOURCE>(units[0])->engine, "E");
  EXPECT_EQ(InputOf(units[0], 0).headwater, (std::vector<SPATH_HEADWATER>{{"ARGB", restype::kMatrix, 1}}));
  EXPECT_EQ(InputOf(units[1], 0).headwater, (std::vector<SPATH_HEADWATER>{{"ARGB", restype::kMatrix, 2}}));
  EXPECT_EQ(InputOf(units[1], 0).desc, "kept");

  auto failing = MakeWallUnits(1, 3, "T-707", {});
  // The first unit could be given its default at once, but a later one cannot be described. Its
  // hand-made connection must survive, so the rules may run only after the descriptions have been
  // loaded.
  RecordCast<CUBE_RESOURCE>(failing[0])->inport = {Input(0, {5}, "", {{"hand", 3, 0}})};
  EXPECT_FALSE(ApplyDefaultChannels(failing, "W", fakes.store, fakes.cubes));  // (1, 0) is unknown to it
  EXPECT_EQ(InputOf(failing[0], 0).headwater, (std::vector<SPATH_HEADWATER>{{"hand", 3, 0}}));
  EXPECT_TRUE(RecordCast<CUBE_RESOURCE>(failing[1])->inport.empty());
  EXPECT_TRUE(HasConnections(failing));
  // An entry with an empty id does not count as a connection. Otherwise the empty entries that the
  // rules leave for missing signals would look like connections.
  EXPECT_FALSE(HasConnections(MakeWallUnits(1, 1, "T-707", {Input(0, {5}, "", {{"", 3, -1}})})));
}

// The library's list replaces the old one, and connections are carried over by logical number: 9
// is in both lists and keeps "b", 1 is new and starts empty, and 2 is gone together with "a".
TEST(DefaultChannelsTest, LoadingKeepsTheConnectionsOfInputsWithTheSameNumber) {
  CHANNEL_FAKES fakes;
  auto unit = MakeUnit("U", "", 0, 0);
  unit->inport = {Input(2, {6}, "", {{"a", 3, 0}}), Input(9, {6}, "", {{"b", 3, 0}})};
  CUBE_HARDWAREINFO info;
  // The numbers are given in falling order, so the expected order 1, 9 shows that the loaded
  // inputs are sorted.
  for (int number : {9, 1}) {
    SPATH_INPUT_STATIC input;
    input.logicno = number;
    input.support = {6};
    info.inport.push_back(input);
  }
  fakes.cubes.units[{0, 0}] = info;
  ASSERT_TRUE(LoadUnitChannels(*unit, "W", fakes.cubes));
  ASSERT_EQ(unit->inport.size(), 2u);
  EXPECT_EQ(unit->inport[0].logicno, 1);
  EXPECT_TRUE(unit->inport[0].headwater.empty());
  EXPECT_EQ(unit->inport[1].headwater, (std::vector<SPATH_HEADWATER>{{"b", 3, 0}}));
  // The library has nothing at (5,5). A failed load returns false and leaves the inputs that were
  // there.
  auto elsewhere = MakeUnit("V", "", 5, 5);
  elsewhere->inport = {Input(1, {6})};
  EXPECT_FALSE(LoadUnitChannels(*elsewhere, "W", fakes.cubes));
  EXPECT_EQ(elsewhere->inport.size(), 1u);
}

}  // namespace
}  // namespace gui_test
