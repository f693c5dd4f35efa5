// A scene recalled while its devices fail, on the realistic installation over the real layers: with the
// units' serial line gone before the scene comes, none of its windows opens, and the operator hears of the
// scene (not only the debug log), as of a device fault; once the line is back, the scene is applied in full
// and its line goes. A scene whose multi-device window fails on its processor is told the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scene_service.h"
#include "core/scene_records.h"
#include "core/type_codes.h"
#include "gui/dialogs/scene_apply.h"
#include "main_road_installation.h"
#include "platform/device_notice.h"
#include "test_support.h"
#include "tests/wall/open_close_fixture.h"

namespace {

class SceneFaultNotifier : public INotifier {
 public:
  void ShowMessage(QWidget*, const std::string& text) override { shown.push_back(text); }
  bool Confirm(QWidget*, const std::string&) override { return true; }
  void DebugOutput(const std::string& text) override { debug.push_back(text); }
  std::vector<std::string> shown, debug;
};

// The notices told of scenes, in order.
std::vector<platform::DEVICE_NOTICE> SceneNotices(test_support::DeviceNoticeCapture& capture) {
  std::vector<platform::DEVICE_NOTICE> scenes;
  for (const auto& notice : capture.Notices()) {
    if (notice.kind == platform::DeviceKind::kScene) scenes.push_back(notice);
  }
  return scenes;
}

TEST(SceneFaults, ASceneWhoseUnitsLineIsGoneOpensNothingAndIsToldUntilItIsApplied) {
  MainRoadInstallation::SkipUnitPauses();
  MainRoadInstallation road;
  ASSERT_TRUE(road.Started());
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_SCENE.quarter";
  scene.type = restype::kScene;
  scene.name = "quarter";
  scene.wallid = MainRoadInstallation::WallOid();
  MODE_WINDOW window;
  window.type = wndtype::kLsp;
  window.wndrect = MainRoadInstallation::Cells(0, 0, 2, 2);
  window.spathroad.push_back({{MainRoadInstallation::Signal(1), restype::kSignal, -1, 0, ""}, {}, {}});
  window.cube = 4;
  scene.window.push_back(window);
  for (std::int32_t type = wndtype::kLsp; type <= wndtype::kDvp; ++type) scene.closedwndtype.insert(type);
  CWallSceneService scenes(road.Walls());
  SceneFaultNotifier notifier;
  test_support::DeviceNoticeCapture notices;

  road.units.HangUp();
  ApplySceneAndReport(scenes, notifier, scene);
  EXPECT_TRUE(road.WindowIds().empty());
  ASSERT_EQ(notifier.debug.size(), 1u);
  EXPECT_NE(notifier.debug[0].find("Applying scene \"quarter\" failed"), std::string::npos) << notifier.debug[0];
  ASSERT_EQ(SceneNotices(notices).size(), 1u);
  EXPECT_EQ(SceneNotices(notices)[0].oid, scene.oid);
  EXPECT_EQ(SceneNotices(notices)[0].fault, platform::DeviceFault::kNotApplied);
  EXPECT_TRUE(notifier.shown.empty()) << "nothing blocks the operator";

  road.units.ComeBack();
  ApplySceneAndReport(scenes, notifier, scene);
  EXPECT_EQ(road.WindowIds().size(), 1u);
  ASSERT_EQ(SceneNotices(notices).size(), 2u);
  EXPECT_EQ(SceneNotices(notices)[1].fault, platform::DeviceFault::kNone);
}

// The multi-device window of a scene goes through a processor that no plug-in serves: the wall's window opens,
// the multi-device window does not, and the scene is told as not applied.
class MultiDeviceSceneFault : public OpenCloseTest {};

TEST_F(MultiDeviceSceneFault, ASceneWhoseMultiDeviceWindowFailsIsToldAsNotApplied) {
  ProcessorMDeviceGraph();
  const auto wall = UnitWall();
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_SCENE.audio";
  scene.type = restype::kScene;
  scene.name = "audio";
  scene.wallid = wall->GetWallId();
  MODE_WINDOW unitWindow;
  unitWindow.type = wndtype::kLsp;
  unitWindow.wndrect = {0, 0, 100, 100};
  unitWindow.spathroad = UnitRequest(1, 0, 0).spathroad;
  MODE_WINDOW mdeviceWindow;
  mdeviceWindow.type = wndtype::kMDevice;
  mdeviceWindow.spathroad = MRequest(25, 'z').spathroad;
  scene.window = {unitWindow, mdeviceWindow};
  CWallSceneService scenes(Manager());
  SceneFaultNotifier notifier;
  test_support::DeviceNoticeCapture notices;

  ApplySceneAndReport(scenes, notifier, scene);
  EXPECT_EQ(Handles(*wall).size(), 1u);
  EXPECT_TRUE(Manager().MDeviceWall().IsDeviceFree(Device('z')));
  ASSERT_EQ(SceneNotices(notices).size(), 1u);
  EXPECT_EQ(SceneNotices(notices)[0].oid, scene.oid);
  EXPECT_EQ(SceneNotices(notices)[0].fault, platform::DeviceFault::kNotApplied);
  EXPECT_EQ(SceneNotices(notices)[0].detail, "") << "the words say it, no internal code";
  EXPECT_TRUE(notifier.shown.empty());

  // Served, the scene is applied in full and its line goes.
  processors.plugin = true;
  ApplySceneAndReport(scenes, notifier, scene);
  EXPECT_FALSE(Manager().MDeviceWall().IsDeviceFree(Device('z')));
  ASSERT_EQ(SceneNotices(notices).size(), 2u);
  EXPECT_EQ(SceneNotices(notices)[1].fault, platform::DeviceFault::kNone);
}

}  // namespace
