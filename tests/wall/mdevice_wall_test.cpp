// The multi-device wall: requests checked one by one, the level check when an input is held by another
// user's window, displacement by the local operator, and closing when a device is deleted.
#include "core/device_records.h"
#include "open_close_fixture.h"
#include "wall/mdevice_wall.h"
#include "wall/wall_codes.h"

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
  {
    std::lock_guard finder(graph);
    EXPECT_EQ(Manager().MDeviceWall().OpenWnds(&admin, requests, replaced, results, closed), wallcode::kOk);
  }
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

}  // namespace
