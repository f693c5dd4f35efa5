/*
 * Stores scenes through CModeResourceTable, reads them back and compares them, then looks at the
 * tables themselves with plain SQL. Scene() builds one richly filled sample; a test inserts it,
 * then updates, inserts or deletes with a changed or spoiled copy. Read() fetches the full record
 * by OID, while ChildRows() counts the rows kept beside ZEMB_SCENE, which shows whether a refused
 * write left anything behind.
 */
#include "resdb/scene_table.h"

#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

// Apart from the left edge and the source of the road, the windows are alike. The key of
// SCENE_WINDOW holds the left edge but not the road, so two windows of one wall with the same left
// collide even when their sources differ.
MODE_WINDOW Window(std::int32_t left, const std::string& source) {
  MODE_WINDOW w;
  w.paramfile = "__default__";
  w.groupid = "g";
  w.type = 1;
  w.wndrect = {left, 0, 1920, 1080};
  w.WallDesktopmode = 2;
  w.zorder = 3;
  w.loop = 1;
  w.cube = 4;
  SPATH_ROAD road;
  road.src = {source, 3, -1, 7, "模型"};
  road.dest = {"ZEMB_UNIT.1", 0x1007, 2, 7, ""};
  road.routing = {{"ZEMB_MATRIX.m", 0x1001, 1, 7, 4, 7, "EXTRON"}};
  w.spathroad = {road};
  return w;
}

// Gives the scene's own wall two windows and the further walls one and two, which makes five
// SCENE_WINDOW rows and two ZEMB_MODE_SUBWALL rows. The third wall keeps its other fields at their
// defaults, so the round trip covers a sparse wall too.
std::shared_ptr<MODE_RESOURCE> Scene(const std::string& oid, const std::string& name) {
  auto s = std::make_shared<MODE_RESOURCE>();
  s->oid = oid;
  s->type = 4;
  s->name = name;
  s->wallid = "ZEMB_VWALL.main";
  s->desktopmode = true;
  s->closeDesktopType = 2;
  s->window = {Window(0, "ZEMB_SIGNAL.信号"), Window(1920, "ZEMB_SIGNAL.b")};
  s->closedwndtype = {1, 4};
  s->cleararea = {{0, 0, 2, 1}};
  s->CubeDesktop = {{{0, 1}, 3}};
  s->ModeMDeviceVideoClose = {3, 12};
  s->ModeMDeviceAudioClose = {1};
  s->extra = {{"outer", {{"k", "v"}}}};
  MODE_SUBWALL_ITEM second;
  second.wallid = "ZEMB_VWALL.second";
  second.window = {Window(5, "ZEMB_SIGNAL.c")};
  second.closedwndtype = {2};
  second.CubeDesktop = {{{1, 1}, -1}};
  MODE_SUBWALL_ITEM third;
  third.wallid = "ZEMB_VWALL.third";
  third.window = {Window(6, "ZEMB_SIGNAL.d"), Window(7, "ZEMB_SIGNAL.e")};
  s->slavemode = {second, third};
  return s;
}

void ExpectSameWindows(const std::vector<MODE_WINDOW>& read, const std::vector<MODE_WINDOW>& written) {
  // The sizes must agree before the loop, as written is indexed by the positions of read. Pairs
  // are matched by position, so the order of the windows counts as well.
  ASSERT_EQ(read.size(), written.size());
  for (std::size_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read[i].paramfile, written[i].paramfile);
    EXPECT_EQ(read[i].groupid, written[i].groupid);
    EXPECT_EQ(read[i].type, written[i].type);
    EXPECT_EQ(read[i].wndrect, written[i].wndrect);
    EXPECT_EQ(read[i].WallDesktopmode, written[i].WallDesktopmode);
    EXPECT_EQ(read[i].zorder, written[i].zorder);
    EXPECT_EQ(read[i].loop, written[i].loop);
    EXPECT_EQ(read[i].cube, written[i].cube);
    EXPECT_EQ(read[i].spathroad, written[i].spathroad);
  }
}

class SceneTable : public StoreTest {
 protected:
  std::shared_ptr<MODE_RESOURCE> Read(const std::string& oid) {
    LORQ_RESOURCE_LIST keys = {Scene(oid, "")}, out;
    scenes.ListByOids(db, true, keys, out);
    // Gives null both when no row was found and when the record is not a full MODE_RESOURCE.
    return out.empty() ? nullptr : RecordCast<MODE_RESOURCE>(out[0]);
  }
  int ChildRows() { return Count("SELECT count(*) FROM SCENE_WINDOW") + Count("SELECT count(*) FROM ZEMB_MODE_SUBWALL"); }
  CModeResourceTable scenes;
};

TEST_F(SceneTable, RoundTripWithFurtherWalls) {
  auto scene = Scene("ZEMB_SCENE.1", "场景");
  ASSERT_EQ(scenes.Insert(db, kAdminOid, "ZEMB_SCENE.ROOT.ID", scene), DbResult(0));
  auto read = Read("ZEMB_SCENE.1");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->name, "场景");
  EXPECT_EQ(read->wallid, scene->wallid);
  EXPECT_TRUE(read->desktopmode);
  EXPECT_EQ(read->closeDesktopType, 2);
  ExpectSameWindows(read->window, scene->window);
  EXPECT_EQ(read->closedwndtype, scene->closedwndtype);
  EXPECT_EQ(read->cleararea, scene->cleararea);
  EXPECT_EQ(read->CubeDesktop, scene->CubeDesktop);
  EXPECT_EQ(read->ModeMDeviceVideoClose, scene->ModeMDeviceVideoClose);
  EXPECT_EQ(read->ModeMDeviceAudioClose, scene->ModeMDeviceAudioClose);
  EXPECT_EQ(read->extra, scene->extra);
  ASSERT_EQ(read->slavemode.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(read->slavemode[i].wallid, scene->slavemode[i].wallid);
    EXPECT_EQ(read->slavemode[i].closedwndtype, scene->slavemode[i].closedwndtype);
    EXPECT_EQ(read->slavemode[i].CubeDesktop, scene->slavemode[i].CubeDesktop);
    ExpectSameWindows(read->slavemode[i].window, scene->slavemode[i].window);
  }
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES"), 0);

  // With false the list holds brief records: the cast to the full type gives null, but
  // closeDesktopType is already there.
  LORQ_RESOURCE_LIST brief;
  scenes.ListAll(db, kAdminOid, false, brief);
  ASSERT_EQ(brief.size(), 1u);
  EXPECT_EQ(RecordCast<MODE_RESOURCE>(brief[0]), nullptr);
  EXPECT_EQ(RecordCast<BASE_MODE_RESOURCE>(brief[0])->closeDesktopType, 2);
}

TEST_F(SceneTable, UpdateStoresEveryColumn) {
  ASSERT_EQ(scenes.Insert(db, kAdminOid, "", Scene("s", "scene")), DbResult(0));
  auto changed = Scene("s", "renamed");
  changed->closeDesktopType = 5;
  changed->CubeDesktop = {{{2, 2}, 9}};
  // One window and one further wall fewer than stored: rows left over from the first write would
  // bring the sizes back to two.
  changed->window.pop_back();
  changed->slavemode.pop_back();
  std::string group;
  ASSERT_EQ(scenes.Update(db, changed, group), DbResult(0));
  EXPECT_EQ(group, "");
  auto read = Read("s");
  EXPECT_EQ(read->name, "renamed");
  EXPECT_EQ(read->closeDesktopType, 5);
  EXPECT_EQ(read->CubeDesktop, changed->CubeDesktop);
  EXPECT_EQ(read->window.size(), 1u);
  EXPECT_EQ(read->slavemode.size(), 1u);

  EXPECT_EQ(scenes.Update(db, Scene("missing", "m"), group), DbResult(0x1001));
  EXPECT_EQ(Count("SELECT count(*) FROM SCENE_WINDOW WHERE OID = 'missing'"), 0);
  EXPECT_EQ(scenes.Update(db, std::make_shared<BASE_MODE_RESOURCE>(), group), DbResult(0x1001));
}

TEST_F(SceneTable, RefusesWhatWouldNotReadBackWhole) {
  ASSERT_EQ(scenes.Insert(db, kAdminOid, "", Scene("s", "scene")), DbResult(0));
  const int rows = ChildRows();
  struct Case {
    const char* label;
    std::function<void(MODE_RESOURCE&)> spoil;
  };
  for (const Case& c : std::vector<Case>{
           {"two windows with one key", [](MODE_RESOURCE& s) { s.window.push_back(Window(0, "ZEMB_SIGNAL.other")); }},
           {"a further wall that is the scene's own", [](MODE_RESOURCE& s) { s.slavemode[0].wallid = s.wallid; }},
           {"a further wall named twice", [](MODE_RESOURCE& s) { s.slavemode[1].wallid = s.slavemode[0].wallid; }},
           {"a further wall without a name", [](MODE_RESOURCE& s) { s.slavemode[0].wallid.clear(); }},
       }) {
    // The same spoiled scene goes through both writes. It first targets the stored OID; then it
    // gets an unused OID and name, so the insert cannot be refused as a duplicate and the refusal
    // must come from the spoiled part.
    auto scene = Scene("s", "changed");
    c.spoil(*scene);
    std::string group;
    EXPECT_EQ(scenes.Update(db, scene, group), DbResult(0xFFFFFFFF)) << c.label;
    scene->oid = "t";
    scene->name = "other";
    EXPECT_EQ(scenes.Insert(db, kAdminOid, "", scene), DbResult(0xFFFFFFFF)) << c.label;
    // The old name shows that the update changed nothing, and the single entry that the insert
    // added no scene.
    EXPECT_EQ(Strings("SELECT NAME FROM ZEMB_SCENE"), std::vector<std::string>{"scene"}) << c.label;
    EXPECT_EQ(ChildRows(), rows) << c.label;
  }
}

TEST_F(SceneTable, ReadsStoredRowsAsTheyAre) {
  ASSERT_EQ(scenes.Insert(db, kAdminOid, "", Scene("s", "scene")), DbResult(0));
  Exec("INSERT INTO SCENE_WINDOW (OID, WINDOW_TYPE, [LEFT], TOP, WIDTH, HEIGHT, SPATH_ROAD, WALL_ID) VALUES "
       "('s', 'WT_DAP', 1, 1, 1, 1, NULL, NULL), "        // no road text: not read
       "('s', 'wt_lsp', 2, 2, 1, 1, '', NULL), "          // an empty road text: no roads
       "('s', 'WT_LSP', 3, 3, 1, 1, '', 'ZEMB_VWALL.x')"  // a wall the scene does not name: not read
  );
  auto read = Read("s");
  // Two windows of the scene plus one of the three added rows make three. The accepted row has an
  // empty road text where the first has NULL, and its lower-case type name still reads as type 1.
  ASSERT_EQ(read->window.size(), 3u);
  EXPECT_EQ(read->window[2].wndrect, (WND_RECT{2, 2, 1, 1}));
  EXPECT_EQ(read->window[2].type, 1);
  EXPECT_TRUE(read->window[2].spathroad.empty());
}

TEST_F(SceneTable, DeleteTakesChildRowsAndTheCreatorsGrant) {
  // Scene option 1 restricts this user, so his insert also writes a grant for the new scene.
  AddUser("ZEMB_CLIENT.u", 0, 1);
  ASSERT_EQ(scenes.Insert(db, "ZEMB_CLIENT.u", "", Scene("s", "scene")), DbResult(0));
  EXPECT_EQ(Strings("SELECT RESOURCEID || RESOURCETYPE FROM CLIENT_OPERABLE_RES"),
            std::vector<std::string>{"sZEMB_SCENE"});
  std::string group;
  // The capital S must find the scene stored as s: OIDs match without regard to case.
  ASSERT_EQ(scenes.Delete(db, "ZEMB_CLIENT.u", Scene("S", ""), group, nullptr), DbResult(0));
  EXPECT_EQ(ChildRows() + Count("SELECT count(*) FROM CLIENT_OPERABLE_RES"), 0);
  // Rows an earlier scene of the same OID left behind do not come back with a new one.
  Exec("INSERT INTO ZEMB_MODE_SUBWALL (OID, WALL_ID) VALUES ('s', 'ZEMB_VWALL.old')");
  auto fresh = Scene("s", "scene");
  // Without further walls of its own, the new scene would read back the old row if that were still
  // there after the insert.
  fresh->slavemode.clear();
  ASSERT_EQ(scenes.Insert(db, kAdminOid, "", fresh), DbResult(0));
  EXPECT_TRUE(Read("s")->slavemode.empty());
}

}  // namespace
