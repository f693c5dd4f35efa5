// The single-source search of a signal with attached audio that enters a board of the audio processor line
// directly: the sinks grouped by the device that feeds them, the audio leg from the processor's audio
// twin, the downstream leg, and the fan-out over the ports the signal enters by.
#include <gtest/gtest.h>

#include "core/signal_records.h"
#include "search_fakes.h"
#include "spathgraph/feeder_groups.h"

namespace spathgraph_audio_search_test {

using Routes = std::vector<std::string>;
constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
constexpr RESULT_PAIR kNoRoute{0x1003, result_module::kSignalPath};
const std::string kZav = "Morvane Zav5400";

class AudioSearchTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("A", sigtype::kHdmi);
    std::static_pointer_cast<BASE_SIGNAL_RESOURCE>(host.records[{restype::kSignal, "A"}])->AttachAudo = true;
    host.AddProcessor("P", kZav, {sigtype::kHdmi, sigtype::kAudio});
  }
  static SPATH_PORT_KEY_SET Sinks(std::vector<std::string> names) {
    SPATH_PORT_KEY_SET sinks;
    for (const std::string& name : names) sinks.insert({name, 0, 0});
    return sinks;
  }
  // Processor P of the audio line takes A's picture at inputs 1 and 4. Its audio twin takes A's sound at
  // input 2 and P's output 1 at input 1, and gives them back at P's input 3, which P passes to its EP output
  // 3 (each of P's outputs from its own input only). Matrix M takes that EP signal at input 1 and P's
  // outputs 1 and 4 at inputs 2 and 3; window device W is fed from M's outputs 1 and 2 (the second only
  // with both). P's input 0xFF09 is a free high input.
  void BuildProcessor(bool secondOutput) {
    AddNode(graph, {"P", restype::kProcessor, kZav,
                    {In(1, {sigtype::kHdmi}, {FromSignal("A")}), In(3, {sigtype::kAudio}, {From("Audio|P", 2)}),
                     In(4, {sigtype::kHdmi}, {FromSignal("A")}), In(0xFF09, {sigtype::kHdmi}, {From("J", 1)})},
                    {Out(1, {sigtype::kHdmi}, {1}), Out(3, {sigtype::kEp}, {3}), Out(4, {sigtype::kHdmi}, {4})},
                    processorRule});
    AddNode(graph, {"Audio|P", restype::kMatrix, kZav,
                    {In(1, {sigtype::kHdmi}, {From("P", 1, restype::kProcessor)}),
                     In(2, {sigtype::kAudio}, {FromSignal("A")})},
                    {Out(2, {sigtype::kAudio})}});
    AddNode(graph, {"J", restype::kMatrix, "", {}, {Out(1, {sigtype::kHdmi})}});
    AddNode(graph, {"M", restype::kMatrix, "",
                    {In(1, {sigtype::kEp}, {From("P", 3, restype::kProcessor)}),
                     In(2, {sigtype::kHdmi}, {From("P", 1, restype::kProcessor)}),
                     In(3, {sigtype::kHdmi}, {From("P", 4, restype::kProcessor)})},
                    {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}, matrixRule});
    NodeRecipe window{"W", restype::kMDevice, "", {In(1, {sigtype::kHdmi}, {From("M", 1)})}, {}, windowRule};
    if (secondOutput) window.inputs.push_back(In(2, {sigtype::kHdmi}, {From("M", 2)}));
    AddNode(graph, window);
  }

  std::shared_ptr<ScriptedInportRule> processorRule = std::make_shared<ScriptedInportRule>();
  std::shared_ptr<ScriptedInportRule> matrixRule = std::make_shared<ScriptedInportRule>();
  std::shared_ptr<ScriptedInportRule> windowRule = std::make_shared<ScriptedInportRule>();
};

TEST_F(AudioSearchTest, SinksAreGroupedByTheDeviceThatFeedsThem) {
  host.AddProcessor("Q", kZav, {sigtype::kAudio});
  host.AddProcessor("R", kZav, {sigtype::kHdmi});
  host.AddProcessor("H", kZav, {sigtype::kAudio});
  BuildProcessor(false);
  AddNode(graph, {"OUT|P", restype::kBhProcDisplay, "", {In(1, {sigtype::kHdmi}, {From("P", 1, restype::kProcessor)})}, {}});
  for (const std::string name : {"OUT|Q", "OUT|R"}) AddNode(graph, {name, restype::kBhProcDisplay, "", {}, {}});
  const SPATH_KIND_PORTS ports{{sigtype::kHdmi, {1, 4}}, {sigtype::kAudio, {2}}};
  SPATH_FEEDER_MAP feeders;
  EXPECT_TRUE(GroupSinksByFeeder(graph, "P", ports, Sinks({"OUT|P", "OUT|Q", "OUT|R", "W"}), feeders));
  // W: the route from P's audio twin passes P, a board with audio, once.
  EXPECT_EQ(feeders, (SPATH_FEEDER_MAP{{"P", Sinks({"OUT|P", "W"})}, {"Audio|Q", Sinks({"OUT|Q"})}, {"R", Sinks({"OUT|R"})}}));
  EXPECT_TRUE(AllUseCounts().empty());

  // Without audio ports the processor cannot tell W's feeder.
  feeders.clear();
  EXPECT_FALSE(GroupSinksByFeeder(graph, "P", {{sigtype::kHdmi, {1}}}, Sinks({"OUT|P", "W"}), feeders));
  EXPECT_FALSE(GroupSinksByFeeder(graph, "P", ports, {}, feeders = {}));
  SPATH_INNER_FEEDER_MAP inner;
  EXPECT_TRUE(GroupInnerSinksByFeeder(graph, "P", ports, {{"W", 1}}, inner));
  EXPECT_EQ(inner, (SPATH_INNER_FEEDER_MAP{{"P", {{"W", 1}}}}));
}

TEST_F(AudioSearchTest, FeederOnTheRouteIsTheBoardOrItsTwin) {
  host.AddProcessor("H", kZav, {sigtype::kAudio});
  host.AddProcessor("G", kZav, {sigtype::kHdmi});
  AddNode(graph, {"Audio|P", restype::kMatrix, "", {}, {Out(2, {sigtype::kAudio})}});
  const auto board = [&](const std::string& name, const std::string& from) {
    AddNode(graph, {name, restype::kProcessor, kZav, {In(1, {sigtype::kAudio}, {From(from, 2)})},
                    {Out(2, {sigtype::kAudio}, {1})}});
  };
  board("H", "Audio|P");
  board("Audio|H", "H");
  board("G", "Audio|P");
  AddNode(graph, {"X", restype::kMatrix, "", {In(1, {sigtype::kAudio}, {From("Audio|P", 2)})}, {Out(2, {sigtype::kAudio})}});
  AddNode(graph, {"Y", restype::kMatrix, "", {In(1, {sigtype::kAudio}, {From("X", 2)})}, {Out(2, {sigtype::kAudio})}});
  const auto sink = [&](const std::string& name, const std::string& from) {
    AddNode(graph, {name, restype::kMDevice, "", {In(1, {sigtype::kAudio}, {From(from, 2)})}, {}});
  };
  sink("W1", "H");        // H once, no twin: H
  sink("W2", "Audio|H");  // through H's twin: the twin
  sink("W3", "G");        // a board without audio: G
  sink("W4", "Y");        // no board: the device feeding the sink's feeder
  const SPATH_KIND_PORTS ports{{sigtype::kAudio, {2}}};
  SPATH_FEEDER_MAP feeders;
  EXPECT_TRUE(GroupSinksByFeeder(graph, "P", ports, Sinks({"W1", "W2", "W3", "W4"}), feeders));
  EXPECT_EQ(feeders, (SPATH_FEEDER_MAP{{"H", Sinks({"W1"})}, {"Audio|H", Sinks({"W2"})}, {"G", Sinks({"W3"})},
                                       {"X", Sinks({"W4"})}}));
  // A sink that the twin cannot reach has no feeder.
  AddNode(graph, {"W5", restype::kMDevice, "", {}, {}});
  EXPECT_FALSE(GroupSinksByFeeder(graph, "P", ports, Sinks({"W5"}), feeders));
}

// The audio leg runs from the twin (its first hop, at the port A's sound enters it) to P's input 3; the
// downstream leg from P's output 3 keeps P as a hop entered and left there. The EP fan-out then brings A's
// picture from P's output 1 into the twin, and searches P's output 4 on to W.
TEST_F(AudioSearchTest, AttachedAudioRunsTheProcessorLegsAndTheFanOut) {
  BuildProcessor(true);
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRoute({{"A", 0xFFFFFFFFu, 0}, restype::kSignal}, Sinks({"W"}), false, routes), kSuccess);
  EXPECT_EQ(DescribeAll(routes), (Routes{"A:-1 | P:1>1 Audio|P:1>2 P:3>3 M:1>1 | W:1", ":-1 | P:4>4 M:3>2 | W:2"}));
  // The join's kinds are written on P's hop and the one after it.
  ASSERT_EQ(routes[0].routing.size(), 4u);
  EXPECT_EQ(routes[0].routing[2].outportoutput, sigtype::kAudio);
  EXPECT_EQ(routes[0].routing[3].inportoutput, sigtype::kAudio);
  EXPECT_EQ(routes[0].routing[3].outportoutput, sigtype::kHdmi);
  // The groups held one another's ports only while they were searched.
  EXPECT_TRUE(AllUseCounts().empty());
  EXPECT_TRUE(matrixRule->counts.empty());
  EXPECT_TRUE(windowRule->counts.empty());

  // While the window is open P's outputs are in use, its rule counts the routes and its inputs are marked.
  Log().calls.clear();
  graph.SetRoutesInUse(routes, nullptr, false);
  EXPECT_EQ(AllUseCounts(), (std::map<std::string, std::int32_t>{
                                {"Audio|P:2", 1}, {"M:1", 1}, {"M:2", 1}, {"P:1", 1}, {"P:3", 1}, {"P:4", 1}}));
  EXPECT_EQ(processorRule->counts, (std::map<std::int32_t, std::int32_t>{{1, 1}, {3, 1}, {4, 1}}));
  EXPECT_EQ(matrixRule->counts, (std::map<std::int32_t, std::int32_t>{{1, 1}, {3, 1}}));
  EXPECT_EQ(Log().Count("taken", "P"), 3);
  graph.SetRoutesInUse(routes, nullptr, true);
  EXPECT_TRUE(AllUseCounts().empty());
  EXPECT_TRUE(matrixRule->counts.empty());
  EXPECT_TRUE(processorRule->counts.empty());
}

TEST_F(AudioSearchTest, FailedFanOutGivesBackWhatItHeld) {
  BuildProcessor(false);  // the second port's group finds no way to W
  SPATH_ROAD_LIST routes;
  EXPECT_EQ(graph.FindRoute({{"A", 0xFFFFFFFFu, 0}, restype::kSignal}, Sinks({"W"}), false, routes), kNoRoute);
  EXPECT_TRUE(routes.empty());
  EXPECT_TRUE(AllUseCounts().empty());
  EXPECT_TRUE(matrixRule->counts.empty());
  EXPECT_TRUE(windowRule->counts.empty());
  // Nothing was recorded for switching either: the temporary use ran without a context.
  EXPECT_GT(Log().Count("connect", "M"), 0);
  EXPECT_EQ(Log().Count("connect", "M"), Log().Count("disconnect", "M"));
}

}  // namespace spathgraph_audio_search_test
