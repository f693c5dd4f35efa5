// Dropping a signal on an open window: refused drops, a re-route that keeps the window, and a split
// IP-video window that takes the signal into its next free cell.
#include "open_close_fixture.h"
#include "wall/wall_codes.h"

namespace {

class ReplaceTest : public OpenCloseTest {
 protected:
  static REPLACE_WND_PARAM Drop(std::int32_t handle, int signal) {
    REPLACE_WND_PARAM drop;
    drop.handle = handle;
    SPATH_ROAD road;
    road.src = {Signal(signal), restype::kSignal, -1, 0, ""};
    drop.spathroad.push_back(road);
    return drop;
  }
  RESULT_PAIR Replace(CWall& wall, std::vector<REPLACE_WND_PARAM> drops) {
    results.clear();
    poster.taken.clear();
    return wall.OpenWndsFromParams(drops, results);
  }
  // A 2 x 2 split IP-video window on the processor wall showing signals 11 and 12.
  std::int32_t PutSplitWindow(CWall& wall) {
    auto window = std::make_unique<INNER_LORQ_WINDOW>();
    window->SetHandle(CWndIDGenerator::Instance().WndIds().GetID());
    window->SetDevHandle(CWndIDGenerator::Instance().DevWndIds().GetID());
    window->type = wndtype::kDnp;
    window->wndrect = {0, 0, 200, 200};
    window->style = wndstyle::kShown;
    window->splitrows = window->splitcols = 2;
    window->routesInUse = false;
    for (int n : {11, 12}) window->spathroad.push_back(graph.known[{Signal(n), processorOid}].front());
    const std::int32_t id = window->handle;
    PutWindow(wall, std::move(window));
    return id;
  }
};

TEST_F(ReplaceTest, LockedHiddenAndMissingWindowsAreReportedAndTheOthersStillReplaced) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 0, 0), UnitRequest(2, 0, 1), UnitRequest(3, 1, 0)}), wallcode::kOk);
  const std::vector<std::int32_t> ids = Handles(*wall);
  {
    const auto change = wall->LockOperationAndWnds();
    auto window = wall->WndMgr().Windows().begin();
    (*window)->style = wndstyle::kShown | wndstyle::kLocked;
    (*++window)->style = wndstyle::kActive;  // known, without the shown bit
  }
  EXPECT_EQ(Replace(*wall, {Drop(ids[0], 4), Drop(ids[1], 4), Drop(99999, 4), Drop(ids[2], 4)}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 4u);
  EXPECT_EQ(results[0].status, wallcode::Result(wallcode::kWndLocked));
  EXPECT_EQ(results[1].status, wallcode::Result(wallcode::kWndHidden));
  EXPECT_EQ(results[2].status, wallcode::Result(wallcode::kWndNotOnWall));
  EXPECT_EQ(results[2].handle, 99999);
  EXPECT_EQ(results[3].status, wallcode::kOk);
  EXPECT_EQ(results[3].handle, ids[2]);
  EXPECT_EQ(results[3].index, 3);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));

  // Nothing to replace at all: nothing changes and no device is asked.
  trace.Clear();
  EXPECT_EQ(Replace(*wall, {Drop(ids[0], 5)}), wallcode::kPartly);
  EXPECT_TRUE(trace.Calls().empty());
  EXPECT_EQ(Replace(*wall, {}), wallcode::kOk);
}

TEST_F(ReplaceTest, ADroppedSignalReRoutesTheWindowWhichKeepsItsIdsAndIsNeverReportedClosed) {
  const auto wall = UnitWall();
  ASSERT_EQ(Open(*wall, {UnitRequest(1, 1, 1)}), wallcode::kOk);
  const std::int32_t id = results[0].handle;
  const std::int32_t devId = DevId(*wall);
  ASSERT_EQ(Replace(*wall, {Drop(id, 3)}), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, wallcode::kOk);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_EQ(DevId(*wall), devId);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  EXPECT_EQ(graph.Uses(kMatrix, 1, 12), 0);
  EXPECT_EQ(graph.Uses(kMatrix, 3, 12), 1);

  // A signal that cannot reach the unit's input is shown by a new window under the same id.
  ASSERT_EQ(Replace(*wall, {Drop(id, 5)}), wallcode::kOk);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_NE(DevId(*wall), devId);
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  ASSERT_EQ(Close(*wall, {id}), wallcode::kOk);
  ExpectAllReleased("replaced twice and closed");
}

TEST_F(ReplaceTest, ASplitIpVideoWindowTakesADroppedSignalIntoItsNextCell) {
  const auto wall = ProcessorWall();
  graph.rules.insert({processorOid, ""});
  const std::int32_t id = PutSplitWindow(*wall);
  const std::int32_t devId = DevId(*wall);

  ASSERT_EQ(Replace(*wall, {Drop(id, 13)}), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, wallcode::kOk);
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{id}));
  EXPECT_EQ(DevId(*wall), devId);
  std::vector<std::string> sources;
  {
    std::shared_lock list(wall->WndMgr());
    for (const SPATH_ROAD& road : wall->WndMgr().Windows().front()->spathroad) sources.push_back(road.src.oid);
  }
  EXPECT_EQ(sources, (std::vector<std::string>{Signal(11), Signal(12), Signal(13)}));
  // The processor window is told its third picture, and only that one: the pictures are numbered from 0, as
  // its opening numbered the first two.
  ASSERT_EQ(processors.moved.size(), 1u);
  EXPECT_EQ(processors.moved[0].at("signal-count"), "1");
  EXPECT_EQ(processors.moved[0].at("signal"), "{signal_handle=2,model=,};");
  EXPECT_EQ(MessageCodes(), (std::vector<std::int32_t>{msgcode::MESSAGE_REPLACED_WINDOW}));
  EXPECT_EQ(graph.searches, 0);
}

// A drop that names the source it replaces takes that source's cell; one naming a source the window does not
// show fills no cell (it would number a picture past the window's sources) and is replaced plainly.
TEST_F(ReplaceTest, ASplitWindowReplacesTheSourceADropNamesAndOnlyOneItShows) {
  const auto wall = ProcessorWall();
  graph.rules.insert({processorOid, ""});
  processors.plugin = true;
  const std::int32_t id = PutSplitWindow(*wall);
  REPLACE_WND_PARAM drop = Drop(id, 13);
  drop.extratext = Signal(12);
  ASSERT_EQ(Replace(*wall, {drop}), wallcode::kOk);
  ASSERT_EQ(processors.moved.size(), 1u);
  EXPECT_EQ(processors.moved[0].at("signal"), "{signal_handle=1,model=,};");

  processors.moved.clear();
  graph.searches = 0;
  drop = Drop(id, 14);
  drop.extratext = Signal(99);
  Replace(*wall, {drop});
  EXPECT_TRUE(processors.moved.empty());
  EXPECT_GT(graph.searches + graph.innerSearches, 0);
}

TEST_F(ReplaceTest, ASplitWindowThatShowsTheSignalOrWhoseProcessorRefusesItIsReplacedPlainly) {
  const auto wall = ProcessorWall();
  processors.plugin = true;  // the plain replacement opens a processor window
  const std::int32_t id = PutSplitWindow(*wall);
  struct Case {
    const char* what;
    int signal;
    bool rule;
  };
  for (const Case& c : {Case{"the signal is shown already", 12, true}, Case{"the processor's rule refuses it", 13, false}}) {
    graph.rules.clear();
    if (c.rule) graph.rules.insert({processorOid, ""});
    processors.moved.clear();
    graph.searches = 0;
    Replace(*wall, {Drop(id, c.signal)});
    EXPECT_TRUE(processors.moved.empty()) << c.what;
    EXPECT_GT(graph.searches + graph.innerSearches, 0) << c.what;
  }
}

}  // namespace
