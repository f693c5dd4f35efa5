// The multi-device wall: requests checked one by one, the level check when an input is held by another
// user's window, displacement by the local operator, and closing when a device is deleted.
#include <functional>

#include "core/device_records.h"
#include "core/scene_records.h"
#include "devctrl/processor_messages.h"
#include "open_close_fixture.h"
#include "server/local_admin_user.h"
#include "wall/mdevice_wall.h"
#include "wall/wall_codes.h"
#include "wall/wall_modes.h"

namespace {

class MDeviceWallTest : public OpenCloseTest {
 protected:
  RESULT_PAIR Request(WND_REQUEST_LIST requests, const INNER_ONLINE_USER_RESOURCE& user) {
    results.clear();
    poster.taken.clear();
    return Manager().MDeviceWall().ExecWndRequest(&user, requests, results);
  }
  std::vector<std::int32_t> MHandles() {
    CWallWndMgr& list = Manager().MDeviceWall().WndMgr();
    std::shared_lock lock(list);
    std::vector<std::int32_t> handles;
    for (const auto& window : list.Windows()) handles.push_back(window->handle);
    return handles;
  }
  INNER_LORQ_WINDOW* MWindow(std::int32_t id) {
    for (const auto& window : Manager().MDeviceWall().WndMgr().Windows()) {
      if (window->handle == id) return window.get();
    }
    return nullptr;
  }
  std::int32_t OpenProcessorMWindow() {
    ProcessorMDeviceGraph();
    processors.plugin = true;
    EXPECT_EQ(Request({MRequest(25, 'z')}, admin), wallcode::kOk);
    return results.at(0).handle;
  }
  std::int32_t MDevId(std::int32_t id) {
    std::shared_lock list(Manager().MDeviceWall().WndMgr());
    return MWindow(id) ? MWindow(id)->devhandle : -1;
  }
  static CProEventMsg Event(const std::string& device, std::uint32_t slot = 0) {
    CProEventMsg event;
    event.info.DeviceName = device;
    event.info.Slot = slot;
    return event;
  }
  static INNER_ONLINE_USER_RESOURCE User(const std::string& oid, std::int32_t level) {
    INNER_ONLINE_USER_RESOURCE user;
    user.oid = oid;
    user.level = level;
    return user;
  }
};

TEST_F(MDeviceWallTest, WrongKindsAndRequestsWithoutRoutesAreRefusedAndTheOthersOpen) {
  MDeviceGraph();
  INNER_CREATE_WND_PARAM wrongKind = MRequest(21, 'd', 0);
  wrongKind.type = wndtype::kDsp;
  INNER_CREATE_WND_PARAM noRoutes = MRequest(22, 'd', 1);
  noRoutes.spathroad.clear();
  EXPECT_EQ(Request({wrongKind, noRoutes, MRequest(23, 'e', 2)}, admin), wallcode::kPartly);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kKindNotSupported));
  EXPECT_EQ(results[1].status, wallcode::Result(wallcode::kWndWithoutRoutes));
  EXPECT_EQ(results[2].status, wallcode::kOk);
  EXPECT_EQ(results[2].index, 2);
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{results[2].handle}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_OPEN_WINDOW}));
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 23>51"}));
}

TEST_F(MDeviceWallTest, ALowerLevelIsRefusedOnlyForItsRequestAndTheOperatorDisplacesTheHolder) {
  MDeviceGraph();
  const auto high = User("ZEMB_CLIENT.high", 5);
  const auto low = User("ZEMB_CLIENT.low", 3);
  ASSERT_EQ(Request({MRequest(21, 'd')}, high), wallcode::kOk);
  const std::int32_t held = results[0].handle;

  // The low user's request for d is refused; its request after it, for e, still opens.
  EXPECT_EQ(Request({MRequest(22, 'd', 0), MRequest(23, 'e', 1)}, low), wallcode::kPartly);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kOwnerOutranks));
  EXPECT_EQ(results[1].status, wallcode::kOk);
  const std::int32_t other = results[1].handle;
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{held, other}));
  EXPECT_EQ(graph.Uses(kMatrix, 21, 50), 1);

  // The local operator's level -1 outranks 5: the holder is closed and the new window opens.
  WND_REQUEST_LIST requests{MRequest(22, 'd')};
  WND_ID_SET replaced;
  WND_RESULT_LIST closed;
  results.clear();
  poster.taken.clear();
  controllers.ClearCalls();
  {
    std::lock_guard finder(graph);
    EXPECT_EQ(Manager().MDeviceWall().OpenWnds(&admin, requests, replaced, results, closed), wallcode::kOk);
  }
  // The matrix is told of before the holder's release and the new window's switch.
  EXPECT_EQ(controllers.log.Calls().size(), 2u);
  EXPECT_TRUE(controllers.NotReachedFirst().empty());
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].handle, held);
  EXPECT_EQ(closed[0].status, wallcode::kOk);
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{other, results[0].handle}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW, msgcode::MESSAGE_OPEN_WINDOW}));
  EXPECT_EQ(graph.Uses(kMatrix, 21, 50), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 22, 50), 1);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 22>50", "ZEMB_MATRIX.m 23>51"}));
}

TEST_F(MDeviceWallTest, WithTheFinderOffEveryRequestCarriesTheFindersCode) {
  MDeviceGraph();
  graph.enabled = false;
  EXPECT_EQ(Request({MRequest(21, 'd'), MRequest(22, 'e')}, admin), wallcode::kPartly);
  ASSERT_EQ(results.size(), 2u);
  for (const auto& result : results) EXPECT_EQ(result.status, wallcode::Result(wallcode::kFinderDisabled));
  EXPECT_TRUE(MHandles().empty());
}

TEST_F(MDeviceWallTest, DeletingAMultiDeviceClosesTheWindowsRoutedToIt) {
  MDeviceGraph();
  ASSERT_EQ(Request({MRequest(21, 'd'), MRequest(22, 'e')}, admin), wallcode::kOk);
  const std::int32_t kept = results[1].handle;
  poster.taken.clear();
  auto deleted = std::make_shared<LORQ_DEVICE_RESOURCE>();
  deleted->oid = Device('d');
  deleted->type = restype::kMDevice;
  Manager().MDeviceWall().OnDevicesDeleted({deleted});
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{kept}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  EXPECT_EQ(graph.Uses(kMatrix, 21, 50), 0);
  EXPECT_EQ(controllers.switched, (std::set<std::string>{"ZEMB_MATRIX.m 22>51"}));
}

TEST_F(MDeviceWallTest, AWindowThroughAZav5ProcessorTakesItsDisplayCellAndTellsTheAudioInput) {
  const std::int32_t id = OpenProcessorMWindow();
  {
    std::shared_lock list(Manager().MDeviceWall().WndMgr());
    ASSERT_NE(MWindow(id), nullptr);
    EXPECT_EQ(MWindow(id)->wndrect, (WND_RECT{200, 0, 200, 100}));
    EXPECT_TRUE(MWindow(id)->procWindow);
  }
  const auto calls = processors.log.Calls();
  // The audio input is odd-numbered: input 4 collects on channel 3.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetDeviceValue ZEMB_PROCESSOR.Z AudioChannels=2 CollectChannel=3"),
            calls.end());
  const auto open = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("OpenWnd", 0) == 0; });
  ASSERT_NE(open, calls.end());
  EXPECT_EQ(open->rfind("OpenWnd ZEMB_PROCESSOR.Z wnd ", 0), 0u) << *open;
  EXPECT_NE(open->find("rect 200,0,200,100"), std::string::npos) << *open;
  ASSERT_EQ(processors.opened.size(), 1u);
  EXPECT_EQ(processors.opened[0].at("row-screen"), "1");
  EXPECT_EQ(processors.opened[0].at("column-screen"), "1");
  EXPECT_EQ(processors.channels, (std::set<std::string>{"ZEMB_PROCESSOR.Z 1>2", "ZEMB_PROCESSOR.Z 4>5"}));
}

// While no plug-in serves the processor the window would show on, the window fails with the processor's
// answer and gives back what it switched; the operation that asked for it, on this wall, through an ordinary
// wall's opening or a scene, is answered as failed.
TEST_F(MDeviceWallTest, AWindowOnAProcessorThatNoPlugInServesFailsAndSoDoesTheOperationThatAskedForIt) {
  ProcessorMDeviceGraph();
  const auto wall = UnitWall();
  MODE_RESOURCE scene;
  scene.oid = "ZEMB_MODE.s";
  scene.wallid = wall->GetWallId();
  MODE_WINDOW sceneWindow;
  sceneWindow.type = wndtype::kMDevice;
  sceneWindow.spathroad = MRequest(25, 'z').spathroad;
  scene.window = {sceneWindow};
  const struct {
    const char* operation;
    std::function<RESULT_PAIR()> run;
  } cases[] = {
      {"the multi-device wall's request", [&] { return Request({MRequest(25, 'z')}, admin); }},
      {"an ordinary wall's opening", [&] { return Open(*wall, {MRequest(25, 'z')}); }},
      {"a scene", [&] {
         results.clear();
         WND_RESULT_LIST discard;
         std::shared_lock engine(wall->Lock());
         return ApplyWallMode(*wall, &admin, scene, results, discard);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    poster.taken.clear();
    EXPECT_EQ(c.run(), wallcode::kPartly);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].status, kNoProcessorPlugin);
    EXPECT_TRUE(MHandles().empty());
    EXPECT_TRUE(MessageCodes().empty());
    ExpectAllReleased("failed", false);
  }
  // Served, the same scene opens its window and is answered as applied.
  processors.plugin = true;
  results.clear();
  WND_RESULT_LIST discard;
  std::shared_lock engine(wall->Lock());
  EXPECT_EQ(ApplyWallMode(*wall, &admin, scene, results, discard), wallcode::kOk);
  EXPECT_EQ(MHandles().size(), 1u);
}

// Closing gives back what the window holds on its devices and sets its processor windows' state; the
// processor is sent no close of its own.
TEST_F(MDeviceWallTest, AClosedWindowGivesBackItsSwitchingAndSetsItsProcessorWindowsState) {
  const std::int32_t id = OpenProcessorMWindow();
  const std::int32_t devId = MDevId(id);
  processors.log.Clear();
  poster.taken.clear();
  controllers.ClearCalls();
  // Named by the part of an OID after its "|", the processor's display closes it.
  Manager().MDeviceWall().CloseDeviceWnds({"disp"});
  EXPECT_TRUE(controllers.NotReachedFirst().empty());
  EXPECT_TRUE(MHandles().empty());
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  const auto calls = processors.log.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "SetWndsState " + std::string(kZav) + ":" + std::to_string(devId)),
            calls.end());
  for (const std::string& call : calls) EXPECT_NE(call.rfind("CloseWnd", 0), 0u) << call;
  // The matrix is told once to give up the connection.
  const auto releases = controllers.log.Calls();
  EXPECT_EQ(std::count(releases.begin(), releases.end(), "release " + std::string(kMatrix) + " 25->60"), 1);
  ExpectAllReleased("closed", false);
}

// A route through a display unit's input switches it when the window opens and releases it when it closes,
// as on an ordinary wall.
TEST_F(MDeviceWallTest, AWindowRoutedThroughAUnitInputSwitchesItAndReleasesItAgain) {
  MDeviceGraph();
  SPATH_ROAD road = graph.knownInner[{Signal(21), Device('d'), 1}].front();
  road.routing.push_back({"IN|" + Unit(1, 0), restype::kUnitInterface, UNIT_PORT::Pack(1, 0, 4), sigtype::kHdmi,
                          UNIT_PORT::Pack(1, 0, 2), sigtype::kHdmi, ""});
  graph.knownInner[{Signal(21), Device('d'), 1}] = {road};
  ASSERT_EQ(Request({MRequest(21, 'd')}, admin), wallcode::kOk);
  EXPECT_EQ(cubeSdk.inner, (std::set<std::string>{"1,0:2<4"}));
  Manager().MDeviceWall().CloseDeviceWnds({Device('d')});
  EXPECT_TRUE(MHandles().empty());
  EXPECT_TRUE(cubeSdk.inner.empty());
  ExpectAllReleased("closed", false);
}

TEST_F(MDeviceWallTest, AWindowThatLosesItsLastDeviceIsReopenedWithItsIdsOrDroppedWhenItsProcessorRefuses) {
  const std::int32_t id = OpenProcessorMWindow();
  std::int32_t devId = 0;
  {
    std::unique_lock list(Manager().MDeviceWall().WndMgr());
    devId = MWindow(id)->devhandle;
    MWindow(id)->devices = {"disp"};
  }
  // Another device's loss changes nothing; an event of another class is ignored.
  poster.taken.clear();
  Manager().MDeviceWall().OnProDeviceEvent(Event("other"));
  Manager().MDeviceWall().OnProDeviceEvent(CProCloseWndMsg());
  EXPECT_TRUE(MessageCodes().empty());

  Manager().MDeviceWall().OnProDeviceEvent(Event("disp"));
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{id}));
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW, msgcode::MESSAGE_OPEN_WINDOW}));
  {
    std::shared_lock list(Manager().MDeviceWall().WndMgr());
    EXPECT_EQ(MWindow(id)->devhandle, devId);
  }
  EXPECT_EQ(graph.Uses(kMatrix, 25, 60), 1);
  EXPECT_EQ(processors.windows, (std::set<std::string>{"ZEMB_PROCESSOR.Z " + std::to_string(devId)}));

  // The processor is back on any channel, and back itself: the window gets the display and the processor
  // again; then the processor is lost and refuses to open the window: it is closed for good and everything
  // is given back.
  Manager().MDeviceWall().OnProEvent(kZav, Event("disp", 10));
  Manager().MDeviceWall().OnProDeviceNameRestored(kZav);
  {
    std::shared_lock list(Manager().MDeviceWall().WndMgr());
    EXPECT_EQ(MWindow(id)->devices, (std::set<std::string>{"disp", kZav}));
    MWindow(id)->devices = {kZav};
  }
  processors.answers["OpenWnd"] = {0x1009, result_module::kServer};
  poster.taken.clear();
  Manager().MDeviceWall().OnProDeviceNameEvent(kZav);
  EXPECT_TRUE(MHandles().empty());
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_CLOSE_WINDOW}));
  ExpectAllReleased("dropped after the reopen failed", false);
}

// A wall clears a processor as a whole only when no window elsewhere uses it: a multi-device window routed
// through the processor keeps its picture while the wall that lists the processor is cleared.
TEST_F(MDeviceWallTest, AWindowRoutedThroughAProcessorSurvivesClearingTheWallThatListsIt) {
  const std::int32_t id = OpenProcessorMWindow();
  auto record = MakeWallRecord("pz", 1, 2);
  record->pro.push_back({kZav, {0, 0}, {1, 0}, {}});
  const auto wall = AddWall(record);
  const auto clears = [this] {
    const auto calls = processors.log.Calls();
    return std::count(calls.begin(), calls.end(), "clear " + std::string(kZav));
  };
  const auto before = clears();
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_EQ(clears(), before);
  EXPECT_EQ(MHandles(), (std::vector<std::int32_t>{id}));
  EXPECT_FALSE(processors.windows.empty());

  Manager().MDeviceWall().CloseDeviceWnds({Device('z')});
  ASSERT_TRUE(MHandles().empty());
  ASSERT_EQ(Close(*wall, {}), wallcode::kOk);
  EXPECT_EQ(clears(), before + 1);
}

// A deleted processor reaches the multi-device and preview walls before the wall manager, in the order their
// components start: the multi-device window using it is closed before the ordinary wall's window.
TEST_F(MDeviceWallTest, ADeletedProcessorClosesTheMultiDeviceWindowsBeforeTheWallsWindows) {
  OpenProcessorMWindow();
  const auto wall = UnitWall();
  auto window = MakeWindow(901, wndtype::kDsp, {0, 0, 100, 100}, {kZav});
  PutWindow(*wall, std::move(window));
  poster.taken.clear();
  resources.NotifyObservers({{restype::kProcessor, {Fake().Get(restype::kProcessor, kZav)}}}, ResourceChange::kDelete);
  std::vector<std::string> walls;
  for (const auto& message : poster.taken) {
    if (message->code == msgcode::MESSAGE_CLOSE_WINDOW) walls.push_back(static_cast<MSG_CLOSE_WND&>(*message).wall);
  }
  EXPECT_EQ(walls, (std::vector<std::string>{"", wall->GetWallId()}));
}

TEST_F(MDeviceWallTest, OpeningAsTheLocalOperatorDisplacesAHigherLevelAndReportsOnlyTheClosedWindows) {
  MDeviceGraph();
  const auto high = User("ZEMB_CLIENT.high", 5);
  ASSERT_EQ(Request({MRequest(21, 'd')}, high), wallcode::kOk);
  const std::int32_t held = results[0].handle;
  WND_REQUEST_LIST requests{MRequest(22, 'd')};
  WND_RESULT_LIST closed;
  {
    std::lock_guard finder(graph);
    EXPECT_EQ(Manager().MDeviceWall().OpenWndsAsLocalUser(requests, closed), wallcode::kOk);
  }
  ASSERT_EQ(closed.size(), 1u);
  EXPECT_EQ(closed[0].handle, held);
  const auto handles = MHandles();
  ASSERT_EQ(handles.size(), 1u);
  EXPECT_NE(handles[0], held);
  std::shared_lock list(Manager().MDeviceWall().WndMgr());
  EXPECT_EQ(MWindow(handles[0])->ownerid, LocalAdminUser()->oid);
  EXPECT_EQ(MWindow(handles[0])->ownerlevel, -1);
}

}  // namespace
