// Display units: interface, loop and window nodes numbered in the unit's port space, quarter-picture
// decollators, and the loop cables between units.
#include "builder_fixture.h"
#include "spath/node_naming.h"

namespace {

class UnitBuilder : public BuilderTest {
 protected:
  std::int32_t Base(int x, int y) { return static_cast<std::int32_t>(UnitPortBase(x, y).value()); }
  const SPathSwitchDevice& Node(const SPATH_DESCRIPTION_LIST& batch, const std::string& name) {
    for (const auto& description : batch) {
      if (description->name == name) return dynamic_cast<const SPathSwitchDevice&>(*description);
    }
    ADD_FAILURE() << name << " not built";
    static const SPathSwitchDevice none("", 0, "");
    return none;
  }
  static std::vector<std::int32_t> Numbers(const SPATH_INPUT_LIST* inputs) {
    std::vector<std::int32_t> numbers;
    for (const auto& input : *inputs) numbers.push_back(input.logicno);
    return numbers;
  }
  static std::vector<std::int32_t> Numbers(const SPATH_OUTPUT_LIST* outputs) {
    std::vector<std::int32_t> numbers;
    for (const auto& output : *outputs) numbers.push_back(output.logicno);
    return numbers;
  }
};

// A "T-707" unit as the wall configuration stores it, its DRGB input 2 cabled to a matrix output.
TEST_F(UnitBuilder, WallUnitTakesItsPortsFromItsChannelLists) {
  auto unit = MakeWallUnit("COM3", "T-707", 1, 2, 3, 4);
  unit->inport[2].headwater = {{"ZEMB_MATRIX.m", restype::kMatrix, 7}};
  const SPATH_DESCRIPTION_LIST batch = Build(unit);
  EXPECT_EQ(Names(batch),
            (std::vector<std::string>{"INTERFACE|ZEMB.COM3_01x02", "LOOP|ZEMB.COM3_01x02", "ZEMB.COM3_01x02"}));
  ExpectMatchesFile(DumpDescriptions(batch), "unit_t707.txt");

  // Stored without channel lists, a unit gives nodes without ports: no route can reach it.
  auto bare = MakeDevice<CUBE_RESOURCE>(restype::kUnit, "bare", "T-707");
  bare->index = {0, 0};
  for (const auto& description : Build(bare)) {
    const auto& node = dynamic_cast<const SPathSwitchDevice&>(*description);
    EXPECT_TRUE(node.inputs->empty() && node.outputs->empty()) << node.name;
  }
}

TEST_F(UnitBuilder, UnitsAtMirroredCellsGetDifferentPortBases) {
  EXPECT_EQ(Base(1, 2), 2 * (1 << 24) + 1 * (1 << 16));
  EXPECT_EQ(Base(2, 1), 1 * (1 << 24) + 2 * (1 << 16));
  auto unit = MakeDevice<CUBE_RESOURCE>(restype::kUnit, "u", "T-707");
  unit->index = {1, 2};
  unit->inport = {In(5, {sigtype::kDrgb})};
  unit->signalchannel = {Out(5, {sigtype::kDrgb}, {5})};
  unit->wndchannel = {Out(5, {sigtype::kDrgb}, {5})};
  const SPATH_DESCRIPTION_LIST batch = Build(unit);
  const std::int32_t base = Base(1, 2);
  EXPECT_EQ(Numbers(Node(batch, "INTERFACE|" + unit->oid).inputs), std::vector<std::int32_t>{base + 0x105});
  EXPECT_EQ(Numbers(Node(batch, "INTERFACE|" + unit->oid).outputs), std::vector<std::int32_t>{base + 0x105});
  EXPECT_EQ(Numbers(Node(batch, "LOOP|" + unit->oid).inputs), std::vector<std::int32_t>{base + 0x105});
  EXPECT_EQ(Numbers(Node(batch, "LOOP|" + unit->oid).outputs), std::vector<std::int32_t>{base + 5});
  EXPECT_EQ(Node(batch, "LOOP|" + unit->oid).outputs->at(0).availableinput, NumberSet{base + 0x105});
  EXPECT_EQ(Numbers(Node(batch, unit->oid).inputs), std::vector<std::int32_t>{base + 5});
}

// Quarter-picture inputs gather the inputs whose numbers hold all their bits, into a decollator each.
TEST_F(UnitBuilder, QuarterPictureInputsGatherTheirInputs) {
  auto unit = MakeDevice<CUBE_RESOURCE>(restype::kUnit, "quad", "T-707");
  unit->index = {1, 0};
  unit->inport = {
      In(1, {sigtype::kHdmi}, {{"ZEMB_MATRIX.m", restype::kMatrix, 1}}),    In(0x10, {sigtype::kQuarterPic}),
      In(0x11, {sigtype::kDrgb}, {{"ZEMB_MATRIX.m", restype::kMatrix, 2}}), In(0x20, {sigtype::kQuarterPic}),
      In(0x33, {sigtype::kDrgb}, {{"ZEMB_MATRIX.m", restype::kMatrix, 3}}), In(0x22, {sigtype::kDrgb})};
  unit->signalchannel = {Out(0, {sigtype::kDrgb}, {1, 0x10, 0x20})};
  unit->wndchannel = {Out(128, {sigtype::kDrgb}, {0})};
  const SPATH_DESCRIPTION_LIST batch = Build(unit);
  EXPECT_EQ(Names(batch),
            (std::vector<std::string>{"16|ZEMB_UNIT.quad", "32|ZEMB_UNIT.quad", "INTERFACE|ZEMB_UNIT.quad",
                                      "LOOP|ZEMB_UNIT.quad", "ZEMB_UNIT.quad"}));
  ExpectMatchesFile(DumpDescriptions(batch), "unit_quarter_picture.txt");

  // A quarter-picture input numbered 0 holds the bits of every number: it gathers every other input.
  unit->inport.push_back(In(0, {sigtype::kQuarterPic}));
  std::rotate(unit->inport.begin(), unit->inport.end() - 1, unit->inport.end());
  const SPATH_DESCRIPTION_LIST all = Build(unit);
  EXPECT_EQ(Numbers(Node(all, "INTERFACE|" + unit->oid).inputs),
            (std::vector<std::int32_t>{Base(1, 0) | 0x100, Base(1, 0) | 0x110, Base(1, 0) | 0x120}));
  EXPECT_EQ(Node(all, "0|" + unit->oid).inputs->size(), 4u);
}

// A loop cable from another unit enters from that unit's loop, at the upstream unit's own port.
TEST_F(UnitBuilder, LoopCablesComeFromTheUpstreamUnitsLoop) {
  StoredWall wall = MakeStoredWall("ring", "COM4", "T-702", 2, 2);
  std::int32_t output = 1;
  ApplyDefaultChannels(wall.units, "", output);
  for (const auto& unit : wall.units) Store(unit);
  const auto& unit = wall.units[1];  // (1, 0): fed by (0, 0)
  EXPECT_EQ(unit->inport[4].headwater, (std::vector<SPATH_HEADWATER>{{UnitOid("COM4", 0, 0), restype::kUnit, 0}}));
  const SPATH_DESCRIPTION_LIST batch = Build(unit);
  ExpectMatchesFile(DumpDescriptions(batch), "unit_loop.txt");
  const auto& fed = Node(batch, "INTERFACE|" + unit->oid).inputs->at(4);
  EXPECT_EQ(fed.headwater,
            (std::vector<SPATH_HEADWATER>{{"LOOP|" + UnitOid("COM4", 0, 0), restype::kUnitLoop, Base(0, 0) | 0x100}}));

  // The upstream unit is gone from the store: the input stays, without that cable.
  stored.erase({restype::kUnit, UnitOid("COM4", 0, 0)});
  EXPECT_TRUE(Node(Build(unit), "INTERFACE|" + unit->oid).inputs->at(4).headwater.empty());
}

TEST_F(UnitBuilder, PositionsAndChannelsOutsideThePortSpaceAreRefused) {
  for (GRID_POINT cell : {GRID_POINT{256, 0}, GRID_POINT{0, 256}, GRID_POINT{-1, 0}}) {
    auto unit = MakeWallUnit("COM5", "T-707", 0, 0, 1, 1);
    unit->index = cell;
    EXPECT_TRUE(Build(unit).empty()) << cell.x << "," << cell.y;
  }
  auto unit = MakeDevice<CUBE_RESOURCE>(restype::kUnit, "wide", "T-707");
  unit->index = {255, 255};
  unit->inport = {In(1, {sigtype::kDrgb}), In(257, {sigtype::kDrgb}), In(-1, {sigtype::kDrgb})};
  unit->signalchannel = {Out(1, {sigtype::kDrgb}, {1, 257}), Out(300, {sigtype::kDrgb})};
  unit->wndchannel = {Out(128, {sigtype::kDrgb}, {1}), Out(0x1FF, {sigtype::kDrgb})};
  const SPATH_DESCRIPTION_LIST batch = Build(unit);
  const std::int32_t base = Base(255, 255);
  EXPECT_EQ(Numbers(Node(batch, "INTERFACE|" + unit->oid).inputs), std::vector<std::int32_t>{base | 0x101});
  EXPECT_EQ(Node(batch, "INTERFACE|" + unit->oid).outputs->at(0).availableinput, NumberSet{base | 0x101});
  EXPECT_EQ(Numbers(Node(batch, unit->oid).inputs), std::vector<std::int32_t>{base | 128});

  // A quarter-picture input outside the port space gathers nothing: the units with one and without one
  // (most units) take the same inputs.
  unit->inport[0].headwater = {{"ZEMB_MATRIX.m", restype::kMatrix, 7}, {"ZEMB_SIGNAL.s", restype::kSignal, -1}};
  const std::string plain = DumpDescriptions(Build(unit));
  unit->inport.insert(unit->inport.begin() + 1, In(0x180, {sigtype::kQuarterPic}));
  EXPECT_EQ(DumpDescriptions(Build(unit)), plain);
  EXPECT_NE(plain.find("ZEMB_SIGNAL.s"), std::string::npos) << plain;
}

}  // namespace
