/*
 * Exercises the list of windows a wall keeps in memory: adding and removing windows, picking them
 * by id, owner, desktop mode, kind, area or route, and the text sent to the link after a change.
 * Small builders make windows and roads with predictable values, and the list under test is
 * connected to two plain functions that record what it sends. Those functions share global state,
 * which the fixture resets before each test. Windows are handed to the list by unique_ptr, so
 * tests look at them afterwards through the list or through the pointers it gives back.
 */
#include <gtest/gtest.h>

#include <deque>

#include "core/type_codes.h"
#include "core/xml_archive.h"
#include "wall/wall_wnd_mgr.h"

namespace {

// The device id is always 10000 plus the handle, so window 2 can be looked up as 10002. The type
// is left at its default, which the kind tests count as kNone.
std::unique_ptr<INNER_LORQ_WINDOW> Window(std::int32_t handle, const std::string& owner = "",
                                         std::int32_t mode = 0, WND_RECT rect = {0, 0, 100, 100}) {
  auto window = std::make_unique<INNER_LORQ_WINDOW>();
  window->handle = handle;
  window->devhandle = 10000 + handle;
  window->ownerid = owner;
  window->WallDesktopmode = mode;
  window->wndrect = rect;
  return window;
}

// Only the device name and the sixth value, the output, differ from hop to hop. The device
// searches below match against these and against the destination.
SPATH_ROAD Road(const std::string& src, std::vector<std::pair<std::string, std::int32_t>> hops, const std::string& dest,
                std::int32_t destOutput = 0) {
  SPATH_ROAD road;
  road.src.oid = src;
  road.src.type = restype::kSignal;
  for (const auto& [oid, output] : hops) road.routing.push_back({oid, restype::kMatrix, 1, 0, 2, output, ""});
  road.dest.oid = dest;
  road.dest.channeloutput = destOutput;
  return road;
}

std::vector<std::int32_t> Handles(const WND_REF_LIST& windows) {
  std::vector<std::int32_t> handles;
  for (const auto* window : windows) handles.push_back(window->handle);
  return handles;
}

// The link's two exports, recording what is sent.
std::vector<std::string> g_sent;
// The list takes plain functions, which have no object to keep state in, so what they record and
// answer has to be global.
bool g_linkUp = true;
RESULT_PAIR Send(const char* command, const std::string& xml) {
  g_sent.push_back(std::string(command) + " " + xml);
  return {0, 0};
}
bool IsUp() { return g_linkUp; }

class WallWndMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sent.clear();
    g_linkUp = true;
  }
  CWallWndMgr list{{Send, IsUp}};
};

TEST_F(WallWndMgrTest, FindsByIdsInListOrderAndStopsWhenAllAreFound) {
  for (int handle : {9, 5, 7, 5}) list.AddWnd(Window(handle));
  WND_REF_LIST found;
  // The list is walked as 9, 5 and the search ends there with both ids found. The result follows
  // the list's order and not the sorted order of the id set.
  list.FindWndsByIds({5, 9}, found);
  EXPECT_EQ(Handles(found), (std::vector<std::int32_t>{9, 5}));  // the second window 5 is not reached
}

TEST_F(WallWndMgrTest, CollectsOtherOwnersFirstInReverseAndTheUsersOwnLast) {
  list.AddWnd(Window(1, "U"));  // A
  list.AddWnd(Window(2, "V"));  // B
  list.AddWnd(Window(3, "U"));  // C
  list.AddWnd(Window(4, "W"));  // D
  std::deque<INNER_LORQ_WINDOW*> ordered;
  list.CollectWndsOwnerLast("U", ordered);
  // The order is what comes out when a foreign window is put at the front and one of the user's
  // own at the back, in turn: 1, then 2 1... no, with U owning 1 and 3: [1], [2, 1], [2, 1, 3],
  // [4, 2, 1, 3].
  EXPECT_EQ(Handles({ordered.begin(), ordered.end()}), (std::vector<std::int32_t>{4, 2, 1, 3}));

  const WND_ID_SET leaveOut{2};
  ordered.clear();
  // Leaving out window 2 does not change the order of the others.
  list.CollectWndsOwnerLast("U", ordered, &leaveOut);
  EXPECT_EQ(Handles({ordered.begin(), ordered.end()}), (std::vector<std::int32_t>{4, 1, 3}));
}

TEST_F(WallWndMgrTest, SelectsByDesktopModeAndKind) {
  auto dsp = Window(3, "", 1);
  dsp->type = wndtype::kDsp;
  list.AddWnd(Window(1, "", 0));
  list.AddWnd(Window(2, "", 1));
  list.AddWnd(std::move(dsp));
  // Starts with a null entry on purpose: if the call kept old entries, Handles would read through
  // that null pointer.
  WND_REF_LIST windows{nullptr};  // emptied first
  list.CollectWndsByDesktopMode(windows, kEveryDesktopMode);
  EXPECT_EQ(Handles(windows), (std::vector<std::int32_t>{1, 2, 3}));
  list.CollectWndsByDesktopMode(windows, 0);
  EXPECT_EQ(Handles(windows), (std::vector<std::int32_t>{1}));

  WND_ID_SET ids;
  list.CollectWndIdsByKind(1, {wndtype::kDsp}, ids);
  // Window 2 has the right mode but not the kind, so only window 3 passes both conditions.
  EXPECT_EQ(ids, (WND_ID_SET{3}));
  EXPECT_EQ(CountWndsOfKinds(list.Windows(), {wndtype::kNone, wndtype::kDsp}), 3);
}

TEST_F(WallWndMgrTest, OverlapNeedsMoreThanATouchingEdgeAlsoLeftOfTheOrigin) {
  struct Case {
    WND_RECT window, area;
    bool overlap;
  };
  // An area includes its left and top edge but not its right and bottom one. A window from 0 to
  // 100 and an area starting at 100 share nothing, while one starting at 99 shares a single unit.
  // The same holds below zero: a window from -200 to -100 meets an area starting at -101 but not
  // one starting at -100.
  const Case cases[] = {
      {{0, 0, 100, 100}, {100, 0, 100, 100}, false},     // edges touch
      {{0, 0, 100, 100}, {99, 0, 100, 100}, true},       // one unit in common
      {{0, 0, 100, 100}, {0, 100, 100, 100}, false},     // touch below
      {{-200, 0, 100, 100}, {-101, 0, 100, 100}, true},  // left of the wall's origin
      {{-200, 0, 100, 100}, {-100, 0, 100, 100}, false},
      {{-50, -50, 100, 100}, {0, 0, 10, 10}, true},      // a window across the origin
      {{0, 0, 100, 100}, {300, 300, 10, 10}, false},
  };
  for (const Case& c : cases) {
    // Each case gets a list of its own, so the windows of earlier cases cannot add to the result.
    CWallWndMgr areaList{{}};
    areaList.AddWnd(Window(1, "", 0, c.window));
    WND_ID_SET ids;
    areaList.CollectWndIdsInRects({c.area}, kEveryDesktopMode, ids);
    EXPECT_EQ(ids.count(1), c.overlap ? 1u : 0u) << c.window.left << " vs " << c.area.left << "," << c.area.top;
  }
}

TEST_F(WallWndMgrTest, FindsWindowsByTheDevicesOnTheirRoutes) {
  auto a = Window(1);
  a->spathroad.push_back(Road("ZEMB_SIGNAL.cam", {{"M1", 7}, {"M2", 3}}, "ZEMB_CUBE.u1"));
  auto sizeless = Window(2, "", 0, {0, 0, 0, 0});
  sizeless->spathroad.push_back(Road("ZEMB_SIGNAL.cam", {{"M3", 3}}, "ZEMB_CUBE.u2"));
  list.AddWnd(std::move(a));
  list.AddWnd(std::move(sizeless));

  EXPECT_EQ(list.FindSizedWndUsingDevice("M1")->handle, 1);
  EXPECT_EQ(list.FindSizedWndUsingDevice("ZEMB_CUBE.u1")->handle, 1);
  const std::vector<std::int32_t> ignoreSeven{7};
  // The hop through M1 has output 7, the value being ignored, and M1 appears nowhere else on the
  // route.
  EXPECT_EQ(list.FindSizedWndUsingDevice("M1", &ignoreSeven), nullptr);  // its only hop carries an ignored type
  EXPECT_EQ(list.FindSizedWndUsingDevice("M3"), nullptr);  // a window without size does not count
  EXPECT_EQ(list.FindWndUsingDevice("M3")->handle, 2);
  EXPECT_EQ(list.FindSizedWndUsingDevice("m1"), nullptr);  // names compare exactly
  // An output of -1 accepts whichever output the road ends on. This road ends on output 0, so
  // asking for output 4 fails.
  EXPECT_TRUE(CWallWndMgr::WndRouteEndsAt(*list.Windows().front(), "ZEMB_CUBE.u1", -1));
  EXPECT_FALSE(CWallWndMgr::WndRouteEndsAt(*list.Windows().front(), "ZEMB_CUBE.u1", 4));
}

TEST_F(WallWndMgrTest, SelectsAudioAndOtherWindowsAsWholeClasses) {
  auto audio = Window(1);
  audio->spathroad.push_back(Road("s", {}, "Audio|P", 19));
  auto video = Window(2);
  video->spathroad.push_back(Road("s", {}, "ZEMB_CUBE.u1", 7));
  list.AddWnd(std::move(audio));
  list.AddWnd(std::move(video));
  list.AddWnd(Window(3));  // no routes: in neither class
  struct Case {
    WND_ID_SET audio, other, expected;
  };
  // The entry -1 selects a whole class, also when other ids stand beside it as in {-1, 5}. Without
  // it nothing is selected: the last case names the handles of both windows and still gets an
  // empty set.
  const Case cases[] = {{{-1}, {}, {1}}, {{}, {-1, 5}, {2}}, {{-1}, {-1}, {1, 2}}, {{1}, {2}, {}}};
  for (const Case& c : cases) {
    WND_ID_SET ids;
    list.CollectAudioWndIds(c.audio, c.other, ids);
    EXPECT_EQ(ids, c.expected);
  }
}

TEST_F(WallWndMgrTest, DetachingADeviceReleasesOnlyWindowsItEmptied) {
  auto only = Window(1);
  only->devices = {"D"};
  auto two = Window(2);
  two->devices = {"D", "E"};
  list.AddWnd(std::move(only));
  list.AddWnd(std::move(two));
  list.AddWnd(Window(3));  // empty set: stays
  g_sent.clear();
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> released;
  // The device is taken out of every set, and a window leaves the list only if its set became
  // empty through this call. Window 2 keeps E, and window 3 had no devices to lose. Released
  // windows pass into the caller's ownership.
  list.DetachDevice("D", released);
  ASSERT_EQ(released.size(), 1u);
  EXPECT_EQ(released[0]->handle, 1);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.Windows().front()->devices, (std::set<std::string>{"E"}));
  EXPECT_TRUE(g_sent.empty());  // no sync
}

TEST_F(WallWndMgrTest, RemovesByIdOrDeviceIdAndSyncsEvenWhenNothingMatches) {
  list.SetName("ZEMB_VWALL.w");
  list.AddWnd(Window(1));
  list.AddWnd(Window(2));
  g_sent.clear();
  // Id 7 is not listed, so the call returns null, yet the list is still sent once. The successful
  // removal further down brings the count to 2.
  EXPECT_EQ(list.RemoveWndById(7), nullptr);
  EXPECT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(list.FindWndByDevId(10002)->handle, 2);
  const auto removed = list.RemoveWndByDevId(10002);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->handle, 2);
  EXPECT_EQ(g_sent.size(), 2u);
}

TEST_F(WallWndMgrTest, SendsTheWholeListToTheLinkAfterEachChange) {
  list.SetName("ZEMB_VWALL.w");
  auto window = Window(1);
  window->type = wndtype::kLsp;
  window->modeid = "ZEMB_MODE.m";
  window->spathroad.push_back(Road("ZEMB_SIGNAL.cam", {{"M1", 0}}, "ZEMB_CUBE.u1"));
  list.AddWnd(std::move(window));
  ASSERT_EQ(g_sent.size(), 1u);
  const std::string& sent = g_sent[0];
  EXPECT_EQ(sent.rfind("MODE_DATA <request version=\"1\"><command>AddRes</command><wallid>ZEMB_VWALL.w</wallid><record>", 0),
            0u)
      << sent;
  EXPECT_NE(sent.find("oid=\"ZEMB_VWALL.w\""), std::string::npos);
  EXPECT_NE(sent.find("ZEMB_SIGNAL.cam"), std::string::npos);
  // The hop's device name must not appear in the text, though the source of the same road does.
  EXPECT_EQ(sent.find("M1"), std::string::npos) << "only the first road's source is sent";

  // With the link down the list still takes the window but does not call Send, so the count stays
  // at 1.
  g_linkUp = false;
  list.AddWnd(Window(2));
  EXPECT_EQ(g_sent.size(), 1u);
}

TEST_F(WallWndMgrTest, ThePreviewWallNeverSends) {
  // The link is up here, as SetUp left it, so it is this name alone that keeps the list from
  // sending.
  list.SetName("preview_id");
  list.AddWnd(Window(1));
  EXPECT_TRUE(g_sent.empty());
}

TEST_F(WallWndMgrTest, AViewHoldsTheReadLockForItsLife) {
  list.AddWnd(Window(1));
  const std::string name = "ZEMB_VWALL.w";
  {
    // The view takes the shared lock when it is built and gives it back when the block ends, so an
    // exclusive lock is refused inside the block and granted after it.
    const CWallWndListLock view(name, list);
    EXPECT_EQ(Handles(view.Windows()), (std::vector<std::int32_t>{1}));
    EXPECT_FALSE(list.try_lock());
  }
  EXPECT_TRUE(list.try_lock());
  // The successful try_lock above really took the exclusive lock, so it has to be given back by
  // hand.
  list.unlock();
}

}  // namespace
