// A wall engine's initialisation, re-initialisation and end.
#include <algorithm>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "wall/wall_records_read.h"
#include "wall_fixture.h"

namespace {

class WallInitTest : public WallFixture {
 protected:
  std::shared_ptr<WALL_RESOURCE> UnitWall(const std::string& name = "w") {
    auto wall = MakeWallRecord(name, 2, 2);
    FillWithUnits(*wall);
    return wall;
  }
  std::vector<std::string> LibraryCalls() {
    std::vector<std::string> calls;
    for (const auto& call : cubeSdk.log.Calls()) calls.push_back(call.substr(0, call.find(' ')));
    return calls;
  }
  // Windows of every kind, their routes occupied.
  void PutWindowsOfEveryKind(CWall& wall) {
    for (std::int32_t kind = wndtype::kNone; kind <= wndtype::kPreview; ++kind) {
      auto window = MakeWindow(kind + 1, kind, {0, 0, 100, 100}, {"M" + std::to_string(kind)});
      routes.SetRoutesInUse(window->spathroad, nullptr, false);
      PutWindow(wall, std::move(window));
    }
  }
  std::vector<std::set<std::int32_t>> ClearMessages() {
    std::vector<std::set<std::int32_t>> kinds;
    std::lock_guard guard(poster.mutex);
    for (const auto& message : poster.taken) {
      if (const auto* clear = dynamic_cast<const MSG_CLEAR_WND*>(message.get())) kinds.push_back(clear->kinds);
    }
    return kinds;
  }
};

TEST_F(WallInitTest, TheFirstInitHandsTheWallToTheLibraryAndClearsIt) {
  auto record = UnitWall();
  record->syncStartIndex = {3, 2};
  AddWall(record);
  EXPECT_EQ(cubeSdk.log.Calls(),
            (std::vector<std::string>{"open",
                                      "add ZEMB_VWALL.w 2x2 sync 2,3 units ZEMB_CUBE.w-0-0,ZEMB_CUBE.w-0-1,"
                                      "ZEMB_CUBE.w-1-0,ZEMB_CUBE.w-1-1",
                                      "close-all ZEMB_VWALL.w"}));
  EXPECT_EQ(ClearMessages(), (std::vector<std::set<std::int32_t>>{{1, 2, 3, 4, 6}}));
  EXPECT_EQ(Manager().GetWall(record->oid)->WndMgr().Name(), record->oid);
}

// The layout's units come from one read for the whole wall, without their ports, instead of one full read
// each; a unit the read misses is asked for alone, and an absent one is left out.
TEST_F(WallInitTest, TheUnitsOfAWallAreReadAtOnce) {
  auto record = MakeWallRecord("big", 3, 3);
  FillWithUnits(*record);
  record->lsp.push_back({"ZEMB_CUBE.absent", {0, 0}});
  Fake().calls.clear();
  Fake().briefOidLists = 0;
  const auto wall = AddWall(record);
  const auto calls = Fake().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "list-oids"), 2) << "one read of the nine units, one of the absent";
  EXPECT_EQ(Fake().briefOidLists, 1) << "the nine units without their ports";
  EXPECT_EQ(wall->Layout()->units.size(), 9u);
  for (const WALL_LSP_ITEM& item : record->lsp) {
    if (item.oid != "ZEMB_CUBE.absent") {
      EXPECT_NE(wall->GetUnitResource(item.oid), nullptr) << item.oid;
    }
  }
  EXPECT_EQ(wall->GetUnitResource("ZEMB_CUBE.absent"), nullptr);
}

// The walls of one notification (the start replays every stored wall in one) share that read; a wall of
// a geometry the engines refuse asks for nothing.
TEST_F(WallInitTest, TheWallsOfOneNotificationReadTheirUnitsTogether) {
  const auto first = UnitWall("first");
  const auto second = UnitWall("second");
  auto refused = MakeWallRecord("refused", 0, 2);
  refused->lsp.push_back({"ZEMB_CUBE.refused", {0, 0}});
  for (const auto& wall : {first, refused, second}) Fake().Put(wall);
  Fake().calls.clear();
  Fake().briefOidLists = 0;
  Manager().OnWallsAdded({first, refused, second});
  const auto calls = Fake().Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "list-oids"), 1);
  EXPECT_EQ(Fake().briefOidLists, 1);
  EXPECT_EQ(Manager().GetWall(refused->oid), nullptr);
  for (const auto& wall : {first, second}) {
    const auto engine = Manager().GetWall(wall->oid);
    ASSERT_NE(engine, nullptr) << wall->oid;
    EXPECT_EQ(engine->Layout()->units.size(), 4u) << wall->oid;
    for (const WALL_LSP_ITEM& item : wall->lsp) EXPECT_NE(engine->GetUnitResource(item.oid), nullptr) << item.oid;
  }
}

// The look-up of records read at once gives, in the order asked or in any other, what a table of the
// records by OID without case gives (of two records that match alike, the first read), and a unit the read
// did not find is looked up alone.
TEST_F(WallInitTest, RecordsReadAtOnceAreLookedUpAsByATableOfTheirOids) {
  auto first = UnitWall("first");
  auto second = UnitWall("second");
  const auto upper = MakeUnit("Case");
  const auto lower = MakeUnit("case");  // the fake store matches OIDs with case: both are read
  for (const auto& unit : {upper, lower}) Fake().Put(unit);
  second->lsp.push_back({upper->oid, {0, 0}});
  second->lsp.push_back({lower->oid, {1, 1}});
  auto shared = UnitWall("shared");
  shared->lsp.push_back(first->lsp.front());  // a unit of two walls
  auto missing = UnitWall("missing");
  missing->lsp.push_back({"ZEMB_CUBE.absent", {0, 0}});
  const auto late = MakeUnit("late");

  struct Case {
    const char* what;
    std::vector<std::shared_ptr<WALL_RESOURCE>> walls;
    bool reversed;
  };
  const Case cases[] = {
      {"in the order asked", {first}, false},
      {"in the other order", {first}, true},
      {"two records alike but for case", {first, second}, false},
      {"a unit of two walls", {first, shared}, false},
      {"a unit the read did not find", {first, missing}, false},
  };
  for (const Case& c : cases) {
    std::vector<const WALL_RESOURCE*> walls;
    std::vector<std::string> oids;
    for (const auto& wall : c.walls) {
      walls.push_back(wall.get());
      for (const WALL_LSP_ITEM& item : wall->lsp) oids.push_back(item.oid);
    }
    if (c.reversed) std::reverse(oids.begin(), oids.end());
    const RecordLookup lookup = ReadWallRecordsAtOnce(walls, resources);
    Fake().Put(late);  // stored after the read: the look-up alone finds it
    oids.push_back(late->oid);
    for (const std::string& oid : oids) {
      LORQ_RESOURCE_PTR expected;  // the first stored record whose OID matches without case
      for (const auto& stored : Fake().stored[restype::kUnit]) {
        if (platform::EqualsNoCase(stored->oid, oid)) {
          expected = stored;
          break;
        }
      }
      EXPECT_EQ(lookup(restype::kUnit, oid), expected) << c.what << ": " << oid;
    }
    Fake().stored[restype::kUnit].pop_back();
  }
}

TEST_F(WallInitTest, AChangeOutsideGeometryAndIdentityKeepsTheWindows) {
  auto record = UnitWall();
  const auto wall = AddWall(record);
  PutWindowsOfEveryKind(*wall);
  struct Change {
    const char* what;
    void (*apply)(WALL_RESOURCE&);
  };
  const Change changes[] = {
      {"name", [](WALL_RESOURCE& w) { w.name = "renamed"; }},
      {"units", [](WALL_RESOURCE& w) { w.lsp.pop_back(); }},
      {"processors", [](WALL_RESOURCE& w) { w.pro.push_back({"ZEMB_PROCESSOR.none", {0, 0}, {0, 0}, {}}); }},
      {"sync cell", [](WALL_RESOURCE& w) { w.syncStartIndex = {0, 0}; }},
  };
  for (const Change& change : changes) {
    cubeSdk.log.Clear();
    auto modified = std::make_shared<WALL_RESOURCE>(*record);
    change.apply(*modified);
    Manager().OnWallsModified({modified});
    EXPECT_EQ(Manager().GetWall(record->oid), wall) << change.what;
    EXPECT_EQ(LibraryCalls(), (std::vector<std::string>{"add"})) << change.what;
    EXPECT_EQ(Handles(*wall).size(), 8u) << change.what;
    EXPECT_EQ(wall->WallResource(), modified) << change.what;
    EXPECT_EQ(wall->Layout()->unitDevices.size(), modified->lsp.size()) << change.what;  // rebuilt
  }
}

TEST_F(WallInitTest, AChangeOfGeometryClearsTheWallOfUnitAndProcessorWindows) {
  auto record = UnitWall();
  const auto wall = AddWall(record);
  struct Change {
    const char* what;
    void (*apply)(WALL_RESOURCE&);
  };
  const Change changes[] = {
      {"rows", [](WALL_RESOURCE& w) { w.row = 3; }},
      {"columns", [](WALL_RESOURCE& w) { w.column = 3; }},
      {"cell width", [](WALL_RESOURCE& w) { w.unitwidth = 90; }},
      {"cell height", [](WALL_RESOURCE& w) { w.unitheight = 90; }},
      {"wall width", [](WALL_RESOURCE& w) { w.wallwidth = 1; }},
      {"wall height", [](WALL_RESOURCE& w) { w.wallheight = 1; }},
  };
  for (const Change& change : changes) {
    routes.uses.clear();
    PutWindowsOfEveryKind(*wall);
    cubeSdk.log.Clear();
    poster.taken.clear();
    auto modified = std::make_shared<WALL_RESOURCE>(*record);
    change.apply(*modified);
    Manager().OnWallsModified({modified});
    // The windows cleared give back what they held on their devices in one library batch.
    EXPECT_EQ(LibraryCalls(), (std::vector<std::string>{"add", "close-all", "unit-begin", "unit-end"})) << change.what;
    // Windows of the other kinds (none, multi-device, preview) have no devices here and stay.
    EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{1, 6, 8})) << change.what;
    EXPECT_EQ(ClearMessages(), (std::vector<std::set<std::int32_t>>{{1, 2, 3, 4, 6}})) << change.what;
    for (std::int32_t kind : {1, 2, 3, 4, 6}) EXPECT_EQ(routes.Uses("M" + std::to_string(kind)), 0) << change.what;
    EXPECT_EQ(routes.Uses("M0"), 1);
    Manager().OnWallsModified({record});  // back, clearing again
    const auto lock = wall->LockOperationAndWnds();
    wall->WndMgr().Windows().clear();
  }
}

TEST_F(WallInitTest, ClearingSparesProcessorsThatAnotherWallsWindowsUse) {
  auto shared = MakeProcessor("shared", "Morvane AP");
  auto own = MakeProcessor("own", "Morvane AP");
  Fake().Put(shared);
  Fake().Put(own);
  auto record = UnitWall();
  record->pro = {{shared->oid, {0, 0}, {0, 0}, {}}, {own->oid, {1, 0}, {1, 0}, {}}};
  const auto other = AddWall(UnitWall("other"));
  auto user = MakeWindow(1, wndtype::kDsp, {0, 0, 100, 100}, {shared->oid});
  PutWindow(*other, std::move(user));
  auto sizeless = MakeWindow(2, wndtype::kDsp, {0, 0, 0, 0}, {own->oid});  // does not count
  PutWindow(*other, std::move(sizeless));

  processors.log.Clear();
  AddWall(record);
  EXPECT_EQ(processors.log.Calls(),
            (std::vector<std::string>{"begin", "clear ZEMB_PROCESSOR.own", "end 0 1"}));
}

TEST_F(WallInitTest, ChangingAWallThatHasNoEngineYetBuildsOne) {
  Manager();
  auto record = UnitWall();
  Fake().Put(record);
  Manager().OnWallsModified({record});
  const auto wall = Manager().GetWall(record->oid);
  ASSERT_TRUE(wall);
  EXPECT_EQ(wall->Layout()->unitDevices.size(), 4u);
  EXPECT_EQ(LibraryCalls(), (std::vector<std::string>{"open", "add", "close-all"}));
}

TEST_F(WallInitTest, ADroppedEngineFreesItsRoutesAndLeavesTheLibrary) {
  auto record = UnitWall();
  auto wall = AddWall(record);
  PutWindowsOfEveryKind(*wall);
  cubeSdk.log.Clear();
  poster.taken.clear();
  Manager().OnWallsDeleted({record});
  EXPECT_FALSE(Manager().GetWall(record->oid));
  EXPECT_TRUE(cubeSdk.log.Calls().empty()) << "the engine lives while a holder keeps it";
  wall.reset();
  EXPECT_EQ(cubeSdk.log.Calls(), (std::vector<std::string>{"remove ZEMB_VWALL.w"}));
  for (std::int32_t kind = 0; kind <= 7; ++kind) EXPECT_EQ(routes.Uses("M" + std::to_string(kind)), 0);
  EXPECT_TRUE(poster.taken.empty()) << "no device command, no message";
}

TEST_F(WallInitTest, WithTheFinderSwitchedOffRoutesAreLeftAlone) {
  auto record = UnitWall();
  auto wall = AddWall(record);
  PutWindowsOfEveryKind(*wall);
  finder.enabled = false;
  Manager().OnWallsDeleted({record});
  wall.reset();
  EXPECT_EQ(routes.Uses("M1"), 1);
}

TEST_F(WallInitTest, AnEngineReplacedByANewOneOfItsWallDoesNotRemoveTheWallFromTheLibrary) {
  auto record = UnitWall();
  auto old = AddWall(record);
  AddWall(record);  // added again: a new engine takes the OID
  cubeSdk.log.Clear();
  old.reset();
  EXPECT_TRUE(cubeSdk.log.Calls().empty());

  // An engine that never had a wall asks the library to remove the wall with an empty name.
  { CWall orphan(Manager()); }
  EXPECT_EQ(cubeSdk.log.Calls(), (std::vector<std::string>{"remove "}));
}

TEST_F(WallInitTest, InitLogsTheWallsTwoTimedSteps) {
  auto log = std::make_shared<RecordingDebugLog>();
  SetDebugLog(log);
  AddWall(UnitWall());
  const std::string all = log->All();
  const auto init = all.find("\nwall name=w init elapsed time=");
  const auto create = all.find("\nwall name=w cube sdk create wall elapsed time=");
  EXPECT_NE(init, std::string::npos) << all;
  EXPECT_NE(create, std::string::npos) << all;
  EXPECT_LT(init, create);
}

// A wall named with a megabyte: its init, its refusal and its end name it in the log as the screen does, cut
// to its first characters, and no line of the log grows with the name.
TEST_F(WallInitTest, TheLogNamesAWallOfAMegabyteCut) {
  auto log = std::make_shared<RecordingDebugLog>();
  SetDebugLog(log);
  const std::string name = "hall" + std::string(1 << 20, 'x');
  auto record = UnitWall();
  record->name = name;
  auto wall = AddWall(record);
  auto refused = MakeWallRecord("r", 0, 2);
  refused->name = name;
  Manager().OnWallsModified({refused});
  Manager().OnWallsDeleted({record});
  wall.reset();
  const std::string all = log->All();
  for (const std::string step : {" init elapsed", " cube sdk create wall elapsed", " (ZEMB_VWALL.r) refused: ",
                                 " cube sdk delete wall elapsed"}) {
    EXPECT_NE(all.find("\nwall name=" + ShownName(name) + step), std::string::npos) << step;
  }
  std::size_t longest = 0;
  for (std::size_t start = 0; start < all.size();) {
    const std::size_t end = std::min(all.find('\n', start), all.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_LT(longest, 400u);
}

}  // namespace
