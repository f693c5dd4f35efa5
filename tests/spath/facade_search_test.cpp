// The module's route entry points choose the search by the number of sources and the flags.
#include <gtest/gtest.h>

#include "spath/spath_module.h"
#include "spathgraph/search_fakes.h"

namespace spath_facade_search_test {

constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};
constexpr RESULT_PAIR kEmptyRequest{0x1004, result_module::kSignalPath};

// The graph offers S three ways into W, each ending at a different input, so the last part of a
// route tells which search ran.
class FacadeSearchTest : public SearchTest {
 protected:
  // S and T meet at decollator D; S also reaches label box L through matrix M, and W directly.
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("S", sigtype::kHdmi);
    host.AddSignal("T", sigtype::kHdmi);
    // Output 1 leads on to L and output 2 straight to W, so the port chosen on M separates the
    // label-box route from the direct one.
    AddNode(graph, {"M", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {FromSignal("S")})},
                    {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}});
    AddNode(graph, {"L", restype::kLabelBox, "", {In(1, {sigtype::kHdmi}, {From("M", 1)})}, {Out(1, {sigtype::kHdmi})}});
    // The one output can be fed from either input, which lets S and T share a way into W.
    AddNode(graph, {"D", restype::kNDecollator, "",
                    {In(1, {sigtype::kHdmi}, {FromSignal("S")}), In(2, {sigtype::kHdmi}, {FromSignal("T")})},
                    {Out(1, {sigtype::kHdmi}, {1, 2})}});
    AddNode(graph, {"W", restype::kMDevice, "",
                    {In(1, {sigtype::kHdmi}, {From("M", 2)}), In(2, {sigtype::kHdmi}, {From("L", 1, restype::kLabelBox)}),
                     In(3, {sigtype::kHdmi}, {From("D", 1, restype::kNDecollator)})},
                    {}});
  }
};

TEST_F(FacadeSearchTest, SearchIsChosenByTheNumberOfSourcesAndTheFlags) {
  // The channel given as all ones appears as -1 in the route texts below.
  const SPATH_SOURCE_KEY s{{"S", 0xFFFFFFFFu, 0}, restype::kSignal};
  const SPATH_SOURCE_KEY t{{"T", 0xFFFFFFFFu, 0}, restype::kSignal};
  struct Case {
    SPATH_SOURCE_KEY_LIST requests;
    bool fixed;
    bool audio;
    RESULT_PAIR result;
    std::vector<std::string> routes;
  };
  // A text names the source and channel, then each box with input>output, then the destination and
  // its input. Found routes are added behind "kept", and an empty request leaves the list alone,
  // but a search that finds nothing empties it.
  const std::vector<Case> cases{
      {{}, true, true, kEmptyRequest, {"kept"}},
      {{s}, false, false, kSuccess, {"kept", "S:-1 | M:1>2 | W:1"}},
      {{s}, false, true, kNoRoute, {}},  // an audio search of a video signal
      {{s}, true, true, kSuccess, {"kept", "S:-1 | M:1>1 L:1>1 | W:2"}},  // label box, whatever the audio flag
      {{s, t}, false, false, kSuccess, {"kept", "S:-1 | D:1>1 | W:3", "T:-1 | D:2>1 | W:3"}},
      {{s, t}, true, true, kSuccess, {"kept", "S:-1 | D:1>1 | W:3", "T:-1 | D:2>1 | W:3"}},
  };
  for (const Case& c : cases) {
    SPATH_ROAD_LIST routes(1);
    routes[0].src.oid = "kept";
    // Port 0 leaves the input of W open; the routes found end at 1, 2 or 3.
    EXPECT_EQ(SPathFindRoutes(c.requests, routes, {{"W", 0, 0}}, c.fixed, c.audio), c.result)
        << c.requests.size() << c.fixed << c.audio;
    std::vector<std::string> texts;
    for (const SPATH_ROAD& road : routes) texts.push_back(road.src.oid == "kept" ? "kept" : Describe(road));
    EXPECT_EQ(texts, c.routes) << c.requests.size() << c.fixed << c.audio;
  }
  // The calls share this list and add to it: none for the empty request, then 1, 2 and 1 routes,
  // which makes the 4 checked at the end.
  SPATH_ROAD_LIST inner;
  EXPECT_EQ(SPathFindInnerRoutes({}, inner, {{"W", 2}}, false, false), kEmptyRequest);
  EXPECT_EQ(SPathFindInnerRoutes({s}, inner, {{"W", 2}}, true, false), kSuccess);
  EXPECT_EQ(SPathFindInnerRoutes({s, t}, inner, {{"W", 3}}, false, false), kSuccess);
  EXPECT_EQ(SPathFindInnerRoutes({s}, inner, {{"W", 1}}, false, false), kSuccess);
  EXPECT_EQ(inner.size(), 4u);
}

}  // namespace spath_facade_search_test
