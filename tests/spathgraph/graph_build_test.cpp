// Building and updating nodes from descriptions: ports, sources, the IP-video and preview collectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "spathgraph/graph_fixture.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_fakes.h"

namespace {

using Kinds = NumberSet;

template <typename T = SPathMatrix>
std::unique_ptr<MySPathDevice<T>> Device(const std::string& name, std::int32_t type, SPATH_INPUT_LIST inputs,
                                         SPATH_OUTPUT_LIST outputs) {
  auto description = std::make_unique<MySPathDevice<T>>("model", type, name);
  description->ownInputs = std::move(inputs);
  description->ownOutputs = std::move(outputs);
  return description;
}

SPATH_DESCRIPTION_LIST Batch(std::unique_ptr<SPathDevice> a, std::unique_ptr<SPathDevice> b = nullptr) {
  SPATH_DESCRIPTION_LIST batch;
  batch.push_back(std::move(a));
  if (b) batch.push_back(std::move(b));
  return batch;
}

class GraphBuild : public GraphTest {
 protected:
  CSPathDevicePtr Add(std::unique_ptr<SPathDevice> description) {
    const std::string name = description->name;
    graph.AddDevices(Batch(std::move(description)));
    return graph.FindDevice(name);
  }
};

// A build in several batches links every cable to its node once the last batch is in: a cable to a node
// of a later batch, which named it until then, becomes that node's own port; one whose node never came
// keeps its name.
TEST_F(GraphBuild, ABuildInSeveralBatchesLinksEveryCableOnceTheLastIsIn) {
  const auto fedBy = [](const std::string& name, const std::string& feeder) {
    return Batch(Device(name, restype::kMatrix,
                        {In(1, {1}, {{feeder, restype::kMatrix, 1}, {"ZEMB_SIGNAL.s", restype::kSignal, -1}})},
                        {Out(1, {1})}));
  };
  const auto sharesItsNodesName = [&](const std::string& name, const std::string& feeder) {
    for (const spath_port& source : graph.FindDevice(name)->FindInLink(1)->sources) {
      if (source.Name() != feeder) continue;
      const auto node = graph.FindDevice(feeder);
      return node && &source.Name() == node->SharedName().get();
    }
    ADD_FAILURE() << name << " has no cable from " << feeder;
    return false;
  };
  graph.NoteNamedCables();
  graph.UpdateDevices(fedBy("ZEMB_MATRIX.a", "ZEMB_MATRIX.b"), true);
  graph.UpdateDevices(fedBy("ZEMB_MATRIX.c", "ZEMB_MATRIX.gone"), true);
  graph.UpdateDevices(fedBy("ZEMB_MATRIX.b", "ZEMB_MATRIX.a"), true);
  EXPECT_FALSE(sharesItsNodesName("ZEMB_MATRIX.a", "ZEMB_MATRIX.b"));  // named until the build ends
  EXPECT_TRUE(sharesItsNodesName("ZEMB_MATRIX.b", "ZEMB_MATRIX.a"));
  graph.LinkNamedCables();
  EXPECT_TRUE(sharesItsNodesName("ZEMB_MATRIX.a", "ZEMB_MATRIX.b"));
  EXPECT_EQ(SourcesOf(*graph.FindDevice("ZEMB_MATRIX.a"), 1),
            (std::vector<std::string>{"ZEMB_MATRIX.b:1", "ZEMB_SIGNAL.s:-1"}));
  EXPECT_EQ(SourcesOf(*graph.FindDevice("ZEMB_MATRIX.c"), 1),
            (std::vector<std::string>{"ZEMB_MATRIX.gone:1", "ZEMB_SIGNAL.s:-1"}));

  // Without noting, nothing is kept to link: a cable named while no build notes stays named.
  graph.UpdateDevices(fedBy("ZEMB_MATRIX.d", "ZEMB_MATRIX.e"), true);
  graph.UpdateDevices(fedBy("ZEMB_MATRIX.e", "ZEMB_MATRIX.d"), true);
  graph.LinkNamedCables();
  EXPECT_FALSE(sharesItsNodesName("ZEMB_MATRIX.d", "ZEMB_MATRIX.e"));
  const spath_port& named = *graph.FindDevice("ZEMB_MATRIX.d")->FindInLink(1)->sources.begin();
  EXPECT_EQ(named.Device(), graph.FindDevice("ZEMB_MATRIX.e"));  // found by its name when used
}

// The start's one pass over a batch (find or create every node, then configure each) builds what the two
// passes build: a cable to a node later in the batch comes from that node, a name given twice is one node
// that the later description configures.
TEST_F(GraphBuild, OnePassOverABatchBuildsWhatTwoPassesBuild) {
  const auto batch = [](const std::string& tag) {
    SPATH_DESCRIPTION_LIST descriptions;
    descriptions.push_back(Device("ZEMB_MATRIX.a" + tag, restype::kMatrix,
                                  {In(1, {1}, {{"ZEMB_MATRIX.b" + tag, restype::kMatrix, 1}}), In(2, {1})},
                                  {Out(1, {1})}));
    descriptions.push_back(Device("ZEMB_MATRIX.b" + tag, restype::kMatrix,
                                  {In(1, {1}, {{"ZEMB_SIGNAL.s", restype::kSignal, -1}})}, {Out(1, {1})}));
    descriptions.push_back(Device("ZEMB_MATRIX.a" + tag, restype::kMatrix,
                                  {In(1, {1, 7}, {{"ZEMB_MATRIX.b" + tag, restype::kMatrix, 1}})},
                                  {Out(1, {1}), Out(2, {7})}));
    return descriptions;
  };
  graph.UpdateDevices(batch("1"), true);
  const SPATH_DESCRIPTION_LIST twice = batch("2");
  graph.AddMissingDevices(twice);
  graph.AddDevices(twice, true);
  for (const char* name : {"ZEMB_MATRIX.a", "ZEMB_MATRIX.b"}) {
    const auto one = graph.FindDevice(std::string(name) + "1");
    const auto two = graph.FindDevice(std::string(name) + "2");
    ASSERT_TRUE(one && two) << name;
    ASSERT_EQ(one->inputs.size(), two->inputs.size()) << name;
    for (const auto& [port, link] : two->inputs) {
      EXPECT_EQ(one->FindInLink(port)->signalTypes, link.signalTypes) << name << " input " << port;
      ASSERT_EQ(one->FindInLink(port)->sources.size(), link.sources.size()) << name << " input " << port;
      for (auto a = one->FindInLink(port)->sources.begin(), b = link.sources.begin(); b != link.sources.end(); ++a, ++b) {
        EXPECT_EQ(a->Port(), b->Port());
        EXPECT_EQ(a->GetType(), b->GetType());
      }
    }
    ASSERT_EQ(one->outputs.size(), two->outputs.size()) << name;
    for (const auto& [port, link] : two->outputs) {
      EXPECT_EQ(one->GetOutLink(port)->signalTypes, link->signalTypes) << name << " output " << port;
    }
  }
  const auto a = graph.FindDevice("ZEMB_MATRIX.a1");
  EXPECT_EQ(a->inputs.size(), 1u);  // the later description of the name holds
  EXPECT_EQ(a->outputs.size(), 2u);
  EXPECT_TRUE(a->FindInLink(1)->sources.begin()->IsDevice(graph.FindDevice("ZEMB_MATRIX.b1").get()));
}

// A batch finds each name where it is, whatever the order of its names: ascending as at start, falling,
// around and equal to names the graph has; two kinds interleaved. A name the graph has keeps its node, in
// the multi-signal map too.
TEST_F(GraphBuild, OnePassFindsEachNameWhateverTheOrder) {
  const auto kind = [](const std::string& name) {
    return name.starts_with("ZEMB_NDECOLLATOR") ? restype::kNDecollator : restype::kMatrix;
  };
  std::map<std::string, CSPathDevicePtr> before;
  for (const char* name : {"ZEMB_MATRIX.b", "ZEMB_MATRIX.d", "ZEMB_MATRIX.f", "ZEMB_NDECOLLATOR.b",
                           "ZEMB_NDECOLLATOR.d"}) {
    before[name] = Add(Device(name, kind(name), {}, {}));
  }
  SPATH_DESCRIPTION_LIST batch;
  for (const char* name : {"ZEMB_MATRIX.a", "ZEMB_MATRIX.d", "ZEMB_NDECOLLATOR.a", "ZEMB_NDECOLLATOR.b",
                           "ZEMB_MATRIX.e", "ZEMB_MATRIX.c", "ZEMB_MATRIX.g", "ZEMB_NDECOLLATOR.d", "ZEMB_MATRIX.b",
                           "ZEMB_MATRIX.a", "ZEMB_MATRIX.h", "ZEMB_NDECOLLATOR.c", "ZEMB_MATRIX.f"}) {
    batch.push_back(Device(name, kind(name), {In(1, {1})}, {}));
  }
  graph.UpdateDevices(batch, true);
  std::vector<std::string> names;
  for (const auto& [name, node] : graph.Devices()) {
    EXPECT_EQ(name, node->name);
    names.emplace_back(name);
  }
  EXPECT_EQ(names.size(), 2u + 8u + 4u);  // the built-in nodes, matrices a to h, decollators a to d
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  for (const auto& [name, node] : before) EXPECT_EQ(graph.FindDevice(name), node) << name;
  for (const auto& [name, node] : graph.MultiSignalDevices()) EXPECT_EQ(graph.FindDevice(name), node) << name;
  EXPECT_EQ(graph.MultiSignalDevices().size(), 4u);
  for (const auto& [name, node] : graph.Devices()) {
    if (name.starts_with("ZEMB_")) {
      EXPECT_EQ(node->inputs.size(), 1u) << name;
    }
  }
}

// A name finds the node the device list holds under it, through every way nodes come and go.
TEST_F(GraphBuild, EveryNameFindsTheListedNodeAsNodesComeAndGo) {
  const auto expectFindsListed = [&](const std::string& when) {
    for (const auto& [name, node] : graph.Devices()) EXPECT_EQ(graph.FindDevice(name), node) << when << " " << name;
  };
  for (const char* name : {"ZEMB_MATRIX.b", "ZEMB_MATRIX.a", "ZEMB_MATRIX.c"}) Add(Device(name, restype::kMatrix, {}, {}));
  expectFindsListed("added");
  const auto replacement = std::make_shared<CSPathDevice>("ZEMB_MATRIX.a", restype::kMatrix, "other", &graph, true);
  graph.RegisterDevice(replacement);
  EXPECT_EQ(graph.FindDevice("ZEMB_MATRIX.a"), replacement);
  const auto extra = std::make_shared<CSPathDevice>("ZEMB_MATRIX.z", restype::kMatrix, "", &graph, true);
  graph.RegisterDevice(extra);
  graph.RegisterDevice(extra);
  EXPECT_EQ(graph.FindDevice("ZEMB_MATRIX.z"), extra);
  expectFindsListed("registered");
  graph.RemoveDevice("ZEMB_MATRIX.b");
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.b"));
  expectFindsListed("removed");
  Add(Device("ZEMB_MATRIX.b", restype::kMatrix, {}, {}));
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.b"));
  expectFindsListed("added again");
  graph.ClearGraph();
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.a"));
  EXPECT_FALSE(graph.FindDevice("ZEMB_MATRIX.z"));
  Add(Device("ZEMB_MATRIX.a", restype::kMatrix, {}, {}));
  expectFindsListed("after clearing");
  EXPECT_TRUE(graph.FindDevice("ZEMB_MATRIX.a"));
}

TEST_F(GraphBuild, AddingADescriptionTwiceKeepsOneNodeAndItsOutputCounts) {
  const auto first = Add(Device("ZEMB_MATRIX.a", restype::kMatrix, {In(1, {1})}, {Out(1, {1}), Out(2, {1})}));
  const auto link = first->GetOutLink(1);
  link->useCount = 2;
  link->ownerInput = 1;
  const auto second = Add(Device("ZEMB_MATRIX.a", restype::kMatrix, {In(1, {1})}, {Out(1, {1, 7})}));
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->GetOutLink(1), link);
  EXPECT_EQ(link->useCount, 2);
  EXPECT_EQ(link->ownerInput, 1);
  EXPECT_EQ(link->signalTypes, (Kinds{1, 7}));
  // The output the new description leaves out is dropped, and marked for those who still hold it.
  EXPECT_EQ(second->GetOutLink(2), nullptr);
  EXPECT_EQ(graph.Devices().size(), 3u);  // with the two built-in nodes
}

// A batch the graph may take from gives the nodes a copied batch gives: channel records repeated per cable
// add up, the IP-video collector sees the output's kinds, and lists a description does not own (a record's)
// are left whole.
TEST_F(GraphBuild, ATakenBatchBuildsWhatACopiedOneBuilds) {
  const SPATH_INPUT_LIST recordInputs = {In(1, {1, 7}, {{"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                                         In(1, {3}, {{"ZEMB_SIGNAL.t", restype::kSignal, -1}}), In(2, {1})};
  const SPATH_OUTPUT_LIST recordOutputs = {Out(1, {3}, {1, 2}), Out(2, {1, 7}, {2})};
  // update: through UpdateDevices, whose new nodes also take the description's name.
  const auto build = [&](const std::string& name, bool take, bool ownLists, bool update) {
    auto description = Device(name, restype::kMatrix, recordInputs, recordOutputs);
    if (!ownLists) {
      description->inputs = &recordInputs;
      description->outputs = &recordOutputs;
    }
    const SPATH_DESCRIPTION_LIST batch = Batch(std::move(description));
    if (update) {
      graph.UpdateDevices(batch, take);
    } else {
      graph.AddDevices(batch, take);
    }
    return graph.FindDevice(name);
  };
  const auto copied = build("ZEMB_MATRIX.copied", false, true, false);
  for (const auto& [name, ownLists, update] : {std::tuple{"ZEMB_MATRIX.taken", true, false},
                                               std::tuple{"ZEMB_MATRIX.shared", false, false},
                                               std::tuple{"ZEMB_MATRIX.updated", true, true}}) {
    const auto taken = build(name, true, ownLists, update);
    ASSERT_TRUE(copied && taken) << name;
    EXPECT_EQ(taken->name, name);
    ASSERT_EQ(taken->inputs.size(), copied->inputs.size());
    for (const auto& [port, link] : copied->inputs) {
      EXPECT_EQ(taken->FindInLink(port)->signalTypes, link.signalTypes) << "input " << port;
      EXPECT_EQ(SourcesOf(*taken, port), SourcesOf(*copied, port)) << "input " << port;
    }
    ASSERT_EQ(taken->outputs.size(), copied->outputs.size());
    for (const auto& [port, link] : copied->outputs) {
      EXPECT_EQ(taken->GetOutLink(port)->signalTypes, link->signalTypes) << "output " << port;
      EXPECT_EQ(taken->GetOutLink(port)->inputs, link->inputs) << "output " << port;
    }
  }
  EXPECT_EQ(copied->FindInLink(1)->signalTypes, (Kinds{1, 3, 7}));
  EXPECT_EQ(SourcesOf(*graph.FindDevice(kIpVideoNodeName), 1),
            (std::vector<std::string>{"ZEMB_MATRIX.copied:1", "ZEMB_MATRIX.shared:1", "ZEMB_MATRIX.taken:1",
                                      "ZEMB_MATRIX.updated:1"}));
  EXPECT_EQ(recordInputs[0].support, (Kinds{1, 7}));
  EXPECT_EQ(recordOutputs[0].availableinput, (Kinds{1, 2}));
}

// A node without inputs yet takes the inputs a node that had others takes from the same records: repeated
// records of a channel add up, in any order, and the other node's inputs not described again go.
TEST_F(GraphBuild, ANewNodeTakesTheInputsAnOldOneTakes) {
  const SPATH_INPUT_LIST records = {In(3, {1}, {{"ZEMB_SIGNAL.c", restype::kSignal, -1}}),
                                    In(1, {1, 7}, {{"ZEMB_SIGNAL.s", restype::kSignal, -1}}),
                                    In(1, {3}, {{"ZEMB_SIGNAL.t", restype::kSignal, -1}}), In(2, {1}),
                                    In(3, {7}, {{"ZEMB_SIGNAL.d", restype::kSignal, -1}})};
  const auto fresh = Add(Device("ZEMB_MATRIX.new", restype::kMatrix, records, {}));
  const auto old = Add(Device("ZEMB_MATRIX.old", restype::kMatrix, {In(2, {3}), In(9, {1})}, {}));
  Add(Device("ZEMB_MATRIX.old", restype::kMatrix, records, {}));
  ASSERT_EQ(fresh->inputs.size(), 3u);
  ASSERT_EQ(old->inputs.size(), 3u);
  for (const auto& [port, link] : old->inputs) {
    ASSERT_TRUE(fresh->FindInLink(port)) << "input " << port;
    EXPECT_EQ(fresh->FindInLink(port)->signalTypes, link.signalTypes) << "input " << port;
    EXPECT_EQ(SourcesOf(*fresh, port), SourcesOf(*old, port)) << "input " << port;
  }
  EXPECT_EQ(fresh->FindInLink(1)->signalTypes, (Kinds{1, 3, 7}));
  EXPECT_EQ(SourcesOf(*fresh, 3), (std::vector<std::string>{"ZEMB_SIGNAL.c:-1", "ZEMB_SIGNAL.d:-1"}));
}

// A feeder feeds each input of the fed description at the input's own number, besides its cables, just as
// a cable naming the feeder would: from the feeder's node wherever the feeder comes in the batch, whether
// the batch is taken or copied, and as a cable to a name while the feeder has no node.
TEST_F(GraphBuild, AFeederFeedsWhatACableToItFeeds) {
  const SPATH_HEADWATER signal{"ZEMB_SIGNAL.s", restype::kSignal, -1};
  // The fed node's name ends with the tag; the feeder is "F" + tag.
  const auto batch = [&](const std::string& tag, bool cabled, bool feederFirst) {
    auto feeder = Device("F" + tag, restype::kMatrix, {}, {Out(5, {1}), Out(6, {1})});
    const std::string feederName = feeder->name;
    const auto cable = [&](std::int32_t port) {
      return cabled ? std::vector<SPATH_HEADWATER>{signal, {feederName, restype::kMatrix, port}}
                    : std::vector<SPATH_HEADWATER>{signal};
    };
    auto fed = Device(tag, restype::kMatrix, {In(5, {1}, cable(5)), In(6, {1}, cable(6)), In(6, {7})}, {Out(1, {1})});
    if (!cabled) fed->feeder = feeder.get();
    SPATH_DESCRIPTION_LIST descriptions;
    descriptions.push_back(std::move(feederFirst ? feeder : fed));
    descriptions.push_back(std::move(feederFirst ? fed : feeder));
    return descriptions;
  };
  graph.AddDevices(batch("cabled", true, true), false);
  const auto sources = [&](const std::string& tag) {
    std::vector<std::vector<std::string>> all;
    for (std::int32_t port : {5, 6}) {
      std::vector<std::string> texts;
      for (const std::string& text : SourcesOf(*graph.FindDevice(tag), port)) {
        texts.push_back(text == "F" + tag + ":" + std::to_string(port) ? "F" : text);
      }
      all.push_back(texts);
    }
    return all;
  };
  const auto fedByItsFeeder = [&](const std::string& tag) {
    const auto node = graph.FindDevice(tag);
    const auto feeder = graph.FindDevice("F" + tag);
    for (std::int32_t port : {5, 6}) {
      bool found = false;
      for (const spath_port& source : node->FindInLink(port)->sources) found |= source.IsDevice(feeder.get());
      EXPECT_TRUE(found) << tag << " input " << port;
    }
  };
  fedByItsFeeder("cabled");
  EXPECT_EQ(sources("cabled")[0], (std::vector<std::string>{"F", "ZEMB_SIGNAL.s:-1"}));
  for (const auto& [tag, feederFirst, update] : {std::tuple{"updated", true, true}, std::tuple{"after", false, true},
                                                 std::tuple{"added", true, false}}) {
    if (update) {
      graph.UpdateDevices(batch(tag, false, feederFirst), true);
    } else {
      graph.AddDevices(batch(tag, false, feederFirst), true);
    }
    EXPECT_EQ(sources(tag), sources("cabled")) << tag;
    EXPECT_EQ(graph.FindDevice(tag)->FindInLink(6)->signalTypes, (Kinds{1, 7})) << tag;
    fedByItsFeeder(tag);
  }

  // Built alone, before its feeder: the input names the feeder until the feeder's node comes.
  SPATH_DESCRIPTION_LIST alone = batch("alone", false, false);
  const std::unique_ptr<SPathDevice> notYetBuilt = std::move(alone.back());
  alone.pop_back();
  graph.AddDevices(alone, false);
  EXPECT_EQ(SourcesOf(*graph.FindDevice("alone"), 5), (std::vector<std::string>{"Falone:5", "ZEMB_SIGNAL.s:-1"}));
  EXPECT_EQ(graph.FindDevice("Falone"), nullptr);
}

TEST_F(GraphBuild, BuiltInNodesTakeIpVideoAndPreview) {
  const auto ipVideo = graph.FindDevice(kIpVideoNodeName);
  ASSERT_TRUE(ipVideo);
  EXPECT_EQ(ipVideo->type, restype::kMatrix);
  EXPECT_FALSE(ipVideo->realDevice);
  EXPECT_EQ(ipVideo->FindInLink(1)->signalTypes, (Kinds{3}));
  EXPECT_EQ(ipVideo->GetOutLink(1)->signalTypes, (Kinds{3}));
  EXPECT_EQ(ipVideo->GetOutLink(2)->signalTypes, (Kinds{3}));
  // Input 0 lets any IP-video signal in without a cable.
  const inport_link_channel* wildcard = ipVideo->FindInLink(0);
  ASSERT_TRUE(wildcard);
  ASSERT_EQ(wildcard->sources.size(), 1u);
  EXPECT_EQ(wildcard->sources.begin()->MatchMode(), 3);
  EXPECT_EQ(wildcard->sources.begin()->GetSignalType(), 3);

  const auto root = graph.FindDevice(kPreviewRootName);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->type, restype::kPreview);
  EXPECT_FALSE(root->realDevice);
  EXPECT_EQ(root->FindInLink(1)->signalTypes, (Kinds{3}));
  EXPECT_EQ(root->GetOutLink(1)->signalTypes, (Kinds{3}));
  EXPECT_EQ(root, graph.PreviewRoot());
}

TEST_F(GraphBuild, UncabledIpVideoInputsJoinTheIpVideoNode) {
  const auto matrix = Add(Device("ZEMB_MATRIX.m", restype::kMatrix,
                                 {In(1, {3}), In(2, {3}, {{"", restype::kSignal, -1}}), In(3, {1})}, {}));
  EXPECT_EQ(SourcesOf(*matrix, 1), (std::vector<std::string>{"?IpVideo?:1"}));
  // An empty cable entry, as the channel editor leaves it, is no cable.
  EXPECT_EQ(SourcesOf(*matrix, 2), (std::vector<std::string>{"?IpVideo?:1"}));
  EXPECT_TRUE(SourcesOf(*matrix, 3).empty());
  EXPECT_TRUE(matrix->hasIpVideoInput);

  const auto preview = Add(Device<SPathSwitchDevice>("ZEMB_PREVIEW.p", restype::kPreview, {In(1, {3})}, {}));
  EXPECT_EQ(SourcesOf(*preview, 1), (std::vector<std::string>{"?IpVideo?:2"}));

  auto refused = Device("ZEMB_MATRIX.r", restype::kMatrix, {In(1, {3})}, {});
  auto rule = std::make_shared<FakeInportRule>();
  rule->enabled = false;
  refused->rule = rule;
  const auto node = Add(std::move(refused));
  EXPECT_TRUE(SourcesOf(*node, 1).empty());
  EXPECT_TRUE(node->hasIpVideoInput);
}

TEST_F(GraphBuild, QundaAndAppInputsGetBothWildcards) {
  const auto node = Add(Device("ZEMB_MATRIX.q", restype::kMatrix, {In(1, {17, 18})}, {}));
  const inport_link_channel* input = node->FindInLink(1);
  ASSERT_EQ(input->sources.size(), 2u);
  std::set<std::int32_t> modes;
  for (const spath_port& source : input->sources) modes.insert(source.MatchMode());
  EXPECT_EQ(modes, (std::set<std::int32_t>{1, 2}));
}

// An AUDIO or EP input cabled to an audio processor's port above 8 is fed by the processor's audio twin;
// other inputs on the same cable by the processor itself.
TEST_F(GraphBuild, AudioAndEpInputsTakeAnAudioProcessorsTwin) {
  host.AddProcessor("ZEMB_PROCESSOR.p", "Morvane Zav5400", {1, sigtype::kAudio});
  const SPATH_HEADWATER cable{"ZEMB_PROCESSOR.p", restype::kProcessor, 9};
  const auto matrix = Add(Device("ZEMB_MATRIX.a", restype::kMatrix,
                                 {In(1, {sigtype::kAudio}, {cable}), In(2, {sigtype::kEp}, {cable}),
                                  In(3, {sigtype::kHdmi}, {cable}), In(4, {sigtype::kHdmi, sigtype::kAudio}, {cable})},
                                 {}));
  const std::string twin = MakeAudioNodeName("ZEMB_PROCESSOR.p") + ":" + std::to_string(0xF109);
  for (const auto& [port, source] : {std::pair{1, twin}, std::pair{2, twin},
                                     std::pair{3, std::string("ZEMB_PROCESSOR.p:9")}, std::pair{4, twin}}) {
    EXPECT_EQ(SourcesOf(*matrix, port), std::vector<std::string>{source}) << "input " << port;
  }
}

TEST_F(GraphBuild, EpInputsMarkMatricesAndDecollatorsOnly) {
  EXPECT_TRUE(Add(Device("ZEMB_MATRIX.e", restype::kMatrix, {In(1, {21})}, {}))->hasEpInput);
  EXPECT_TRUE(Add(Device("ZEMB_NDECOLLATOR.e", restype::kNDecollator, {In(1, {21})}, {}))->hasEpInput);
  EXPECT_FALSE(Add(Device("ZEMB_DISTRIBUTOR.e", restype::kDistributor, {In(1, {21})}, {}))->hasEpInput);
}

TEST_F(GraphBuild, IpVideoOutputsJoinAndLeaveTheIpVideoNode) {
  const auto ipVideo = graph.IpVideoNode();
  Add(Device("ZEMB_MATRIX.box", restype::kMatrix, {}, {Out(1, {3}), Out(2, {3}), Out(3, {1})}));
  EXPECT_EQ(SourcesOf(*ipVideo, 1), (std::vector<std::string>{"ZEMB_MATRIX.box:1", "ZEMB_MATRIX.box:2"}));
  const auto dropped = graph.FindDevice("ZEMB_MATRIX.box")->GetOutLink(2);
  // Output 1 stops carrying IP video, output 2 goes.
  Add(Device("ZEMB_MATRIX.box", restype::kMatrix, {}, {Out(1, {1}), Out(3, {1})}));
  EXPECT_TRUE(SourcesOf(*ipVideo, 1).empty());
  EXPECT_TRUE(dropped->detached);
}

// The links a node gets at once share a heap block: each output still has a link of its own, and a link
// held by a route outlives its node's outputs, the node and the rest of the block.
TEST_F(GraphBuild, OutputsMadeTogetherKeepLinksOfTheirOwn) {
  for (const std::size_t count : {2u, 3u, 8u, 9u, 12u}) {
    SCOPED_TRACE(count);
    SPATH_OUTPUT_LIST outputs;
    for (std::size_t port = 1; port <= count; ++port) outputs.push_back(Out(static_cast<std::int32_t>(port), {1}));
    const auto matrix = Add(Device("ZEMB_MATRIX.many", restype::kMatrix, {}, outputs));
    std::set<const dynamic_outport_link*> links;
    for (const auto& [port, link] : matrix->outputs) {
      link->useCount = port;
      links.insert(link.get());
    }
    EXPECT_EQ(links.size(), count);
    for (const auto& [port, link] : matrix->outputs) EXPECT_EQ(link->useCount, port);
    const auto held = matrix->GetOutLink(2);
    Add(Device("ZEMB_MATRIX.many", restype::kMatrix, {}, {Out(1, {1}), Out(99, {1})}));  // 2 goes, 99 is new
    EXPECT_TRUE(held->detached);
    EXPECT_EQ(matrix->GetOutLink(99)->useCount, 0);
    graph.RemoveDevice("ZEMB_MATRIX.many");
    EXPECT_EQ(held->useCount, 2);
    EXPECT_EQ(held->signalTypes, (Kinds{1}));
  }
}

TEST_F(GraphBuild, PreviewDevicesFeedThePreviewRootByTheirInputs) {
  const auto root = graph.PreviewRoot();
  Add(Device<SPathSwitchDevice>("ZEMB_PREVIEW.q", restype::kPreview, {In(1, {1}), In(2, {17})}, {Out(7, {1})}));
  Add(Device<SPathSwitchDevice>("ZEMB_PREVIEW.n", restype::kPreview, {In(1, {1}, {{"ZEMB_SIGNAL.s", 3, -1}})}, {}));
  Add(Device<SPathSwitchDevice>("ZEMB_PREVIEW.o", restype::kPreview, {In(1, {1})}, {}));
  EXPECT_EQ(SourcesOf(*root, 1), (std::vector<std::string>{"ZEMB_PREVIEW.q:1"}));
  EXPECT_EQ(SourcesOf(*root, 1000), (std::vector<std::string>{"ZEMB_PREVIEW.n:1"}));
  EXPECT_EQ(SourcesOf(*root, 5000), (std::vector<std::string>{"ZEMB_PREVIEW.o:1"}));
  // A preview device has its one output whatever its description says.
  const auto preview = graph.FindDevice("ZEMB_PREVIEW.q");
  EXPECT_EQ(preview->outputs.size(), 1u);
  EXPECT_EQ(preview->GetOutLink(1)->signalTypes, (Kinds{3}));
}

TEST_F(GraphBuild, CallbacksComeFromTheDescriptionOrStay) {
  static int connects = 0;
  auto described = Device("ZEMB_MATRIX.c", restype::kMatrix, {In(1, {1})}, {Out(1, {1})});
  described->connect = [](const std::string&, std::int32_t, std::int32_t, std::int32_t, SPATH_CALLBACK_CONTEXT*) {
    ++connects;
  };
  const auto node = Add(std::move(described));
  Add(Device("ZEMB_MATRIX.c", restype::kMatrix, {In(1, {1})}, {Out(1, {1})}));  // gives no connect
  node->connect(node->name, 1, 1, 1, nullptr);
  EXPECT_EQ(connects, 1);

  // A unit interface described without its own class answers one route per input.
  auto unitInterface = std::make_unique<MySPathDevice<SPathCubeInterface>>("", "INTERFACE|u");
  unitInterface->ownInputs = {In(0x105, {7})};
  unitInterface->capability = [](const std::string&, std::int32_t) { return 2; };
  unitInterface->inputCheck = [](const std::string&, const NumberSet& ports, bool isInput) {
    return isInput ? ports : NumberSet{};
  };
  const auto interfaceNode = Add(std::move(unitInterface));
  EXPECT_EQ(interfaceNode->outputCount(interfaceNode->name, 0x105), 2);
  EXPECT_TRUE(interfaceNode->FindInLink(0x105)->portFlag);
  Add(Device<SPathSwitchDevice>("INTERFACE|u", restype::kUnitInterface, {In(0x105, {7})}, {}));
  EXPECT_EQ(interfaceNode->outputCount(interfaceNode->name, 0x105), 1);
  EXPECT_FALSE(interfaceNode->FindInLink(0x105)->portFlag);
}

// A node's port flags come from one question for all its ports, as they came from one per port: every port
// described is asked once however many records name it, in a build as at start and on a change, and a port
// asked again without its flag loses it.
TEST_F(GraphBuild, PortFlagsAreAskedForAllThePortsOfANodeAtOnce) {
  static std::vector<std::pair<NumberSet, bool>> asked;
  asked.clear();
  // Odd ports carry several routes.
  const SPathPortFlagCallback oddPorts = [](const std::string&, const NumberSet& ports, bool isInput) {
    asked.emplace_back(ports, isInput);
    NumberSet odd;
    for (const std::int32_t port : ports) {
      if (port % 2 != 0) odd.insert(port);
    }
    return odd;
  };
  const auto describe = [&](const std::string& name, const SPATH_OUTPUT_LIST& outputs) {
    auto loop =
        Device<SPathCubeLoop>(name, restype::kUnitLoop, {In(0x101, {1}), In(0x101, {3}), In(0x102, {1})}, outputs);
    loop->outputCheck = oddPorts;
    auto unitInterface =
        Device<SPathCubeInterface>("INTERFACE|" + name, restype::kUnitInterface,
                                   {In(0x103, {1}), In(0x102, {1}), In(0x103, {7})}, {Out(0x101, {1})});
    unitInterface->inputCheck = oddPorts;
    return Batch(std::move(unitInterface), std::move(loop));
  };
  const auto expectFlags = [&](const std::string& name, const std::vector<std::int32_t>& outputs) {
    const auto loop = graph.FindDevice(name);
    const auto unitInterface = graph.FindDevice("INTERFACE|" + name);
    ASSERT_TRUE(loop && unitInterface);
    EXPECT_TRUE(unitInterface->FindInLink(0x103)->portFlag);
    EXPECT_FALSE(unitInterface->FindInLink(0x102)->portFlag);
    EXPECT_FALSE(loop->FindInLink(0x101)->portFlag) << "a loop's inputs are not asked";
    ASSERT_EQ(loop->outputs.size(), outputs.size());
    for (const std::int32_t port : outputs) EXPECT_EQ(loop->GetOutLink(port)->portFlag, port % 2 != 0) << port;
  };
  const std::vector<std::pair<NumberSet, bool>> once = {{{0x102, 0x103}, true}, {{0x05, 0x104, 0x105}, false}};

  graph.UpdateDevices(describe("LOOP|u", {Out(0x105, {1}), Out(0x104, {1}), Out(0x05, {1}), Out(0x105, {3})}), true);
  expectFlags("LOOP|u", {0x05, 0x104, 0x105});
  EXPECT_EQ(asked, once);

  asked.clear();
  graph.AddDevices(describe("LOOP|v", {Out(0x105, {1}), Out(0x104, {1}), Out(0x05, {1})}));
  expectFlags("LOOP|v", {0x05, 0x104, 0x105});
  EXPECT_EQ(asked, once);

  // A change: output 0x105 becomes 0x106, which is asked and not flagged.
  asked.clear();
  graph.AddDevices(describe("LOOP|v", {Out(0x106, {1}), Out(0x104, {1}), Out(0x05, {1})}));
  expectFlags("LOOP|v", {0x05, 0x104, 0x106});
  EXPECT_EQ(asked, (std::vector<std::pair<NumberSet, bool>>{{{0x102, 0x103}, true}, {{0x05, 0x104, 0x106}, false}}));
}

// A node shares its description's model rather than copying it: a stored model may hold megabytes.
TEST_F(GraphBuild, ANodeSharesItsDescriptionsModel) {
  for (const bool update : {false, true}) {
    const std::string name = update ? "ZEMB_MATRIX.updated" : "ZEMB_MATRIX.added";
    auto description = Device(name, restype::kMatrix, {In(1, {1})}, {Out(1, {1})});
    description->model = std::string(1000, 'm');
    const SharedText model = description->model;
    SPATH_DESCRIPTION_LIST batch = Batch(std::move(description));
    if (update) {
      graph.UpdateDevices(batch, true);
    } else {
      graph.AddDevices(batch, true);
    }
    batch.clear();
    const auto node = graph.FindDevice(name);
    ASSERT_TRUE(node) << name;
    EXPECT_EQ(&node->model.str(), &model.str()) << name;
  }
}

TEST_F(GraphBuild, ReconfiguringWithoutInputsKeepsThePortsAndClearsTheFlags) {
  const auto node = Add(Device("ZEMB_MATRIX.f", restype::kMatrix, {In(1, {3, 21})}, {}));
  EXPECT_TRUE(node->hasIpVideoInput);
  EXPECT_TRUE(node->hasEpInput);
  auto withoutInputs = Device("ZEMB_MATRIX.f", restype::kMatrix, {}, {});
  withoutInputs->inputs = nullptr;
  Add(std::move(withoutInputs));
  EXPECT_TRUE(node->FindInLink(1));
  EXPECT_FALSE(node->hasIpVideoInput);
  EXPECT_FALSE(node->hasEpInput);
}

TEST_F(GraphBuild, InputsGoneFromTheDescriptionAreDropped) {
  const auto node = Add(Device("ZEMB_MATRIX.g", restype::kMatrix, {In(1, {1}), In(2, {1})}, {}));
  Add(Device("ZEMB_MATRIX.g", restype::kMatrix, {In(2, {1})}, {}));
  EXPECT_FALSE(node->FindInLink(1));
  EXPECT_TRUE(node->FindInLink(2));
}

// A channel with several cables may be described as one record per cable: the port keeps every cable, and
// a later configuration starts the port afresh.
TEST_F(GraphBuild, RecordsOfOneChannelAddUpToOnePort) {
  const auto node = Add(Device("ZEMB_MDEVICE.d", restype::kMDevice,
                               {In(3, {6}, {{"ZEMB_MATRIX.a", restype::kMatrix, 1}}),
                                In(3, {6}, {{"ZEMB_MATRIX.b", restype::kMatrix, 2}})},
                               {}));
  EXPECT_EQ(SourcesOf(*node, 3), (std::vector<std::string>{"ZEMB_MATRIX.a:1", "ZEMB_MATRIX.b:2"}));
  Add(Device("ZEMB_MDEVICE.d", restype::kMDevice, {In(3, {6}, {{"ZEMB_MATRIX.b", restype::kMatrix, 2}})}, {}));
  EXPECT_EQ(SourcesOf(*node, 3), std::vector<std::string>{"ZEMB_MATRIX.b:2"});
}

TEST_F(GraphBuild, InputRulesGiveCapacityAndMultiSignalMembership) {
  auto rule = std::make_shared<FakeInportRule>();
  rule->maxCount = 4;
  rule->multiSignalChannels = {2};
  auto description = Device("ZEMB_PROCESSOR.x", restype::kProcessor, {In(1, {1}), In(2, {1})}, {});
  description->rule = rule;
  const auto node = Add(std::move(description));
  EXPECT_EQ(node->FindInLink(1)->capacity, 4);
  EXPECT_TRUE(node->hasMultiSignalInput);
  EXPECT_TRUE(graph.MultiSignalDevices().count("ZEMB_PROCESSOR.x"));
  // When the input that carried several signals goes, so does the node's place among them.
  Add(Device("ZEMB_PROCESSOR.x", restype::kProcessor, {In(1, {1})}, {}));
  EXPECT_FALSE(node->hasMultiSignalInput);
  EXPECT_FALSE(graph.MultiSignalDevices().count("ZEMB_PROCESSOR.x"));
  // Decollator kinds are there for good.
  Add(Device("ZEMB_NDECOLLATOR.d", restype::kNDecollator, {In(1, {1})}, {}));
  EXPECT_TRUE(graph.MultiSignalDevices().count("ZEMB_NDECOLLATOR.d"));
}

TEST_F(GraphBuild, RemovingANodeDisablesItAndDropsItFromEveryMap) {
  auto rule = std::make_shared<FakeInportRule>();
  rule->multiSignalChannels = {1};
  auto description = Device("ZEMB_MATRIX.multi", restype::kMatrix, {In(1, {1})}, {Out(1, {1})});
  description->rule = rule;
  const auto multi = Add(std::move(description));
  const auto decollator = Add(Device("ZEMB_NDECOLLATOR.d", restype::kNDecollator, {In(1, {1})}, {}));
  for (const auto& node : {multi, decollator}) {
    EXPECT_EQ(graph.RemoveDevice(node->name), (RESULT_PAIR{0, 0x80001}));
    EXPECT_TRUE(node->disabled);
    EXPECT_FALSE(graph.FindDevice(node->name));
    EXPECT_FALSE(graph.MultiSignalDevices().count(node->name));
    EXPECT_EQ(graph.RemoveDevice(node->name), (RESULT_PAIR{0, 0x80001}));
  }
  // A port that still holds the removed node sees no output link; a new node of the name is a new node.
  const spath_port port(1, multi);
  EXPECT_EQ(port.GetLink(), nullptr);
  const auto again = Add(Device("ZEMB_MATRIX.multi", restype::kMatrix, {}, {Out(1, {1})}));
  EXPECT_NE(again, multi);
  EXPECT_FALSE(again->disabled);
}

TEST_F(GraphBuild, ANodeEnteredAgainUnderItsNameIsKeyedByTheNewNode) {
  // The maps' keys view their nodes' names: when a node of the same name takes the place, the entry must
  // not keep viewing the name of the node it replaced, which is gone once nothing else holds it.
  const std::string name = "ZEMB_NDECOLLATOR.d";
  std::weak_ptr<CSPathDevice> replaced = Add(Device(name, restype::kNDecollator, {In(1, {1})}, {}));
  const auto node = std::make_shared<CSPathDevice>(name, restype::kNDecollator, "", &graph, true);
  graph.RegisterDevice(node);
  EXPECT_TRUE(replaced.expired());
  for (const auto* map : {&graph.Devices(), &graph.MultiSignalDevices()}) {
    const auto entry = map->find(name);
    ASSERT_NE(entry, map->end());
    EXPECT_EQ(entry->second, node);
    EXPECT_EQ(entry->first.data(), node->name.data());
    EXPECT_EQ(entry->first, name);
  }
  EXPECT_EQ(graph.FindDevice(name), node);
}

TEST_F(GraphBuild, ClearingLeavesNoBuiltInNodeToFind) {
  graph.ClearGraph();
  EXPECT_FALSE(graph.FindDevice(kIpVideoNodeName));
  EXPECT_FALSE(graph.FindDevice(kPreviewRootName));
  EXPECT_TRUE(graph.Devices().empty());
  // A new start makes both again.
  graph.Init(host.Lookup());
  EXPECT_TRUE(graph.FindDevice(kIpVideoNodeName));
  EXPECT_TRUE(graph.FindDevice(kPreviewRootName));
}

TEST_F(GraphBuild, SignalDescriptionsGiveOneOutput) {
  const auto signal = Add(std::make_unique<SPathSignal>("ZEMB_SIGNAL.s", "cam", 7));
  EXPECT_EQ(signal->type, restype::kSignal);
  EXPECT_EQ(signal->GetOutLink(-1)->signalTypes, (Kinds{7}));
  // A cable from a node that is a signal names its one output.
  const auto matrix = Add(Device("ZEMB_MATRIX.m", restype::kMatrix, {In(1, {7}, {{"ZEMB_SIGNAL.s", 0x1001, 4}})}, {}));
  EXPECT_EQ(SourcesOf(*matrix, 1), (std::vector<std::string>{"ZEMB_SIGNAL.s:-1"}));
}

TEST_F(GraphBuild, LaterRulesOfAModelReplaceEarlierOnes) {
  const auto first = std::make_shared<FakeDeviceRule>("Box");
  const auto second = std::make_shared<FakeDeviceRule>("Box");
  const auto other = std::make_shared<FakeDeviceRule>("box");
  graph.RegisterRules({first, nullptr, other, second, std::make_shared<FakeDeviceRule>("")});
  EXPECT_EQ(graph.FindDeviceRule("Box"), second);
  EXPECT_EQ(graph.FindDeviceRule("box"), other);
  EXPECT_EQ(graph.FindDeviceRule("BOX"), nullptr);
  EXPECT_EQ(graph.FindDeviceRule(""), nullptr);  // a node without a model has no rule
}

}  // namespace
