// The exclusions of the multi-signal nodes for a request of one signal: taken from the nodes the graph
// watches, they must equal a look at every node of the multi-signal map, while routes are occupied and
// released, while a search holds hops, and after the graph changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "search_fakes.h"
#include "spathgraph/candidate_enumeration.h"
#include "spathgraph/search_hop.h"
#include "spathgraph/stage_joining.h"

namespace spathgraph_multi_signal_seed_test {

using Texts = std::vector<std::string>;

// An input-port rule that counts the sources on each input, as the IP-video rules do; an input takes
// several signals when it carries IP video.
class SourceCountingRule : public ScriptedInportRule {
 public:
  std::int32_t OccupyRoute(std::int32_t in, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater& source) override {
    return ++sources[in][source.GetName()];
  }
  std::int32_t ReleaseRoute(std::int32_t in, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater& source) override {
    auto& port = sources[in];
    const auto found = port.find(source.GetName());
    if (found == port.end()) return -1;
    const std::int32_t left = --found->second;
    if (left <= 0) port.erase(found);
    return std::max(left, 0);
  }
  std::int32_t GetInportCount(std::int32_t, const NumberSet& kinds) override {
    return kinds.count(sigtype::kIpVideo) ? 4 : 1;
  }
  std::int32_t GetPortSourceCount(std::int32_t port) override {
    const auto found = sources.find(port);
    return found == sources.end() ? 0 : static_cast<std::int32_t>(found->second.size());
  }

  std::map<std::int32_t, std::map<std::string, std::int32_t>> sources;
};

struct Exclusions {
  SPathNodeSet dead;
  SPathNodePortSet busy;
  SPathNodePortSet inputs;

  // "dead:<node>", "busy:<node>:<port>", "input:<node>:<port>", sorted.
  Texts Describe() const {
    Texts texts;
    const auto name = [](const CSPathDevice* node) { return node ? node->name : std::string("(none)"); };
    for (const CSPathDevice* node : dead) texts.push_back("dead:" + name(node));
    for (const SPathNodePort& pair : busy) texts.push_back("busy:" + name(pair.node) + ":" + std::to_string(pair.port));
    for (const SPathNodePort& pair : inputs) {
      texts.push_back("input:" + name(pair.node) + ":" + std::to_string(pair.port));
    }
    std::sort(texts.begin(), texts.end());
    return texts;
  }
};

SPATH_ROAD Road(const std::string& signal, const std::string& node, std::int32_t type, std::int32_t in,
                std::int32_t out, const std::string& sink, std::int32_t sinkPort, std::int32_t kind = sigtype::kHdmi) {
  SPATH_ROAD road;
  road.src = {signal, restype::kSignal, -1, kind, ""};
  road.routing = {{node, type, in, kind, out, kind, ""}};
  road.dest = {sink, restype::kMDevice, sinkPort, kind, ""};
  return road;
}

class MultiSignalSeedTest : public SearchTest {
 protected:
  void SetUp() override {
    SearchTest::SetUp();
    host.AddSignal("S", sigtype::kHdmi);
    host.AddSignal("T", sigtype::kHdmi);
    // A decollator with two outputs, and one without any (which a request of one signal never takes).
    Decollator("D", 2);
    Decollator("E", 0);
    // M takes several signals on its IP-video input 1; P shares M's rule but takes one signal on each input,
    // as a processor's splitter shares the processor's rule.
    AddNode(graph, {"M", restype::kMatrix, "", {In(1, {sigtype::kIpVideo}, {FromSignal("S"), FromSignal("T")})},
                    {Out(1, {sigtype::kHdmi})}, rule});
    AddNode(graph, {"P", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {FromSignal("S"), FromSignal("T")})},
                    {Out(1, {sigtype::kHdmi})}, rule});
    AddNode(graph, {"W", restype::kMDevice, "",
                    {In(1, {sigtype::kHdmi}, {From("D", 1)}), In(2, {sigtype::kHdmi}, {From("P", 1)})}, {}});
    AddNode(graph, {"V", restype::kMDevice, "", {In(1, {sigtype::kHdmi}, {From("D", 2)})}, {}});
  }

  void Decollator(const std::string& name, std::int32_t outputs) {
    NodeRecipe recipe{name, restype::kNDecollator, "", {}, {}};
    recipe.inputs = {In(1, {sigtype::kHdmi}, {FromSignal("S")}), In(2, {sigtype::kHdmi}, {FromSignal("T")})};
    for (std::int32_t o = 1; o <= outputs; ++o) recipe.outputs.push_back(Out(o, {sigtype::kHdmi}));
    AddNode(graph, recipe);
  }

  // A look at every node of the multi-signal map, as a request of several signals still takes.
  Exclusions FromEveryNode() {
    Exclusions all;
    for (const auto& [name, node] : graph.MultiSignalDevices()) {
      if (!node || node->disabled) {
        if (node) all.dead.insert(node.get());
        continue;
      }
      ClassifyMultiSignalNode(*node, 1, all.dead, all.busy, all.inputs);
    }
    return all;
  }
  Exclusions Seeded() {
    Exclusions seeded;
    SeedMultiSignalExclusions(graph, 1, seeded.dead, seeded.busy, seeded.inputs);
    return seeded;
  }

  std::shared_ptr<SourceCountingRule> rule = std::make_shared<SourceCountingRule>();
};

// Each step changes the graph or its routes, then the seeded exclusions must be what a look at every node
// gives (shown, so that every step is seen to change something).
TEST_F(MultiSignalSeedTest, SeededExclusionsFollowEveryChange) {
  const SPATH_ROAD viaD1 = Road("S", "D", restype::kNDecollator, 1, 1, "W", 1);
  const SPATH_ROAD viaD2 = Road("T", "D", restype::kNDecollator, 2, 1, "W", 1);
  const SPATH_ROAD viaPs = Road("S", "P", restype::kMatrix, 1, 1, "W", 2);
  const SPATH_ROAD viaPt = Road("T", "P", restype::kMatrix, 1, 1, "W", 2);
  const SPATH_ROAD viaMs = Road("S", "M", restype::kMatrix, 1, 1, "W", 2, sigtype::kIpVideo);
  const SPATH_ROAD viaMt = Road("T", "M", restype::kMatrix, 1, 1, "W", 2, sigtype::kIpVideo);
  const auto use = [this](const SPATH_ROAD& road) { graph.SetRoutesInUse({road}, nullptr, false); };
  const auto release = [this](const SPATH_ROAD& road) { graph.SetRoutesInUse({road}, nullptr, true); };
  std::vector<std::unique_ptr<SPATH_HOP>> held;
  const auto hold = [&](std::int32_t input) {
    held.push_back(std::make_unique<SPATH_HOP>(graph.FindDevice("D"), 2));
    held.back()->Stamp(input);
  };
  struct Step {
    std::string what;
    std::function<void()> change;
    Texts expected;
  };
  const std::vector<Step> steps{
      {"as built", [] {}, {"dead:E"}},
      {"one input's route on D:1", [&] { use(viaD1); }, {"dead:E"}},
      {"a second input's route on D:1", [&] { use(viaD2); }, {"dead:D", "dead:E"}},
      // A released input keeps its entry (at 0) while the output carries routes.
      {"the second released", [&] { release(viaD2); }, {"dead:D", "dead:E"}},
      {"D:1 free", [&] { release(viaD1); }, {"dead:E"}},
      // Counted at P, the shared rule serves two sources on input 1, which on M takes several signals.
      {"two sources through P", [&] { use(viaPs); use(viaPt); }, {"dead:E", "input:M:1"}},
      {"one of them released", [&] { release(viaPt); }, {"dead:E"}},
      {"P free, two sources through M", [&] { release(viaPs); use(viaMs); use(viaMt); }, {"dead:E", "input:M:1"}},
      {"M free", [&] { release(viaMs); release(viaMt); }, {"dead:E"}},
      {"a search holds D:2 from two inputs", [&] { hold(1); hold(2); }, {"dead:D", "dead:E"}},
      {"the search lets go", [&] { held.clear(); }, {"dead:E"}},
      {"E gets an output", [&] { Decollator("E", 1); }, {}},
      {"D loses its outputs", [&] { Decollator("D", 0); }, {"dead:D"}},
      // The rule M shared is counted again after M has gone.
      {"M removed, two sources through P", [&] { graph.RemoveDevice("M"); use(viaPs); use(viaPt); }, {"dead:D"}},
      {"D removed", [&] { graph.RemoveDevice("D"); }, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const Exclusions all = FromEveryNode();
    EXPECT_EQ(all.Describe(), step.expected);
    const Exclusions seeded = Seeded();
    EXPECT_EQ(seeded.Describe(), all.Describe());
    EXPECT_TRUE(seeded.dead == all.dead);
    EXPECT_TRUE(seeded.busy == all.busy);
    EXPECT_TRUE(seeded.inputs == all.inputs);
  }
}

// A request of several signals still looks at every node: a decollator whose outputs are all too small for
// them is dead although no route ever touched it.
TEST_F(MultiSignalSeedTest, SeveralSignalsLookAtEveryNode) {
  Seeded();  // the watch is current
  Exclusions seeded;
  SeedMultiSignalExclusions(graph, 3, seeded.dead, seeded.busy, seeded.inputs);
  EXPECT_EQ(seeded.Describe(), (Texts{"dead:D", "dead:E"}));
}

// The search itself: a decollator one of whose outputs two routes took for another sink since the last
// search is passed by, and taken again once they are released.
TEST_F(MultiSignalSeedTest, SearchAvoidsADecollatorTakenSinceTheLastSearch) {
  AddNode(graph, {"X", restype::kMDevice, "", {In(1, {sigtype::kHdmi}, {From("P", 1)})}, {}});
  const auto search = [this](const std::string& sink) {
    SPATH_ROAD_LIST routes;
    const RESULT_PAIR result = graph.FindRoute({{"S", 0xFFFFFFFFu, 0}, restype::kSignal}, {{sink, 0, 0}}, false, routes);
    EXPECT_TRUE(result.Succeeded()) << sink;
    return DescribeAll(routes);
  };
  const Texts free = search("W");
  EXPECT_EQ(free, Texts{"S:-1 | D:1>1 | W:1"});
  EXPECT_EQ(search("X"), Texts{"S:-1 | P:1>1 | X:1"});  // the last search before D is taken passes by D

  const SPATH_ROAD_LIST taken{Road("S", "D", restype::kNDecollator, 1, 2, "V", 1),
                              Road("T", "D", restype::kNDecollator, 2, 2, "V", 1)};
  graph.SetRoutesInUse(taken, nullptr, false);
  EXPECT_EQ(search("W"), Texts{"S:-1 | P:1>1 | W:2"});

  graph.SetRoutesInUse(taken, nullptr, true);
  EXPECT_EQ(search("W"), free);
}

}  // namespace spathgraph_multi_signal_seed_test
