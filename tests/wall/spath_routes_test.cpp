// The window engine over the signal-path finder and its graph: a 2 x 2 "T-707" wall whose units take
// input 2 from a matrix, stored as the wall configuration stores them, with recording devices.
#include "../spath/wall_units.h"
#include "core/signal_records.h"
#include "core/user_records.h"
#include "spath/spath_finder.h"
#include "spath/wall_route_finder.h"
#include "spathgraph/graph_fixture.h"
#include "spathgraph/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall_fixture.h"

namespace wall_spath_routes_test {

// Opens and closes windows through the wall engine and checks what its windows hold against what
// the signal-path graph has occupied. The fixture puts one object, wallRoutes, in both the finder
// and the routes service. BuildInstallation stores the devices, announces them to the finder and
// then adds the wall; Open and Close drive the engine, Roads reads its windows and UseCounts the
// graph. The graph is one instance for the whole process, so the fixture clears it before and
// after each test.
constexpr const char* kMatrixOid = "ZEMB_MATRIX.m";
std::string Cam(int n) { return "ZEMB_SIGNAL.cam" + std::to_string(n); }

class WallRoutesTest : public WallFixture {
 protected:
  WallRoutesTest() {
    services.finder = &wallRoutes;
    services.routes = &wallRoutes;
    graph.ClearGraph();
    pathFinder.Init(resources);
    // The graph asks by type and OID and gets the stored record, or 0x2006 of the server module
    // when there is none.
    graph.SetResourceLookup([this](std::int32_t type, const std::string& oid, std::int32_t, LORQ_RESOURCE_PTR& out) {
      out = resources.GetResource(type, oid);
      return out ? RESULT_PAIR{0, result_module::kServer} : RESULT_PAIR{0x2006, result_module::kServer};
    });
  }
  ~WallRoutesTest() override {
    // The manager goes first, while pathFinder and wallRoutes still live: the base destructor
    // would end it only after these members are gone. The look-up captures this and the graph
    // outlives the fixture, so it is taken out too.
    manager.reset();
    graph.ClearGraph();
    graph.SetResourceLookup(nullptr);
  }

  // Signals 1 and 2 on the matrix's inputs 1 and 2; unit (row, column) on its output 2 row + column + 1.
  std::shared_ptr<CWall> BuildInstallation() {
    StoredWall stored = MakeStoredWall("w", "COM3", "T-707", 2, 2);
    std::int32_t output = 1;
    ApplyDefaultChannels(stored.units, kMatrixOid, output);
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = kMatrixOid;
    matrix->type = restype::kMatrix;
    matrix->model = "MX-4";
    for (std::int32_t n = 1; n <= 4; ++n) {
      std::vector<SPATH_HEADWATER> cable;
      // Inputs 3 and 4 are made as well but with an empty cable list, so no signal reaches the
      // wall through them.
      if (n <= 2) {
        auto signal = std::make_shared<SIGNAL_RESOURCE>();
        signal->oid = Cam(n);
        signal->type = restype::kSignal;
        signal->output = sigtype::kHdmi;
        Fake().Put(signal);
        cable.push_back({signal->oid, restype::kSignal, -1});
      }
      matrix->inport.push_back(In(n, {sigtype::kDrgb}, cable));
      matrix->outport.push_back(Out(n, {sigtype::kDrgb}));
    }
    Fake().Put(matrix);
    // The finder is told of the matrix and the units; the two signals are only stored. unitOids
    // keeps the order of stored.units, in which index 0 is the unit of the top left cell.
    LORQ_RESOURCE_LIST added{matrix};
    for (const auto& unit : stored.units) {
      Fake().Put(unit);
      added.push_back(unit);
      unitOids.push_back(unit->oid);
    }
    pathFinder.OnResourcesAdded(added);
    return AddWall(std::static_pointer_cast<WALL_RESOURCE>(stored.wall));
  }

  // Fills in only the source of one road. The destinations and hops come from the search, one road
  // per unit covered: a request over four units ends as four roads.
  static INNER_CREATE_WND_PARAM Request(int signal, WND_RECT rect) {
    INNER_CREATE_WND_PARAM request;
    request.type = wndtype::kLsp;
    request.wndrect = rect;
    SPATH_ROAD road;
    road.src = {Cam(signal), restype::kSignal, -1, 0, ""};
    request.spathroad.push_back(road);
    return request;
  }
  RESULT_PAIR Open(CWall& wall, WND_REQUEST_LIST requests) {
    results.clear();
    return wall.OpenWnds(requests, &admin, results);
  }
  // Takes the handles by value: in a call with {results[0].handle} the set has its copy before
  // results is cleared.
  RESULT_PAIR Close(CWall& wall, WND_ID_SET ids) {
    results.clear();
    return wall.CloseWnds({}, {}, std::move(ids), results);
  }
  // Every output in use in the graph, by "node:port".
  std::map<std::string, std::int32_t> UseCounts() {
    std::map<std::string, std::int32_t> counts;
    for (const auto& [name, node] : graph.Devices()) {
      for (const auto& [port, link] : node->outputs) {
        if (link->useCount != 0) counts[std::string(name) + ":" + std::to_string(port)] = link->useCount;
      }
    }
    return counts;
  }
  SPATH_ROAD_LIST Roads(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    SPATH_ROAD_LIST roads;
    for (const auto& window : wall.WndMgr().Windows()) roads.insert(roads.end(), window->spathroad.begin(), window->spathroad.end());
    return roads;
  }

  CSPathVistor& graph = CSPathVistor::Instance();
  CSPathFinder pathFinder;
  CSPathWallRoutes wallRoutes{pathFinder, graph};
  std::vector<std::string> unitOids;
  WND_RESULT_LIST results;
  INNER_ONLINE_USER_RESOURCE admin;
};

TEST_F(WallRoutesTest, OpeningSearchesAndOccupiesTheRoutesAndClosingFreesThem) {
  const auto wall = BuildInstallation();
  ASSERT_EQ(Open(*wall, {Request(1, {0, 0, 1920, 1080})}), wallcode::kOk);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_TRUE(results[0].status.Succeeded());
  const SPATH_ROAD_LIST roads = Roads(*wall);
  ASSERT_EQ(roads.size(), 1u);
  EXPECT_EQ(roads[0].src.oid, Cam(1));
  EXPECT_EQ(roads[0].dest.oid, unitOids[0]);
  ASSERT_EQ(roads[0].routing.size(), 3u);
  EXPECT_EQ(roads[0].routing[0].oid, kMatrixOid);
  // Read as input>output: camera 1 is on input 1, and unit (0, 0) on output 2 * 0 + 0 + 1 = 1.
  EXPECT_EQ(controllers.switched, (std::set<std::string>{std::string(kMatrixOid) + " 1>1"}));
  // One occupied output for each of the route's three hops.
  EXPECT_EQ(UseCounts().size(), 3u);
  EXPECT_EQ(UseCounts()[std::string(kMatrixOid) + ":1"], 1);
  EXPECT_FALSE(cubeSdk.openWnds.empty());

  ASSERT_EQ(Close(*wall, {results[0].handle}), wallcode::kOk);
  EXPECT_TRUE(UseCounts().empty());
  EXPECT_TRUE(cubeSdk.openWnds.empty());
}

// The route ends on the unit's window channel 128 through its loop; the units place the window by that
// channel, which their loop switch made stand for the signal channel the inner switch fed.
TEST_F(WallRoutesTest, TheUnitsPlaceTheWindowByTheWindowChannelTheirRoutesEndOn) {
  const auto wall = BuildInstallation();
  ASSERT_EQ(Open(*wall, {Request(1, {0, 0, 3840, 1080})}), wallcode::kOk);
  ASSERT_TRUE(results.at(0).status.Succeeded());
  EXPECT_EQ(cubeSdk.windowPorts, (std::map<std::string, std::int32_t>{{"0,0", 0x80}, {"0,1", 0x80}}));
  EXPECT_EQ(cubeSdk.loops, (std::set<std::string>{"0,0:128<0", "0,1:128<0"}));
}

// A loop switch whose frame does not go out, {1, 0x30001}, leaves the next unit of the loop without the
// signal: the window fails, is closed on its units and gives back its routes.
TEST_F(WallRoutesTest, AWindowWhoseLoopSwitchIsNotSentFailsAndGivesBackItsRoutes) {
  const auto wall = BuildInstallation();
  cubeSdk.answers["SwitchLoop"] = {1, result_module::kUnitLibrary};
  EXPECT_EQ(Open(*wall, {Request(1, {0, 0, 3840, 1080})}), wallcode::kPartly);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{1, result_module::kUnitLibrary}));
  EXPECT_TRUE(Roads(*wall).empty());
  EXPECT_TRUE(UseCounts().empty());
  EXPECT_TRUE(cubeSdk.openWnds.empty());

  cubeSdk.answers.clear();
  // The same rectangle opens once the forced answer is gone, with one road for each of its two
  // units, so the failed try left nothing in the way.
  ASSERT_EQ(Open(*wall, {Request(1, {0, 0, 3840, 1080})}), wallcode::kOk);
  EXPECT_EQ(Roads(*wall).size(), 2u);
}

TEST_F(WallRoutesTest, AWindowOverTheWholeWallTakesARouteToEveryUnit) {
  const auto wall = BuildInstallation();
  ASSERT_EQ(Open(*wall, {Request(2, {0, 0, 3840, 2160})}), wallcode::kOk);
  ASSERT_TRUE(results.at(0).status.Succeeded());
  EXPECT_EQ(Roads(*wall).size(), 4u);
  // Input 2 goes to all four outputs; unit (1, 0), for instance, hangs on 2 * 1 + 0 + 1 = 3.
  EXPECT_EQ(controllers.switched, (std::set<std::string>{std::string(kMatrixOid) + " 2>1", std::string(kMatrixOid) + " 2>2",
                                                         std::string(kMatrixOid) + " 2>3", std::string(kMatrixOid) + " 2>4"}));
  // Four routes of three outputs each, none shared: 4 * 3 = 12.
  EXPECT_EQ(UseCounts().size(), 12u);
  ASSERT_EQ(Close(*wall, {results[0].handle}), wallcode::kOk);
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallRoutesTest, ASecondSignalForABusyUnitInputIsRefusedByTheSearch) {
  const auto wall = BuildInstallation();
  ASSERT_EQ(Open(*wall, {Request(1, {0, 0, 1920, 1080})}), wallcode::kOk);
  const std::int32_t first = results.at(0).handle;
  const auto counts = UseCounts();
  const auto switched = controllers.switched;
  // Camera 2 would need matrix output 1, which still carries camera 1 to unit (0, 0). The returned
  // code is not checked, only the window's own result.
  Open(*wall, {Request(2, {0, 0, 1920, 1080})});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].status, (RESULT_PAIR{0x1003, result_module::kSignalPath}));
  EXPECT_EQ(Handles(*wall), (std::vector<std::int32_t>{first}));
  EXPECT_EQ(UseCounts(), counts);
  EXPECT_EQ(controllers.switched, switched);
  ASSERT_EQ(Close(*wall, {first}), wallcode::kOk);
  EXPECT_TRUE(UseCounts().empty());
}

TEST_F(WallRoutesTest, TheFinderLockMayBeTakenAgainByItsHolder) {
  {
    std::lock_guard outer(wallRoutes);
    std::lock_guard inner(wallRoutes);
    // The guards on wallRoutes hold pathFinder's own lock, which does not let even its holder in
    // again; the re-entry is wallRoutes' doing.
    EXPECT_FALSE(pathFinder.try_lock());
  }
  EXPECT_TRUE(pathFinder.try_lock());
  pathFinder.unlock();
}

}  // namespace wall_spath_routes_test
