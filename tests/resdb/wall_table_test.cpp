#include "resdb/wall_table.h"

#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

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
  EXPECT_EQ(read->syncStartIndex, (GRID_POINT{255, 255}));
  EXPECT_EQ(read->unitwidth, 1920);
  EXPECT_EQ(read->wallheight, 2160);

  LORQ_RESOURCE_LIST brief;
  walls.ListAll(db, kAdminOid, false, brief);
  ASSERT_EQ(brief.size(), 1u);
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
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_SIGBORADS") + Count("SELECT count(*) FROM VWALL_BHPROC_INFO"), 0);
  ASSERT_EQ(walls.Delete(db, kAdminOid, read, group, nullptr), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_UNIT_INFO"), 0);
}

TEST_F(WallTable, AUnitBelongsToOneWall) {
  ASSERT_EQ(walls.Insert(db, kAdminOid, "", Wall("ZEMB_VWALL.a", "a")), DbResult(0));
  auto b = Wall("ZEMB_VWALL.b", "b");
  b->lsp = {{"ZEMB_UNIT.2", {5, 5}}, {"ZEMB_UNIT.3", {0, 0}}, {"ZEMB_UNIT.3", {1, 1}}};
  b->pro.clear();
  ASSERT_EQ(walls.Insert(db, kAdminOid, "", b), DbResult(0));
  EXPECT_EQ(Read("ZEMB_VWALL.a")->lsp, (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.1", {0, 0}}}));
  EXPECT_EQ(Read("ZEMB_VWALL.b")->lsp,
            (std::vector<WALL_LSP_ITEM>{{"ZEMB_UNIT.2", {5, 5}}, {"ZEMB_UNIT.3", {1, 1}}}));
  std::string group;
  EXPECT_EQ(walls.Update(db, Wall("ZEMB_VWALL.none", "x"), group), DbResult(0x1001));
  EXPECT_EQ(walls.Insert(db, kAdminOid, "", Wall("ZEMB_VWALL.c", "a")), DbResult(0x1002));
  EXPECT_EQ(Count("SELECT count(*) FROM VWALL_UNIT_INFO WHERE OID IN ('ZEMB_VWALL.none', 'ZEMB_VWALL.c')"), 0);
  EXPECT_EQ(Read("ZEMB_VWALL.a")->lsp.size(), 1u) << "a refused write takes no unit from another wall";
}

}  // namespace
