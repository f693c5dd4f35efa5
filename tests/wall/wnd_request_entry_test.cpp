// The window request entry end to end: a request text as a client writes it reaches the engine through the
// dispatcher and opens windows on an ordinary wall and on the multi-device wall; an unknown wall and the
// preview wall without its module answer their codes.
#include "core/window_xml.h"
#include "core/xml_archive.h"
#include "open_close_fixture.h"
#include "server/req_dispatcher.h"
#include "server/req_result.h"
#include "wall/mdevice_wall.h"
#include "wall/snapshot_mgr.h"
#include "wall/wall_codes.h"
#include "wall/wnd_request_engine.h"

namespace {

// Requests make the full trip: Exec writes them as XML, hands the text to a dispatcher whose
// engine works on the fixture's walls, and unpacks the typed answer. The tests then compare that
// answer with the window lists of the walls themselves, so an answer that merely claims success
// fails.
class WndRequestEntryTest : public OpenCloseTest {
 protected:
  // What the client sends: "request" with "record" holding one item per wall.
  static std::string RequestText(const std::vector<WALL_WND_REQUEST>& walls) {
    XML_ARCHIVE document("request");
    XmlWriteWindowRefList(document, MakeXmlField<const std::vector<WALL_WND_REQUEST>>("record", walls));
    return XmlArchiveToText(document);
  }
  // Builds a new dispatcher and engine for each call; only the walls and the snapshot manager
  // carry over. A result that is missing or of another type adds a failure, leaves status
  // untouched and returns an empty list, so callers assert the size before they index the answer.
  WALL_WND_RESULTS Exec(const std::vector<WALL_WND_REQUEST>& walls, RESULT_PAIR& status) {
    CLORQReqDispatcher dispatcher;
    dispatcher.SetWndRequestEngine(std::make_shared<CWallWndRequestEngine>(Manager(), &snapshots));
    const std::string text = RequestText(walls);
    std::unique_ptr<CMD_RESULT> result;
    std::unique_ptr<INNER_USERLOG> userLog;
    poster.taken.clear();
    dispatcher.ExecWndRequest(&admin, text, text.size(), result, userLog);
    // The cast gives null both for a null result and for a result of another detail type, so one
    // check covers both.
    auto* detail = dynamic_cast<CMD_RESULT_DETAIL<WALL_WND_RESULTS>*>(result.get());
    if (!detail) {
      ADD_FAILURE() << text;
      return {};
    }
    status = detail->status;
    return detail->detail;
  }
  // Copies the handles out under the list's shared lock, so the caller compares them without
  // holding it.
  std::vector<std::int32_t> MDeviceHandles() {
    CWallWndMgr& list = Manager().MDeviceWall().WndMgr();
    std::shared_lock lock(list);
    std::vector<std::int32_t> handles;
    for (const auto& window : list.Windows()) handles.push_back(window->handle);
    return handles;
  }

  CLORQSnapshotMgr snapshots{Manager()};
};

TEST_F(WndRequestEntryTest, ARequestOpensWindowsOnAnOrdinaryWallAndOnTheMultiDeviceWall) {
  const auto wall = UnitWall();
  MDeviceGraph();
  WALL_WND_REQUEST ordinary{wall->GetWallId(), {UnitRequest(1, 0, 0, 0), UnitRequest(2, 1, 1, 1)}};
  // The empty wall id addresses the multi-device wall: the window of this item turns up in
  // MDeviceHandles, not on the unit wall.
  WALL_WND_REQUEST mdevices{"", {MRequest(21, 'd', 0)}};
  RESULT_PAIR status;
  const WALL_WND_RESULTS answer = Exec({ordinary, mdevices}, status);
  EXPECT_EQ(status, wallcode::kOk);
  ASSERT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer[0].oid, wall->GetWallId());
  EXPECT_EQ(answer[0].status, wallcode::kOk);
  ASSERT_EQ(answer[0].window.size(), 2u);
  EXPECT_EQ(answer[0].window[1].index, 1);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{answer[0].window[0].handle, answer[0].window[1].handle}));
  EXPECT_EQ(answer[1].status, wallcode::kOk);
  ASSERT_EQ(answer[1].window.size(), 1u);
  EXPECT_EQ(MDeviceHandles(), (std::vector<std::int32_t>{answer[1].window[0].handle}));
  EXPECT_EQ(graph.Uses(kMatrix, 21, 50), 1);
}

// The two failing walls come first and the good one last, so the test also shows that a failure
// does not stop the walls behind it. An unknown wall gets no window entries, while the preview
// wall answers one status for each requested window.
TEST_F(WndRequestEntryTest, UnknownWallsAndThePreviewWallWithoutItsModuleAnswerTheirCodes) {
  const auto wall = UnitWall();
  WALL_WND_REQUEST unknown{"ZEMB_VWALL.nowhere", {UnitRequest(1, 0, 0)}};
  WALL_WND_REQUEST preview{"PREVIEW_ID", {UnitRequest(1, 0, 0, 0), UnitRequest(2, 0, 0, 1)}};
  WALL_WND_REQUEST ordinary{wall->GetWallId(), {UnitRequest(1, 0, 0)}};
  RESULT_PAIR status;
  const WALL_WND_RESULTS answer = Exec({unknown, preview, ordinary}, status);
  EXPECT_EQ(status, wallcode::kPartly);
  ASSERT_EQ(answer.size(), 3u);
  EXPECT_EQ(answer[0].status, wallcode::Result(wallcode::kUnknownWall));
  EXPECT_TRUE(answer[0].window.empty());
  EXPECT_EQ(answer[1].status, wallcode::kPartly);  // its failed windows make the wall partly failed
  ASSERT_EQ(answer[1].window.size(), 2u);
  for (const auto& window : answer[1].window) EXPECT_EQ(window.status, wallcode::Result(wallcode::kNoPreviewModule));
  EXPECT_EQ(answer[2].status, wallcode::kOk);
  EXPECT_EQ(Handles(*wall).size(), 1u);
  EXPECT_EQ(snapshots.State(), CLORQSnapshotMgr::kDisabled);
}

TEST_F(WndRequestEntryTest, AFailedWindowMakesItsWallPartlyFailedAndKeepsItsOwnStatus) {
  const auto wall = UnitWall();
  // With the route finder disabled the window fails, yet the wall itself is found. The specific
  // code therefore stands on the window, and the wall and the whole request only say partly.
  graph.enabled = false;
  RESULT_PAIR status;
  const WALL_WND_RESULTS answer = Exec({{wall->GetWallId(), {UnitRequest(1, 0, 0)}}}, status);
  EXPECT_EQ(status, wallcode::kPartly);
  // Pins the number itself. The comparison above would still pass if the constant and the engine's
  // answer changed together.
  EXPECT_EQ(status.Value(), 281479271677953u);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer[0].status, wallcode::kPartly);
  ASSERT_EQ(answer[0].window.size(), 1u);
  EXPECT_EQ(answer[0].window[0].status, wallcode::Result(wallcode::kFinderDisabled));
}

}  // namespace
