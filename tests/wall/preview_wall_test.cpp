// The preview wall with a preview module the test builds: loading and refusing the module, streams shared
// by windows of one source (started once, stopped after the last), and locators for remote users.
#include <dlfcn.h>

#include <filesystem>

#include "open_close_fixture.h"
#include "wall/preview_wall.h"
#include "wall/wall_codes.h"

namespace {

constexpr const char* kPreviewDevice = "ZEMB_PREVIEW.pv";

// The module copied into a work folder of its own, and a handle of the test's on it, so that its counters
// can be read while and after the wall uses it.
class PreviewModuleCopy {
 public:
  explicit PreviewModuleCopy(const char* built) {
    std::filesystem::copy_file(built, folder_.Path() / kPreviewModuleFile);
    handle_ = dlopen((folder_.Path() / kPreviewModuleFile).c_str(), RTLD_NOW);
    count_ = reinterpret_cast<int (*)(const char*)>(dlsym(handle_, "OstrawelStubCount"));
  }
  ~PreviewModuleCopy() {
    if (handle_) dlclose(handle_);
  }
  const std::filesystem::path& Folder() const { return folder_.Path(); }
  int Count(const char* call) const { return count_ ? count_(call) : -1; }

 private:
  test_support::TempFolder folder_;
  void* handle_ = nullptr;
  int (*count_)(const char*) = nullptr;
};

class PreviewWallTest : public OpenCloseTest {
 protected:
  // Signals 41.. reach the preview root through the matrix, each on a preview input of its own.
  void PreviewGraph() {
    for (int n = 41; n <= 43; ++n) {
      PutSignal(n, sigtype::kIpVideo);
      SPATH_ROAD road;
      road.src = {Signal(n), restype::kSignal, -1, sigtype::kIpVideo, ""};
      road.routing.push_back({kMatrix, restype::kMatrix, n, sigtype::kIpVideo, 60 + n, sigtype::kIpVideo, ""});
      road.dest = {kPreviewDevice, restype::kPreview, n, sigtype::kIpVideo, ""};
      graph.AddRoad(Signal(n), kPreviewRootDevice, road);
    }
  }
  static INNER_CREATE_WND_PARAM PreviewRequest(int signal, std::int32_t replaces = -1) {
    INNER_CREATE_WND_PARAM request;
    request.type = wndtype::kPreview;
    request.handle = replaces;
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
    return request;
  }
  CPreviewWall& Preview() { return Manager().PreviewWall(); }
  RESULT_PAIR Request(std::vector<INNER_CREATE_WND_PARAM> requests, const INNER_ONLINE_USER_RESOURCE* user = nullptr) {
    results.clear();
    poster.taken.clear();
    return Preview().ExecWndRequest(user ? user : &admin, requests, results);
  }
  INNER_LORQ_WINDOW* PreviewWindow(std::int32_t id) {
    for (const auto& window : Preview().WndMgr().Windows()) {
      if (window->handle == id) return window.get();
    }
    return nullptr;
  }
};

TEST_F(PreviewWallTest, WithoutAModuleEveryRequestIsAnsweredWithoutAModule) {
  test_support::TempFolder empty;
  EXPECT_EQ(Preview().Init(empty.Path()), wallcode::kOk);
  EXPECT_FALSE(Preview().IsModuleLoaded());
  EXPECT_EQ(Request({PreviewRequest(41), PreviewRequest(42)}), wallcode::Result(wallcode::kNoPreviewModule));
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_EQ(result.status, wallcode::Result(wallcode::kNoPreviewModule));
}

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
  const std::int32_t first = results.at(0).handle;
  ASSERT_EQ(Request({PreviewRequest(41)}), wallcode::kOk);
  const std::int32_t second = results.at(0).handle;
  EXPECT_EQ(module.Count("start"), 1);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW}));
  {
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
  EXPECT_EQ(graph.Uses(kMatrix, 41, 101), 2);

  // The first window gives way to another source: its stream goes on for the second.
  ASSERT_EQ(Request({PreviewRequest(42, first)}), wallcode::kOk);
  EXPECT_EQ(module.Count("start"), 2);
  EXPECT_EQ(module.Count("stop"), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 41, 101), 1);

  // Deleting the preview device closes the rest: each stream stops once its last window is gone.
  auto device = std::make_shared<LORQ_DEVICE_RESOURCE>();
  device->oid = kPreviewDevice;
  device->type = restype::kPreview;
  Preview().OnDevicesDeleted({device});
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
  EXPECT_TRUE(IsLocalAddress("127.250.0.1"));
  EXPECT_TRUE(IsLocalAddress("LOCALHOST"));
  EXPECT_FALSE(IsLocalAddress("localhost.example"));
  EXPECT_FALSE(IsLocalAddress("128.0.0.1"));
}

}  // namespace
