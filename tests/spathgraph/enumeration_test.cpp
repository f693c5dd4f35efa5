// Which upstream sources a search tries and in which order, and the node tests of the searches.
#include <gtest/gtest.h>

#include "search_fakes.h"
#include "spath_fakes.h"
#include "spathgraph/candidate_enumeration.h"

namespace spathgraph_enumeration_test {

using Names = std::vector<std::string>;

// Turns a candidate list into names in list order, so a test can compare which sources were found
// and their sequence in one step. A wildcard source has an empty name and is written as "*" plus
// its match mode, so match mode 1 reads "*1". The port is not part of the text: two outputs of one
// node give the same name twice.
Names NamesOf(const SPATH_CANDIDATE_LIST& candidates) {
  Names names;
  for (const SPATH_CANDIDATE& candidate : candidates) {
    names.push_back(candidate.source.Name().empty() ? "*" + std::to_string(candidate.source.MatchMode())
                                                    : candidate.source.Name());
  }
  return names;
}

class EnumerationTest : public SearchTest {
 protected:
  CSPathDevicePtr Node(const std::string& name) { return graph.FindDevice(name); }
  // The node has one uncabled HDMI input and one HDMI output, both numbered 1, so other nodes can
  // be cabled to it with From(name, 1). By default it has no model, which keeps it out of reach of
  // a model filter.
  void Plain(const std::string& name, std::int32_t type = restype::kMatrix, const std::string& model = "") {
    AddNode(graph, {name, type, model, {In(1, {sigtype::kHdmi})}, {Out(1, {sigtype::kHdmi})}});
  }
  // The port is an output of the node, and the result holds the sources of the inputs that can
  // feed that output. Each call fills a list of its own, so repeated calls with a changed context
  // can be compared directly.
  SPATH_CANDIDATE_LIST Expand(const std::string& node, std::int32_t port, const SPathEnumeration& context,
                              bool fanOut = false) {
    SPATH_CANDIDATE_LIST candidates;
    ExpandInputs(spath_port(port, Node(node)), context, fanOut, candidates);
    return candidates;
  }
};

// Every bucket in one input: the sources are visited by name, and land by what they are.
TEST_F(EnumerationTest, BucketOrder) {
  // The prefixes a_ to h_ fix the order in which the sources are visited. Since that order differs
  // from the expected one, a result that merely followed the names would fail.
  Plain("a_label", restype::kLabelBox);
  Plain("b_plain");
  Plain("c_used");
  Plain("d_pref");
  Plain("e_usedpref");
  Plain("f_busy");
  Plain("g_filter", restype::kMatrix, "FILTERED");
  // A unit interface whose LOOP input is fed from a preferred node.
  AddNode(graph, {"h_chain", restype::kUnitInterface, "", {In(1, {sigtype::kLoop}, {From("d_pref", 1)})},
                  {Out(1, {sigtype::kHdmi})}});
  std::vector<SPATH_HEADWATER> cables{FromSignal("ZEMB_SIGNAL.s")};
  for (const char* name : {"a_label", "b_plain", "c_used", "d_pref", "e_usedpref", "f_busy", "g_filter", "h_chain"}) {
    cables.push_back(From(name, 1));
  }
  // No cable in the list is a wildcard. The "*1" expected below comes from the input also
  // accepting kQunda; the inputs that take HDMI alone in the other tests yield none.
  AddNode(graph, {"N", restype::kMatrix, "", {In(1, {sigtype::kHdmi, sigtype::kQunda}, cables)}, {Out(1, {sigtype::kHdmi})}});
  // One route on its output puts f_busy ahead of the free sources without excluding it, as N has
  // no rule that limits its input.
  Node("f_busy")->GetOutLink(1)->useCount = 1;

  // e_usedpref is in both sets on purpose: it has to land in front of the nodes that are only
  // preferred or only used.
  const SPathNodeSet used{Node("c_used").get(), Node("e_usedpref").get()};
  const SPathNodeSet preferred{Node("d_pref").get(), Node("e_usedpref").get()};
  const SPathModelFilter filter{"FILTERED"};
  SPathNodeSet none;
  SPathDeadSet dead(none);
  SPathEnumeration context;
  context.enumFlag = true;
  // The context stores addresses, so the sets and the filter must outlive every Expand call that
  // uses it.
  context.enumSet = &preferred;
  context.used = &used;
  context.dead = &dead;
  context.modelFilter = &filter;

  // bucket 0: the interface chained to a preferred node; 1: the wildcard (first try, front), used and
  // preferred; 2: preferred; 3: used; 4: the filtered model; 5: carrying a route (list A), then free
  // ones; 7: label boxes.
  EXPECT_EQ(NamesOf(Expand("N", 1, context)), (Names{"h_chain", "*1", "e_usedpref", "d_pref", "c_used", "g_filter",
                                                     "f_busy", "ZEMB_SIGNAL.s", "b_plain", "a_label"}));
  // After the first try the wildcard goes last but one.
  context.firstTry = false;
  // Index 1 is where the wildcard stood on the first try, so the next candidate has moved up into
  // it. With ten candidates, index 8 is the last place but one.
  EXPECT_EQ(NamesOf(Expand("N", 1, context))[1], "e_usedpref");
  EXPECT_EQ(NamesOf(Expand("N", 1, context))[8], "*1");
  // Without the enumeration flag nothing is preferred.
  context.firstTry = true;
  context.enumFlag = false;
  // d_pref falls back among the free sources behind b_plain, and e_usedpref now counts as used
  // only, following c_used by name. h_chain stays in front even with the flag off.
  EXPECT_EQ(NamesOf(Expand("N", 1, context)), (Names{"h_chain", "*1", "c_used", "e_usedpref", "g_filter", "f_busy",
                                                     "ZEMB_SIGNAL.s", "b_plain", "d_pref", "a_label"}));
}

TEST_F(EnumerationTest, IpVideoInputsPutLaterSourcesInFront) {
  Plain("x");
  Plain("y");
  AddNode(graph, {"N", restype::kMatrix, "",
                  {In(1, {sigtype::kIpVideo}, {FromSignal("ZEMB_SIGNAL.a"), FromSignal("ZEMB_SIGNAL.b"), From("x", 1), From("y", 1)})},
                  {Out(1, {sigtype::kIpVideo})}});
  SPathEnumeration context;
  // Visited by name, the sources come as ZEMB_SIGNAL.a, ZEMB_SIGNAL.b, x, y. Each one is put
  // before those already found, which reverses the list.
  EXPECT_EQ(NamesOf(Expand("N", 1, context)), (Names{"y", "x", "ZEMB_SIGNAL.b", "ZEMB_SIGNAL.a"}));
}

TEST_F(EnumerationTest, SkippedSources) {
  auto rule = std::make_shared<FakeInportRule>();
  // The limit is 1 while "busy" gets two routes below. Each of the three sources is ruled out for
  // a different reason, so the empty result needs all three checks to work.
  rule->maxCount = 1;
  Plain("busy");
  Plain("dead");
  Plain("on_path");
  AddNode(graph, {"N", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {From("busy", 1), From("dead", 1), From("on_path", 1)})},
                  {Out(1, {sigtype::kHdmi})}, rule});
  Node("busy")->GetOutLink(1)->useCount = 2;
  SPathNodeSet deadNodes{Node("dead").get()};
  SPathDeadSet dead(deadNodes);
  const SPathNodeSet visited{Node("on_path").get()};
  SPathEnumeration context;
  context.dead = &dead;
  context.visited = &visited;
  // Two routes on an output into an input that takes one; a dead node; a node on the path.
  EXPECT_TRUE(Expand("N", 1, context).empty());
  rule->maxCount = 0;  // no limit
  // N is described again so that its input is configured under the new limit, this time with
  // "busy" as its only cable. The output still carries two routes, so only the lifted limit can
  // bring it back.
  AddNode(graph, {"N", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {From("busy", 1)})}, {Out(1, {sigtype::kHdmi})}, rule});
  EXPECT_EQ(NamesOf(Expand("N", 1, context)), Names{"busy"});
}

TEST_F(EnumerationTest, SharingSetTakesOverInFanOutSearchesOnly) {
  Plain("a");
  Plain("b");
  Plain("c");
  AddNode(graph, {"N", restype::kMatrix, "", {In(1, {sigtype::kHdmi}, {From("a", 1), From("b", 1), From("c", 1)})},
                  {Out(1, {sigtype::kHdmi})}});
  const SPathNodeSet primary{Node("b").get()};
  SPathEnumeration context;
  context.sharing2 = &primary;
  // b drops a, which was found before it, and keeps out c, which follows on the same input. The
  // next line uses the same context without fan-out, and the sharing set has no effect.
  EXPECT_EQ(NamesOf(Expand("N", 1, context, true)), Names{"b"});
  EXPECT_EQ(NamesOf(Expand("N", 1, context, false)), (Names{"a", "b", "c"}));

  // A splitter on the primary path feeds several inputs: each of its outputs stays a candidate, in input
  // order; what came before them goes, a later input's other sources follow them.
  AddNode(graph, {"S", restype::kBhProcDistributor, "", {In(1, {sigtype::kHdmi})},
                  {Out(1, {sigtype::kHdmi}), Out(2, {sigtype::kHdmi})}});
  // Traced for output 1: input 1 gives a; input 2 gives output 1 of S, which removes a; input 3
  // adds output 2 of S; input 4 adds c. Unlike c in the node N above, this c survives because it
  // sits on a later input than the shared node.
  AddNode(graph, {"P", restype::kProcessor, "",
                  {In(1, {sigtype::kHdmi}, {From("a", 1)}), In(2, {sigtype::kHdmi}, {From("S", 1, restype::kBhProcDistributor)}),
                   In(3, {sigtype::kHdmi}, {From("S", 2, restype::kBhProcDistributor)}), In(4, {sigtype::kHdmi}, {From("c", 1)})},
                  {Out(1, {sigtype::kHdmi})}});
  const SPathNodeSet splitter{Node("S").get()};
  context.sharing2 = &splitter;
  const SPATH_CANDIDATE_LIST candidates = Expand("P", 1, context, true);
  EXPECT_EQ(NamesOf(candidates), (Names{"S", "S", "c"}));
  // Stops the test here on a wrong size, as the indexing below would otherwise read past the end.
  // The ports are then checked because both entries have the name S.
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(candidates[0].source.Port(), 1);
  EXPECT_EQ(candidates[1].source.Port(), 2);
}

TEST_F(EnumerationTest, OccupiedOutputIsFedOnlyFromItsOwnerUnlessShared) {
  Plain("a");
  Plain("b");
  // The three nodes have the same inputs, a on 1 and b on 2, and differ only in node type and
  // output kind, so any difference in the results comes from those.
  for (const auto& [name, type, kind] : {std::tuple{"M", restype::kMatrix, sigtype::kHdmi},
                                         std::tuple{"IP", restype::kMatrix, sigtype::kIpVideo},
                                         std::tuple{"D", restype::kNDecollator, sigtype::kHdmi}}) {
    AddNode(graph, {name, type, "", {In(1, {sigtype::kHdmi}, {From("a", 1)}), In(2, {sigtype::kHdmi}, {From("b", 1)})},
                    {Out(1, {kind})}});
    const auto link = Node(name)->GetOutLink(1);
    link->useCount = 1;
    // Output 1 now carries a route that enters at input 2. For M this leaves only b, the source of
    // input 2; the IP-video output and the decollator still offer a through input 1 as well.
    link->ownerInput = 2;
    // A decollator output also counts its routes per input: here one route from input 2, matching
    // the useCount of 1.
    if (type == restype::kNDecollator) link->ownerCounts[2] = 1;
  }
  SPathEnumeration context;
  EXPECT_EQ(NamesOf(Expand("M", 1, context)), Names{"b"});
  EXPECT_EQ(NamesOf(Expand("IP", 1, context)), (Names{"a", "b"}));
  EXPECT_EQ(NamesOf(Expand("D", 1, context)), (Names{"a", "b"}));
}

TEST_F(EnumerationTest, UnitWindowInputNeedsAFreeSourceOutput) {
  Plain("LOOP|u");
  AddNode(graph, {"u", restype::kUnitWnd, "", {In(1, {sigtype::kHdmi}, {From("LOOP|u", 1)})}, {}});
  SPATH_CANDIDATE_LIST candidates;
  ListStartCandidates(*Node("u"), -1, false, nullptr, nullptr, nullptr, candidates);
  EXPECT_EQ(NamesOf(candidates), Names{"LOOP|u"});
  // A single route on the source output is enough to remove it here, whereas a matrix input
  // without a limit still accepts a busy source.
  Node("LOOP|u")->GetOutLink(1)->useCount = 1;
  // Emptied first, so that an entry left from the first call cannot be mistaken for a result of
  // the second.
  candidates.clear();
  ListStartCandidates(*Node("u"), -1, false, nullptr, nullptr, nullptr, candidates);
  EXPECT_TRUE(candidates.empty());
}

TEST_F(EnumerationTest, StartCandidatesAreNotHiddenByTheEnumerationSet) {
  Plain("LOOP|u");
  AddNode(graph, {"u", restype::kUnitWnd, "", {In(1, {sigtype::kHdmi}, {From("LOOP|u", 1)})}, {}});
  // The only source of the window is itself in the enumeration set and the flag is on, yet it must
  // still be listed.
  const SPathNodeSet preferred{Node("LOOP|u").get()};
  SPATH_CANDIDATE_LIST candidates;
  ListStartCandidates(*Node("u"), -1, true, &preferred, nullptr, nullptr, candidates);
  EXPECT_EQ(NamesOf(candidates), Names{"LOOP|u"});
}

TEST_F(EnumerationTest, SiblingOutputs) {
  AddNode(graph, {"N", restype::kDistributor, "", {In(1, {sigtype::kHdmi}), In(2, {sigtype::kHdmi})},
                  {Out(1, {sigtype::kHdmi}), Out(3, {sigtype::kHdmi}, {1}), Out(4, {sigtype::kHdmi}), Out(5, {sigtype::kHdmi}, {-1})}});
  std::vector<std::int32_t> ports;
  // Asks for the outputs besides output 1 that input 2 can feed. Output 3 accepts input 1 only and
  // drops out; output 4 names no inputs and output 5 names -1, and both accept input 2.
  for (const auto& [port, link] : ListSiblingOutputs(*Node("N"), 2, 1)) ports.push_back(port);
  EXPECT_EQ(ports, (std::vector<std::int32_t>{4, 5}));
}

TEST_F(EnumerationTest, LoopTestAndUnitInterfaceTest) {
  Plain("up");
  AddNode(graph, {"i", restype::kUnitInterface, "",
                  {In(1, {sigtype::kHdmi}, {From("up", 1)}), In(2, {sigtype::kLoop}, {From("up", 1)})},
                  {Out(1, {sigtype::kHdmi}, {1}), Out(2, {sigtype::kHdmi})}});
  const SPathNodeSet a{Node("up").get()};
  // Both start as true so that a false seen later must have been written by the call.
  bool looped = true;
  bool flag = true;
  // Output 1 is fed from input 1 only, which carries no LOOP.
  EXPECT_FALSE(TestUnitInterface(spath_port(1, Node("i")), &a, nullptr, looped, flag));
  EXPECT_FALSE(looped);
  // Output 2 names no inputs, so input 2 with its LOOP cable from "up" can feed it. looped has to
  // go from false back to true here.
  EXPECT_TRUE(TestUnitInterface(spath_port(2, Node("i")), nullptr, &a, looped, flag));
  EXPECT_TRUE(looped);
  EXPECT_FALSE(flag);
  EXPECT_FALSE(TestUnitInterface(spath_port(1, Node("up")), &a, &a, looped, flag));  // not an interface
}

TEST_F(EnumerationTest, MultiSignalInputs) {
  auto rule = std::make_shared<ScriptedInportRule>();
  rule->multiSignalInputs = {3};
  AddNode(graph, {"M", restype::kMatrix, "", {In(1, {sigtype::kHdmi}), In(2, {sigtype::kHdmi}), In(3, {sigtype::kHdmi})},
                  {Out(1, {sigtype::kHdmi})}, rule});
  SPathNodePortSet usedInputs;
  std::int32_t input = -1;
  std::int32_t kind = 0;
  // Inputs 1 and 2 take a single signal, so the search passes over them and records them in
  // usedInputs. Input 3 is returned but not recorded: marking it as taken is left to the caller.
  EXPECT_TRUE(PickMultiSignalInput(*Node("M"), usedInputs, input, kind));
  EXPECT_EQ(input, 3);
  EXPECT_EQ(kind, sigtype::kHdmi);
  EXPECT_EQ(usedInputs, (SPathNodePortSet{{Node("M").get(), 1}, {Node("M").get(), 2}}));
  // With input 3 marked as well, no input is left to pick and the call fails.
  usedInputs.insert({Node("M").get(), 3});
  EXPECT_FALSE(PickMultiSignalInput(*Node("M"), usedInputs, input, kind));

  // A request of two signals: inputs that take one are excluded.
  SPathNodeSet unusable;
  SPathNodePortSet outputs;
  SPathNodePortSet inputs;
  ClassifyMultiSignalNode(*Node("M"), 2, unusable, outputs, inputs);
  EXPECT_EQ(inputs, (SPathNodePortSet{{Node("M").get(), 1}, {Node("M").get(), 2}}));

  // A decollator passes without naming an input; one whose outputs all lack room is unusable.
  AddNode(graph, {"D", restype::kNDecollator, "", {In(1, {sigtype::kHdmi})}, {Out(1, {sigtype::kHdmi}, {1})}});
  // input still holds 3 from the matrix, so it is reset to show that the decollator leaves it
  // untouched.
  input = -1;
  EXPECT_TRUE(PickMultiSignalInput(*Node("D"), usedInputs, input, kind));
  EXPECT_EQ(input, -1);
  ClassifyMultiSignalNode(*Node("D"), 2, unusable, outputs, inputs);
  EXPECT_TRUE(unusable.count(Node("D").get()));
}

TEST_F(EnumerationTest, CollectUpstreamKeepsEpDevicesOnlyOnTheWayToRequestNodes) {
  // Window "u" <- loop <- interface <- EP matrix "ep1" <- loop of unit "v"; EP matrix "ep2" leads nowhere.
  AddNode(graph, {"ep1", restype::kMatrix, "", {In(1, {sigtype::kEp}, {From("LOOP|v", 1, restype::kUnitLoop)})}, {Out(1, {sigtype::kHdmi})}});
  // ep2 is fed by a signal only and so reaches no unit in the request, while ep1 is fed by the
  // loop of "v". That is the only difference that decides which of the two is kept.
  AddNode(graph, {"ep2", restype::kMatrix, "", {In(1, {sigtype::kEp}, {FromSignal("ZEMB_SIGNAL.s")})}, {Out(1, {sigtype::kHdmi})}});
  // Added after ep1, whose cable already names it; the walk must still get from ep1 to this node.
  AddNode(graph, {"LOOP|v", restype::kUnitLoop, "", {}, {Out(1, {sigtype::kHdmi})}});
  AddNode(graph, {"INTERFACE|u", restype::kUnitInterface, "", {In(1, {sigtype::kHdmi}, {From("ep1", 1)}), In(2, {sigtype::kHdmi}, {From("ep2", 1)})},
                  {Out(1, {sigtype::kHdmi})}});
  AddNode(graph, {"LOOP|u", restype::kUnitLoop, "", {In(1, {sigtype::kHdmi}, {From("INTERFACE|u", 1, restype::kUnitInterface)})}, {Out(1, {sigtype::kHdmi})}});
  AddNode(graph, {"u", restype::kUnitWnd, "", {In(1, {sigtype::kHdmi}, {From("LOOP|u", 1, restype::kUnitLoop)})}, {}});
  SPathNodeSet walked;
  SPathNodeSet collected;
  // The walk goes from u through LOOP|u and INTERFACE|u to both matrices, and past ep1 to LOOP|v.
  // The start node u is not part of the collected set.
  CollectUpstream(*Node("u"), {"u", "v"}, walked, collected);
  EXPECT_EQ(collected, (SPathNodeSet{Node("LOOP|u").get(), Node("INTERFACE|u").get(), Node("ep1").get(), Node("LOOP|v").get()}));
}

}  // namespace spathgraph_enumeration_test
