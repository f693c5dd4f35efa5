// Walls built by the connection factory: one protocol object per unit with its line's address, units that
// their line cannot address left out, the serial line shared with the port table, and re-registration that
// builds the new wall before it lets the old one go.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "unit_wall_fixture.h"
#include "unitlib/cube_wall_engine.h"
#include "unitlib/serial_port_layer.h"
#include "unitproto/answering_transport.h"
#include "unitproto/lcd08_projector.h"
#include "unitproto/qeb_lcd_projector.h"
#include "unitproto/xub_projector.h"
#include "unitproto/zuk3_projector.h"

namespace {

using namespace unit_wall_test;

// Checks the connection factory from single units up to whole registered walls. The first tests
// hand entries and this model table to the unit builders and examine the address, class and system
// id that come back; ZUK-70 has no row here and still builds as a second-generation unit. The next
// ones fill a CUBE_WALL by hand to check sync cell, entry order and cell lookup. The registration
// tests run on the fixture's library, where walls share the port table and the map of units by
// name.
CUBE_MODEL_TABLE FactoryModels() {
  CUBE_MODEL_TABLE models;
  models["T-707"] = {"T-707", "LCD", "", "", 1920, 1080};
  models["LCD-55"] = {"LCD-55", "LCD", "", "", 1920, 1080};
  models["XB-1"] = {"XB-1", "XUB", "", "", 1920, 1080};
  return models;
}

TEST(WallFactoryAddresses, EachLineAddressesItsCellsOrRefusesThem) {
  struct Case {
    const char* model;
    bool service;
    std::uint8_t row;
    std::uint8_t column;
    std::uint8_t rows;
    std::uint8_t columns;
    std::optional<std::uint16_t> address;  // nullopt: left out
    const char* note;
  };
  // Worked addresses: ZUK-70 at (1, 2) gives 1 << 5 | 2 = 34 = 0x22, and (7, 31) gives 224 + 31 =
  // 255. T-707 depends on the wall's width as well: (2, 3) with 4 columns gives 2 x 4 + 3 + 1 =
  // 12, so the same cell has another address on a wall of another width. ZUK3 at (2, 7) gives 2 x
  // 100 + 7 = 207.
  const Case cases[] = {
      {"ZUK-70", false, 1, 2, 4, 4, 0x22, "second generation: row << 5 | column"},
      {"ZUK-70", false, 7, 31, 8, 32, 0xFF, "the last addressable cell"},
      {"ZUK-70", false, 8, 1, 9, 4, std::nullopt, "row 8 would take row 0's address"},
      {"ZUK-70", false, 0, 32, 1, 33, std::nullopt, "column 32 would spill into the row bits"},
      {"LCD-55", false, 1, 2, 4, 4, 0x22, "LCD: as the second generation"},
      {"LCD-55", false, 8, 0, 9, 1, std::nullopt, "LCD row 8"},
      {"T-707", false, 2, 3, 3, 4, 12, "08LCD: row x columns + column + 1"},
      {"T-707", false, 0, 2, 2, 3, 3, "2 x 3: (0, 2)"},
      {"T-707", false, 1, 0, 2, 3, 4, "2 x 3: (1, 0) no longer shares 3"},
      {"T-707", false, 14, 14, 15, 15, 225, "the last cell an address byte holds"},
      {"T-707", false, 15, 0, 16, 1, std::nullopt, "row 15 overflows the address byte"},
      {"XB-1", false, 3, 3, 4, 4, 0, "XUB units take address 0"},
      {"ZUK3", true, 2, 7, 4, 8, 207, "third generation: row x 100 + column"},
      {"ZUK3", true, 0, 100, 1, 101, std::nullopt, "column 100 would be row 1's column 0"},
  };
  const CUBE_MODEL_TABLE models = FactoryModels();
  for (const Case& c : cases) {
    const CUBE_ENTRY entry = Unit("u", c.row, c.column, c.model, "");
    // A service unit is built from its entry and the system id 9 alone, so the rows and columns of
    // the ZUK3 cases do not enter into it.
    const UNIT_BUILD built = c.service ? BuildServiceUnit(entry, 9) : BuildSerialUnit(models, entry, c.rows, c.columns);
    // Unit and expected address must be present or absent together; the fatal check keeps the
    // dereferences below from running on a mismatch.
    ASSERT_EQ(built.unit != nullptr, c.address.has_value()) << c.note;
    if (!built.unit) {
      // A refused unit must come with a reason in text, since the null pointer alone does not tell
      // one refusal from another.
      EXPECT_FALSE(built.refusal.empty()) << c.note;
      continue;
    }
    EXPECT_EQ(built.unit->UnitAddress(), *c.address) << c.note;
    EXPECT_EQ(built.unit->LinkKind(), c.service ? 0 : 1) << c.note;
  }
}

TEST(WallFactoryAddresses, ChoosesTheClassByModelAndMarks08LcdWithTheWallSize) {
  const CUBE_MODEL_TABLE models = FactoryModels();
  // The wall is 3 rows by 4 columns. SystemId packs the columns into the high nibble and the rows
  // into the low one, which gives 0x43 below.
  const auto lcd08 = BuildSerialUnit(models, Unit("a", 2, 3, "T-707", ""), 3, 4).unit;
  EXPECT_NE(dynamic_cast<CProjector08LCD*>(lcd08.get()), nullptr);
  EXPECT_EQ(lcd08->SystemId(), 0x43);
  // The raw pointer comes out of a temporary build result, so it is valid just until the end of
  // this comparison.
  EXPECT_NE(dynamic_cast<CProjectorQEBLCD*>(BuildSerialUnit(models, Unit("b", 0, 0, "LCD-55", ""), 1, 1).unit.get()),
            nullptr);
  EXPECT_NE(dynamic_cast<ProjectorXUB*>(BuildSerialUnit(models, Unit("c", 0, 0, "XB-1", ""), 1, 1).unit.get()),
            nullptr);
  const auto zuk2 = BuildSerialUnit(models, Unit("d", 0, 0, "ZUK-70", ""), 1, 1).unit;
  // dynamic_cast also succeeds for derived classes, so the cast to CProjectorZUK2 alone would not
  // rule out a more special unit; this negative check does.
  EXPECT_EQ(dynamic_cast<CProjector08LCD*>(zuk2.get()), nullptr);
  EXPECT_NE(dynamic_cast<CProjectorZUK2*>(zuk2.get()), nullptr);
  const auto zuk3 = BuildServiceUnit(Unit("e", 0, 0, "ZUK3", ""), 9).unit;
  EXPECT_NE(dynamic_cast<CProjectorZUK3*>(zuk3.get()), nullptr);
  // For a service unit the system id is the second builder argument, with no wall size packed into
  // it.
  EXPECT_EQ(zuk3->SystemId(), 9);
}

TEST(WallFactoryAddresses, The08LcdWallSizeByteHoldsAtMost15PerNibble) {
  // Each count is cut to 15 by itself before packing: 1 row and 16 columns give 0xF1, where an
  // uncut 16 would run out of its nibble. A wall that is too large is still built, with the byte
  // at its limit.
  const struct {
    std::uint8_t rows;
    std::uint8_t columns;
    int sizeByte;
  } cases[] = {{3, 4, 0x43}, {15, 15, 0xFF}, {1, 16, 0xF1}, {16, 1, 0x1F}, {99, 99, 0xFF}, {1, 1, 0x11}};
  const CUBE_MODEL_TABLE models = FactoryModels();
  for (const auto& c : cases) {
    const auto unit = BuildSerialUnit(models, Unit("a", 0, 0, "T-707", ""), c.rows, c.columns).unit;
    ASSERT_NE(unit, nullptr);
    // The counts are widened to int because a std::uint8_t prints as a character.
    EXPECT_EQ(unit->SystemId(), c.sizeByte) << int{c.rows} << " x " << int{c.columns};
  }
}

TEST(WallSyncCell, ReadsCellTextsAgainstTheGrid) {
  struct Case {
    const char* text;
    std::uint8_t rows;
    std::uint8_t columns;
    const char* key;
  };
  // Rows and columns count from 0, so "04-00" lies just below a grid of 4 rows. A text that is
  // empty, not numeric, without a column or off the grid ends as "255-255", the key for no cell.
  const Case cases[] = {
      {"03-12", 4, 16, "03-12"}, {"02-03", 4, 4, "02-03"}, {"04-00", 4, 4, "255-255"},
      {"", 4, 4, "255-255"},     {"ab", 4, 4, "255-255"},   {"01", 4, 4, "255-255"},
  };
  for (const Case& c : cases) {
    CUBE_WALL wall;
    wall.rowCount = c.rows;
    wall.columnCount = c.columns;
    wall.syncCellInvalid = 0;
    // The call returns kOk for the unusable texts too, so a caller learns of them from the
    // resulting cell and not from the result.
    EXPECT_EQ(SetWallSyncCell(c.text, wall), kOk) << c.text;
    EXPECT_EQ(WallSyncCellText(wall), c.key) << c.text;
  }
}

// The wall keeps its entries as a stable sort of copies by name, row and column kept them: entries alike in
// those three stay in the order they came, whatever else differs.
TEST(WallEntries, AreSortedAsAStableSortOfTheCopiesSortsThem) {
  // The expected order is m5, m8, m7, m2, m4, m9, m3, m6, m1. The empty name comes first and "B"
  // stands before "a", because names compare by character code. m2, m4 and m9 share name, row and
  // column and keep their given order, as do m3 and m6.
  const std::vector<CUBE_ENTRY> entries = {
      {"b", 1, 0, "m1", "u1", {}},  {"a", 2, 0, "m2", "u2", {}}, {"b", 0, 3, "m3", "u3", {}},
      {"a", 2, 0, "m4", "u4", {}},  {"", 0, 0, "m5", "u5", {}},  {"b", 0, 3, "m6", "u6", {"e", "", "", ""}},
      {"a", 1, 9, "m7", "u7", {}},  {"B", 0, 0, "m8", "u8", {}}, {"a", 2, 0, "m9", "u9", {"", "m", "", ""}},
  };
  // Many alike, in more than the few entries a sort handles by insertion.
  std::vector<CUBE_ENTRY> many = entries;
  // Three names and two rows make six different keys with eight entries each; "u0" in row 0, for
  // example, gets i = 0, 6, 12 and so on to 42. The running number in the fourth field shows
  // whether their order was kept.
  for (int i = 0; i < 48; ++i) {
    many.push_back({"u" + std::to_string(i % 3), static_cast<std::uint8_t>(i % 2), 0, std::to_string(i), "", {}});
  }
  for (const std::vector<CUBE_ENTRY>& given : {entries, many}) {
    std::vector<CUBE_ENTRY> expected = given;
    std::stable_sort(expected.begin(), expected.end(), [](const CUBE_ENTRY& a, const CUBE_ENTRY& b) {
      // The comparison must stay on these three fields. With a further field in it, entries alike
      // in name, row and column would be reordered instead of left as they came.
      return std::tie(a.name, a.row, a.column) < std::tie(b.name, b.row, b.column);
    });
    EXPECT_EQ(SortedCubeEntries(given), expected) << given.size();
  }
  EXPECT_TRUE(SortedCubeEntries({}).empty());
}

// The cell index answers as a walk of the list in unit order would: the first unit at a cell counts, and
// only with a transport, even when a later unit at that cell has one; a cleared list finds nothing.
TEST(WallUnitLookup, TheFirstUnitAtACellAnswersAndOnlyWithATransport) {
  const CUBE_MODEL_TABLE models = FactoryModels();
  // The slots hold plain pointers to this transport, so it is declared ahead of the wall and
  // outlives it.
  unit_test::AnsweringTransport transport;
  const auto slot = [&](const char* name, std::uint8_t row, std::uint8_t column, CComBase* carrier) {
    return CUBE_UNIT_SLOT{BuildSerialUnit(models, Unit(name, row, column, "T-707", ""), 4, 4).unit, carrier};
  };
  CUBE_WALL wall;
  wall.units.push_back(slot("a", 0, 1, &transport));
  wall.units.push_back(slot("b", 0, 1, &transport));
  // This slot has no transport and stands ahead of "d" at the same cell. The lookup must stop at
  // "c" and report nothing, not move on to "d".
  wall.units.push_back(slot("c", 2, 3, nullptr));
  wall.units.push_back(slot("d", 2, 3, &transport));
  wall.units.push_back(slot("e", 1, 0, &transport));
  ASSERT_EQ(wall.units.size(), 5u);
  const auto found = [&](std::uint8_t row, std::uint8_t column) {
    const CUBE_UNIT_SLOT* unit = FindWallUnit(wall, {row, column});
    return unit ? unit->unit->Name() : std::string("-");
  };
  EXPECT_EQ(found(0, 1), "a");
  EXPECT_EQ(found(2, 3), "-");
  EXPECT_EQ(found(1, 0), "e");
  EXPECT_EQ(found(1, 1), "-");
  // The name lookup asks for no transport: it finds "c" at the cell where FindWallUnit above found
  // nothing.
  EXPECT_EQ(FindUnitName(wall, 2, 3), "c");
  EXPECT_EQ(FindUnitName(wall, 3, 3), "");

  // Emptying and refilling the list must not leave an answer from the earlier contents; "f" now
  // stands where "a" stood.
  wall.units.clear();
  EXPECT_EQ(found(0, 1), "-");
  wall.units.push_back(slot("f", 0, 1, &transport));
  EXPECT_EQ(found(0, 1), "f");
}

class WallRegistration : public UnitWallTest {};

TEST_F(WallRegistration, BuildsUnitsFromUrlsAndLeavesOutWhatCannotBeReached) {
  PointAt(61);
  std::vector<CUBE_ENTRY> units = Grid(2, 3, "T-707", SerialUrl(61));
  units.push_back(Unit("no-service", 0, 0, "T-707", "Serial://COM=61"));
  units.push_back(Unit("no-system", 1, 1, "ZUK3", "Hestra://127.0.0.1:5800"));
  units.push_back(Unit("too-far", 15, 0, "T-707", SerialUrl(61)));
  ASSERT_EQ(Register("W61", 2, 3, units, {5, 0}), kOk);
  const CUBE_WALL_PTR wall = Wall("W61");
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->units.size(), 6u);
  // All nine given entries stay with the wall, the three left out included, while units holds just
  // the six that were built.
  EXPECT_EQ(wall->entries.size(), 9u);
  EXPECT_EQ(wall->serialPort, 61);
  EXPECT_EQ(wall->serialSetting, "9600,N,8,1");
  EXPECT_EQ(WallSyncCellText(*wall), "255-255");
  EXPECT_EQ(FindUnitName(*wall, 1, 2), "u12");
  EXPECT_TRUE(Library().Walls().FindUnit("u12"));
  EXPECT_FALSE(Library().Walls().FindUnit("too-far"));
  EXPECT_FALSE(Library().Walls().FindUnit("no-system"));
  // Six units on one line count as one user, because the port is counted by wall and not by unit.
  EXPECT_EQ(zuk2::CPortMap::Instance().GetPort(61)->users, 1u);
}

TEST_F(WallRegistration, ReplacingAWallKeepsItsPortAndRemovingItGivesThePortBack) {
  PointAt(62);
  ASSERT_EQ(Register("W62", 1, 2, Grid(1, 2, "T-707", SerialUrl(62))), kOk);
  // The new wall takes the port while the old one still holds it. A count of 1 afterwards shows
  // that the old wall gave its share back.
  ASSERT_EQ(Register("W62", 1, 2, Grid(1, 2, "T-707", SerialUrl(62))), kOk);
  const auto record = zuk2::CPortMap::Instance().GetPort(62);
  EXPECT_EQ(record->users, 1u);
  EXPECT_TRUE(record->port);
  EXPECT_EQ(funcs.RemoveCubeWall("W62"), kOk);
  // The record itself outlasts the wall; just its count and its open port go.
  EXPECT_EQ(record->users, 0u);
  EXPECT_FALSE(record->port);
  EXPECT_FALSE(Library().Walls().FindUnit("u00"));
}

TEST_F(WallRegistration, AWallThatCannotBeRebuiltLeavesTheOldOneWorking) {
  int built = 0;
  // The engine asks this function for transports when it builds a wall. The first call supplies
  // real ones, the second an empty set, which makes the second registration fail.
  Library().SetWallEngine(std::make_unique<CCubeWallEngine>(Library(), [&built](CCubeLibrary& library) {
    return ++built == 1 ? MakeWallTransports(library) : WALL_TRANSPORTS{};
  }));
  ASSERT_EQ(Register("W63", 1, 2, Grid(1, 2, "ZUK-70", SerialUrl(63))), kOk);
  const CUBE_WALL_PTR before = Wall("W63");
  EXPECT_EQ(Register("W63", 2, 2, Grid(2, 2, "ZUK-70", SerialUrl(63))), (RESULT_PAIR{0x1008, 0x30001}));
  // The same wall object must still be registered, with its 2 units and not the 4 of the failed
  // attempt.
  EXPECT_EQ(Wall("W63"), before);
  EXPECT_EQ(before->units.size(), 2u);
  EXPECT_TRUE(Library().Walls().FindUnit("u01"));
}

TEST_F(WallRegistration, SharedUnitsStayMappedWhileAWallHoldsThem) {
  const std::vector<CUBE_ENTRY> units{Unit("shared", 0, 1, "ZUK-70", SerialUrl(64))};
  ASSERT_EQ(Register("A", 1, 2, units), kOk);
  ASSERT_EQ(Register("B", 1, 2, units), kOk);
  EXPECT_EQ(Library().Walls().FindUnit("shared")->walls, (std::set<std::string>{"A", "B"}));
  // The unit's place is its cell on the first of its walls by name.
  const auto placeOnWall = [&](const char* name) {
    const std::optional<UNIT_PLACE> place = Library().Walls().FindUnitPlace("shared");
    // An absent place gives false here, and the wall is compared as an object, not by name.
    return place && place->cell == CUBE_POSITION{0, 1} && place->wall == Wall(name);
  };
  EXPECT_TRUE(placeOnWall("A"));
  // With "A" gone, "B" becomes the first wall by name, so the place moves there while the cell
  // stays (0, 1).
  funcs.RemoveCubeWall("A");
  EXPECT_TRUE(Library().Walls().FindUnit("shared"));
  EXPECT_TRUE(placeOnWall("B"));
  funcs.RemoveCubeWall("B");
  EXPECT_FALSE(Library().Walls().FindUnit("shared"));
  EXPECT_FALSE(Library().Walls().FindUnitPlace("shared"));
}

TEST(WallTableUnitPlace, AUnitWhoseWallIsNotRegisteredHasACellButNoWall) {
  CCubeWallTable table;
  // The unit names the wall "gone", which this table does not hold. Its cell comes from the entry
  // and so is still known.
  table.AddUnit(Unit("lone", 2, 3, "ZUK-70", ""), -1, "gone");
  const std::optional<UNIT_PLACE> place = table.FindUnitPlace("lone");
  ASSERT_TRUE(place);
  EXPECT_EQ(place->cell, (CUBE_POSITION{2, 3}));
  EXPECT_FALSE(place->wall);
  EXPECT_FALSE(table.FindUnitPlace("other"));
}

}  // namespace
