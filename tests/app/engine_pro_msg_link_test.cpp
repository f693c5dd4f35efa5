// A report a processor plug-in raises reaches the handlers of the wall engines that show the reporting
// processor, and the multi-device wall, through the link the program installs with the processor manager.
#include <gtest/gtest.h>

#include "app/engine_pro_msg_link.h"
#include "core/device_records.h"
#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "devctrl/processor_fixtures.h"
#include "server/fake_provider.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "tests/wall/recording_services.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

namespace {

using devctrl_test::LoadedPlugin;

class SilentReport : public IProMsgReport {
 public:
  void ReportWarn(const std::string&, const WARN_INFO&) override {}
  void ReportEvent(const std::string& device, const EVENT_INFO&) override { events.push_back(device); }
  std::vector<std::string> events;
};

// One wall of 2 x 2 cells driven by the processor P, over recording devices and the in-memory store.
class EngineProMsgLinkTest : public ::testing::Test {
 protected:
  static constexpr const char* kProcessor = "ZEMB_PROCESSOR.P";

  EngineProMsgLinkTest()
      : resources([] { return MakeFakeProvider(); }, poster),
        walls(WallServices{&cubeSdk, &processors, &controllers, &finder, &routes, &resources, &poster, &options,
                           &signalParams, &clock}) {
    ResetFake();
    resources.LoadProviders();
    EXPECT_TRUE(walls.Init().Succeeded());
    auto processor = std::make_shared<PROCESSOR_RESOURCE>();
    processor->oid = kProcessor;
    processor->name = "P";
    processor->type = restype::kProcessor;
    processor->model = "Morvane Rasmo";
    processor->row = processor->column = 2;
    processor->unitwidth = processor->unitheight = 100;
    Fake().Put(processor);
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->oid = "ZEMB_VWALL.p";
    wall->name = "p";
    wall->type = restype::kWall;
    wall->row = wall->column = 2;
    wall->unitwidth = wall->unitheight = 100;
    wall->wallwidth = wall->wallheight = 200;
    wall->pro.push_back({kProcessor, {0, 0}, {1, 1}, {}});
    Fake().Put(wall);
    walls.OnWallsAdded({wall});
    engine = walls.GetWall(wall->oid);
    poster.taken.clear();  // the new wall's clearing
  }
  ~EngineProMsgLinkTest() override {
    loaded.manager.SetMsgReceiver(nullptr);
    ResetFake();
  }

  // A window the processor shows, with device window id devId; its devices hold the processor.
  std::int32_t PutWindow(std::int32_t devId) {
    auto window = std::make_unique<INNER_LORQ_WINDOW>();
    window->handle = 9000 + devId;
    window->devhandle = devId;
    window->type = wndtype::kDsp;
    window->wndrect = {0, 0, 100, 100};
    window->routesInUse = false;
    SPATH_ROAD road;
    road.src = {"ZEMB_SIGNAL.cam", restype::kSignal, -1, sigtype::kHdmi, ""};
    road.dest = {kProcessor, restype::kProcessor, 1, sigtype::kHdmi, ""};
    window->spathroad.push_back(road);
    const std::int32_t id = window->handle;
    const auto change = engine->LockOperationAndWnds();
    engine->WndMgr().AddWnd(std::move(window));
    return id;
  }
  void Install() {
    link = std::make_unique<CEngineProMsgLink>(walls, report);
    loaded.manager.SetMsgReceiver(link.get());
  }
  std::vector<std::int32_t> Handles() {
    std::shared_lock list(engine->WndMgr());
    std::vector<std::int32_t> handles;
    for (const auto& window : engine->WndMgr().Windows()) handles.push_back(window->handle);
    return handles;
  }

  RecordingPoster poster;
  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  NoControllers controllers;
  FakeFinder finder;
  CountingRoutes routes;
  CSysOptMgr options;
  FakeSignalParams signalParams;
  RecordingClock clock;
  CLORQResourceMgr resources;
  CMultiWall walls;
  std::shared_ptr<CWall> engine;
  LoadedPlugin loaded;
  SilentReport report;
  std::unique_ptr<CEngineProMsgLink> link;
};

TEST_F(EngineProMsgLinkTest, APluginsCloseReportClosesTheWallsWindowOnlyWhileTheLinkIsInstalled) {
  const std::int32_t closing = PutWindow(42);
  const std::int32_t staying = PutWindow(43);
  // Not installed yet: the report goes nowhere.
  loaded.plugin.Post(0x3003, kProcessor, "close", 42);
  EXPECT_EQ(Handles(), (std::vector<std::int32_t>{closing, staying}));

  Install();
  loaded.plugin.Post(0x3003, kProcessor, "close", 42);
  EXPECT_EQ(Handles(), (std::vector<std::int32_t>{staying}));
  EXPECT_EQ(poster.Codes(), (std::vector<int>{msgcode::MESSAGE_CLOSE_WINDOW}));
  // A device no wall shows reaches no wall.
  loaded.plugin.Post(0x3003, "ZEMB_PROCESSOR.other", "close", 43);
  EXPECT_EQ(Handles(), (std::vector<std::int32_t>{staying}));

  // The processor is lost and comes back: the window leaves its device set and gets it back; the events
  // are reported.
  {
    std::shared_lock list(engine->WndMgr());
    engine->WndMgr().Windows().front()->devices = {kProcessor, "display"};
  }
  loaded.plugin.Post(0x2007, kProcessor, "event", 1);
  {
    std::shared_lock list(engine->WndMgr());
    EXPECT_EQ(engine->WndMgr().Windows().front()->devices, (std::set<std::string>{"display"}));
  }
  loaded.plugin.Post(0x2006, kProcessor, "event", 1);
  {
    std::shared_lock list(engine->WndMgr());
    EXPECT_EQ(engine->WndMgr().Windows().front()->devices, (std::set<std::string>{kProcessor, "display"}));
  }
  EXPECT_EQ(report.events, (std::vector<std::string>{kProcessor, kProcessor}));
}

TEST_F(EngineProMsgLinkTest, AProcessorsLossReachesTheMultiDeviceWall) {
  auto window = std::make_unique<INNER_LORQ_WINDOW>();
  window->handle = 7001;
  window->devhandle = 0xE00001;
  window->type = wndtype::kMDevice;
  window->routesInUse = false;
  window->devices = {kProcessor};
  SPATH_ROAD road;
  road.src = {"ZEMB_SIGNAL.cam", restype::kSignal, -1, sigtype::kHdmi, ""};
  road.routing.push_back({kProcessor, restype::kProcessor, 1, sigtype::kHdmi, 2, sigtype::kHdmi, ""});
  road.dest = {"ZEMB_MDEVICE.d", restype::kMDevice, 1, sigtype::kHdmi, ""};
  window->spathroad.push_back(road);
  {
    std::unique_lock list(walls.MDeviceWall().WndMgr());
    walls.MDeviceWall().WndMgr().AddWnd(std::move(window));
  }
  Install();
  // The processor itself is lost: the window that had no other device is closed and opened again.
  loaded.plugin.Post(0x2005, kProcessor, "event", 1);
  EXPECT_EQ(poster.Codes(), (std::vector<int>{msgcode::MESSAGE_CLOSE_WINDOW, msgcode::MESSAGE_OPEN_WINDOW}));
  std::shared_lock list(walls.MDeviceWall().WndMgr());
  ASSERT_EQ(walls.MDeviceWall().WndMgr().Windows().size(), 1u);
  EXPECT_EQ(walls.MDeviceWall().WndMgr().Windows().front()->handle, 7001);
}

}  // namespace
