// The small node operations the searches rely on.
#include <gtest/gtest.h>

#include "spathgraph/graph_fixture.h"
#include "spathgraph/node_kinds.h"

namespace {

using Kinds = NumberSet;
using PortsByKind = std::map<std::int32_t, std::set<std::int32_t>>;

// Gives the tests one helper that puts a node with hand-written channels into the graph of
// GraphTest, so that each test reads the node back as the graph keeps it.
class Node : public GraphTest {
 protected:
  // The node is looked up by name after the batch is added, because the description has been moved
  // into the batch by then. An outputCount passed with any T but SPathDistributor is dropped
  // without a word.
  template <typename T = SPathSwitchDevice>
  CSPathDevicePtr Add(const std::string& name, std::int32_t type, SPATH_INPUT_LIST inputs, SPATH_OUTPUT_LIST outputs,
                      SPathCountCallback outputCount = nullptr) {
    SPATH_DESCRIPTION_LIST batch;
    auto description = std::make_unique<MySPathDevice<T>>("model", type, name);
    description->ownInputs = std::move(inputs);
    description->ownOutputs = std::move(outputs);
    if constexpr (std::is_same_v<T, SPathDistributor>) description->outputCapacity = outputCount;
    batch.push_back(std::move(description));
    graph.AddDevices(batch);
    return graph.FindDevice(name);
  }
};

TEST_F(Node, NameTailsAndShortKeys) {
  struct Case {
    const char* name;
    std::int32_t type;
    const char* tail;
    const char* shortKey;
  };
  // The tail starts after the last bar, so "a|b|c" gives "c", but a bar at the very end cuts
  // nothing off. The short key equals the tail, except in the matrix and kUnitWnd rows, where it
  // is empty.
  const Case cases[] = {
      {"10.0.0.1|ZEMB_PROCESSOR.p", restype::kBhProcDistributor, "ZEMB_PROCESSOR.p", "ZEMB_PROCESSOR.p"},
      {"a|ZEMB_MATRIX.m", restype::kMatrix, "ZEMB_MATRIX.m", ""},
      {"ZEMB_UNIT.u|", restype::kUnitWnd, "ZEMB_UNIT.u|", ""},
      {"ZEMB_UNIT.u", restype::kUnitLoop, "ZEMB_UNIT.u", "ZEMB_UNIT.u"},
      {"a|b|c", restype::kProcessor, "c", "c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetNameTail(c.name), c.tail) << c.name;
    const CSPathDevice node(c.name, c.type, "", &graph, true);
    EXPECT_EQ(node.ShortKey(), c.shortKey) << c.name;
  }
}

TEST_F(Node, DistributorsRememberAnOutputCountOfOneOrMore) {
  // Static, so that the callback lambda can reach both without a capture.
  static int asked = 0;
  static std::int32_t answer = 0;
  const auto distributor = Add<SPathDistributor>("ZEMB_DISTRIBUTOR.d", restype::kDistributor, {In(1, {1})}, {},
                                                 [](const std::string&, std::int32_t) {
                                                   ++asked;
                                                   return answer;
                                                 });
  distributor->GetOutputCount(1);
  distributor->GetOutputCount(1);
  EXPECT_EQ(asked, 2);  // 0 is asked again
  answer = 3;
  EXPECT_EQ(distributor->GetOutputCount(1), 3);
  answer = 5;
  EXPECT_EQ(distributor->GetOutputCount(1), 3);
  // Two calls while the answer was 0 and one that got 3. The later 5 was never asked for, because
  // 3 had been remembered.
  EXPECT_EQ(asked, 3);
  // A unit interface answers 1 whatever its callback says.
  CSPathDevice unitInterface("INTERFACE|u", restype::kUnitInterface, "", &graph, true);
  unitInterface.outputCount = [](const std::string&, std::int32_t) { return 4; };
  EXPECT_EQ(unitInterface.GetOutputCount(1), 1);
}

TEST_F(Node, SignalFedPortsByKind) {
  // Inputs 2 and 5 are fed by the same signal, written in different case; input 6 is fed by
  // another one and must stay out of the result.
  const auto matrix = Add("ZEMB_PROCESSOR.z", restype::kProcessor,
                          {In(2, {19}, {{"ZEMB_SIGNAL.s", 3, -1}}), In(5, {1}, {{"zemb_signal.S", 3, -1}}),
                           In(6, {1}, {{"ZEMB_SIGNAL.t", 3, -1}})},
                          {});
  PortsByKind found;
  EXPECT_TRUE(matrix->FindSignalFedPorts("ZEMB_SIGNAL.s", 7, found));
  // Input 2 supports 19 and is filed under 19. Input 5 supports only 1 and is filed under the 7
  // passed by the caller, not under its own kind.
  EXPECT_EQ(found, (PortsByKind{{19, {2}}, {7, {5}}}));
  PortsByKind none;
  EXPECT_FALSE(matrix->FindSignalFedPorts("ZEMB_SIGNAL.x", 7, none));
  EXPECT_TRUE(none.empty());

  static std::int32_t count = 2;
  const auto splitter = Add<SPathDistributor>(
      "ip|ZEMB_PROCESSOR.z", restype::kBhProcDistributor, {In(1, {1}, {{"ZEMB_SIGNAL.s", 3, -1}})},
      {Out(4, {1}), Out(1, {1}), Out(3, {1}), Out(2, {1})}, [](const std::string&, std::int32_t) { return count; });
  // For this distributor the ports reported are outputs, not the fed input. A count of 2 picks the
  // two lowest numbers, 1 and 2, although output 4 was declared first.
  PortsByKind lowest;
  splitter->FindSignalFedPorts("ZEMB_SIGNAL.s", 7, lowest);
  EXPECT_EQ(lowest, (PortsByKind{{7, {1, 2}}}));
  count = -1;
  // The count of 2 was remembered by the call above, so without this the new answer of -1 would
  // not be asked for. With -1 all four outputs are reported.
  splitter->outputCountCache.clear();
  PortsByKind all;
  splitter->FindSignalFedPorts("ZEMB_SIGNAL.s", 7, all);
  EXPECT_EQ(all, (PortsByKind{{7, {1, 2, 3, 4}}}));
}

TEST_F(Node, FirstAudioChannel) {
  const SPATH_INPUT_LIST inputs{In(1, {1}), In(2, {7, 19}), In(3, {19})};
  // Input 2 is the first whose kinds include 19; that it also supports 7 does not matter.
  EXPECT_EQ(FindFirstAudioChannel(inputs.begin(), inputs.end())->logicno, 2);
  // With no match the end of the searched range comes back, so a caller must compare before
  // dereferencing.
  EXPECT_EQ(FindFirstAudioChannel(inputs.begin(), inputs.begin() + 1), inputs.begin() + 1);
}

TEST_F(Node, SwappingSourcesHandsTheKindOver) {
  const auto node = Add("ZEMB_MATRIX.s", restype::kMatrix, {In(1, {5, 7}, {{"ZEMB_SIGNAL.s", 3, -1}})}, {});
  SPathPortSet sources;
  std::int32_t kind = 0;
  // The input receives the empty set passed in and the caller receives its one source. Of the
  // supported kinds 5 and 7, the lower one is handed over.
  node->SwapPortSources(1, sources, &kind);
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(sources.size(), 1u);
  EXPECT_TRUE(node->FindInLink(1)->sources.empty());
  node->SwapPortSources(9, sources, &kind);  // no such input: nothing happens
  EXPECT_EQ(sources.size(), 1u);
}

TEST_F(Node, IpVideoSourcesComeOffInputOne) {
  const auto box = Add("ZEMB_MATRIX.box", restype::kMatrix, {}, {Out(1, {3})});
  // Adding a node with an output of kind 3 was enough to list it as a source on input 1 of the IP
  // video node.
  ASSERT_EQ(SourcesOf(*graph.IpVideoNode(), 1).size(), 1u);
  graph.RemoveIpVideoSource(spath_port(1, box));
  EXPECT_TRUE(SourcesOf(*graph.IpVideoNode(), 1).empty());
  EXPECT_EQ(SourcesOf(*graph.IpVideoNode(), 0).size(), 1u);  // the wildcard stays
}

TEST_F(Node, ProcessorLineAndAudioProcessors) {
  EXPECT_TRUE(CSPathVistor::IsZavModel("MORVANE zav5000"));
  EXPECT_TRUE(CSPathVistor::IsZavModel("Morvane Zav5400"));
  EXPECT_FALSE(CSPathVistor::IsZavModel("Morvane Zav500"));
  // Three processors that differ in one property at a time: only a model of the line that also has
  // kind 19 counts as an audio processor.
  host.AddProcessor("ZEMB_PROCESSOR.audio", "morvane ZAV5000", {1, 19});
  host.AddProcessor("ZEMB_PROCESSOR.video", "Morvane Zav5000", {1});
  host.AddProcessor("ZEMB_PROCESSOR.other", "Morvane Zav7", {19});
  EXPECT_TRUE(graph.IsAudioProcessor("ZEMB_PROCESSOR.audio"));
  EXPECT_FALSE(graph.IsAudioProcessor("ZEMB_PROCESSOR.video"));
  EXPECT_FALSE(graph.IsAudioProcessor("ZEMB_PROCESSOR.other"));
  EXPECT_FALSE(graph.IsAudioProcessor("ZEMB_PROCESSOR.missing"));
  // The processor accepted above is now refused, since without a lookup its model and kinds cannot
  // be found.
  graph.SetResourceLookup(nullptr);
  EXPECT_FALSE(graph.IsAudioProcessor("ZEMB_PROCESSOR.audio"));
  // Filled in beforehand to show that a failed lookup leaves both output arguments untouched.
  std::int32_t kind = 9;
  SharedText model = "kept";
  EXPECT_FALSE(graph.GetSignalInfo("ZEMB_SIGNAL.s", kind, model));
  EXPECT_EQ(kind, 9);
  EXPECT_EQ(model, "kept");
}

}  // namespace
