// The preview wall's own cases: freeing other windows for waiting requests (and the level that forbids
// it), previews placed on a ninth of a processor display, and the devices that change or go under it.
#include "preview_fixture.h"

namespace preview_devices_test {

constexpr const char* kZavProcessor = "ZEMB_PROCESSOR.Z";
// Slot 2, channel 3, the fifth cell of the 3 x 3 division.
constexpr std::int32_t kDisplayValue = 2 << 16 | 3 << 8 | 5;

class PreviewDevicesTest : public PreviewWallTest {
 protected:
  PreviewDevicesTest() {
    low.oid = "ZEMB_CLIENT.low";
    low.level = 1;
    mid.oid = "ZEMB_CLIENT.mid";
    mid.level = 2;
  }
  // Signals 44 and 45 reach the same preview input through the same matrix output.
  void SharedInputGraph() {
    for (int n = 44; n <= 45; ++n) {
      PutSignal(n, sigtype::kIpVideo);
      SPATH_ROAD road;
      road.src = {Signal(n), restype::kSignal, -1, sigtype::kIpVideo, ""};
      road.routing.push_back({kMatrix, restype::kMatrix, n, sigtype::kIpVideo, 70, sigtype::kIpVideo, ""});
      road.dest = {kPreviewDevice, restype::kPreview, 1, sigtype::kIpVideo, ""};
      graph.AddRoad(Signal(n), kPreviewRootDevice, road);
    }
  }
  // Signal 46 reaches the preview through a display of a "Morvane Zav5500" processor with 1920 x 1080
  // cells, whose display (slot 2, channel 3) covers cube cell (1, 0).
  void ProcessorGraph() {
    auto processor = MakeProcessor("Z", "Morvane Zav5500", 1, 2, 1920, 1080);
    processor->display.push_back({"10.0.0.8", {1, 0}, 2, 3});
    Fake().Put(processor);
    PutSignal(46, sigtype::kIpVideo);
    SPATH_ROAD road;
    road.src = {Signal(46), restype::kSignal, -1, sigtype::kIpVideo, ""};
    road.routing.push_back({kZavProcessor, restype::kProcessor, 1, sigtype::kIpVideo, 1, sigtype::kIpVideo, ""});
    road.routing.push_back({"10.0.0.8:2-3|" + std::string(kZavProcessor), restype::kBhProcDisplay, kDisplayValue,
                            sigtype::kIpVideo, 1, sigtype::kIpVideo, ""});
    road.dest = {kPreviewDevice, restype::kPreview, 46, sigtype::kIpVideo, ""};
    graph.AddRoad(Signal(46), kPreviewRootDevice, road);
  }
  // The preview device as stored, its input cabled to the processor display of that slot and channel.
  static std::shared_ptr<MDEVICE_RESOURCE> PreviewDevice(std::int32_t slotChannel) {
    auto device = std::make_shared<MDEVICE_RESOURCE>();
    device->oid = kPreviewDevice;
    device->type = restype::kPreview;
    SPATH_INPUT_DYNAMIC input;
    input.logicno = 1;
    input.headwater.push_back({kZavProcessor, restype::kProcessor, slotChannel});
    device->inport.push_back(input);
    return device;
  }
  std::vector<std::int32_t> PreviewHandles() {
    std::shared_lock list(Preview().WndMgr());
    std::vector<std::int32_t> handles;
    for (const auto& window : Preview().WndMgr().Windows()) handles.push_back(window->handle);
    return handles;
  }
  bool Logged(const std::string& start) {
    const auto calls = processors.log.Calls();
    return std::any_of(calls.begin(), calls.end(), [&](const std::string& call) { return call.rfind(start, 0) == 0; });
  }

  INNER_ONLINE_USER_RESOURCE low;
  INNER_ONLINE_USER_RESOURCE mid;
};

TEST_F(PreviewDevicesTest, AWaitingRequestDisplacesOnlyTheWindowWhoseInputItTakes) {
  PreviewGraph();
  SharedInputGraph();
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  ASSERT_EQ(Request({PreviewRequest(44)}, &low), wallcode::kOk);
  const std::int32_t holder = results.at(0).handle;
  ASSERT_EQ(Request({PreviewRequest(41)}, &low), wallcode::kOk);
  const std::int32_t bystander = results.at(0).handle;

  // The bystander is freed first (the other user's windows go newest first) and comes back untouched.
  ASSERT_EQ(Request({PreviewRequest(45)}, &mid), wallcode::kOk);
  const std::vector<std::int32_t> after = PreviewHandles();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after[0], bystander);
  EXPECT_NE(after[1], holder);
  EXPECT_EQ(graph.Uses(kMatrix, 44, 70), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 45, 70), 1);
  EXPECT_EQ(graph.Uses(kMatrix, 41, 101), 1);
  EXPECT_EQ(module.Count("start"), 3);
  EXPECT_EQ(module.Count("stop"), 1);
  std::vector<std::int32_t> codes = MessageCodes();
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW, msgcode::MESSAGE_CLOSE_WINDOW}));
  const auto displaced = std::find_if(results.begin(), results.end(), [&](const auto& r) { return r.handle == holder; });
  EXPECT_NE(displaced, results.end());
}

TEST_F(PreviewDevicesTest, AWindowOfAHigherLevelIsNotTakenAndTheRequestSaysWhy) {
  SharedInputGraph();
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  ASSERT_EQ(Request({PreviewRequest(44)}, &admin), wallcode::kOk);  // the local operator, level -1
  const std::vector<std::int32_t> before = PreviewHandles();

  EXPECT_EQ(Request({PreviewRequest(45)}, &mid), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kOwnerOutranks));
  EXPECT_EQ(PreviewHandles(), before);
  EXPECT_EQ(graph.Uses(kMatrix, 44, 70), 1);
  EXPECT_EQ(module.Count("stop"), 0);
}

TEST(PreviewPlacement, APreviewTakesOneNinthOfItsDisplaysCell) {
  struct Case {
    const char* model;
    std::int32_t width, height;
    std::int32_t display;
    bool placed;
    WND_RECT expected;
  };
  const WND_RECT untouched{1, 2, 3, 4};
  const Case cases[] = {
      {"Morvane Zav5500", 1920, 1080, kDisplayValue, true, {1920 + 640, 360, 640, 360}},
      {"morvane zav7000", 1920, 1080, 2 << 16 | 3 << 8 | 1, true, {1920, 0, 640, 360}},
      {"Morvane Zav5500", 1000, 1000, 2 << 16 | 3 << 8 | 9, true, {1000 + 2 * 332, 2 * 332, 332, 332}},
      // A cell number outside 1 to 9 and a display the processor does not list leave the rectangle.
      {"Morvane Zav5500", 1920, 1080, 2 << 16 | 3 << 8 | 0, true, untouched},
      {"Morvane Zav5500", 1920, 1080, 2 << 16 | 3 << 8 | 10, true, untouched},
      {"Morvane Zav5500", 1920, 1080, 2 << 16 | 4 << 8 | 5, true, untouched},
      {"Morvane Rasmo", 1920, 1080, kDisplayValue, false, untouched},
  };
  for (const Case& c : cases) {
    auto processor = MakeProcessor("Z", c.model, 1, 2, c.width, c.height);
    processor->display.push_back({"10.0.0.8", {1, 0}, 2, 3});
    WND_RECT rect = untouched;
    EXPECT_EQ(PlacePreviewOnDisplayCell(processor.get(), c.display, rect), c.placed) << c.model << " " << c.display;
    EXPECT_EQ(rect, c.expected) << c.model << " " << c.display;
  }
  WND_RECT rect = untouched;
  EXPECT_FALSE(PlacePreviewOnDisplayCell(nullptr, kDisplayValue, rect));
}

TEST_F(PreviewDevicesTest, APreviewOverAProcessorDisplayOpensThereAndClosesWithItsStream) {
  ProcessorGraph();
  processors.plugin = true;
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  ASSERT_EQ(Request({PreviewRequest(46)}), wallcode::kOk);
  ASSERT_EQ(Request({PreviewRequest(46)}), wallcode::kOk);  // shares the stream and the processor window
  std::int32_t devhandle = -1;
  {
    std::shared_lock list(Preview().WndMgr());
    const INNER_LORQ_WINDOW& window = *Preview().WndMgr().Windows().front();
    EXPECT_TRUE(window.procWindow);
    EXPECT_EQ(window.wndrect, (WND_RECT{1920 + 640, 360, 640, 360}));
    devhandle = window.devhandle;
  }
  const std::vector<std::string> calls = processors.log.Calls();
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("OpenWnd ", 0) == 0; }),
            1);
  EXPECT_TRUE(Logged("OpenWnd " + std::string(kZavProcessor) + " wnd " + std::to_string(devhandle) +
                     " rect 2560,360,640,360"));
  EXPECT_FALSE(Preview().IsDeviceFree(kZavProcessor));

  // A changed preview device that still lists the display keeps the windows; one that does not closes them.
  Preview().OnPreviewDevicesModified({PreviewDevice(2 << 8 | 3)});
  EXPECT_EQ(PreviewHandles().size(), 2u);
  Preview().OnPreviewDevicesModified({PreviewDevice(2 << 8 | 4)});
  EXPECT_TRUE(PreviewHandles().empty());
  EXPECT_TRUE(Logged("CloseWnd " + std::string(kZavProcessor) + " wnd " + std::to_string(devhandle)));
  EXPECT_EQ(module.Count("stop"), 1);
  EXPECT_TRUE(graph.AllFree());
  EXPECT_TRUE(processors.windows.empty());
  EXPECT_TRUE(Preview().IsDeviceFree(kZavProcessor));
}

// A preview whose route passes two processors of one model family: the first, which the preview is not
// placed on, collects the signal, and the one whose display the preview sits on opens it there. Without a
// plug-in serving them the preview fails before its stream starts and gives back what it switched.
TEST_F(PreviewDevicesTest, APreviewCollectsOnTheOtherProcessorsOfItsRouteAndOpensOnTheDisplaysProcessor) {
  auto first = MakeProcessor("Z1", "Morvane Zav5000", 1, 2, 1920, 1080);
  auto last = MakeProcessor("Z2", "Morvane Zav5000", 1, 2, 1920, 1080);
  last->display.push_back({"10.0.0.8", {1, 0}, 2, 3});
  Fake().Put(first);
  Fake().Put(last);
  PutSignal(48, sigtype::kIpVideo);
  SPATH_ROAD road;
  road.src = {Signal(48), restype::kSignal, -1, sigtype::kIpVideo, ""};
  road.routing.push_back({first->oid, restype::kProcessor, 1, sigtype::kIpVideo, 2, sigtype::kIpVideo, ""});
  road.routing.push_back({last->oid, restype::kProcessor, 3, sigtype::kIpVideo, 1, sigtype::kIpVideo, ""});
  road.routing.push_back({"10.0.0.8:2-3|" + last->oid, restype::kBhProcDisplay, kDisplayValue, sigtype::kIpVideo, 1,
                          sigtype::kIpVideo, ""});
  road.dest = {kPreviewDevice, restype::kPreview, 48, sigtype::kIpVideo, ""};
  graph.AddRoad(Signal(48), kPreviewRootDevice, road);
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);

  EXPECT_EQ(Request({PreviewRequest(48)}), wallcode::kPartly);
  EXPECT_EQ(results.at(0).status, kNoProcessorPlugin);
  EXPECT_TRUE(PreviewHandles().empty());
  EXPECT_EQ(module.Count("start"), 0);
  EXPECT_TRUE(graph.AllFree());
  EXPECT_TRUE(Logged("SetWndFlag " + first->oid + " 1->2")) << "the failed preview gives back what it switched";

  // Only the collecting processor unserved: its channels, its window state and its collecting input each
  // keep its answer, and the preview does not open.
  processors.plugin = true;
  processors.unserved = {first->oid};
  EXPECT_EQ(Request({PreviewRequest(48)}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, kNoProcessorPlugin);
  EXPECT_EQ(std::count_if(results[0].items.begin(), results[0].items.end(),
                          [](const RESULT_ITEM& item) { return item.result == kNoProcessorPlugin; }),
            3);
  EXPECT_TRUE(PreviewHandles().empty());
  EXPECT_EQ(module.Count("start"), 0);
  EXPECT_TRUE(graph.AllFree());

  processors.unserved.clear();
  processors.log.Clear();
  ASSERT_EQ(Request({PreviewRequest(48)}), wallcode::kOk);
  std::int32_t devhandle = -1;
  {
    std::shared_lock list(Preview().WndMgr());
    devhandle = Preview().WndMgr().Windows().front()->devhandle;
  }
  EXPECT_TRUE(Logged("GetWndStatus " + first->oid));
  EXPECT_TRUE(Logged("OpenWnd " + last->oid + " wnd " + std::to_string(devhandle) + " rect 2560,360,640,360"));
  EXPECT_FALSE(Logged("OpenWnd " + first->oid));
  EXPECT_EQ(module.Count("start"), 1);
}

TEST_F(PreviewDevicesTest, ChangedBoardsCloseThePreviewsOverThemAndAPreviewKeepsAWallFromClearingItsProcessor) {
  PreviewGraph();
  const auto wall = ProcessorWall();
  PutSignal(47, sigtype::kIpVideo);
  SPATH_ROAD road;
  road.src = {Signal(47), restype::kSignal, -1, sigtype::kIpVideo, ""};
  road.routing.push_back({processorOid, restype::kProcessor, 7, sigtype::kIpVideo, 7, sigtype::kIpVideo, ""});
  road.dest = {kPreviewDevice, restype::kPreview, 47, sigtype::kIpVideo, ""};
  graph.AddRoad(Signal(47), kPreviewRootDevice, road);
  processors.plugin = true;  // a road through a processor that no plug-in serves opens no window
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  INNER_CREATE_WND_PARAM sized = PreviewRequest(47);
  sized.wndrect = {0, 0, 160, 90};
  ASSERT_EQ(Request({sized, PreviewRequest(41)}), wallcode::kOk);

  processors.log.Clear();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_FALSE(Logged("clear " + processorOid)) << "a preview still shows through the processor";

  // The board manager names the boards that changed; names compare without case.
  IDeviceWndCloser& closer = Preview();
  closer.CloseDeviceWnds({"zemb_processor.p"});
  EXPECT_EQ(PreviewHandles().size(), 1u);
  EXPECT_EQ(module.Count("stop"), 1);
  processors.log.Clear();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_TRUE(Logged("clear " + processorOid));
}

}  // namespace preview_devices_test
