// Windows on a processor display whose input enters the processor through a splitter: a multi-output input
// or a DP board feeds n of the processor's inputs together, and the window gets a route through each.
#include <gtest/gtest.h>

#include "builder_fixture.h"
#include "route_fixture.h"

namespace spath_processor_window_test {

using Routes = std::vector<std::string>;
constexpr RESULT_PAIR kSuccess{0, result_module::kSignalPath};
const std::string kSignal = "ZEMB_SIGNAL.s";
const std::string kMatrix = "ZEMB_MATRIX.m";
const std::string kProcessor = "ZEMB_PROCESSOR.p";

// A processor manager whose boards report a fixed number of channels for every port.
class BoardChannels : public RecordingProcessorMgr {
 public:
  std::int32_t GetChannelCounts(const std::string&, std::int32_t) override { return channels; }
  std::int32_t channels = 1;
};

class ProcessorWindowTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    SetSPathProcessorMgr(&boards);
    host.AddSignal(kSignal, sigtype::kHdmi, "CAM");
  }
  void TearDown() override {
    SetSPathProcessorMgr(nullptr);
    GraphTest::TearDown();
  }
  // The signal enters a matrix at input 1; the matrix's output 1 is cabled to the processor's input 1 of
  // the given kind, which feeds count processor inputs together. One display of four channels.
  void Build(std::int32_t kind, std::int32_t count) {
    BuiltInstallation installation;
    SPATH_INPUT_LIST matrixInputs{In(1, {kind}, {{kSignal, restype::kSignal, -1}}), In(2, {kind})};
    installation.AddMatrix(kMatrix, "MX-2", matrixInputs, {Out(1, {kind}), Out(2, {kind})});
    auto processor = MakeProcessor("p", "Morvane Wux", {In(1, {kind}, {{kMatrix, restype::kMatrix, 1}})},
                                   {Display("10.0.0.1", 1, 1)});
    processor->inport[0].outputcount = count;
    installation.Add(processor);
    installation.Into(graph);
    display = DisplayName();
  }
  // The processor's one display node.
  std::string DisplayName() const {
    for (const auto& [name, node] : graph.Devices()) {
      if (node->type == restype::kBhProcDisplay) return std::string(name);
    }
    return {};
  }

  BoardChannels boards;
  std::string display;
};

// The splitter's outputs i << 24 | 1 feed the processor's inputs of the same number; the window takes one
// display channel per route.
TEST_F(ProcessorWindowTest, SplitInputGetsARouteThroughEachOutputItFeeds) {
  struct Case {
    const char* what;
    std::int32_t kind;
    std::int32_t outputCount;
    std::int32_t boardChannels;
    std::string splitter;
  };
  const std::vector<Case> cases{
      {"one output", sigtype::kHdmi, 1, 1, ""},
      {"two outputs", sigtype::kHdmi, 2, 1, "0-1." + kProcessor},
      {"four outputs", sigtype::kHdmi, 4, 1, "0-1." + kProcessor},
      {"DP board of two channels", sigtype::kDp, 1, 2, "0-1.DP|" + kProcessor},
      {"DP board of four channels", sigtype::kDp, 1, 4, "0-1.DP|" + kProcessor},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    graph.ClearGraph();
    graph.Init(host.Lookup());
    boards.channels = c.boardChannels;
    Build(c.kind, c.outputCount);
    ASSERT_FALSE(display.empty());
    const std::int32_t n = c.splitter.empty() ? 1 : std::max(c.outputCount, c.boardChannels);

    WindowSearch search;
    if (search.FromSignal(kSignal, Sinks({display})) != kSuccess) {
      ADD_FAILURE() << "no route";
      continue;
    }
    // The display's channel b is fed from the processor's output of the same port; route i enters the
    // processor at i << 24 | 1 behind the splitter, else at input 1.
    Routes expected;
    const std::int32_t displayPort = graph.FindDevice(display)->inputs.begin()->first;
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t port = displayPort + i - 1;
      char out[16];
      std::snprintf(out, sizeof out, "%x", static_cast<unsigned>(port));
      std::string road = kSignal + " | " + kMatrix + ":1>1 ";
      if (c.splitter.empty()) {
        road += kProcessor + ":1>" + out;
      } else {
        road += c.splitter + ":1>" + std::to_string(i) + "000001 " + kProcessor + ":" + std::to_string(i) + "000001>" + out;
      }
      expected.push_back(road + " | " + display + ":" + out);
    }
    EXPECT_EQ(Described(search.routes), expected);
    search.Release();
    EXPECT_TRUE(UseCounts().empty());

    // Opened, every route counts once on the matrix output they share, and on its own splitter output and
    // processor output; closing gives everything back.
    graph.SetRoutesInUse(search.routes, nullptr, false);
    std::map<std::string, std::int32_t> counts{{kMatrix + ":1", n}};
    for (std::int32_t i = 1; i <= n; ++i) {
      const std::int32_t input = c.splitter.empty() ? 1 : (i << 24 | 1);
      if (!c.splitter.empty()) counts[c.splitter + ":" + std::to_string(input)] = 1;
      counts[kProcessor + ":" + std::to_string(displayPort + i - 1)] = 1;
    }
    EXPECT_EQ(UseCounts(), counts);
    graph.SetRoutesInUse(search.routes, nullptr, true);
    EXPECT_TRUE(UseCounts().empty());
  }
}

}  // namespace spath_processor_window_test
