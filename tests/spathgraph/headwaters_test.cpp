// Which element feeds an input on the routes being occupied, and what its headwater tells the rules.
#include <gtest/gtest.h>

#include "spathgraph/graph_fixture.h"
#include "spathgraph/headwaters.h"

namespace {

// A kind left at 0 means the hop names none; a headwater may then take the output kind from the
// node in the graph.
SPATH_ROUTING Hop(const std::string& oid, std::int32_t in, std::int32_t out, std::int32_t inKind = 0,
                  std::int32_t outKind = 0) {
  SPATH_ROUTING hop;
  hop.oid = oid;
  hop.type = restype::kMatrix;
  hop.inport = in;
  hop.inportoutput = inKind;
  hop.outport = out;
  hop.outportoutput = outKind;
  return hop;
}

// The source end carries port -1 and the destination carries the channel as its port. A headwater
// that is a source therefore answers -1 for both of its ports, as the cases below expect.
SPATH_ROAD Road(const std::string& source, std::vector<SPATH_ROUTING> hops, const std::string& dest, std::int32_t channel) {
  SPATH_ROAD road;
  road.src = {source, restype::kSignal, -1, sigtype::kHdmi, ""};
  road.routing = std::move(hops);
  road.dest = {dest, restype::kUnitWnd, channel, sigtype::kHdmi, ""};
  return road;
}

class Headwaters : public GraphTest {};

TEST_F(Headwaters, EachQuestionIsAnsweredForItsOwnInput) {
  // The three destinations share channel 5, so a match on the port alone would give the wrong
  // feeder. M2 at input 3 is on two roads with different feeders, M1 on the second and
  // ZEMB_SIGNAL.c on the third, so the order of the roads decides.
  const SPATH_ROAD_LIST roads{
      Road("ZEMB_SIGNAL.a", {}, "ZEMB_UNIT.u1", 5),
      Road("ZEMB_SIGNAL.b", {Hop("M1", 1, 2, 7, 7), Hop("M2", 3, 4, 7, 8), Hop("M3", 5, 6)}, "ZEMB_UNIT.u2", 5),
      Road("ZEMB_SIGNAL.c", {Hop("M2", 3, 9)}, "ZEMB_UNIT.u3", 5),
  };
  CGenSPathHeadwater1 generator(&roads);
  struct Case {
    const char* name;
    std::int32_t port;
    const char* feeder;  // null: none
    std::int32_t inPort, outPort, inKind, outKind;
  };
  const Case cases[] = {
      {"ZEMB_UNIT.u1", 5, "ZEMB_SIGNAL.a", -1, -1, 0, sigtype::kHdmi},  // a road without hops: its source
      {"M1", 1, "ZEMB_SIGNAL.b", -1, -1, 0, sigtype::kHdmi},            // the first hop: the source end
      {"M3", 5, "M2", 3, 4, 7, 8},                                        // a later hop: the hop before it
      {"M2", 3, "M1", 1, 2, 7, 7},                                        // the first road that has it wins
      {"ZEMB_UNIT.u2", 5, "M3", 5, 6, 0, 0},                              // a destination: the last hop
      {"M1", -1, nullptr, 0, 0, 0, 0},                                    // nothing enters M1 at -1
      {"ZEMB_UNIT.u1", 6, nullptr, 0, 0, 0, 0},
  };
  for (int round = 0; round < 2; ++round) {  // asked again, the answers stay
    for (const Case& c : cases) {
      ISPathHeadwater* headwater = generator.GetHeadwater(c.name, c.port);
      if (!c.feeder) {
        EXPECT_EQ(headwater, nullptr) << c.name;
        continue;
      }
      ASSERT_NE(headwater, nullptr) << c.name;
      EXPECT_EQ(headwater->GetName(), c.feeder) << c.name;
      EXPECT_EQ(headwater->GetInPort(), c.inPort) << c.name;
      EXPECT_EQ(headwater->GetOutPort(), c.outPort) << c.name;
      EXPECT_EQ(headwater->GetInPortSignalType(), c.inKind) << c.name;
      // A zero outKind leaves the answer unchecked, as for M3, whose hop was built without kinds.
      if (c.outKind) {
        EXPECT_EQ(headwater->GetOutPortSignalType(), c.outKind) << c.name;
      }
    }
  }
}

// Next asks the generator what feeds the headwater's own input. From ZEMB_UNIT.u at 5 the walk
// gets M2, whose input is 3; M2 at 3 gives M1, whose input is 1; M1 at 1 gives the source, whose
// input is -1, and there it ends with null.
TEST_F(Headwaters, NextWalksUpstreamThroughTheGenerator) {
  const SPATH_ROAD_LIST roads{Road("ZEMB_SIGNAL.b", {Hop("M1", 1, 2), Hop("M2", 3, 4)}, "ZEMB_UNIT.u", 5)};
  CGenSPathHeadwater1 generator(&roads);
  ISPathHeadwater* last = generator.GetHeadwater("ZEMB_UNIT.u", 5);
  ASSERT_EQ(last->GetName(), "M2");
  ISPathHeadwater* before = last->Next();
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(before->GetName(), "M1");
  ISPathHeadwater* source = before->Next();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->GetName(), "ZEMB_SIGNAL.b");
  EXPECT_EQ(source->Next(), nullptr);  // nothing enters a source at -1
  // The earlier answers are still there: each question has its own headwater.
  EXPECT_EQ(last->GetName(), "M2");
  // Without a generator there is no upstream.
  CInportHeadwater alone(roads[0].routing[1], nullptr);
  EXPECT_EQ(alone.Next(), nullptr);
}

TEST_F(Headwaters, ModelAndOutputKindComeFromTheSignalOrTheNode) {
  host.AddSignal("ZEMB_SIGNAL.s", sigtype::kIpVideo, "IPC-1");
  // The kind of this end is 0, so the IP-video kind expected below has to come from the signal
  // registered with the host.
  SPATH_ROAD_END source{"ZEMB_SIGNAL.s", restype::kSignal, -1, 0, ""};
  CInportHeadwater signal(source, nullptr);
  ASSERT_NE(signal.GetModel(), nullptr);
  EXPECT_EQ(*signal.GetModel(), "IPC-1");
  EXPECT_EQ(signal.GetOutPortSignalType(), sigtype::kIpVideo);

  SPATH_DESCRIPTION_LIST batch;
  auto matrix = std::make_unique<MySPathDevice<SPathMatrix>>("Box-2", "ZEMB_MATRIX.m");
  // Output 4 lists the kinds 7 and 9, while the hop below names none; the expected answer is 7,
  // taken from the node's list.
  matrix->ownOutputs = {Out(4, {7, 9})};
  batch.push_back(std::move(matrix));
  graph.AddDevices(batch);
  const SPATH_ROUTING hop = Hop("ZEMB_MATRIX.m", 1, 4);
  CInportHeadwater device(hop, nullptr);
  ASSERT_NE(device.GetModel(), nullptr);
  EXPECT_EQ(*device.GetModel(), "Box-2");
  EXPECT_EQ(device.GetOutPortSignalType(), 7);

  const SPATH_ROUTING missing = Hop("ZEMB_MATRIX.none", 1, 4);
  CInportHeadwater nowhere(missing, nullptr);
  EXPECT_EQ(nowhere.GetModel(), nullptr);
  EXPECT_EQ(nowhere.GetOutPortSignalType(), 0);
}

TEST_F(Headwaters, TheOtherRouteFormsAreSearchedAlike) {
  SPATH_ROAD_LIST roads{Road("ZEMB_SIGNAL.a", {Hop("M1", 1, 2), Hop("M2", 3, 4)}, "ZEMB_UNIT.u", 5)};
  SPATH_ROAD_REF_LIST refs(1);
  refs[0].src = &roads[0].src;
  refs[0].dest = nullptr;  // a per-output route may have no destination
  // The loop variable must be a reference, since the address of a copy would dangle after each
  // turn. The pointers lead into roads[0], so its hops must stay in place while refs is in use.
  for (const SPATH_ROUTING& hop : roads[0].routing) refs[0].routing.push_back(&hop);
  CGenSPathHeadwater2 byReference(&refs);
  EXPECT_EQ(byReference.GetHeadwater("M2", 3)->GetName(), "M1");
  EXPECT_EQ(byReference.GetHeadwater("M1", 1)->GetName(), "ZEMB_SIGNAL.a");
  // roads[0] does end at ZEMB_UNIT.u, but the reference form carries a null destination here, so
  // there is nothing to match and the null must not be followed.
  EXPECT_EQ(byReference.GetHeadwater("ZEMB_UNIT.u", 5), nullptr);

  SPATH_ROAD_PTR_LIST pointers{nullptr, &roads[0]};
  CGenSPathHeadwater3 byPointer(&pointers);
  EXPECT_EQ(byPointer.GetHeadwater("ZEMB_UNIT.u", 5)->GetName(), "M2");

  CGenSPathHeadwater1 noList(nullptr);
  EXPECT_EQ(noList.GetHeadwater("M1", 1), nullptr);
}

}  // namespace
