// The search entry points on small graphs: one pass from a source key, the single-source search with its
// signal checks, the label-box and multi-source searches in two phases.
#include <gtest/gtest.h>

#include "core/signal_records.h"
#include "search_fakes.h"

namespace spathgraph_entry_points_test {

using Routes = std::vector<std::string>;
// Runs the route searches on small hand-built graphs and checks the result code, the text of the
// routes and the use counts left behind. The fixture registers signals with the host and adds
// devices whose cables decide which routes exist; the label-box and multi-source fixtures build on
// it. A search must leave the use counts as it found them, and only SetRoutesInUse occupies the
// routes found. Tests that occupy routes free the same list again, so that the counts can be
// compared with zero or with an earlier snapshot.
constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};
// Expected when the key itself cannot be searched, as for an unknown device or direction 2. The
// caller's list then stays untouched, whereas kNoRoute goes with an emptied list.
constexpr RESULT_PAIR kNoSource{0x1002, result_module::kSignalPath};

class EntryPointTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("S", sigtype::kHdmi, "CAM");
    host.AddSignal("T", sigtype::kHdmi, "CAM");
  }
  // The flag is set on the record the host already holds, found again by type and key. The cast is
  // unchecked, so it relies on AddSignal storing a BASE_SIGNAL_RESOURCE.
  void AddSignalRecord(const std::string& oid, std::int32_t kind, bool attachedAudio) {
    host.AddSignal(oid, kind);
    std::static_pointer_cast<BASE_SIGNAL_RESOURCE>(host.records[{restype::kSignal, oid}])->AttachAudo = attachedAudio;
  }
  // Each cable gets an input of its own, numbered from 1 in list order, and these are the numbers
  // in the expected routes. With cables From("M", 2) and From("N", 1), input 1 hangs on M's output
  // 2 and input 2 on N's output 1. Reordering the cables therefore changes the expected texts.
  void Device(const std::string& name, std::int32_t type, std::vector<SPATH_HEADWATER> cables, std::int32_t outputs = 1,
              std::shared_ptr<CInportRule> rule = nullptr, std::int32_t kind = sigtype::kHdmi) {
    NodeRecipe recipe{name, type, "", {}, {}, std::move(rule)};
    for (std::size_t i = 0; i < cables.size(); ++i) {
      recipe.inputs.push_back(In(static_cast<std::int32_t>(i + 1), {kind}, {cables[i]}));
    }
    for (std::int32_t o = 1; o <= outputs; ++o) recipe.outputs.push_back(Out(o, {kind}));
    AddNode(graph, recipe);
  }
  // The defaults describe a signal: direction 0 and a port of all ones, which the route texts show
  // as -1. A device output is given as direction 1 with its output number and the device's type.
  static SPATH_SOURCE_KEY Source(const std::string& name, std::uint32_t port = 0xFFFFFFFFu, std::uint8_t direction = 0,
                                 std::int32_t type = restype::kSignal) {
    return {{name, port, direction}, type};
  }
  // Port 0 leaves the choice of input to the search, so the input in a result shows which way it
  // took. The inner searches take a device and input pair instead.
  static SPATH_PORT_KEY_SET Sinks(std::vector<std::string> names) {
    SPATH_PORT_KEY_SET sinks;
    for (const std::string& name : names) sinks.insert({name, 0, 0});
    return sinks;
  }
  // Occupies the routes and frees them again: every count returns to zero.
  void ExpectOccupancyRoundTrip(const SPATH_ROAD_LIST& routes) {
    // The counts must be zero on entry, so this helper cannot be used while other routes are
    // occupied.
    EXPECT_TRUE(AllUseCounts().empty());
    graph.SetRoutesInUse(routes, nullptr, false);
    // Without this check, a SetRoutesInUse that did nothing would pass the round trip.
    EXPECT_FALSE(AllUseCounts().empty());
    graph.SetRoutesInUse(routes, nullptr, true);
    EXPECT_TRUE(AllUseCounts().empty());
  }
};

TEST_F(EntryPointTest, OnePassFromAKeyByItsDirection) {
  Device("M", restype::kMatrix, {FromSignal("S")}, 2);
  Device("W", restype::kMDevice, {From("M", 2)});
  struct Case {
    SPATH_PORT_KEY key;
    RESULT_PAIR result;
    Routes routes;
  };
  // W hangs on M's output 2 only, which is why the key for output 1 finds nothing. From output 2
  // the hop reads 2>2, since the search enters M at that output and not at its input 1.
  const std::vector<Case> cases{
      {{"S", 0xFFFFFFFFu, 0}, kSuccess, {"S:-1 | M:1>2 | W:1"}},
      {{"M", 2, 1}, kSuccess, {":-1 | M:2>2 | W:1"}},
      {{"M", 1, 1}, kNoRoute, {}},
      {{"nowhere", 1, 1}, kNoSource, {"kept"}},  // nothing searched, the list as it was
      {{"S", 0xFFFFFFFFu, 2}, kNoSource, {"kept"}},
  };
  for (const Case& c : cases) {
    SPATH_ROAD_LIST routes(1);
    routes[0].src.oid = "kept";
    const RESULT_PAIR result = c.key.SearchRoutes(graph, Sinks({"W"}), routes);
    EXPECT_EQ(result, c.result) << c.key.name << " " << int(c.key.direction);
    Routes texts;
    for (const SPATH_ROAD& road : routes) texts.push_back(road.src.oid == "kept" ? "kept" : Describe(road));
    // A successful search appends behind the road already in the list, so that first entry is
    // dropped before comparing. The failing cases are compared whole, to tell an emptied list from
    // an untouched one.
    if (c.result.Succeeded()) texts.erase(texts.begin());
    EXPECT_EQ(texts, c.routes) << c.key.name;
    EXPECT_TRUE(AllUseCounts().empty());  // the pass's marks go with it
  }
  SPATH_ROAD_LIST inner;
  EXPECT_EQ((SPATH_PORT_KEY{"S", 0xFFFFFFFFu, 0}.SearchInnerRoutes(graph, {{"W", 1}}, inner)), kSuccess);
  EXPECT_EQ(DescribeAll(inner), Routes{"S:-1 | M:1>2 | W:1"});
}

// The audio argument has to agree with the signal's kind: plain audio is refused without it and
// plain video with it, while IP video with attached audio passes without it. Each signal has a way
// of its own through M to W, so a refusal comes from this check and not from a missing cable.
TEST_F(EntryPointTest, SingleSourceSearchChecksTheSignalsAudio) {
  AddSignalRecord("audio", sigtype::kAudio, false);
  AddSignalRecord("video", sigtype::kHdmi, false);
  AddSignalRecord("ipvideo", sigtype::kIpVideo, true);
  NodeRecipe matrix{"M", restype::kMatrix, "", {}, {}};
  matrix.inputs = {In(1, {sigtype::kAudio}, {FromSignal("audio")}), In(2, {sigtype::kHdmi}, {FromSignal("video")}),
                   In(3, {sigtype::kIpVideo}, {FromSignal("ipvideo")})};
  matrix.outputs = {Out(1, {sigtype::kAudio}), Out(2, {sigtype::kHdmi}), Out(3, {sigtype::kIpVideo})};
  AddNode(graph, matrix);
  NodeRecipe sink{"W", restype::kMDevice, "", {}, {}};
  sink.inputs = {In(1, {sigtype::kAudio}, {From("M", 1)}), In(2, {sigtype::kHdmi}, {From("M", 2)}),
                 In(3, {sigtype::kIpVideo}, {From("M", 3)})};
  AddNode(graph, sink);
  struct Case {
    std::string signal;
    bool audio;
    RESULT_PAIR result;
  };
  for (const Case& c : std::vector<Case>{{"audio", false, kNoRoute},
                                         {"audio", true, kSuccess},
                                         {"video", true, kNoRoute},
                                         {"video", false, kSuccess},
                                         {"ipvideo", false, kSuccess}}) {
    SPATH_ROAD_LIST routes(1);  // a road of an earlier call: a refusal leaves the list empty
    EXPECT_EQ(graph.FindRoute(Source(c.signal), Sinks({"W"}), c.audio, routes), c.result) << c.signal << c.audio;
    // Two roads are the earlier one plus the new one, which is why the new road is read at index 1
    // below.
    EXPECT_EQ(routes.size(), c.result.Succeeded() ? 2u : 0u) << c.signal << c.audio;
    if (c.result.Succeeded()) {
      EXPECT_EQ(routes[1].src.oid, c.signal);
    }
    EXPECT_TRUE(AllUseCounts().empty());
  }
}

TEST_F(EntryPointTest, SingleSourceSearchFromADevicePort) {
  Device("M", restype::kMatrix, {FromSignal("S")}, 2);
  Device("N", restype::kMatrix, {}, 1);
  Device("W", restype::kMDevice, {From("M", 2), From("N", 1)});
  SPATH_ROAD_LIST routes;
  // A processor distributor's output is searched directly, without asking the host.
  const int lookups = host.lookups;
  EXPECT_EQ(graph.FindRoute(Source("M", 2, 1, restype::kBhProcDistributor), Sinks({"W"}), false, routes), kSuccess);
  EXPECT_EQ(host.lookups, lookups);
  EXPECT_EQ(DescribeAll(routes), Routes{":-1 | M:2>2 | W:1"});
  // An output that no signal feeds is searched directly.
  routes.clear();
  EXPECT_EQ(graph.FindRoute(Source("N", 1, 1, restype::kMatrix), Sinks({"W"}), false, routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), Routes{":-1 | N:1>1 | W:2"});
  // An output fed by a signal the host does not know finds no route.
  Device("X", restype::kMatrix, {FromSignal("unknown")});
  Device("V", restype::kMDevice, {From("X", 1)});
  // Starts with one blank road, so the empty list checked below shows that the failed search
  // cleared it.
  routes.assign(1, {});
  EXPECT_EQ(graph.FindRoute(Source("X", 1, 1, restype::kMatrix), Sinks({"V"}), false, routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
}

// The search from a device output runs to a temporary source attached there for its time: the device is
// the first hop of the routes, entered and left at that output, and occupying them switches it there.
TEST_F(EntryPointTest, DeviceOutputIsTheFirstHopOfTheRoutesSearchedFromIt) {
  Device("M", restype::kMatrix, {FromSignal("S"), FromSignal("T")}, 2);
  Device("W", restype::kMDevice, {From("M", 1), From("M", 2)});
  // Output 2 of M leads only to W's input 2, so naming the whole device or that input must give
  // the same road.
  for (const bool inner : {false, true}) {
    SCOPED_TRACE(inner ? "inner sinks" : "scoped sinks");
    SPATH_ROAD_LIST routes;
    const SPATH_PORT_KEY key{"M", 2, 1};
    ASSERT_EQ(inner ? key.SearchInnerRoutes(graph, {{"W", 2}}, routes) : key.SearchRoutes(graph, Sinks({"W"}), routes),
              kSuccess);
    ASSERT_EQ(routes.size(), 1u);
    const SPATH_ROAD& road = routes[0];
    EXPECT_EQ(road.src, (SPATH_ROAD_END{"", restype::kSignal, -1, sigtype::kHdmi, ""}));
    ASSERT_EQ(road.routing.size(), 1u);
    // Both port numbers are the output the search started from; the first 2 does not mean M's
    // input 2, which T feeds.
    EXPECT_EQ(road.routing[0], (SPATH_ROUTING{"M", restype::kMatrix, 2, sigtype::kHdmi, 2, sigtype::kHdmi, ""}));
    EXPECT_EQ(road.dest, (SPATH_ROAD_END{"W", restype::kMDevice, 2, sigtype::kHdmi, ""}));
    EXPECT_FALSE(graph.FindDevice("M")->AttachedSources(2));  // the temporary source is gone with the search

    // Cleared so that the comparison below sees only the calls made by occupying the routes, and
    // none from the search.
    Log().calls.clear();
    graph.SetRoutesInUse(routes, nullptr, false);
    EXPECT_EQ(UseCount("M", 2), 1);
    EXPECT_EQ(Log().calls, (decltype(Log().calls){{"connect", "M", 2, 2, 1}}));
    graph.SetRoutesInUse(routes, nullptr, true);
    EXPECT_TRUE(AllUseCounts().empty());
  }
  // A failed search leaves nothing attached either.
  SPATH_ROAD_LIST routes;
  // W's input 2 is cabled to M's output 2, so a search from output 1 cannot end there.
  EXPECT_EQ((SPATH_PORT_KEY{"M", 1, 1}.SearchInnerRoutes(graph, {{"W", 2}}, routes)), kNoRoute);
  EXPECT_FALSE(graph.FindDevice("M")->AttachedSources(1));
}

TEST_F(EntryPointTest, SignalWithAudioEnteringTwoAudioProcessorsFindsNoRoute) {
  AddSignalRecord("A", sigtype::kHdmi, true);
  host.AddProcessor("P1", "Morvane Zav5400", {sigtype::kHdmi});
  // The two host records differ in the case and number of the model, and the expected refusal
  // needs both to count as audio processors.
  host.AddProcessor("P2", "morvane zav5000", {sigtype::kHdmi});
  for (const std::string name : {"P1", "P2"}) {
    AddNode(graph, {name, restype::kProcessor, "Morvane Zav5400", {In(1, {sigtype::kHdmi}, {FromSignal("A")})},
                    {Out(1, {sigtype::kHdmi})}});
  }
  // W is cabled to P1, so a way exists in the graph; the search is refused because the signal
  // enters two such boards.
  Device("W", restype::kMDevice, {From("P1", 1, restype::kProcessor)});
  SPATH_ROAD_LIST routes(1);
  EXPECT_EQ(graph.FindRoute(Source("A"), Sinks({"W"}), false, routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
  std::string distributor;
  SPATH_DIRECT_FEED_MAP feeds;
  // The signal was registered as "A" and is asked for as "a", so the lookup must ignore case. The
  // result gives, for each processor, the inputs the signal enters by, grouped by kind.
  EXPECT_EQ(graph.CollectDirectFeeds("a", sigtype::kHdmi, distributor, feeds), kSuccess);
  EXPECT_EQ(feeds, (SPATH_DIRECT_FEED_MAP{{"P1", {{sigtype::kHdmi, {1}}}}, {"P2", {{sigtype::kHdmi, {1}}}}}));
}

// ---- label-box searches ----

class LabelBoxTest : public EntryPointTest {
 protected:
  // S reaches label boxes L1 and L2 through matrix M; both feed the window device W.
  void SetUp() override {
    EntryPointTest::SetUp();
    Device("M", restype::kMatrix, {FromSignal("S"), FromSignal("T")}, 3);
    Device("L1", restype::kLabelBox, {From("M", 1)});
    Device("L2", restype::kLabelBox, {From("M", 2)});
    // Inputs 1 and 2 lead through the label boxes, while input 3 is a direct way from M that a
    // label-box search must not take.
    Device("W", restype::kMDevice, {From("L1", 1, restype::kLabelBox), From("L2", 1, restype::kLabelBox), From("M", 3)});
  }
  // A window of T on the other device V through label box lb, occupied.
  SPATH_ROAD_LIST Occupy(const std::string& lb) {
    // Each box gets a window device of its own, so occupying L1 and then L2 adds two separate
    // devices. The caller has to free the returned routes.
    Device("V" + lb, restype::kMDevice, {From(lb, 1, restype::kLabelBox)});
    SPATH_ROAD_LIST routes;
    EXPECT_EQ(graph.FindRoute(Source("T"), Sinks({"V" + lb}), false, routes), kSuccess);
    graph.SetRoutesInUse(routes, nullptr, false);
    return routes;
  }
};

TEST_F(LabelBoxTest, RouteMustPassAFreeLabelBox) {
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRouteFixed({Source("S")}, Sinks({"W"}), routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), Routes{"S:-1 | M:1>1 L1:1>1 | W:1"});
  EXPECT_EQ(routes[0].dest, (SPATH_ROAD_END{"W", restype::kMDevice, 1, sigtype::kHdmi, ""}));
  ExpectOccupancyRoundTrip(routes);
  // The plain search takes the direct way.
  routes.clear();
  EXPECT_EQ(graph.FindRoute(Source("S"), Sinks({"W"}), false, routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), Routes{"S:-1 | M:1>3 | W:3"});
}

TEST_F(LabelBoxTest, BusyBoxIsRetriedPastAndAllBusyFindsNoRoute) {
  const SPATH_ROAD_LIST first = Occupy("L1");
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRouteFixed({Source("S")}, Sinks({"W"}), routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), Routes{"S:-1 | M:1>2 L2:1>1 | W:2"});
  // Taken while L1 is occupied, so freeing only the second window must bring back exactly these
  // counts, not zero.
  const auto before = AllUseCounts();
  const SPATH_ROAD_LIST second = Occupy("L2");
  routes.clear();
  // The direct way to W's input 3 is still free here, but it passes no label box and so does not
  // help.
  EXPECT_EQ(graph.FindRouteFixed({Source("S")}, Sinks({"W"}), routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
  graph.SetRoutesInUse(second, nullptr, true);
  EXPECT_EQ(AllUseCounts(), before);
  graph.SetRoutesInUse(first, nullptr, true);
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(LabelBoxTest, SourceThatCannotBeTriedEndsTheRetries) {
  // A direction-1 source whose device is not in the graph reaches no meeting point and excludes none:
  // the same first phase would be found for ever.
  SPATH_ROAD_LIST routes;
  // Coming back at all is part of the test: a retry that excluded nothing and did not stop would
  // hang here.
  EXPECT_EQ(graph.FindRouteFixed({Source("nowhere", 1, 1, restype::kMatrix)}, Sinks({"W"}), routes), kNoRoute);
  EXPECT_EQ(graph.FindInnerRouteFixed({Source("nowhere", 1, 1, restype::kMatrix)}, {{"W", 1}}, routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(LabelBoxTest, InnerSinkIsEnteredAtItsInput) {
  SPATH_ROAD_LIST routes;
  // Input 2 is fed by L2 alone, so that box is used although L1 is free as well.
  EXPECT_EQ(graph.FindInnerRouteFixed({Source("S")}, {{"W", 2}}, routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), Routes{"S:-1 | M:1>2 L2:1>1 | W:2"});
  routes.clear();
  // Input 3 has only the direct cable from M, so the search fails even with both boxes free.
  EXPECT_EQ(graph.FindInnerRouteFixed({Source("S")}, {{"W", 3}}, routes), kNoRoute);
}

// ---- multi-source searches ----

class MultiSourceTest : public EntryPointTest {
 protected:
  // A decollator of the given inputs and one output that takes them all.
  void Decollator(const std::string& name, std::vector<SPATH_HEADWATER> cables) {
    NodeRecipe recipe{name, restype::kNDecollator, "", {}, {}};
    // Collects the input numbers as the inputs are made, so the output accepts exactly those; two
    // cables give 1 and 2.
    NumberSet all;
    for (std::size_t i = 0; i < cables.size(); ++i) {
      recipe.inputs.push_back(In(static_cast<std::int32_t>(i + 1), {sigtype::kHdmi}, {cables[i]}));
      all.insert(static_cast<std::int32_t>(i + 1));
    }
    recipe.outputs = {Out(1, {sigtype::kHdmi}, all)};
    AddNode(graph, recipe);
  }
};

TEST_F(MultiSourceTest, TwoSourcesMeetAtADecollator) {
  Decollator("D", {FromSignal("S"), FromSignal("T")});
  Device("W", restype::kMDevice, {From("D", 1, restype::kNDecollator)});
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRoutes({Source("S"), Source("T")}, Sinks({"W"}), routes), kSuccess);
  // There is one road per source, in the order of the request, and both end at the same input of
  // W.
  EXPECT_EQ(DescribeAll(routes), (Routes{"S:-1 | D:1>1 | W:1", "T:-1 | D:2>1 | W:1"}));
  EXPECT_TRUE(AllUseCounts().empty());
  graph.SetRoutesInUse(routes, nullptr, false);
  // The two roads share D's output 1 and each counts there, so freeing only one of them would
  // leave it in use.
  EXPECT_EQ(graph.FindDevice("D")->GetOutLink(1)->useCount, 2);
  graph.SetRoutesInUse(routes, nullptr, true);
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(MultiSourceTest, MeetingPointOneSourceCannotReachIsExcludedAndTheNextTried) {
  host.AddSignal("U", sigtype::kHdmi);
  Decollator("D1", {FromSignal("S"), FromSignal("U")});
  Decollator("D2", {FromSignal("S"), FromSignal("T")});
  // S reaches both decollators but T only D2, so D1 on input 1 has to be given up and both roads
  // end at input 2.
  Device("W", restype::kMDevice, {From("D1", 1, restype::kNDecollator), From("D2", 1, restype::kNDecollator)});
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRoutes({Source("S"), Source("T")}, Sinks({"W"}), routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), (Routes{"S:-1 | D2:1>1 | W:2", "T:-1 | D2:2>1 | W:2"}));
  ExpectOccupancyRoundTrip(routes);
  // No decollator takes both: the retries end with the first phase's code once none is left.
  routes.clear();
  // T enters only D2 and U only D1, so no meeting point suits both.
  EXPECT_EQ(graph.FindRoutes({Source("T"), Source("U")}, Sinks({"W"}), routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(MultiSourceTest, DeviceOutputSourceIsTheFirstHopOfRoutesWithoutASourceEnd) {
  Device("M", restype::kMatrix, {FromSignal("T")}, 2);
  Decollator("D", {FromSignal("S"), From("M", 2)});
  Device("W", restype::kMDevice, {From("D", 1, restype::kNDecollator)});
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindInnerRoutes({Source("S"), Source("M", 2, 1, restype::kMatrix)}, {{"W", 1}}, routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), (Routes{"S:-1 | D:1>1 | W:1", ":-1 | M:2>2 D:2>1 | W:1"}));
  // The source end stays default-constructed here, because the device output stands in the road as
  // its first hop, 2>2 on M.
  EXPECT_EQ(routes[1].src, SPATH_ROAD_END{});
  ExpectOccupancyRoundTrip(routes);
}

// Two processors of a window: Q's QUNDA route reaches P1 directly and cannot go on to P2 from P1's input,
// so both are searched again as plain sinks. That search still avoids the decollator that serves two
// sources, excluded for this one-source request before the processors were searched.
TEST_F(MultiSourceTest, FailedProcessorExpansionKeepsTheDecollatorExclusions) {
  host.AddSignal("Q", sigtype::kQunda);
  NodeRecipe decollator{"D", restype::kNDecollator, "", {}, {}};
  // Input 3 accepts Q's kind and the output takes input 3 too, so D would offer Q a way to P2's
  // input 1 if it were not excluded.
  decollator.inputs = {In(1, {sigtype::kHdmi}, {FromSignal("S")}), In(2, {sigtype::kHdmi}, {FromSignal("T")}),
                       In(3, {sigtype::kQunda})};
  decollator.outputs = {Out(1, {sigtype::kHdmi}, {1, 2, 3})};
  AddNode(graph, decollator);
  Device("V", restype::kMDevice, {From("D", 1, restype::kNDecollator)});
  // The QUNDA inputs in this graph have no cable, yet Q is expected to enter them; their kind is
  // enough.
  AddNode(graph, {"M", restype::kMatrix, "", {In(1, {sigtype::kQunda})}, {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}});
  AddNode(graph, {"P1", restype::kProcessor, "", {In(1, {sigtype::kQunda})}, {}});
  AddNode(graph, {"P2", restype::kProcessor, "",
                  {In(1, {sigtype::kHdmi}, {From("D", 1, restype::kNDecollator)}), In(2, {sigtype::kHdmi}, {From("M", 2)})},
                  {}});
  SPATH_ROAD_LIST two;
  // Occupies D with two sources, so that the one-source request below has to avoid it.
  ASSERT_EQ(graph.FindRoutes({Source("S"), Source("T")}, Sinks({"V"}), two), kSuccess);
  graph.SetRoutesInUse(two, nullptr, false);

  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRoute(Source("Q"), Sinks({"P1", "P2"}), false, routes), kSuccess);
  // The first road has no hop, as Q enters P1 directly. The second reaches P2 at input 2 through
  // M; a road through D would end at input 1.
  EXPECT_EQ(DescribeAll(routes), (Routes{"Q:-1 | | P1:1", "Q:-1 | M:1>2 | P2:2"}));
  graph.SetRoutesInUse(two, nullptr, true);
  EXPECT_TRUE(AllUseCounts().empty());
}

TEST_F(MultiSourceTest, DecollatorServingAnotherNumberOfSourcesIsAvoided) {
  Decollator("D", {FromSignal("S"), FromSignal("T")});
  Device("W", restype::kMDevice, {From("D", 1, restype::kNDecollator)});
  // V and W hang on the same output of D, so the second search cannot get round the occupied
  // decollator.
  Device("V", restype::kMDevice, {From("D", 1, restype::kNDecollator)});
  SPATH_ROAD_LIST one;
  ASSERT_EQ(graph.FindRoute(Source("S"), Sinks({"V"}), false, one), kSuccess);
  graph.SetRoutesInUse(one, nullptr, false);
  SPATH_ROAD_LIST routes;
  // Both signals are cabled to D and a way to W exists, but D is already serving one source and
  // this request brings two.
  EXPECT_EQ(graph.FindRoutes({Source("S"), Source("T")}, Sinks({"W"}), routes), kNoRoute);
  graph.SetRoutesInUse(one, nullptr, true);
  EXPECT_TRUE(AllUseCounts().empty());
}

}  // namespace spathgraph_entry_points_test
