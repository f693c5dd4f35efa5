// Port references, route counts on outputs, source matching and the filling of an input's sources.
#include <gtest/gtest.h>

#include "spathgraph/graph_fixture.h"
#include "spathgraph/node_kinds.h"

namespace {

using Kinds = NumberSet;

class Links : public GraphTest {
 protected:
  // The ports must be set before push_back, which hands the description to the batch. The node is
  // returned from the graph, so a test holds the object the graph itself uses and can still look
  // at it after RemoveDevice.
  CSPathDevicePtr Add(const std::string& name, std::int32_t type, SPATH_INPUT_LIST inputs, SPATH_OUTPUT_LIST outputs) {
    SPATH_DESCRIPTION_LIST batch;
    auto description = std::make_unique<MySPathDevice<SPathSwitchDevice>>("model", type, name);
    description->ownInputs = std::move(inputs);
    description->ownOutputs = std::move(outputs);
    batch.push_back(std::move(description));
    graph.AddMissingDevices(batch);
    graph.AddDevices(batch);
    return graph.FindDevice(name);
  }
};

TEST_F(Links, APortFindsANodeAddedAgainUnderItsName) {
  auto first = Add("ZEMB_MATRIX.a", restype::kMatrix, {}, {Out(1, {1})});
  // The port gets a name and no node, so Device has to look the node up in the graph. That lets
  // the same port serve the first node, no node and the second node in turn.
  const spath_port port("ZEMB_MATRIX.a", 1, restype::kMatrix);
  EXPECT_EQ(port.Device(), first);
  EXPECT_EQ(port.GetLink(), first->GetOutLink(1));
  graph.RemoveDevice("ZEMB_MATRIX.a");
  EXPECT_EQ(port.GetLink(), nullptr);  // the cached link was dropped with its node
  const auto second = Add("ZEMB_MATRIX.a", restype::kMatrix, {}, {Out(1, {1})});
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->disabled);       // the old node lives while something holds it,
  EXPECT_EQ(port.Device(), second);  // but the port moves on to the node now in the graph
  EXPECT_EQ(port.GetLink(), second->GetOutLink(1));
  port.Occupy(1);
  EXPECT_EQ(second->GetOutLink(1)->useCount, 1);
}

TEST_F(Links, OrderIsByNameThenPortReadUnsigned) {
  // Read unsigned, -1 is 4294967295, so the port without a real output number sorts after port 2.
  const spath_port realPort("ZEMB_MATRIX.a", 2, restype::kMatrix), signalPort("ZEMB_MATRIX.a", -1, restype::kMatrix);
  EXPECT_TRUE(realPort < signalPort);
  EXPECT_FALSE(signalPort < realPort);
  std::set<spath_port> sources{spath_port("ZEMB_MATRIX.a", 1, 0), spath_port("ZEMB_MATRIX.A", 1, 0)};
  EXPECT_EQ(sources.size(), 2u);  // names that differ in case only are different sources
  sources.insert(spath_port("ZEMB_MATRIX.a", 1, 0));
  EXPECT_EQ(sources.size(), 2u);
}

TEST_F(Links, OccupyAndReleaseCountRoutesOnTheOutput) {
  const auto matrix = Add("ZEMB_MATRIX.m", restype::kMatrix, {}, {Out(1, {1})});
  const spath_port port(1, matrix);
  const auto link = matrix->GetOutLink(1);
  port.Occupy(3);
  port.Occupy(4);
  EXPECT_EQ(link->useCount, 2);
  EXPECT_EQ(link->ownerInput, 4);
  // Two occupies meet three releases: the count goes 2, 1, 0 and the extra release leaves it at 0.
  // At -1 the next route would bring it to 0 and the output would look free.
  for (int i = 0; i < 3; ++i) port.Release(4);
  EXPECT_EQ(link->useCount, 0);
  EXPECT_EQ(link->ownerInput, -1);
  EXPECT_TRUE(link->ownerCounts.empty());  // kept for decollators only
}

TEST_F(Links, DecollatorsCountRoutesPerInput) {
  const auto decollator = Add("ZEMB_NDECOLLATOR.d", restype::kNDecollator, {}, {Out(1, {1})});
  const spath_port port(1, decollator);
  const auto link = decollator->GetOutLink(1);
  port.Occupy(1);
  port.Occupy(2);
  // Release(1) lowers the total from 2 to 1 and input 1's own count to 0, but its entry stays.
  // When Release(2) brings the total to 0, the whole map is cleared and the owner returns to -1.
  port.Release(1);
  EXPECT_EQ(link->useCount, 1);
  EXPECT_EQ(link->ownerInput, 2);
  EXPECT_EQ(link->ownerCounts, (PortMap<std::int32_t>{{1, 0}, {2, 1}}));
  port.Release(2);
  EXPECT_TRUE(link->ownerCounts.empty());
  EXPECT_EQ(link->ownerInput, -1);
}

// The per-port counts of outputs and distributor nodes take no room until written, and answer as a PortMap.
TEST(SparsePortMap, AnswersAsAPortMapAndGivesItsRoomBackWhenCleared) {
  SparsePortMap<std::int32_t> counts;
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(counts.find(3), counts.end());
  EXPECT_EQ(counts.erase(3), 0u);
  EXPECT_EQ(counts, PortMap<std::int32_t>{});
  ++counts[5];
  counts[2] = 7;
  EXPECT_EQ(counts, (PortMap<std::int32_t>{{2, 7}, {5, 1}}));
  const SparsePortMap<std::int32_t> copy = counts;
  ASSERT_NE(counts.find(5), counts.end());
  // Counting down to 0 keeps the entry, as {5, 1} becomes {5, 0}; erase and clear are what remove
  // entries. The copy taken above must show none of these changes.
  --counts.find(5)->second;
  EXPECT_EQ(counts.erase(2), 1u);
  EXPECT_EQ(counts, (PortMap<std::int32_t>{{5, 0}}));
  EXPECT_EQ(copy, (PortMap<std::int32_t>{{2, 7}, {5, 1}}));
  counts.clear();
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(counts.size(), 0u);
  EXPECT_EQ(counts.begin(), counts.end());
}

TEST_F(Links, DvsAndPreviewOutputsAreNotCounted) {
  for (const std::int32_t type : {restype::kDvs, restype::kPreview}) {
    const auto node = Add("node." + std::to_string(type), type, {}, {Out(1, {1})});
    const spath_port port(1, node);
    port.Occupy(1);
    EXPECT_EQ(node->GetOutLink(1)->useCount, 0);
  }
}

TEST_F(Links, BusyMeansNoLinkRoutesOrFixedInputs) {
  const auto matrix = Add("ZEMB_MATRIX.b", restype::kMatrix, {}, {Out(1, {1}), Out(2, {1}, {4})});
  EXPECT_FALSE(spath_port(1, matrix).IsBusy());
  EXPECT_TRUE(spath_port(2, matrix).IsBusy());  // only some inputs may feed it
  EXPECT_TRUE(spath_port(9, matrix).IsBusy());  // no such output
  // The port is a temporary, but the count lives on the matrix's output link, so the next port
  // built for output 1 sees the route.
  spath_port(1, matrix).Occupy(1);
  EXPECT_TRUE(spath_port(1, matrix).IsBusy());
}

TEST_F(Links, MatchingFollowsTheMatchMode) {
  host.AddSignal("ZEMB_SIGNAL.qunda", sigtype::kQunda, "Q");
  host.AddSignal("ZEMB_SIGNAL.app", sigtype::kApp);
  host.AddSignal("ZEMB_SIGNAL.ip", sigtype::kIpVideo);
  struct Case {
    std::int32_t mode;
    const char* target;
    bool matches;
  };
  const Case cases[] = {
      {1, "ZEMB_SIGNAL.qunda", true}, {1, "ZEMB_SIGNAL.app", false}, {2, "ZEMB_SIGNAL.app", true},
      {2, "ZEMB_SIGNAL.ip", false},   {3, "ZEMB_SIGNAL.ip", true},   {3, "ZEMB_SIGNAL.qunda", true},
      {3, "ZEMB_SIGNAL.none", false}, {4, "ZEMB_SIGNAL.ip", false},
  };
  for (const Case& c : cases) {
    // A match writes the target's name into the wildcard, so each case needs a fresh one. In the
    // table mode 1 takes the kQunda signal, mode 2 the kApp signal, mode 3 the kIpVideo and kQunda
    // signals, and mode 4 refuses the kIpVideo signal.
    spath_port wildcard = spath_port::Wildcard(c.mode, 0);
    EXPECT_EQ(wildcard.Matches(c.target), c.matches) << c.mode << " " << c.target;
    EXPECT_EQ(wildcard.Name(), c.matches ? c.target : "") << c.mode << " " << c.target;
  }
  spath_port never = spath_port::Wildcard(4, 0);
  // The match fails, yet the port afterwards answers with the kind of the target it was tried on.
  never.Matches("ZEMB_SIGNAL.ip");
  EXPECT_EQ(never.GetSignalType(), sigtype::kIpVideo);
  spath_port named("ZEMB_SIGNAL.Cam", -1, restype::kSignal);
  // Matching a name ignores letter case, unlike the order of ports in a source set, where such
  // names stay apart.
  EXPECT_TRUE(named.Matches("zemb_signal.cam"));
  EXPECT_FALSE(named.Matches("ZEMB_SIGNAL.cam2"));
}

TEST_F(Links, MatchingACopyLeavesTheSourceSetAsItWas) {
  host.AddSignal("ZEMB_SIGNAL.qunda", sigtype::kQunda);
  const auto node = Add("ZEMB_MATRIX.q", restype::kMatrix, {In(1, {17})}, {});
  const inport_link_channel* input = node->FindInLink(1);
  // The candidate is a copy because Matches changes the name, and the set is sorted by name;
  // changing the element in place would break the set's order and later lookups.
  spath_port candidate = *input->sources.begin();
  EXPECT_TRUE(candidate.Matches("ZEMB_SIGNAL.qunda"));
  EXPECT_EQ(candidate.Name(), "ZEMB_SIGNAL.qunda");
  EXPECT_EQ(input->sources.begin()->Name(), "");
  EXPECT_EQ(input->sources.count(spath_port::Wildcard(1, 0)), 1u);
}

TEST_F(Links, SignalPortsLookTheirKindUpOnce) {
  host.AddSignal("ZEMB_SIGNAL.s", sigtype::kHdmi, "cam");
  const spath_port signal("ZEMB_SIGNAL.s", -1, restype::kSignal);
  EXPECT_EQ(signal.GetSignalType(), sigtype::kHdmi);
  EXPECT_EQ(signal.GetSignalType(), sigtype::kHdmi);
  // The count is read before GetModel, so it covers the two questions for the kind and not the one
  // for the model.
  EXPECT_EQ(host.lookups, 1);
  EXPECT_EQ(signal.GetModel(), "cam");
  EXPECT_EQ(signal.Port(), -1);
}

TEST_F(Links, CablesBecomeSources) {
  host.AddProcessor("ZEMB_PROCESSOR.p", "morvane zav5400", {sigtype::kAudio});
  host.AddProcessor("ZEMB_PROCESSOR.v", "Morvane Zav5400", {sigtype::kVideo});
  const auto dvs = Add("ZEMB_DVS.d", restype::kDvs, {}, {Out(1, {1})});
  const auto node = Add("ZEMB_MATRIX.m", restype::kMatrix, {}, {});
  SPathPortSet sources;
  // The signal's cable port 5 becomes -1, and the DVS cable's -1 becomes 1, the number of that
  // node's one output. ZEMB_MATRIX.later is kept though the graph has no such node yet. The cable
  // of type 0 and the one with an empty name give no source.
  AddConnectionSources({{"ZEMB_SIGNAL.s", restype::kSignal, 5},
                        {"ZEMB_DVS.d", restype::kDvs, -1},
                        {"ZEMB_MATRIX.later", restype::kMatrix, 3},
                        {"ZEMB_MATRIX.x", 0, 2},
                        {"", restype::kMatrix, 2}},
                       *node, false, sources);
  std::vector<std::string> texts;
  for (const spath_port& source : sources) texts.push_back(source.Name() + ":" + std::to_string(source.Port()));
  EXPECT_EQ(texts, (std::vector<std::string>{"ZEMB_DVS.d:1", "ZEMB_MATRIX.later:3", "ZEMB_SIGNAL.s:-1"}));
  EXPECT_TRUE(sources.begin()->IsDevice(dvs.get()));

  // An audio or EP input fed from a high port of an audio processor takes the processor's audio twin.
  struct Case {
    const char* processor;
    std::int32_t port;
    bool audioOrEp;
    const char* source;
  };
  // 10 and 0x20A share the low byte 0x0A, and both lead to 61706, which is 0xF10A. Port 8 stays
  // with the processor, as does port 10 when the input is not audio or EP, or when the processor
  // carries video.
  const Case cases[] = {
      {"ZEMB_PROCESSOR.p", 10, true, "Audio|ZEMB_PROCESSOR.p:61706"},
      {"ZEMB_PROCESSOR.p", 0x20A, true, "Audio|ZEMB_PROCESSOR.p:61706"},
      {"ZEMB_PROCESSOR.p", 8, true, "ZEMB_PROCESSOR.p:8"},
      {"ZEMB_PROCESSOR.p", 10, false, "ZEMB_PROCESSOR.p:10"},
      {"ZEMB_PROCESSOR.v", 10, true, "ZEMB_PROCESSOR.v:10"},
  };
  for (const Case& c : cases) {
    SPathPortSet found;
    AddConnectionSources({{c.processor, restype::kProcessor, c.port}}, *node, c.audioOrEp, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found.begin()->Name() + ":" + std::to_string(found.begin()->Port()), c.source) << c.port;
  }
  SPathPortSet twin;
  AddConnectionSources({{"ZEMB_PROCESSOR.p", restype::kProcessor, 10}}, *node, true, twin);
  EXPECT_EQ(twin.begin()->GetType(), restype::kMatrix);  // the twin is a matrix until it exists
  // The twin itself keeps its cable to the processor.
  const auto audioTwin = Add("AUDIO|zemb_processor.p", restype::kMatrix, {}, {});
  SPathPortSet own;
  AddConnectionSources({{"ZEMB_PROCESSOR.p", restype::kProcessor, 10}}, *audioTwin, true, own);
  EXPECT_EQ(own.begin()->Name(), "ZEMB_PROCESSOR.p");
}

TEST_F(Links, VisitingSourcesDropsThoseWhoseNodeWentAway) {
  Add("ZEMB_MATRIX.up", restype::kMatrix, {}, {Out(1, {1})});
  Add("ZEMB_MATRIX.gone", restype::kMatrix, {}, {Out(1, {1})});
  // The cable port 0x1001 becomes output 1 on the matrix source, and the signal's port 3 becomes
  // -1, as the texts below show.
  const auto node = Add("ZEMB_MATRIX.down", restype::kMatrix,
                        {In(1, {1}, {{"ZEMB_MATRIX.up", 0x1001, 1}, {"ZEMB_MATRIX.gone", 0x1001, 1},
                                     {"ZEMB_SIGNAL.s", 3, -1}})},
                        {});
  graph.RemoveDevice("ZEMB_MATRIX.gone");
  std::vector<std::string> visited;
  inport_link_channel* input = node->FindInLink(1);
  // Returning false goes on to the next source; returning true, as in the second visit, ends the
  // visit, so one name is recorded there.
  input->ForEachSource([&](const spath_port& source) {
    visited.push_back(source.Name());
    return false;
  });
  EXPECT_EQ(visited, (std::vector<std::string>{"ZEMB_MATRIX.up", "ZEMB_SIGNAL.s"}));
  // The visit changes the set itself: the source of the removed node is gone from it, not merely
  // passed over.
  EXPECT_EQ(SourcesOf(*node, 1), (std::vector<std::string>{"ZEMB_MATRIX.up:1", "ZEMB_SIGNAL.s:-1"}));
  visited.clear();
  input->ForEachSource([&](const spath_port& source) {
    visited.push_back(source.Name());
    return true;
  });
  EXPECT_EQ(visited.size(), 1u);
}

// A search that comes back to an input while visiting it: the inner visit finds the missing source and the
// outer one goes on over the same sources in the same order; the missing source goes when both are done.
TEST_F(Links, AVisitWithinAVisitOfTheSameInputSeesEverySourceOnce) {
  for (const char* name : {"ZEMB_MATRIX.a", "ZEMB_MATRIX.b", "ZEMB_MATRIX.c", "ZEMB_MATRIX.d"}) {
    Add(name, restype::kMatrix, {}, {Out(1, {1})});
  }
  const auto node = Add("ZEMB_MATRIX.down", restype::kMatrix,
                        {In(1, {1}, {{"ZEMB_MATRIX.a", 0x1001, 1}, {"ZEMB_MATRIX.b", 0x1001, 1},
                                     {"ZEMB_MATRIX.c", 0x1001, 1}, {"ZEMB_MATRIX.d", 0x1001, 1}})},
                        {});
  graph.RemoveDevice("ZEMB_MATRIX.b");
  inport_link_channel* input = node->FindInLink(1);
  std::vector<std::string> outer, inner;
  input->ForEachSource([&](const spath_port& source) {
    outer.push_back(source.Name());
    // The outer visit records a, passes b and is at c when the size reaches 2. There the inner
    // visit runs through a, c and d, and the outer one ends with d. At d the size is 3, so the
    // inner visit runs once.
    if (outer.size() == 2) {  // past the missing source
      input->ForEachSource([&](const spath_port& again) {
        inner.push_back(again.Name());
        return false;
      });
    }
    return false;
  });
  EXPECT_EQ(inner, (std::vector<std::string>{"ZEMB_MATRIX.a", "ZEMB_MATRIX.c", "ZEMB_MATRIX.d"}));
  EXPECT_EQ(outer, inner);
  EXPECT_EQ(SourcesOf(*node, 1), (std::vector<std::string>{"ZEMB_MATRIX.a:1", "ZEMB_MATRIX.c:1", "ZEMB_MATRIX.d:1"}));
}

}  // namespace
