// The preview wall with a preview module the test builds: loading and refusing the module, streams shared
// by windows of one source (started once, stopped after the last), and locators for remote users.
#include "preview_fixture.h"

namespace {

// No folder content means no module, yet Init still answers kOk; the lack shows only in
// IsModuleLoaded and in the requests. No route is added to the graph here, and the answer names
// the missing module all the same, once for the call and once for each of the two requests.
TEST_F(PreviewWallTest, WithoutAModuleEveryRequestIsAnsweredWithoutAModule) {
  test_support::TempFolder empty;
  EXPECT_EQ(Preview().Init(empty.Path()), wallcode::kOk);
  EXPECT_FALSE(Preview().IsModuleLoaded());
  EXPECT_EQ(Request({PreviewRequest(41), PreviewRequest(42)}), wallcode::Result(wallcode::kNoPreviewModule));
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_EQ(result.status, wallcode::Result(wallcode::kNoPreviewModule));
}

// The counters stay readable after the wall lets the module go, because PreviewModuleCopy holds
// its own dlopen handle on the same file.
TEST_F(PreviewWallTest, AModuleWhoseInitRefusesIsUnloadedWithoutItsUninit) {
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL_REFUSING);
  EXPECT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  EXPECT_FALSE(Preview().IsModuleLoaded());
  EXPECT_EQ(module.Count("init"), 1);
  EXPECT_EQ(module.Count("uninit"), 0);
}

TEST_F(PreviewWallTest, AStreamStartsForItsFirstWindowAndStopsAfterItsLast) {
  PreviewGraph();
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  ASSERT_TRUE(Preview().IsModuleLoaded());  // without an echo entry

  ASSERT_EQ(Request({PreviewRequest(41)}), wallcode::kOk);
  // Request clears results on entry, so each handle is copied out before the next request.
  const std::int32_t first = results.at(0).handle;
  ASSERT_EQ(Request({PreviewRequest(41)}), wallcode::kOk);
  const std::int32_t second = results.at(0).handle;
  EXPECT_EQ(module.Count("start"), 1);
  // Request also empties the posted messages, so this one open message belongs to the second
  // window alone: it is announced although it started no stream.
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW}));
  {
    // PreviewWindow takes no lock itself and returns a raw pointer into the list, so the list
    // stays locked while a and b are read.
    std::shared_lock list(Preview().WndMgr());
    const INNER_LORQ_WINDOW* a = PreviewWindow(first);
    const INNER_LORQ_WINDOW* b = PreviewWindow(second);
    ASSERT_TRUE(a && b);
    EXPECT_NE(first, second);
    EXPECT_EQ(a->devhandle, b->devhandle);
    EXPECT_EQ(a->locator, "rtsp://127.0.0.1:8554/" + Signal(41));
    EXPECT_EQ(b->locator, a->locator);
    EXPECT_EQ(*a->shareCount, 2);
    EXPECT_EQ(a->shareCount, b->shareCount);
  }
  // PreviewGraph routes signal n from matrix input n to output 60 + n, here 41 to 101. Each window
  // counts its own use of that route even though the stream is shared.
  EXPECT_EQ(graph.Uses(kMatrix, 41, 101), 2);

  // The first window gives way to another source: its stream goes on for the second. The matrix is told of before
  // it is switched and released.
  controllers.ClearCalls();
  // The second argument is the handle of the window to replace. Signal 42 is a new source, so a
  // second stream starts; signal 41 drops from two uses to one and is not stopped.
  ASSERT_EQ(Request({PreviewRequest(42, first)}), wallcode::kOk);
  EXPECT_FALSE(controllers.log.Calls().empty());
  EXPECT_TRUE(controllers.NotReachedFirst().empty());
  EXPECT_EQ(module.Count("start"), 2);
  EXPECT_EQ(module.Count("stop"), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 41, 101), 1);

  // Deleting the preview device closes the rest: each stream stops once its last window is gone.
  auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
  device->oid = kPreviewDevice;
  device->type = restype::kPreview;
  controllers.ClearCalls();
  Preview().OnDevicesDeleted({device});
  // A non-empty log gives the order check below calls to judge.
  EXPECT_FALSE(controllers.log.Calls().empty());
  EXPECT_TRUE(controllers.NotReachedFirst().empty()) << "told of before the releases";
  // Two windows remain on the device, one on signal 41 and one on 42, hence two stops.
  EXPECT_EQ(module.Count("stop"), 2);
  EXPECT_TRUE(Preview().WndMgr().Windows().empty());
  EXPECT_TRUE(graph.AllFree());

  Preview().Uninit();
  EXPECT_FALSE(Preview().IsModuleLoaded());
  EXPECT_EQ(module.Count("uninit"), 1);
}

TEST_F(PreviewWallTest, ARemoteUserGetsTheLocatorUnderTheAddressItReachedTheServerBy) {
  PreviewGraph();
  PreviewModuleCopy module(ZEMB_TEST_OSTRAWEL);
  ASSERT_EQ(Preview().Init(module.Folder()), wallcode::kOk);
  INNER_ONLINE_USER_RESOURCE remote;
  remote.oid = "ZEMB_CLIENT.remote";
  remote.address = "192.168.1.20";
  ASSERT_EQ(Request({PreviewRequest(43)}, &remote), wallcode::kOk);
  std::shared_lock list(Preview().WndMgr());
  EXPECT_EQ(PreviewWindow(results.at(0).handle)->locator, "rtsp://192.168.1.20:8554/" + Signal(43));
}

TEST(PreviewLocator, OnlyLocalHostsAreRewrittenAndOnlyForRemoteUsers) {
  struct Case {
    const char* address;
    const char* locator;
    const char* expected;
  };
  // The host compares without case and the port may be absent. A foreign host, an empty or
  // loopback user address, and a locator without a scheme each leave the text as it was.
  const Case cases[] = {
      {"10.1.2.3", "rtsp://127.0.0.1:8554/s", "rtsp://10.1.2.3:8554/s"},
      {"10.1.2.3", "http://LocalHost/s", "http://10.1.2.3/s"},
      {"10.1.2.3", "rtsp://10.9.9.9:8554/s", "rtsp://10.9.9.9:8554/s"},
      {"", "rtsp://127.0.0.1:8554/s", "rtsp://127.0.0.1:8554/s"},
      {"127.0.0.5", "rtsp://127.0.0.1:8554/s", "rtsp://127.0.0.1:8554/s"},
      {"10.1.2.3", "no scheme", "no scheme"},
  };
  for (const Case& c : cases) {
    INNER_ONLINE_USER_RESOURCE user;
    user.address = c.address;
    std::string locator = c.locator;
    LocalizePreviewLocator(&user, locator);
    EXPECT_EQ(locator, c.expected) << c.address << " " << c.locator;
  }
  // Any 127.x.x.x address counts as local, but the name localhost has to match as a whole.
  EXPECT_TRUE(IsLocalAddress("127.250.0.1"));
  EXPECT_TRUE(IsLocalAddress("LOCALHOST"));
  EXPECT_FALSE(IsLocalAddress("localhost.example"));
  EXPECT_FALSE(IsLocalAddress("128.0.0.1"));
}

}  // namespace
