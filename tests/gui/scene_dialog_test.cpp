/*
 * Checks the scene dialog and the handler that applies a scene, with fakes for the store, the live
 * walls and the notifier. A new scene captures the live windows of the wall shown in the wall
 * view, while a stored scene starts from its saved windows and takes live ones on refresh. The
 * tests therefore set the live windows before opening the dialog, then click its buttons by id and
 * compare the table rows, the scene held by the dialog or the calls noted by the store.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "dialog_fixtures.h"
#include "gui/dialogs/plan_scene_handlers.h"
#include "gui/dialogs/scene_dialog.h"

namespace {

using gui_test::MakeScene;
using gui_test::MakeSignal;
using gui_test::MakeWall;

constexpr const char* kShownWall = "ZEMB_VWALL.shown";

// Returns a copy, so a test can change its fields before placing it on a wall.
LORQ_WINDOW LiveWindow(std::int32_t id, WND_RECT rect, std::int32_t kind, const std::string& signalOid) {
  return *gui_test::MakeWindow(id, rect, kind, signalOid);
}

class SceneDialogTest : public testing::Test {
 protected:
  explicit SceneDialogTest(std::string language = "chs") : services(std::move(language)) {
    // Two walls of 2 x 2 units (3840 x 2160); the wall view shows the second.
    services.store.Put(MakeWall(2, 2, gui_test::kWallOid));
    services.store.Put(MakeWall(2, 2, kShownWall));
    // The first wall has one live window and the shown wall has none, so the number of captured
    // windows tells which wall was used.
    services.scenes.walls[gui_test::kWallOid] = {LiveWindow(9, {0, 0, 100, 100}, wndtype::kLsp, "ZEMB_SIGNAL.cam1")};
    services.store.Put(MakeSignal("ZEMB_SIGNAL.cam1", "Camera 1"));
    services.store.Put(MakeSignal("ZEMB_SIGNAL.cam2", "Camera 2"));
    group = std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.s", restype::kGroup, "Scenes");
  }

  // A null scene opens the dialog for a new one; otherwise the given record is edited. Showing the
  // dialog lets a test see through isVisible whether a save closed it.
  std::unique_ptr<CZEMBModeDlg> Open(const LORQ_RESOURCE_PTR& scene) {
    auto dialog = std::make_unique<CZEMBModeDlg>(nullptr, services.services, scene, group, kShownWall);
    dialog->show();
    return dialog;
  }
  // Reads the first four columns. Their cells must all hold an item, because item() returns null
  // for an empty one.
  static std::vector<std::vector<std::string>> Rows(QWidget& dialog) {
    std::vector<std::vector<std::string>> rows;
    auto* list = dialog.findChild<QTableWidget*>("idc32800");
    for (int r = 0; r < list->rowCount(); ++r) {
      auto& row = rows.emplace_back();
      for (int c = 0; c < 4; ++c) row.push_back(list->item(r, c)->text().toStdString());
    }
    return rows;
  }
  // Among the ids used below, 1 saves, 2 leaves without saving and 32799 captures the live windows
  // again. The button must exist, as findChild returns null otherwise.
  static void Click(QWidget& dialog, int id) {
    QTest::mouseClick(dialog.findChild<QPushButton*>("idc" + QString::number(id)), Qt::LeftButton);
  }

  gui_test::DialogServicesFixture services;
  LORQ_RESOURCE_PTR group;
};

TEST_F(SceneDialogTest, NewSceneCapturesTheWallInTheWallView) {
  LORQ_WINDOW withParams = LiveWindow(3, {1920, 0, 1920, 1080}, wndtype::kDsp, "ZEMB_SIGNAL.cam2");
  withParams.paramfile = "night.xml";
  // The last window names a signal that is not in the store; it is still captured, with a blank
  // for its name. Rows are numbered by position, so window ids 1, 3 and 4 give 1, 2 and 3.
  services.scenes.walls[kShownWall] = {LiveWindow(1, {0, 0, 1920, 1080}, wndtype::kLsp, "ZEMB_SIGNAL.cam1"),
                                       withParams, LiveWindow(4, {10, 20, 300, 200}, wndtype::kLsp, "ZEMB_SIGNAL.gone")};
  auto dialog = Open(nullptr);
  EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("编辑场景"));
  EXPECT_TRUE(dialog->IsNew());
  EXPECT_EQ(dialog->Scene().wallid, kShownWall);
  EXPECT_TRUE(dialog->Scene().oid.starts_with("ZEMB_SCENE."));
  EXPECT_EQ(Rows(*dialog), (std::vector<std::vector<std::string>>{
                               {"1", "Camera 1", "单元窗口", "0,0,1920,1080"},
                               {"2", "Camera 2 [night.xml]", "处理器信号窗口", "1920,0,1920,1080"},
                               {"3", " ", "单元窗口", "10,20,300,200"}}));
  EXPECT_EQ(dialog->findChild<QLineEdit*>("idc32790")->text(), "Scenes");
  gui_test::SaveDialogPicture(*dialog, "scene_dialog");
}

TEST_F(SceneDialogTest, FirstWallWhenTheShownWallIsNotStored) {
  // The given wall is unknown to the store, so the scene falls back to the first one and captures
  // its single window. The null group is accepted too.
  auto dialog = std::make_unique<CZEMBModeDlg>(nullptr, services.services, nullptr, nullptr, "ZEMB_VWALL.other");
  EXPECT_EQ(dialog->Scene().wallid, gui_test::kWallOid);
  EXPECT_EQ(dialog->Scene().window.size(), 1u);
}

TEST_F(SceneDialogTest, ApplicationWindowsAreFilteredOnCapture) {
  // This window and the next lie well inside the wall, so position cannot be what excludes them:
  // one has a process text, the other a route with an empty source.
  LORQ_WINDOW started = LiveWindow(2, {0, 0, 100, 100}, wndtype::kDap, "ZEMB_SIGNAL.cam1");
  started.proctext = "notepad.exe";
  LORQ_WINDOW noSource = LiveWindow(3, {0, 0, 100, 100}, wndtype::kDap, "ZEMB_SIGNAL.cam1");
  noSource.spathroad.front().src.oid.clear();
  // The wall is 3840 by 2160. Window 8 ends at 2840 + 1000 = 3840 and 1160 + 1000 = 2160, so it
  // just fits; window 6 ends at 3000 + 1000 = 4000 and is left out. Window 1 ends there as well
  // but is kept for its kind.
  services.scenes.walls[kShownWall] = {
      LiveWindow(1, {3000, 0, 1000, 100}, wndtype::kLsp, "ZEMB_SIGNAL.cam1"),   // any unit window
      started,
      noSource,
      LiveWindow(4, {0, 0, 100, 100}, wndtype::kDap, ""),                        // no route
      LiveWindow(5, {-1, 0, 100, 100}, wndtype::kDvp, "ZEMB_SIGNAL.cam1"),      // left of the wall
      LiveWindow(6, {3000, 0, 1000, 100}, wndtype::kDap, "ZEMB_SIGNAL.cam1"),   // beyond the right edge
      LiveWindow(7, {0, 0, 2147483647, 100}, wndtype::kDap, "ZEMB_SIGNAL.cam1"),  // would wrap in 32 bits
      LiveWindow(8, {2840, 1160, 1000, 1000}, wndtype::kDvp, "ZEMB_SIGNAL.cam1"),  // exactly inside
  };
  auto dialog = Open(nullptr);
  const auto rows = Rows(*dialog);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "3000,0,1000,100");
  EXPECT_EQ(rows[1][2], "qunda");

  // A stored scene has no limits: "刷新" takes the window beyond the edge, but never a started one.
  auto stored = MakeScene("ZEMB_MODE.s", "Stored", kShownWall);
  services.store.Put(stored);
  auto reopened = Open(stored);
  EXPECT_TRUE(Rows(*reopened).empty()) << "a stored scene shows its stored windows";
  Click(*reopened, 32799);
  const auto refreshed = Rows(*reopened);
  // Windows 1, 6, 7 and 8 remain. Window 5 is still dropped for its negative left edge, as are the
  // started one and the two without a source.
  ASSERT_EQ(refreshed.size(), 4u);
  EXPECT_EQ(refreshed[1][3], "3000,0,1000,100");
  EXPECT_EQ(refreshed[2][3], "0,0,2147483647,100");
}

TEST_F(SceneDialogTest, CapturedWindowsKeepTheirFieldsAndSummariseTheirRoutes) {
  // The window spans two units side by side, each 1920 wide. Its two routes share a source and
  // differ in destination, so they shrink to one kept route, and cube holds the 2.
  LORQ_WINDOW window = LiveWindow(1, {0, 0, 3840, 1080}, wndtype::kLsp, "ZEMB_SIGNAL.cam1");
  window.groupid = "g1";
  window.WallDesktopmode = 2;
  window.spathroad.front().dest.oid = "UNIT|u1";
  SPATH_ROAD second = window.spathroad.front();
  second.dest.oid = "UNIT|u2";
  window.spathroad.push_back(second);
  services.scenes.walls[kShownWall] = {window};
  auto dialog = Open(nullptr);
  ASSERT_EQ(dialog->Scene().window.size(), 1u);
  const MODE_WINDOW& kept = dialog->Scene().window[0];
  EXPECT_EQ(kept.groupid, "g1");
  EXPECT_EQ(kept.WallDesktopmode, 2);
  EXPECT_EQ(kept.wndrect, (WND_RECT{0, 0, 3840, 1080}));
  EXPECT_EQ(kept.zorder, 0);
  EXPECT_EQ(kept.cube, 2) << "two units";
  ASSERT_EQ(kept.spathroad.size(), 1u) << "one route per source";
  EXPECT_EQ(kept.spathroad[0].src.oid, "ZEMB_SIGNAL.cam1");
}

TEST_F(SceneDialogTest, WindowTypeTexts) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {wndtype::kLsp, "单元窗口"},   {wndtype::kDsp, "处理器信号窗口"}, {wndtype::kDnp, "网络窗口"},
      {wndtype::kDap, "应用窗口"},   {wndtype::kMDevice, "多功能窗口"}, {wndtype::kDvp, "qunda"},
      {wndtype::kPreview, "未知窗口"}, {wndtype::kNone, "未知窗口"},     {42, "未知窗口"}};
  // Kinds without a text of their own, such as kPreview or 42, fall back to the unknown text
  // instead of failing.
  for (const auto& [type, text] : cases) EXPECT_STREQ(SceneWindowTypeText(type, "chs"), text) << type;
  EXPECT_STREQ(SceneWindowTypeText(wndtype::kDvp, "en"), "qunda");
  EXPECT_STREQ(SceneWindowTypeText(wndtype::kPreview, "en"), "Unknown Window");
  EXPECT_STREQ(SceneWindowTypeText(wndtype::kLsp, "en"), "Cube Window");
}

TEST_F(SceneDialogTest, SaveAddsTheClosedKindsAndStores) {
  auto dialog = Open(nullptr);
  // The name is still empty, which must stop the save before the store is called.
  dialog->accept();
  EXPECT_EQ(services.notifier.messages, std::vector<std::string>{"名称不能为空！"});
  EXPECT_TRUE(services.store.adds.empty());

  // One failing result is queued, so the first save fails and the second succeeds. The fake notes
  // both attempts, which is why the saved record is the second entry in adds.
  services.store.writeResults = {{0x2001, result_module::kServer}};
  dialog->findChild<QLineEdit*>("idc32793")->setText("Morning");
  Click(*dialog, 1);
  EXPECT_EQ(services.notifier.messages.back(), "场景编辑出错！");
  EXPECT_TRUE(dialog->isVisible());
  // The dialog must still count as new after the failure; otherwise the retry would modify a scene
  // that was not stored.
  EXPECT_TRUE(dialog->IsNew());
  Click(*dialog, 1);
  ASSERT_EQ(services.store.adds.size(), 2u);
  EXPECT_EQ(services.store.adds[1].group, "ZEMB_GROUP.s");
  const auto saved = RecordCast<MODE_RESOURCE>(services.store.adds[1].records.at(0));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->name, "Morning");
  EXPECT_EQ(saved->type, restype::kScene);
  EXPECT_EQ(dialog->result(), 1);

  auto stored = MakeScene("ZEMB_MODE.s", "Stored", kShownWall);
  // Saving adds the kinds 1 to 6 and keeps what was there, so {2, 9} becomes {1, 2, 3, 4, 5, 6,
  // 9}.
  stored->closedwndtype = {2, 9};
  services.store.Put(stored);
  auto reopened = Open(stored);
  Click(*reopened, 1);
  ASSERT_EQ(services.store.modifies.size(), 1u);
  EXPECT_EQ(RecordCast<MODE_RESOURCE>(services.store.modifies[0])->closedwndtype,
            (std::set<std::int32_t>{1, 2, 3, 4, 5, 6, 9}));
  EXPECT_EQ(services.store.adds.size(), 2u);
  EXPECT_TRUE(stored->closedwndtype == (std::set<std::int32_t>{2, 9})) << "the dialog saves its own copy";
}

TEST_F(SceneDialogTest, WithoutWallsTheSceneIsEmptyAndCanBeSaved) {
  services.store.Remove(gui_test::kWallOid);
  services.store.Remove(kShownWall);
  auto dialog = Open(nullptr);
  EXPECT_TRUE(dialog->Scene().wallid.empty());
  EXPECT_TRUE(Rows(*dialog).empty());
  // Refreshing without a wall has nothing to capture and must not get in the way of the save that
  // follows.
  Click(*dialog, 32799);
  dialog->findChild<QLineEdit*>("idc32793")->setText("Empty");
  Click(*dialog, 1);
  ASSERT_EQ(services.store.adds.size(), 1u);
}

TEST_F(SceneDialogTest, RefreshOnAGoneWallKeepsTheWindows) {
  auto stored = MakeScene("ZEMB_MODE.s", "Stored", "ZEMB_VWALL.gone");
  MODE_WINDOW kept;
  kept.type = wndtype::kLsp;
  kept.wndrect = {1, 2, 3, 4};
  stored->window.push_back(kept);
  services.store.Put(stored);
  auto dialog = Open(stored);
  // The scene's wall cannot be found, so the refresh must keep the stored window and not empty the
  // list. The name column is blank because that window has no route.
  Click(*dialog, 32799);
  EXPECT_EQ(Rows(*dialog), (std::vector<std::vector<std::string>>{{"1", " ", "单元窗口", "1,2,3,4"}}));
  Click(*dialog, 2);
  EXPECT_EQ(dialog->result(), 2);
  EXPECT_TRUE(services.store.modifies.empty());
}

TEST_F(SceneDialogTest, ActivatingASceneAppliesItAtOnce) {
  CZEMBEditMode handler(services.services, [] { return std::string(kShownWall); });
  services.store.Put(MakeScene("ZEMB_MODE.s", "Stored"));
  // A bare record from a tree is looked up in full first.
  handler.OnItemActivated(std::make_shared<LORQ_RESOURCE>("ZEMB_MODE.s", restype::kScene, "Stored"));
  EXPECT_EQ(services.scenes.Applied(), std::vector<std::string>{"ZEMB_MODE.s"});

  // An unknown OID, a type other than a scene and a null record are passed over silently: the
  // checks at the end find one applied scene and a single log entry, which belongs to the orphan.
  handler.OnItemActivated(std::make_shared<LORQ_RESOURCE>("ZEMB_MODE.gone", restype::kScene, ""));
  handler.OnItemActivated(std::make_shared<LORQ_RESOURCE>("ZEMB_MODE.s", restype::kScheme, ""));
  handler.OnItemActivated(nullptr);
  // A scene whose wall was removed: nothing applied, the reason logged.
  handler.OnItemActivated(MakeScene("ZEMB_MODE.w", "Orphan", "ZEMB_VWALL.removed"));
  EXPECT_EQ(services.scenes.Applied().size(), 1u);
  EXPECT_EQ(services.notifier.debug, std::vector<std::string>{"\nScene \"Orphan\": its wall ZEMB_VWALL.removed is not loaded.\n"});
}

}  // namespace
