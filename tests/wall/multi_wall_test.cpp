// The wall manager: its start, its observers, the questions that span the walls, and its options.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/builtin_options.h"
#include "core/type_codes.h"
#include "wall/preview_wall.h"
#include "wall_fixture.h"

namespace {

class MultiWallTest : public WallFixture {
 protected:
  std::shared_ptr<WALL_RESOURCE> UnitWall(const std::string& name) {
    auto wall = MakeWallRecord(name, 1, 2);
    FillWithUnits(*wall);
    return wall;
  }
  std::vector<int> PostedCodes() { return poster.Codes(); }
};

TEST_F(MultiWallTest, WithoutTheLibraryNothingElseStarts) {
  cubeSdk.openResult = {0x1039, 0x30001};
  CMultiWall walls(services);
  EXPECT_EQ(walls.Init(), (RESULT_PAIR{0x1039, 0x30001}));
  auto record = UnitWall("w");
  Fake().Put(record);
  resources.ReplayStoredResources();
  EXPECT_FALSE(walls.GetWall(record->oid));
  std::string value;
  EXPECT_TRUE(options.GetSysOptValue("CloseWndDelay", value).Failed());
}

// The multi-device and preview walls register their observers in their own start steps, before the wall
// manager's: a library that fails to open stops the manager's step only, and both walls still close the
// windows of a deleted processor.
TEST_F(MultiWallTest, WithoutTheLibraryTheMultiDeviceAndPreviewWallsStillFollowDeletedDevices) {
  cubeSdk.openResult = {0x1039, 0x30001};
  CMultiWall walls(services);
  test_support::TempFolder noModule;
  ASSERT_EQ(walls.MDeviceWall().Init(), (RESULT_PAIR{0, result_module::kServer}));
  ASSERT_EQ(walls.PreviewWall().Init(noModule.Path()), (RESULT_PAIR{0, result_module::kServer}));
  EXPECT_EQ(walls.Init(), (RESULT_PAIR{0x1039, 0x30001}));
  const auto processor = MakeProcessor("P", "Morvane Rasmo");
  const std::pair<CWallWndMgr*, std::int32_t> lists[] = {{&walls.MDeviceWall().WndMgr(), wndtype::kMDevice},
                                                         {&walls.PreviewWall().WndMgr(), wndtype::kPreview}};
  for (const auto& [list, kind] : lists) {
    auto window = MakeWindow(7, kind, {0, 0, 0, 0}, {processor->oid});
    *window->shareCount = 1;
    window->procWindow = false;
    std::unique_lock change(*list);
    list->AddWnd(std::move(window));
  }
  resources.NotifyObservers({{restype::kProcessor, {processor}}}, ResourceChange::kDelete);
  for (const auto& [list, kind] : lists) {
    std::shared_lock read(*list);
    EXPECT_TRUE(list->Windows().empty()) << kind;
  }
}

TEST_F(MultiWallTest, FollowsWallsThroughTheirObservers) {
  Manager();
  auto record = UnitWall("w");
  Fake().Put(record);
  resources.NotifyObservers({{restype::kWall, {record}}}, ResourceChange::kAdd);
  const auto engine = Manager().GetWall(record->oid);
  ASSERT_TRUE(engine);
  EXPECT_FALSE(Manager().GetWall("zemb_vwall.w")) << "OIDs are looked up exactly";

  auto renamed = std::make_shared<WALL_RESOURCE>(*record);
  renamed->name = "renamed";
  resources.NotifyObservers({{restype::kWall, {renamed}}}, ResourceChange::kModify);
  EXPECT_EQ(Manager().GetWall(record->oid), engine);
  EXPECT_EQ(engine->WallResource()->name, "renamed");

  // Records of other classes in a wall list are skipped.
  resources.NotifyObservers({{restype::kWall, {MakeUnit("stray")}}}, ResourceChange::kAdd);
  EXPECT_EQ(Manager().Walls()->size(), 1u);

  resources.NotifyObservers({{restype::kWall, {record}}}, ResourceChange::kDelete);
  EXPECT_FALSE(Manager().GetWall(record->oid));
  resources.NotifyObservers({{restype::kWall, {record}}}, ResourceChange::kDelete);  // unknown: nothing
}

// Every change publishes a new map of the walls; whatever the order of the changes, each map holds what a
// map by OID in exact text order would, and a map taken before a change stays as it was.
TEST_F(MultiWallTest, PublishesTheWallsAsAMapByOidWould) {
  Manager();
  std::map<std::string, std::shared_ptr<CWall>> model;
  using Entries = std::vector<std::pair<std::string, std::shared_ptr<CWall>>>;
  const auto snapshot = [](const CMultiWall::WallMap& walls) { return Entries(walls.begin(), walls.end()); };
  const auto expectAsModel = [&](const std::string& step) {
    SCOPED_TRACE(step);
    const auto walls = Manager().Walls();
    EXPECT_EQ(snapshot(*walls), Entries(model.begin(), model.end()));
    for (const auto& [oid, engine] : model) EXPECT_EQ(Manager().GetWall(oid), engine) << oid;
    for (const char* absent : {"", "ZEMB_VWALL.", "ZEMB_VWALL.zz", "zemb_vwall.b", "ZEMB_VWALL.b0"}) {
      if (!model.contains(absent)) {
        EXPECT_FALSE(Manager().GetWall(absent)) << absent;
      }
    }
  };
  // Added out of order, in other cases and as prefixes of one another, one notice per wall and several at once.
  const std::vector<std::vector<std::string>> notices{{"m"}, {"b", "B", "z"}, {"a"}, {"mm", "m0", "0"}, {"Z"}};
  for (const auto& names : notices) {
    LORQ_RESOURCE_LIST records;
    for (const std::string& name : names) {
      auto record = UnitWall(name);
      Fake().Put(record);
      records.push_back(record);
    }
    resources.NotifyObservers({{restype::kWall, records}}, ResourceChange::kAdd);
    for (const std::string& name : names) model["ZEMB_VWALL." + name] = Manager().GetWall("ZEMB_VWALL." + name);
    expectAsModel("added " + names.front());
  }
  const auto before = Manager().Walls();
  const auto beforeContents = snapshot(*before);
  // A wall added again gets a new engine in its place; a refused one leaves; deleted ones leave.
  auto again = UnitWall("m");
  resources.NotifyObservers({{restype::kWall, {again}}}, ResourceChange::kAdd);
  ASSERT_NE(Manager().GetWall(again->oid), model[again->oid]);
  model[again->oid] = Manager().GetWall(again->oid);
  expectAsModel("added again");
  auto refused = UnitWall("B");
  refused->row = 0;
  resources.NotifyObservers({{restype::kWall, {refused}}}, ResourceChange::kModify);
  model.erase(refused->oid);
  expectAsModel("refused");
  for (const char* name : {"0", "z", "unknown", "Z"}) {
    resources.NotifyObservers({{restype::kWall, {UnitWall(name)}}}, ResourceChange::kDelete);
    model.erase(std::string("ZEMB_VWALL.") + name);
    expectAsModel(std::string("deleted ") + name);
  }
  EXPECT_EQ(snapshot(*before), beforeContents) << "a map once taken does not change";
}

TEST_F(MultiWallTest, DeletingADeviceClosesTheWindowsThatUseItOnEveryWall) {
  const auto a = AddWall(UnitWall("a"));
  const auto b = AddWall(UnitWall("b"));
  const auto unit = Fake().Get(restype::kUnit, "ZEMB_CUBE.a-0-0");
  PutWindow(*a, MakeWindow(1, wndtype::kLsp, {0, 0, 100, 100}, {"ZEMB_CUBE.a-0-0"}));
  PutWindow(*a, MakeWindow(2, wndtype::kLsp, {0, 0, 100, 100}, {"M"}));
  PutWindow(*b, MakeWindow(3, wndtype::kLsp, {0, 0, 0, 0}, {"ZEMB_CUBE.a-0-0"}));  // even without a size
  routes.uses.clear();
  poster.taken.clear();
  resources.NotifyObservers({{restype::kUnit, {unit}}}, ResourceChange::kDelete);
  EXPECT_EQ(Handles(*a), (std::vector<std::int32_t>{2}));
  EXPECT_TRUE(Handles(*b).empty());
  EXPECT_EQ(PostedCodes(), (std::vector<int>{0x10203, 0x10203}));
  EXPECT_EQ(routes.Uses("ZEMB_CUBE.a-0-0"), -2);  // both windows' routes freed
  // Deleting a wall takes only its own engine.
  resources.NotifyObservers({{restype::kWall, {Fake().Get(restype::kWall, "ZEMB_VWALL.a")}}}, ResourceChange::kDelete);
  EXPECT_FALSE(Manager().GetWall("ZEMB_VWALL.a"));
  EXPECT_TRUE(Manager().GetWall("ZEMB_VWALL.b"));
}

TEST_F(MultiWallTest, AnswersQuestionsAboutDevicesAcrossTheWalls) {
  auto processor = MakeProcessor("p", "Morvane Wux");
  processor->display = {{"ip", {0, 0}, 1, 1}};
  Fake().Put(processor);
  auto record = UnitWall("b");
  record->pro.push_back({processor->oid, {0, 0}, {0, 0}, processor->display});
  const auto a = AddWall(UnitWall("a"));
  const auto b = AddWall(record);
  auto loose = MakeUnit("loose", "CRT");
  Fake().Put(loose);

  std::vector<std::shared_ptr<CWall>> holders;
  Manager().CollectWallsByDevice(processor->oid, holders);
  EXPECT_EQ(holders, (std::vector<std::shared_ptr<CWall>>{b}));
  holders.clear();
  Manager().CollectWallsByDevice("ip:1-1|ZEMB_PROCESSOR.p", holders);
  EXPECT_EQ(holders.size(), 1u);

  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, "ZEMB_CUBE.a-0-1"), "LCD");
  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, loose->oid), "CRT");  // from the store
  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, "ZEMB_CUBE.none"), "");
  EXPECT_TRUE(Manager().FindProcessorModelFlag(processor->oid));
  EXPECT_FALSE(Manager().FindProcessorModelFlag("ZEMB_CUBE.a-0-0"));

  EXPECT_TRUE(Manager().IsDeviceFreeOfWalls("M", "ZEMB_VWALL.a"));
  PutWindow(*a, MakeWindow(1, wndtype::kLsp, {0, 0, 100, 100}, {"M"}));
  EXPECT_TRUE(Manager().IsDeviceFreeOfWalls("M", "ZEMB_VWALL.a")) << "the wall asking is left out";
  EXPECT_FALSE(Manager().IsDeviceFreeOfWalls("M", "ZEMB_VWALL.b"));
}

// The walls that hold a device are looked up by the device's name: the look-ups follow every change of the
// walls' devices that the observers report (walls added, changed, renamed, refused, deleted, added anew).
TEST_F(MultiWallTest, DeviceLookUpsFollowTheWallsAsTheyChange) {
  auto processor = MakeProcessor("p", "Morvane Wux");
  processor->display = {{"ip", {0, 0}, 1, 1}};
  Fake().Put(processor);
  const auto withProcessor = [&](std::shared_ptr<WALL_RESOURCE> wall) {
    wall->pro.push_back({processor->oid, {0, 0}, {0, 0}, processor->display});
    return wall;
  };
  const auto notify = [&](const std::shared_ptr<WALL_RESOURCE>& wall, ResourceChange change) {
    Fake().Put(wall);
    resources.NotifyObservers({{restype::kWall, {wall}}}, change);
  };
  // The OIDs of the walls that hold the device, in map order.
  const auto holders = [&](const std::string& device) {
    std::vector<std::shared_ptr<CWall>> engines;
    Manager().CollectWallsByDevice(device, engines);
    std::vector<std::string> oids;
    for (const auto& engine : engines) oids.push_back(engine->GetWallId());
    return oids;
  };
  using Oids = std::vector<std::string>;
  const std::string a = "ZEMB_VWALL.a", b = "ZEMB_VWALL.b", zero = "ZEMB_VWALL.0";
  const std::string unit = "ZEMB_CUBE.a-0-0";

  Manager();
  notify(UnitWall("b"), ResourceChange::kAdd);
  notify(withProcessor(UnitWall("a")), ResourceChange::kAdd);
  EXPECT_EQ(holders(unit), Oids{a});
  EXPECT_EQ(holders(processor->oid), Oids{a});
  EXPECT_EQ(holders("ZEMB_CUBE.b-0-1"), Oids{b});
  EXPECT_TRUE(Manager().FindProcessorModelFlag(processor->oid));

  // Wall a changed: its unit a-0-1 replaced by a unit of another model, the processor handed to b and 0.
  auto changed = UnitWall("a");
  const auto moved = MakeUnit("moved", "OLED", {1, 0});
  Fake().Put(moved);
  changed->lsp.back() = {moved->oid, {1, 0}};
  notify(changed, ResourceChange::kModify);
  notify(withProcessor(UnitWall("b")), ResourceChange::kModify);
  notify(withProcessor(UnitWall("0")), ResourceChange::kAdd);
  EXPECT_EQ(holders("ZEMB_CUBE.a-0-1"), Oids{});
  EXPECT_EQ(holders(moved->oid), Oids{a});
  EXPECT_EQ(holders(processor->oid), (Oids{zero, b}));
  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, moved->oid), "OLED");

  // A unit's model changed, its wall saved again under another name.
  Fake().Put(MakeUnit("a-0-0", "CRT"));
  auto renamed = std::make_shared<WALL_RESOURCE>(*changed);
  renamed->name = "renamed";
  notify(renamed, ResourceChange::kModify);
  EXPECT_EQ(holders(unit), Oids{a});
  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, unit), "CRT");

  // Refused, deleted, added anew with other units in place of an engine of the same OID.
  auto refused = withProcessor(UnitWall("b"));
  refused->row = 0;
  notify(refused, ResourceChange::kModify);
  EXPECT_EQ(holders(processor->oid), Oids{zero});
  resources.NotifyObservers({{restype::kWall, {Fake().Get(restype::kWall, zero)}}}, ResourceChange::kDelete);
  EXPECT_EQ(holders(processor->oid), Oids{});
  EXPECT_FALSE(Manager().FindProcessorModelFlag(processor->oid));
  notify(withProcessor(UnitWall("b")), ResourceChange::kModify);  // a refused wall comes back when it is fixed
  EXPECT_EQ(holders(processor->oid), Oids{b});
  auto other = MakeWallRecord("a", 1, 1);
  const auto single = MakeUnit("single", "LED");
  Fake().Put(single);
  other->lsp.push_back({single->oid, {0, 0}});
  notify(other, ResourceChange::kAdd);
  EXPECT_EQ(holders(unit), Oids{});
  EXPECT_EQ(holders(moved->oid), Oids{});
  EXPECT_EQ(holders(single->oid), Oids{a});
  EXPECT_EQ(Manager().GetDeviceModel(restype::kUnit, unit), "CRT") << "from the store";
}

TEST_F(MultiWallTest, ReadsTheWallsNeverClearedWithoutRegardToCase) {
  WriteOptionFile(R"(<item oid="DisableClearCubeWall"><wall><item>ZEMB_VWALL.Lobby</item></wall></item>)");
  Manager();
  EXPECT_TRUE(Manager().IsNoClearWall("zemb_vwall.LOBBY"));
  EXPECT_FALSE(Manager().IsNoClearWall("ZEMB_VWALL.other"));
}

TEST_F(MultiWallTest, UnreadableNoClearListsLeaveTheSetEmpty) {
  WriteOptionFile(R"(<item oid="DisableClearCubeWall" value="oops"/>)");
  Manager();
  EXPECT_FALSE(Manager().IsNoClearWall("oops"));
}

TEST_F(MultiWallTest, CreatesTheEngineOptionsWithTheirDefaults) {
  Manager();
  const CWallOptions& engine = Manager().Options();
  EXPECT_FALSE(engine.Preemptive());
  EXPECT_TRUE(engine.ShowAllWndWhenApplyMode());
  EXPECT_TRUE(engine.ShowAllWndWhenOpenMultiWnd());
  EXPECT_FALSE(engine.AllowQundaUseManyProc());
  EXPECT_TRUE(engine.DvsReplaced());
  EXPECT_EQ(engine.CloseWndDelayMs(), 100);
  EXPECT_EQ(engine.IpVideoTimeoutMs(), 0);
  EXPECT_EQ(engine.AppTimeoutMs(), 3000);
  EXPECT_EQ(engine.QundaTimeoutMs(), 0);
  ASSERT_TRUE(engine.ApShareProtocol());
  std::string value;
  EXPECT_TRUE(options.GetSysOptValue("ShowAllWndWhenApplyMode", value).Succeeded());
  EXPECT_EQ(value, "true");
  EXPECT_TRUE(options.GetSysOptValue(CZavSPAsEp::kKey, value).Succeeded());
  EXPECT_TRUE(options.GetSysOptValue("PREEMPTIVE", value).Failed()) << "never registered, and not in the file";
}

TEST_F(MultiWallTest, OptionsTakeTheirStoredValues) {
  struct Case {
    const char* items;
    std::int32_t closeDelay;
    bool preemptive;
  };
  const Case cases[] = {
      {R"(<item oid="CloseWndDelay" value="-5"/>)", 100, false},
      {R"(<item oid="CloseWndDelay" value="0"/><item oid="PREEMPTIVE" value="TRUE"/>)", 0, true},
      {R"(<item oid="CloseWndDelay" value="250"/><item oid="PREEMPTIVE" value="yes"/>)", 250, false},
  };
  for (const Case& c : cases) {
    WriteOptionFile(c.items);
    CWallOptions engine;
    CSysOptMgr registry;
    engine.Create(registry);
    EXPECT_EQ(engine.CloseWndDelayMs(), c.closeDelay) << c.items;
    EXPECT_EQ(engine.Preemptive(), c.preemptive) << c.items;
  }
  WriteOptionFile(R"(<item oid="APP_DEF_TIMEOUT" value="1500"/><item oid="QUNDA_DEF_TIMEOUT" value="20"/>)");
  CWallOptions engine;
  CSysOptMgr registry;
  engine.Create(registry);
  EXPECT_EQ(engine.AppTimeoutMs(), 1500);
  EXPECT_EQ(engine.QundaTimeoutMs(), 20);
  // Without its objects every reader has its default.
  const CWallOptions missing;
  EXPECT_EQ(missing.CloseWndDelayMs(), 100);
  EXPECT_TRUE(missing.DvsReplaced());
  EXPECT_FALSE(missing.Preemptive());
}

TEST_F(MultiWallTest, ShutDownDropsTheWallsAndReleasesTheDeviceLayer) {
  const auto record = UnitWall("w");
  AddWall(record);
  cubeSdk.log.Clear();
  EXPECT_EQ(Manager().Uninit(), (RESULT_PAIR{0, 0x10001}));
  EXPECT_FALSE(Manager().GetWall(record->oid));
  EXPECT_EQ(cubeSdk.log.Calls(), (std::vector<std::string>{"remove ZEMB_VWALL.w", "uninit"}));
  EXPECT_EQ(processors.log.Calls().back(), "unload");
  EXPECT_FALSE(Manager().Options().ApShareProtocol());
}

}  // namespace
