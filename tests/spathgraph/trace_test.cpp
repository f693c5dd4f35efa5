// Tracing the routes in place and the signal look-ups: pure, and ended by cabling loops.
#include <gtest/gtest.h>

#include "search_fakes.h"
#include "spathgraph/route_trace.h"

namespace spathgraph_trace_test {

class TraceTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("T", sigtype::kHdmi);
    AddNode(graph, {"A", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {FromSignal("S1")}), In(2, {sigtype::kHdmi}, {FromSignal("T")})},
                    {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kAudio})}});
    AddNode(graph, {"B", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {From("A", 1)})}, {Out(1, {sigtype::kHdmi})}});
    AddNode(graph, {"W", restype::kMDevice, "", {In(1, {sigtype::kHdmi}, {From("B", 1)}), In(2, {sigtype::kVideo})}, {}});
    road.src = {"T", restype::kSignal, -1, sigtype::kHdmi, ""};
    road.routing = {{"A", restype::kMatrix, 2, sigtype::kHdmi, 1, sigtype::kHdmi, ""},
                    {"B", restype::kMatrix, 1, sigtype::kHdmi, 1, sigtype::kHdmi, ""}};
    road.dest = {"W", restype::kMDevice, 1, sigtype::kHdmi, ""};
  }
  SPATH_ROAD road;
};

TEST_F(TraceTest, TracesTheOccupiedRouteWithoutChangingACount) {
  graph.SetRoutesInUse({road}, nullptr, false);
  SPATH_ROAD_LIST traced{road};  // a route of another port already collected stays
  graph.TraceRouteAtPort("W", 1, traced);
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_EQ(traced[0], road);
  EXPECT_EQ(traced[1].src, road.src);
  ASSERT_EQ(traced[1].routing.size(), 2u);
  EXPECT_EQ(Describe(traced[1]), "T:-1 | A:2>1 B:1>1 | W:1");
  EXPECT_EQ(traced[1].dest.type, restype::kMDevice);
  EXPECT_EQ(traced[1].dest.channeloutput, sigtype::kHdmi);
  EXPECT_EQ(UseCount("A", 1), 1);
  EXPECT_EQ(UseCount("B", 1), 1);
  graph.SetRoutesInUse({road}, nullptr, true);
  EXPECT_EQ(UseCount("A", 1), 0);
}

TEST_F(TraceTest, PortsNotInUse) {
  SPATH_ROAD_LIST traced;
  // A free output ends the trace at that output.
  graph.TraceRouteAtPort("W", 1, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(Describe(traced[0]), "B:1 | | W:1");
  // An input without sources: one road ending at it, with the input's kind.
  traced.clear();
  graph.TraceRouteAtPort("W", 2, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].dest, (SPATH_ROAD_END{"W", restype::kMDevice, 2, sigtype::kVideo, ""}));
  EXPECT_EQ(traced[0].src, SPATH_ROAD_END{});
  traced.clear();
  graph.TraceRouteAtPort("nobody", 1, traced);
  EXPECT_TRUE(traced.empty());
}

TEST_F(TraceTest, OccupancyLoopEndsTheTrace) {
  // Two matrices whose outputs are marked as feeding each other.
  AddNode(graph, {"X", restype::kMatrix, "", {In(1, {sigtype::kAudio}, {From("Y", 1)})}, {Out(1, {sigtype::kAudio})}});
  AddNode(graph, {"Y", restype::kMatrix, "", {In(1, {sigtype::kAudio}, {From("X", 1)})}, {Out(1, {sigtype::kAudio})}});
  for (const char* name : {"X", "Y"}) {
    const auto link = graph.FindDevice(name)->GetOutLink(1);
    link->useCount = 1;
    link->ownerInput = 1;
  }
  SPATH_ROAD_LIST traced;
  graph.TraceRouteAtPort("X", 1, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(Describe(traced[0]), "Y:1 | X:1>1 Y:1>1 | X:1");
  std::string signal;
  EXPECT_FALSE(graph.GetPortSignalName(signal, "X", 1));
  std::int32_t out = 0;
  EXPECT_FALSE(IsSignalOnOutput(*graph.FindDevice("X"), "T", -1, out));
}

TEST_F(TraceTest, SignalLookups) {
  std::string signal;
  // Through the input's own sources first, then through any input of the node.
  EXPECT_TRUE(graph.GetPortSignalName(signal, "A", 2));
  EXPECT_EQ(signal, "T");
  EXPECT_TRUE(graph.GetPortSignalName(signal, "W", 2));
  EXPECT_EQ(signal, "S1");
  EXPECT_FALSE(graph.GetPortSignalName(signal, "nobody", 1));
  EXPECT_EQ(signal, "");

  graph.SetRoutesInUse({road}, nullptr, false);
  std::int32_t out = 0;
  // B's name does not end in the signal's name: only AUDIO outputs count, and B has none.
  EXPECT_FALSE(IsSignalOnOutput(*graph.FindDevice("B"), "T", -1, out));
  // A processor whose short key is the signal's name tail: any output counts.
  AddNode(graph, {"ip|T", restype::kBhProcDisplay, "", {In(1, {sigtype::kHdmi}, {FromSignal("group|T")})}, {Out(5, {sigtype::kHdmi})}});
  const auto link = graph.FindDevice("ip|T")->GetOutLink(5);
  link->useCount = 1;
  link->ownerInput = 1;
  EXPECT_TRUE(IsSignalOnOutput(*graph.FindDevice("ip|T"), "group|T", -1, out));
  EXPECT_EQ(out, 5);
  EXPECT_FALSE(IsSignalOnOutput(*graph.FindDevice("ip|T"), "group|S1", -1, out));
}

TEST_F(TraceTest, RouteFromANamedSource) {
  graph.SetRoutesInUse({road}, nullptr, false);
  SPATH_ROAD_LIST traced;
  TraceOutputToNamedSource(traced, *graph.FindDevice("B"), 1, "a", 0);
  ASSERT_EQ(traced.size(), 1u);
  // The named source's hop, then every device up to the output asked.
  EXPECT_EQ(Describe(traced[0]), ":-1 | A:2>1 B:1>1 | :-1");
  traced.clear();
  TraceOutputToNamedSource(traced, *graph.FindDevice("B"), 1, "A", 2);  // A's port 1 is below 2
  EXPECT_TRUE(traced.empty());
}

TEST_F(TraceTest, FreeHighInput) {
  AddNode(graph, {"H", restype::kMatrix, "", {In(0xFF08, {sigtype::kHdmi}, {From("A", 1)}), In(0xFF09, {sigtype::kHdmi}, {From("B", 1)}),
                                              In(0xFF0A, {sigtype::kHdmi}, {From("A", 1)})}, {}});
  std::int32_t input = 0;
  std::int32_t port = 0;
  EXPECT_TRUE(FindFreeHighInput(*graph.FindDevice("H"), input, port));
  EXPECT_EQ(input, 0xFF09);
  graph.SetRoutesInUse({road}, nullptr, false);  // B's output 1 and A's output 1 are in use now
  EXPECT_FALSE(FindFreeHighInput(*graph.FindDevice("H"), input, port));
}

}  // namespace spathgraph_trace_test
