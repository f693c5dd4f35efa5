// The recursive search on small graphs: cycles, rule refusals and retries, fan-outs, the dead-node memo,
// board pairs, virtual ends.
#include <gtest/gtest.h>

#include "search_fakes.h"
#include "spathgraph/search_passes.h"

namespace spathgraph_route_search_test {

using Routes = std::vector<std::string>;

constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};

class RouteSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("T", sigtype::kHdmi, "CAM");
    host.AddSignal("other", sigtype::kHdmi);
  }
  CSPathDevicePtr Node(const std::string& name) { return graph.FindDevice(name); }
  // A matrix with the given inputs (each one cable) and outputs 1..outputs.
  void Matrix(const std::string& name, std::vector<SPATH_HEADWATER> cables, std::int32_t outputs = 1,
              std::shared_ptr<CInportRule> rule = nullptr, const std::string& model = "") {
    NodeRecipe recipe{name, restype::kMatrix, model, {}, {}, std::move(rule)};
    for (std::size_t i = 0; i < cables.size(); ++i) {
      recipe.inputs.push_back(In(static_cast<std::int32_t>(i + 1), {sigtype::kHdmi}, {cables[i]}));
    }
    for (std::int32_t o = 1; o <= outputs; ++o) recipe.outputs.push_back(Out(o, {sigtype::kHdmi}));
    AddNode(graph, recipe);
  }
  // The wall-side device: inputs 1..n, each from one cable.
  void Sink(const std::string& name, std::vector<SPATH_HEADWATER> cables, std::shared_ptr<CInportRule> rule = nullptr) {
    NodeRecipe recipe{name, restype::kMDevice, "", {}, {}, std::move(rule)};
    for (std::size_t i = 0; i < cables.size(); ++i) {
      recipe.inputs.push_back(In(static_cast<std::int32_t>(i + 1), {sigtype::kHdmi}, {cables[i]}));
    }
    AddNode(graph, recipe);
  }

  const SPathSignalTarget toT{nullptr, "T", 0xFFFFFFFFu};
};

TEST_F(RouteSearchTest, RouteHopsRunFromTheSourceAndHoldTheirOutputs) {
  Matrix("A", {FromSignal("other"), FromSignal("T")});
  Matrix("B", {From("A", 1)});
  Sink("W", {From("B", 1)});
  SinkSearch search(toT);
  EXPECT_EQ(search.Run("W"), (RESULT_PAIR{0, result_module::kSignalPath}));
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | A:2>1 B:1>1 | W:1"});
  const SPATH_ROAD& road = search.routes.front();
  EXPECT_EQ(road.src, (SPATH_ROAD_END{"T", restype::kSignal, -1, sigtype::kHdmi, "CAM"}));
  EXPECT_EQ(road.dest, (SPATH_ROAD_END{"W", restype::kMDevice, 1, sigtype::kHdmi, ""}));
  EXPECT_EQ(AllUseCounts(), (std::map<std::string, std::int32_t>{{"A:1", 1}, {"B:1", 1}}));
  EXPECT_EQ(Node("A")->GetOutLink(1)->ownerInput, 2);
  search.holds.clear();
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(RouteSearchTest, TwoMatricesFeedingEachOtherEndTheSearch) {
  Matrix("A", {From("B", 1), FromSignal("other")}, 2);
  Matrix("B", {From("A", 2), FromSignal("T")}, 1);
  Sink("W", {From("A", 1)});
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | B:2>1 A:1>1 | W:1"});
  search.holds.clear();

  const SPathSignalTarget missing{nullptr, "missing", 0xFFFFFFFFu};
  SinkSearch failing(missing);
  EXPECT_EQ(failing.Run("W"), kNoRoute);
  EXPECT_TRUE(failing.routes.empty());
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(RouteSearchTest, ProcessorAndItsAudioTwinFeedingEachOtherEndTheSearch) {
  AddNode(graph, {"P", restype::kProcessor, "", {In(1, {sigtype::kHdmi}, {From("Audio|P", 1)})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}});
  AddNode(graph, {"Audio|P", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {From("P", 2, restype::kProcessor)})},
                  {Out(1, {sigtype::kHdmi})}});
  Sink("W", {From("P", 1, restype::kProcessor)});
  SinkSearch failing(toT);
  EXPECT_EQ(failing.Run("W"), kNoRoute);
  // With the signal on a second input of the twin the same loop has a way out.
  AddNode(graph, {"Audio|P", restype::kMatrix, "",
                  {In(1, {sigtype::kHdmi}, {From("P", 2, restype::kProcessor)}), In(2, {sigtype::kHdmi}, {FromSignal("T")})},
                  {Out(1, {sigtype::kHdmi})}});
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | Audio|P:2>1 P:1>1 | W:1"});
}

TEST_F(RouteSearchTest, RefusedInputIsExcludedAndTheStartInputSearchedAgain) {
  auto rule = std::make_shared<ScriptedInportRule>();
  // The wall device refuses the signal through A's input 1.
  rule->check = [](std::int32_t, ISPathHeadwater& source) {
    return source.GetName() == "A" && source.GetInPort() == 1 ? RESULT_PAIR{0x3007, result_module::kServer}
                                                              : RESULT_PAIR{0, result_module::kServer};
  };
  Matrix("B", {FromSignal("T")});
  Matrix("A", {FromSignal("T"), From("B", 1)});
  Sink("W", {From("A", 1)}, rule);
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | B:1>1 A:2>1 | W:1"});
  EXPECT_EQ(rule->checks, 2);
  EXPECT_TRUE(search.forbidden.count({Node("A").get(), 1}));
  // Only the route kept holds its outputs.
  EXPECT_EQ(AllUseCounts(), (std::map<std::string, std::int32_t>{{"A:1", 1}, {"B:1", 1}}));
}

TEST_F(RouteSearchTest, RefusedDeviceIsNotEnteredAgain) {
  auto rule = std::make_shared<ScriptedInportRule>();
  rule->check = [](std::int32_t, ISPathHeadwater& source) {
    return source.GetName() == "A" ? RESULT_PAIR{0x1005, result_module::kSignalPath} : RESULT_PAIR{0, result_module::kServer};
  };
  Matrix("A", {FromSignal("T")});
  Matrix("C", {FromSignal("T")});
  Sink("W", {From("A", 1), From("C", 1)}, rule);
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | C:1>1 | W:2"});
  EXPECT_EQ(rule->checks, 2);
  EXPECT_TRUE(search.dead.count(Node("A").get()));
}

TEST_F(RouteSearchTest, RefusalsThatWouldRepeatThemselvesEndTheSearch) {
  struct Row {
    const char* what;
    RESULT_PAIR answer;
    RESULT_PAIR result;
    int checks;  // rule checks until the search gives up
  };
  // "The input already carries another source" excludes the start input itself, and the next input is
  // tried; a limit excludes A's input, after which A has no way left and is not entered again.
  const std::vector<Row> rows{
      {"port taken", {0x1006, result_module::kSignalPath}, {0x1006, result_module::kSignalPath}, 2},
      {"limit", {0x3007, result_module::kServer}, kNoRoute, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    auto rule = std::make_shared<ScriptedInportRule>();
    rule->check = [&row](std::int32_t, ISPathHeadwater&) { return row.answer; };
    Matrix("A", {FromSignal("T")});
    Sink("W", {From("A", 1), From("A", 1)}, rule);
    SinkSearch search(toT);
    EXPECT_EQ(search.Run("W"), row.result);
    EXPECT_EQ(rule->checks, row.checks);
    EXPECT_TRUE(AllUseCounts().empty());
  }
  // A refusal of the source itself (no device to blame) ends the search at once.
  auto rule = std::make_shared<ScriptedInportRule>();
  rule->check = [](std::int32_t, ISPathHeadwater&) { return RESULT_PAIR{0x1006, result_module::kSignalPath}; };
  Sink("W", {FromSignal("T"), FromSignal("T")}, rule);
  SinkSearch direct(toT);
  EXPECT_EQ(direct.Run("W"), (RESULT_PAIR{0x1006, result_module::kSignalPath}));
  EXPECT_EQ(rule->checks, 1);
}

TEST_F(RouteSearchTest, RefusalBehindTheIpVideoNodeIsRetriedOnce) {
  host.AddSignal("IP", sigtype::kIpVideo, "BOX");
  auto boxRule = std::make_shared<ScriptedDeviceRule>("RETRY-BOX");
  boxRule->check = [](ISPathHeadwater&, ISPathHeadwater&) { return RESULT_PAIR{0x1005, result_module::kSignalPath}; };
  host.AddSignal("IP", sigtype::kIpVideo, "RETRY-BOX");
  graph.RegisterRules({boxRule});
  // A decoder whose IP-video input is fed by the IP-video node.
  AddNode(graph, {"D", restype::kMatrix, "", {In(1, {sigtype::kIpVideo})}, {Out(1, {sigtype::kHdmi})}});
  Sink("W", {From("D", 1)});
  const SPathSignalTarget toIp{nullptr, "IP", 0xFFFFFFFFu};
  SinkSearch search(toIp);
  EXPECT_EQ(search.Run("W"), (RESULT_PAIR{0x1005, result_module::kSignalPath}));
  EXPECT_EQ(boxRule->checks, 2);
  EXPECT_TRUE(AllUseCounts().empty());

  boxRule->check = nullptr;
  SinkSearch allowed(toIp);
  EXPECT_TRUE(allowed.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(allowed.routes), Routes{"IP:-1 | D:1>1 | W:1"});
}

// Rules count routes when they are occupied, not while a request is searched: each route of one request is
// checked against the routes already open. A window over two decoders takes two routes from a box whose
// limit is one; the next window is refused.
TEST_F(RouteSearchTest, ARequestsRoutesAreCheckedAgainstOccupiedRoutesOnly) {
  auto boxRule = std::make_shared<ScriptedDeviceRule>("ONE-BOX");
  boxRule->check = [&counts = boxRule->counts](ISPathHeadwater& source, ISPathHeadwater&) {
    return counts.count(source.GetName()) ? RESULT_PAIR{0x1007, result_module::kSignalPath}
                                          : RESULT_PAIR{0, result_module::kSignalPath};
  };
  graph.RegisterRules({boxRule});
  host.AddSignal("IP", sigtype::kIpVideo, "ONE-BOX");
  for (const std::string decoder : {"D1", "D2", "D3"}) {
    AddNode(graph, {decoder, restype::kMatrix, "", {In(1, {sigtype::kIpVideo})}, {Out(1, {sigtype::kHdmi})}});
    Sink("W" + decoder, {From(decoder, 1)});
  }
  const SPATH_PORT_KEY source{"IP", 0xFFFFFFFFu, 0};
  SPATH_ROAD_LIST routes;
  SPathNodeSet dead;
  SPathNodePortSet failed;
  SPATH_HOP_LIST holds;
  ASSERT_TRUE(SearchSinksByKind(graph, nullptr, source, {{"WD1", 0, 0}, {"WD2", 0, 0}}, routes, dead, failed, holds)
                  .Succeeded());
  EXPECT_EQ(DescribeAll(routes), (Routes{"IP:-1 | D1:1>1 | WD1:1", "IP:-1 | D2:1>1 | WD2:1"}));
  holds.clear();
  graph.SetRoutesInUse(routes, nullptr, false);
  EXPECT_EQ(boxRule->counts, (std::map<std::string, std::int32_t>{{"IP", 2}}));

  SPATH_ROAD_LIST next;
  SPathNodeSet nextDead;
  SPathNodePortSet nextFailed;
  SPATH_HOP_LIST nextHolds;
  EXPECT_EQ(SearchSinksByKind(graph, nullptr, source, {{"WD3", 0, 0}}, next, nextDead, nextFailed, nextHolds),
            (RESULT_PAIR{0x1007, result_module::kSignalPath}));
  graph.SetRoutesInUse(routes, nullptr, true);
  EXPECT_TRUE(boxRule->counts.empty());
}

TEST_F(RouteSearchTest, DistributorInputFeedingThreeOutputsGetsTwoForkRoutes) {
  Matrix("M", {FromSignal("T")});
  AddNode(graph, {"DI", restype::kDistributor, "", {In(1, {sigtype::kHdmi}, {From("M", 1)})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi}), Out(3, {sigtype::kHdmi})}, nullptr,
                  [](const std::string&, std::int32_t) { return 3; }});
  Sink("W", {From("DI", 1, restype::kDistributor), From("DI", 2, restype::kDistributor), From("DI", 3, restype::kDistributor)});
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | M:1>1 DI:1>1 | W:1"});
  // Each fork route carries the whole way from the source and the distributor's own hop.
  EXPECT_EQ(DescribeAll(search.extra), (Routes{"T:-1 | M:1>1 DI:1>2 | W:2", "T:-1 | M:1>1 DI:1>3 | W:3"}));
  EXPECT_EQ(AllUseCounts(), (std::map<std::string, std::int32_t>{{"DI:1", 1}, {"DI:2", 1}, {"DI:3", 1}, {"M:1", 1}}));
  search.holds.clear();
  EXPECT_TRUE(AllUseCounts().empty());

  // An input that must feed four outputs where there are three: no route, nothing held, no fork routes.
  AddNode(graph, {"DI", restype::kDistributor, "", {In(1, {sigtype::kHdmi}, {From("M", 1)})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi}), Out(3, {sigtype::kHdmi})}, nullptr,
                  [](const std::string&, std::int32_t) { return 4; }});
  Node("DI")->outputCountCache.clear();
  SinkSearch failing(toT);
  EXPECT_EQ(failing.Run("W"), kNoRoute);
  EXPECT_TRUE(failing.extra.empty());
  EXPECT_TRUE(AllUseCounts().empty());
}

// The fork searches look for the distributor's other outputs, a target below every node upstream of it: a
// node they fail to lead through (N, below P's output 3) is not dead for the rest of the request.
TEST_F(RouteSearchTest, NodesAForkSearchFailsThroughStayUsable) {
  Matrix("M", {FromSignal("T")});
  Matrix("N", {FromSignal("T")});
  AddNode(graph, {"DI", restype::kDistributor, "", {In(1, {sigtype::kHdmi}, {From("M", 1)})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi}), Out(3, {sigtype::kHdmi})}, nullptr,
                  [](const std::string&, std::int32_t) { return 3; }});
  // P's outputs 1 and 2 take any input; output 3 only the input from N.
  AddNode(graph, {"P", restype::kProcessor, "",
                  {In(1, {sigtype::kHdmi}, {From("DI", 1, restype::kDistributor)}),
                   In(2, {sigtype::kHdmi}, {From("DI", 2, restype::kDistributor)}),
                   In(3, {sigtype::kHdmi}, {From("DI", 3, restype::kDistributor)}), In(9, {sigtype::kHdmi}, {From("N", 1)})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi}), Out(3, {sigtype::kHdmi}, {9})}});
  Sink("W", {From("P", 1, restype::kProcessor), From("P", 2, restype::kProcessor), From("P", 3, restype::kProcessor)});
  SinkSearch search(toT);
  // Through the distributor the window would need three of its inputs; the third has no way to DI.
  EXPECT_TRUE(search.Run("W").Succeeded());
  EXPECT_EQ(DescribeAll(search.routes), Routes{"T:-1 | N:1>1 P:9>1 | W:1"});
  EXPECT_TRUE(search.extra.empty());
  EXPECT_FALSE(search.dead.count(Node("N").get()));
  EXPECT_EQ(AllUseCounts(), (std::map<std::string, std::int32_t>{{"N:1", 1}, {"P:1", 1}}));
}

TEST_F(RouteSearchTest, DeadNodeIsExpandedOnceUnlessEnteredThroughABusyPort) {
  for (const bool restricted : {false, true}) {
    SCOPED_TRACE(restricted ? "outputs restricted to some inputs" : "outputs free");
    graph.Counters() = {};
    const std::int32_t n = 8;
    NodeRecipe a{"A", restype::kMatrix, "", {}, {}};
    NodeRecipe b{"B", restype::kMatrix, "", {}, {Out(1, {sigtype::kHdmi})}};
    for (std::int32_t i = 1; i <= n; ++i) {
      a.inputs.push_back(In(i, {sigtype::kHdmi}, {FromSignal("other")}));
      a.outputs.push_back(Out(i, {sigtype::kHdmi}, restricted ? NumberSet{i} : NumberSet{}));
      b.inputs.push_back(In(i, {sigtype::kHdmi}, {From("A", i)}));
    }
    AddNode(graph, a);
    AddNode(graph, b);
    Sink("W", {From("B", 1)});
    SinkSearch search(toT);
    EXPECT_EQ(search.Run("W"), kNoRoute);
    // B once, then A once (dead afterwards), or A once per output (never dead).
    EXPECT_EQ(graph.Counters().expansions, restricted ? 1u + n : 2u);
    EXPECT_EQ(search.dead.count(Node("A").get()), restricted ? 0u : 1u);
  }
}

TEST_F(RouteSearchTest, BoardChoiceKeepsTheSearchBelowToItsInputPair) {
  NodeRecipe board{"Z", restype::kMatrix, "zav-zoj517X", {}, {Out(1, {sigtype::kHdmi})}};
  for (std::int32_t i = 1; i <= 4; ++i) board.inputs.push_back(In(i, {sigtype::kHdmi}, {FromSignal(i == 1 ? "T" : "other")}));
  AddNode(graph, board);
  Sink("W", {From("Z", 1)});
  // The input chosen on the board further down: none, 3 (pair 3-4), 0 ((0 - 1) / 2 unsigned matches no
  // input), 2 (pair 1-2).
  for (const auto& [choice, found] : {std::pair{-1, true}, std::pair{3, false}, std::pair{0, false}, std::pair{2, true}}) {
    SinkSearch search(toT);
    if (choice != -1) search.boardPorts[Node("Z").get()] = choice;
    EXPECT_EQ(search.Run("W").Succeeded(), found) << choice;
    if (found) {
      EXPECT_EQ(search.routes[0].routing[0].inport, 1);
    }
  }
}

TEST_F(RouteSearchTest, ProcessorOutputOfIpVideoTakesNoQundaOrAppInput) {
  host.AddSignal("Q", sigtype::kQunda);
  const SPathSignalTarget toQ{nullptr, "Q", 0xFFFFFFFFu};
  for (const std::int32_t kind : {sigtype::kIpVideo, sigtype::kHdmi}) {
    AddNode(graph, {"P", restype::kProcessor, "", {In(1, {sigtype::kQunda})}, {Out(1, {kind})}});
    Sink("W", {From("P", 1, restype::kProcessor)});
    SinkSearch search(toQ);
    EXPECT_EQ(search.Run("W").Succeeded(), kind != sigtype::kIpVideo) << kind;
  }
}

TEST_F(RouteSearchTest, VirtualEndsOfARoute) {
  // The preview root is no device of its own: the route ends at the preview device before it.
  AddNode(graph, {"PV", restype::kPreview, "", {In(3, {sigtype::kHdmi}, {FromSignal("T")})}, {}});
  SinkSearch search(toT);
  EXPECT_TRUE(search.Run("?AutoSelectSingalPreview?").Succeeded());
  ASSERT_EQ(search.routes.size(), 1u);
  EXPECT_EQ(search.routes[0].dest.oid, "PV");
  EXPECT_EQ(search.routes[0].dest.type, restype::kPreview);
  EXPECT_EQ(search.routes[0].dest.channel, 3);
  EXPECT_TRUE(search.routes[0].routing.empty());

  // A route that begins at a virtual node has no source name, type or port.
  Matrix("D", {From("?IpVideo?", 1)});
  Sink("W", {From("D", 1)});
  const SPathPortTarget toHub{graph.IpVideoNode(), 1};
  SinkSearch fromHub(toHub);
  EXPECT_TRUE(fromHub.Run("W").Succeeded());
  EXPECT_EQ(fromHub.routes[0].src.type, 0);
  EXPECT_EQ(fromHub.routes[0].src.channel, -1);
  EXPECT_TRUE(fromHub.routes[0].src.oid.empty());
}

TEST_F(RouteSearchTest, PreviewModelsAreTakenOncePerPath) {
  host.AddSignal("IP", sigtype::kIpVideo);
  auto previewRule = std::make_shared<ScriptedInportRule>();
  previewRule->listed = {"LISTED"};
  // The sink sees the preview device, which names the boxes whose IP video it prefers; below it two boxes
  // in a row, the second of a listed model or not.
  for (const char* second : {"OTHER", "LISTED"}) {
    SCOPED_TRACE(second);
    AddNode(graph, {"PV", restype::kPreview, "", {In(1, {sigtype::kIpVideo}, {From("X1", 1)})}, {}, previewRule});
    AddNode(graph, {"X1", restype::kMatrix, "LISTED", {In(1, {sigtype::kIpVideo}, {From("X2", 1)})}, {Out(1, {sigtype::kIpVideo})}});
    AddNode(graph, {"X2", restype::kMatrix, second, {In(1, {sigtype::kIpVideo}, {FromSignal("IP")})}, {Out(1, {sigtype::kIpVideo})}});
    AddNode(graph, {"S", restype::kMDevice, "", {In(1, {sigtype::kIpVideo}, {From("PV", 1, restype::kPreview)})}, {}});
    const SPathSignalTarget toIp{nullptr, "IP", 0xFFFFFFFFu};
    SinkSearch search(toIp);
    EXPECT_EQ(search.Run("S").Succeeded(), std::string(second) != "LISTED");
  }
}

TEST_F(RouteSearchTest, SignalThatCannotBeLookedUp) {
  Sink("W", {FromSignal("ghost")});
  const SPathSignalTarget toGhost{nullptr, "ghost", 0xFFFFFFFFu};
  SinkSearch search(toGhost);
  EXPECT_EQ(search.Run("W"), (RESULT_PAIR{0x1002, result_module::kSignalPath}));
}

}  // namespace spathgraph_route_search_test
