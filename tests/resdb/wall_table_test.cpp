/*
 * Stores walls through CWallResourceTable and checks the wall row along with its units, processors
 * and boards, which lie in child tables. Tests write with Insert and Update and read back through
 * Read, or plant rows by SQL where the table's own writes would not produce them. Units and
 * processors need rows of their own before a wall can show them, so SetUp creates those first. The
 * last test holds a listing of several hundred walls against a separate read of each one.
 */
#include "resdb/wall_table.h"

#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

// The sizes agree with each other: 3 columns of 1920 make 5760, and 2 rows of 1080 make 2160. The
// processor spans {0, 0} to {2, 1}, the corners of that grid. Its two boards share IP and slot and
// differ in channel and position, so they must come back as two entries.
std::shared_ptr<WALL_RESOURCE> Wall(const std::string& oid, const std::string& name) {
  auto w = std::make_shared<WALL_RESOURCE>();
  w->oid = oid;
  w->type = 7;
  w->name = name;
  w->row = 2;
  w->column = 3;
  w->unitwidth = 1920;
  w->unitheight = 1080;
  w->wallwidth = 5760;
  w->wallheight = 2160;
  w->lsp = {{"ZEMB_UNIT.1", {0, 0}}, {"ZEMB_UNIT.2", {1, 0}}};
  w->pro = {{"ZEMB_PROCESSOR.p", {0, 0}, {2, 1}, {{"10.0.0.1", {0, 0}, 1, 2}, {"10.0.0.1", {1, 0}, 1, 3}}}};
  return w;
}

class WallTable : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES ('ZEMB_UNIT.1', 'u'), ('ZEMB_UNIT.2', 'u'), ('ZEMB_UNIT.3', 'u')");
    Exec("INSERT INTO ZEMB_PROCESSOR (OID, NAME) VALUES ('ZEMB_PROCESSOR.p', 'p')");
  }
  // Only the OID of the key record matters for the lookup. The result is null when no wall is
  // found or the record is not a full WALL_RESOURCE, so a caller that dereferences it at once
  // relies on the wall being there.
  std::shared_ptr<WALL_RESOURCE> Read(const std::string& oid) {
    LORQ_RESOURCE_LIST keys = {Wall(oid, "")}, out;
    walls.ListByOids(db, true, keys, out);
    return out.empty() ? nullptr : RecordCast<WALL_RESOURCE>(out[0]);
  }
  CWallResourceTable walls;
};

TEST_F(WallTable, RoundTripWithUnitsProcessorsAndBoards) {
  auto wall = Wall("ZEMB_VWALL.w", "wall");
  ASSERT_EQ(walls.Insert(db, kAdminOid, "ZEMB_VWALL.ROOT.ID", wall), DbResult(0));
  auto read = Read("ZEMB_VWALL.w");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->lsp, wall->lsp);
  EXPECT_EQ(read->pro, wall->pro);
  // Wall does not set syncStartIndex, and the point reads back as {255, 255}, which keeps it
  // distinct from the {-1, -1} of NULL cells.
  EXPECT_EQ(read->syncStartIndex, (GRID_POINT{255, 255}));
  EXPECT_EQ(read->unitwidth, 1920);
  EXPECT_EQ(read->wallheight, 2160);

  LORQ_RESOURCE_LIST brief;
  walls.ListAll(db, kAdminOid, false, brief);
  ASSERT_EQ(brief.size(), 1u);
  // A brief listing gives the base class, with the grid size but without units and processors.
  EXPECT_EQ(RecordCast<WALL_RESOURCE>(brief[0]), nullptr);
  EXPECT_EQ(RecordCast<BASE_WALL_RESOURCE>(brief[0])->column, 3);

  // Units and processors without a row of their own are not read back; a NULL sync cell reads -1.
  Exec("DELETE FROM ZEMB_UNIT WHERE OID = 'ZEMB_UNIT.2'");
  Exec("UPDATE ZEMB_VWALL SET SYNC_X = NULL, SYNC_Y = NULL");
  read = Read("ZEMB_VWALL.w");
  EXPECT_EQ(read->lsp.size(), 1u);
  EXPECT_EQ(read->syncStartIndex, (GRID_POINT{-1, -1}));

  read->pro.clear();
  std::string group;
  ASSERT_EQ(walls.Update(db, read, group), DbResult(0));
  // An empty processor list in an update removes the stored processors and their boards too. The
  // sum is 0 only if both tables are empty.
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_SIGBORADS") + Count("SELECT count(*) FROM VWALL_BHPROC_INFO"), 0);
  ASSERT_EQ(walls.Delete(db, kAdminOid, read, group, nullptr), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_UNIT_INFO"), 0);
}

TEST_F(WallTable, AUnitBelongsToOneWall) {
  ASSERT_EQ(walls.Insert(db, kAdminOid, "", Wall("ZEMB_VWALL.a", "a")), DbResult(0));
  auto b = Wall("ZEMB_VWALL.b", "b");
  // ZEMB_UNIT.2 is already placed in wall a, and ZEMB_UNIT.3 is listed twice. Storing b takes unit
  // 2 away from a, and for unit 3 the later position {1, 1} wins.
  b->lsp = {{"ZEMB_UNIT.2", {5, 5}}, {"ZEMB_UNIT.3", {0, 0}}, {"ZEMB_UNIT.3", {1, 1}}};
  b->pro.clear();
  ASSERT_EQ(walls.Insert(db, kAdminOid, "", b), DbResult(0));
  EXPECT_EQ(Read("ZEMB_VWALL.a")->lsp, (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.1", {0, 0}}}));
  EXPECT_EQ(Read("ZEMB_VWALL.b")->lsp,
            (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.2", {5, 5}}, {"ZEMB_UNIT.3", {1, 1}}}));
  std::string group;
  // Both refused records list ZEMB_UNIT.1, which wall a holds. Had either write moved the unit
  // before being turned down, a would end with no units.
  EXPECT_EQ(walls.Update(db, Wall("ZEMB_VWALL.none", "x"), group), DbResult(0x1001));
  EXPECT_EQ(walls.Insert(db, kAdminOid, "", Wall("ZEMB_VWALL.c", "a")), DbResult(0x1002));
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_UNIT_INFO WHERE OID IN ('ZEMB_VWALL.none', 'ZEMB_VWALL.c')"), 0);
  EXPECT_EQ(Read("ZEMB_VWALL.a")->lsp.size(), 1u) << "a refused write takes no unit from another wall";
}

// A listing reads the child rows of many walls with one statement per table; each wall must get what its
// own statements read: rows of other walls left out, OIDs matched without case, rows in stored order,
// units and processors without a row of their own skipped, every entry of a processor given its boards.
TEST_F(WallTable, AListingReadsTheChildRowsEachWallReadsAlone) {
  Exec("INSERT INTO ZEMB_PROCESSOR (OID, NAME) VALUES ('ZEMB_PROCESSOR.q', 'q')");
  std::string wallRows, unitRows, placeRows;
  for (int i = 0; i < 503; ++i) {  // more walls than one statement takes
    const std::string n = std::to_string(i), comma = i ? ", " : "";
    // Odd walls get a NULL SYNC_X and even ones their number, so the comparison covers both kinds
    // of cell.
    wallRows += comma + "('ZEMB_VWALL." + n + "', 'w" + n + "', 1, 2, " + (i % 2 ? "NULL" : n) + ")";
    unitRows += comma + "('ZEMB_UNIT.w" + n + "', 'u')";
    // Each wall gets a unit named after it at X equal to its number, for example w7 at {7, 1} in
    // wall 7, so a unit handed to the wrong wall shows up at once.
    placeRows += comma + "('ZEMB_VWALL." + n + "', 'ZEMB_UNIT.w" + n + "', " + n + ", 1)";
  }
  Exec("INSERT INTO ZEMB_VWALL (OID, NAME, [ROW], [COLUMN], SYNC_X) VALUES " + wallRows);
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES " + unitRows);
  Exec("INSERT INTO VWALL_UNIT_INFO (OID, CUBE_ID, X, Y) VALUES " + placeRows);
  // Wall 7 gains ZEMB_UNIT.3 through an OID in lower case and ZEMB_UNIT.1, but nothing from the
  // NULL unit. Wall 8 gains ZEMB_UNIT.2, matched in lower case, but not the unit without a row.
  // The two walls' rows are interleaved, so a reader cannot count on one wall's rows lying
  // together.
  Exec("INSERT INTO VWALL_UNIT_INFO (OID, CUBE_ID, X, Y) VALUES ('zemb_vwall.7', 'ZEMB_UNIT.3', 3, 3), "
       "('ZEMB_VWALL.8', 'ZEMB_UNIT.gone', 0, 0), ('ZEMB_VWALL.7', NULL, 1, 1), ('ZEMB_VWALL.none', 'ZEMB_UNIT.1', 0, 0), "
       "('ZEMB_VWALL.8', 'zemb_unit.2', 4, 4), ('ZEMB_VWALL.7', 'ZEMB_UNIT.1', 2, 2)");
  // Rows of one wall one after the other, its OID in two cases, then the next wall's.
  Exec("INSERT INTO VWALL_UNIT_INFO (OID, CUBE_ID, X, Y) VALUES ('ZEMB_VWALL.9', 'ZEMB_UNIT.w100', 1, 2), "
       "('ZEMB_VWALL.9', 'ZEMB_UNIT.w101', 2, 2), ('zemb_vwall.9', 'ZEMB_UNIT.w102', 3, 2), "
       "('ZEMB_VWALL.9', 'ZEMB_UNIT.w103', 4, 2), ('ZEMB_VWALL.10', 'ZEMB_UNIT.w104', 5, 2)");
  // Wall 7 has the same processor twice, once in another letter case, and both entries count. Its
  // entries for a processor without a row and for NULL do not.
  Exec("INSERT INTO VWALL_BHPROC_INFO (OID, PROC_ID, BEGIN_X, BEGIN_Y, END_X, END_Y) VALUES "
       "('ZEMB_VWALL.7', 'ZEMB_PROCESSOR.p', 0, 0, 1, 1), ('ZEMB_VWALL.7', 'zemb_processor.P', 2, 2, 3, 3), "
       "('ZEMB_VWALL.7', 'ZEMB_PROCESSOR.gone', 0, 0, 0, 0), ('zemb_vwall.8', 'ZEMB_PROCESSOR.q', 0, 0, 1, 0), "
       "('ZEMB_VWALL.501', 'ZEMB_PROCESSOR.p', 0, 0, 0, 0), ('ZEMB_VWALL.7', NULL, 5, 5, 5, 5)");
  // Of wall 7's boards, slots 1 and 2 are read despite the differing case of their OIDs. Slot 3
  // drops out because its type is not spelled NORMAL in capitals, and slot 4 because its IP is
  // NULL. The last row names a processor that wall 8 does not have, so no entry takes it.
  Exec("INSERT INTO VWALL_SIGBORADS (WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) VALUES "
       "('ZEMB_VWALL.7', 'ZEMB_PROCESSOR.P', '10.0.0.2', 1, 1, 0, 0, 'NORMAL'), "
       "('ZEMB_VWALL.8', 'ZEMB_PROCESSOR.q', '10.0.0.3', 1, 1, 0, 0, 'NORMAL'), "
       "('zemb_vwall.7', 'ZEMB_PROCESSOR.p', '10.0.0.1', 2, 1, 1, 0, 'NORMAL'), "
       "('ZEMB_VWALL.7', 'ZEMB_PROCESSOR.p', '10.0.0.9', 3, 1, 1, 1, 'normal'), "
       "('ZEMB_VWALL.7', 'ZEMB_PROCESSOR.p', NULL, 4, 1, 1, 1, 'NORMAL'), "
       "('ZEMB_VWALL.501', 'ZEMB_PROCESSOR.p', '10.0.0.5', 1, 2, 0, 0, 'NORMAL'), "
       "('ZEMB_VWALL.8', 'ZEMB_PROCESSOR.p', '10.0.0.4', 1, 1, 0, 0, 'NORMAL')");

  LORQ_RESOURCE_LIST listed;
  ASSERT_EQ(walls.ListAll(db, kAdminOid, true, listed), DbResult(0));
  ASSERT_EQ(listed.size(), 503u);
  for (const LORQ_RESOURCE_PTR& record : listed) {
    SCOPED_TRACE(record->oid);
    auto stmt = db.CompileStatement("SELECT * FROM ZEMB_VWALL WHERE OID = ?;");
    stmt.Bind(1, record->oid);
    auto row = stmt.ExecQuery();
    LORQ_RESOURCE_PTR alone;
    // ReadRecord on the wall's own row supplies the expected value, so the two ways of reading are
    // held against each other.
    walls.ReadRecord(db, row, alone);
    const auto expected = RecordCast<WALL_RESOURCE>(alone);
    const auto wall = RecordCast<WALL_RESOURCE>(record);
    ASSERT_TRUE(expected && wall);
    EXPECT_EQ(wall->name, expected->name);
    EXPECT_EQ(wall->column, expected->column);
    EXPECT_EQ(wall->syncStartIndex, expected->syncStartIndex);
    EXPECT_EQ(wall->lsp, expected->lsp);
    EXPECT_EQ(wall->pro, expected->pro);
  }
  // The odd rows above are read as intended.
  const auto seven = Read("ZEMB_VWALL.7");
  // Literal values are needed here, since the loop above would also pass if both ways of reading
  // were wrong alike.
  EXPECT_EQ(seven->lsp, (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.w7", {7, 1}}, {"ZEMB_UNIT.3", {3, 3}}, {"ZEMB_UNIT.1", {2, 2}}}));
  ASSERT_EQ(seven->pro.size(), 2u);
  const std::vector<PRO_DISPLAY_ITEM> boards{{"10.0.0.2", {0, 0}, 1, 1}, {"10.0.0.1", {1, 0}, 2, 1}};
  EXPECT_EQ(seven->pro[0].display, boards);
  // Both entries of the processor carry the full board list; the first does not use it up.
  EXPECT_EQ(seven->pro[1].display, boards);
  const auto eight = Read("ZEMB_VWALL.8");
  EXPECT_EQ(eight->lsp.size(), 2u);
  ASSERT_EQ(eight->pro.size(), 1u);
  EXPECT_EQ(eight->pro[0].display, (std::vector<PRO_DISPLAY_ITEM>{{"10.0.0.3", {0, 0}, 1, 1}}));
  EXPECT_EQ(Read("ZEMB_VWALL.501")->pro.at(0).display.size(), 1u);
  // Its own w9 and the four from w100 to w103, one of them stored under the lower-case OID. Wall
  // 10 has w10 and w104.
  EXPECT_EQ(Read("ZEMB_VWALL.9")->lsp.size(), 5u);
  EXPECT_EQ(Read("ZEMB_VWALL.10")->lsp.size(), 2u);
}

}  // namespace
