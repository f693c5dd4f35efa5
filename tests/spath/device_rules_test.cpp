/*
 * Runs scripts of route steps against the box rules and checks which routes they accept, which
 * they refuse and with which result. A step asks about a route, occupies it or releases it;
 * checking counts nothing, so a script has to occupy a route before it can weigh on later checks.
 * Rules that count by host find the host through the fake resources the fixture fills. Most
 * scripts end by releasing what they occupied and then ask HoldsNoRoute, which shows that the
 * counting up and down balances.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "spath/device_rules.h"
#include "spath/ipc_device_rules.h"
#include "spath/rule_results.h"
#include "spath/rule_fakes.h"

namespace box_scripts {

using spath_rule::kAllowed;
using spath_rule::kHostBusy;
using spath_rule::kLimitReached;

// The box that feeds the step: its OID, the input port by which the route entered it, the kind entering it
// and the device upstream of it.
struct Box {
  std::string oid;
  // The signals in these scripts leave the port at -1; boxes with real inputs set it.
  std::int32_t port = -1;
  std::int32_t inKind = 0;
  // Empty means that nothing feeds the box; RunScript then sets no upstream.
  std::string feeder = {};
  std::int32_t feederPort = -1;
};
// The device the route enters, its input port and the kind of the port it leaves by.
struct Dest {
  std::string oid;
  std::int32_t port = 1;
  std::int32_t outKind = 0;
};

enum class Op { kCheck, kOccupy, kRelease };
// The expected result matters for kCheck alone. Occupying and releasing are compared with -1 in
// RunScript.
struct RouteStep {
  Op op;
  Box box;
  Dest dest;
  RESULT_PAIR expected = kAllowed;
};
RouteStep Check(Box box, Dest dest, RESULT_PAIR expected = kAllowed) { return {Op::kCheck, box, dest, expected}; }
RouteStep Occupy(Box box, Dest dest) { return {Op::kOccupy, box, dest}; }
RouteStep Release(Box box, Dest dest) { return {Op::kRelease, box, dest}; }

// Plays the steps in order on one rule, so each check sees the routes left by the steps before it.
// The route objects are built anew for each step, so a release must find its route by values such
// as OID and port, not by the object that was passed when it was occupied.
void RunScript(CSPathDeviceRule& rule, const std::vector<RouteStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const RouteStep& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.box.oid + " -> " + step.dest.oid);
    // Declared outside the condition below, because source may keep a pointer to it until the step
    // ends.
    FakeHeadwater feeder(step.box.feeder, step.box.feederPort);
    FakeHeadwater source(step.box.oid, step.box.port);
    source.inKind = step.box.inKind;
    if (!step.box.feeder.empty()) source.upstream = &feeder;
    FakeHeadwater target(step.dest.oid, step.dest.port);
    target.outKind = step.dest.outKind;
    switch (step.op) {
      case Op::kCheck:
        EXPECT_EQ(rule.CheckRoute(source, target), step.expected);
        break;
      case Op::kOccupy:
        // The result is -1 even when the rule counts nothing, as for a box whose host cannot be
        // found.
        EXPECT_EQ(rule.OccupyRoute(source, target), -1);
        break;
      case Op::kRelease:
        EXPECT_EQ(rule.ReleaseRoute(source, target), -1);
        break;
    }
  }
}

// The question is put to the concrete classes, so each has to be tried in turn. A new class that
// is not listed here makes the test fail rather than pass unnoticed.
bool HoldsNoRoute(const CSPathDeviceRule& rule) {
  if (const auto* r = dynamic_cast<const CDeviceDefRule*>(&rule)) return r->HoldsNoRoute();
  if (const auto* r = dynamic_cast<const CZavZOJ517xRule*>(&rule)) return r->HoldsNoRoute();
  if (const auto* r = dynamic_cast<const CIPCDeviceRule*>(&rule)) return r->HoldsNoRoute();
  ADD_FAILURE() << "unknown rule class";
  return false;
}

const std::string kS1 = "ZEMB_SIGNAL.s1", kS2 = "ZEMB_SIGNAL.s2", kS3 = "ZEMB_SIGNAL.s3";
const std::string kT1 = "ZEMB_UNITINTERFACE.t1", kT2 = "ZEMB_UNITINTERFACE.t2", kT3 = "ZEMB_UNITINTERFACE.t3";

class DeviceRules : public ::testing::Test {
 protected:
  void SetUp() override {
    // s1 and s2 are channels 1 and 2 of one box; s3 is a channel of another.
    resources_.AddSignal(kS1, "10.0.0.1", "1");
    resources_.AddSignal(kS2, "10.0.0.1", "2");
    resources_.AddSignal(kS3, "10.0.0.2", "1");
  }
  SPATH_RESOURCE_LOOKUP Lookup() { return resources_.Lookup(); }

  FakeResources resources_;
};

TEST_F(DeviceRules, DefaultRuleCountsTargetsPerBox) {
  const std::string box = "ZEMB_MATRIX.box";
  CDeviceDefRule rule("M", 2);
  // The limit of 2 counts different targets, while each target remembers how many routes feed it.
  // t1 is occupied twice, so after its first release the box still feeds t1 and t2 and refuses t3;
  // the second release brings it down to one target and t3 fits.
  RunScript(rule, {
                      Check({box}, {kT1}), Occupy({box}, {kT1}),
                      Check({box}, {kT2}), Occupy({box}, {kT2}),
                      Check({box}, {kT3}, kLimitReached),
                      Check({box}, {kT1}), Occupy({box}, {kT1}),  // a target already fed takes more routes
                      Check({"ZEMB_MATRIX.other"}, {kT3}),       // other boxes are not limited by this one
                      Release({box}, {kT1}), Check({box}, {kT3}, kLimitReached),
                      Release({box}, {kT1}), Check({box}, {kT3}),
                      Release({box}, {kT2}),
                      Release({box}, {kT2}), Release({"ZEMB_MATRIX.never"}, {kT1}),  // never held: nothing
                  });
  // The two releases that had nothing to release must not have left an entry or a negative count
  // behind.
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, ZojBoardLimitsPortsAndTargetsPerPort) {
  const std::string board = "ZEMB_PROCESSOR.zoj";
  CZavZOJ517xRule rule("ZAV-ZOJ517x", 2);
  // The one limit of 2 applies twice: to the ports in use on the board and to the targets of a
  // port. With ports 1 and 2 in use, port 3 is refused. Port 1 already feeds t1 and t2 and refuses
  // t3, while port 2 feeds just t3 and can still take t1.
  RunScript(rule, {
                      Occupy({board, 1}, {kT1}), Occupy({board, 1}, {kT2}),
                      Check({board, 2}, {kT3}),  // a second port is free
                      Occupy({board, 2}, {kT3}),
                      Check({board, 3}, {kT1}, kLimitReached),  // every port of the board in use
                      Check({board, 1}, {kT3}, kLimitReached),  // port 1 feeds two targets already
                      Check({board, 1}, {kT2}),
                      Check({board, 2}, {kT1}),
                      Release({board, 1}, {kT1}), Release({board, 1}, {kT2}),
                      Check({board, 3}, {kT1}),
                      Release({board, 2}, {kT3}), Release({board, 9}, {kT3}),
                  });
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, LimitZeroBehavesLikeOne) {
  // The classes refuse with different results: CVBS and HDMI report a busy host, the others a
  // reached limit.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CSPathDeviceRule>()> make;
    RESULT_PAIR refusal;
  };
  const std::vector<Case> cases = {
      {"default", [] { return std::make_shared<CDeviceDefRule>("M", 0); }, kLimitReached},
      {"ZOJ517x", [] { return std::make_shared<CZavZOJ517xRule>("M", 0); }, kLimitReached},
      {"CVBS", [&] { return std::make_shared<CCVBSDeviceRule>("M", 0, Lookup()); }, kHostBusy},
      {"HDMI", [&] { return std::make_shared<CHDMIDeviceRule>("M", 0, Lookup()); }, kHostBusy},
      {"RGB", [&] { return std::make_shared<CRGBDeviceRule>("M", 0, false, Lookup()); }, kLimitReached},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rule = c.make();
    // One target fits even with a limit of 0, and asking again for that same pair is still
    // allowed. A second target is refused until the first is released.
    RunScript(*rule, {Check({kS1}, {kT1}), Occupy({kS1}, {kT1}), Check({kS1}, {kT1}), Check({kS1}, {kT2}, c.refusal),
                      Release({kS1}, {kT1}), Check({kS1}, {kT2})});
    EXPECT_TRUE(HoldsNoRoute(*rule));
  }
}

TEST_F(DeviceRules, CvbsSignalsOfOneHostShareItsCapacity) {
  // What is counted is a target together with its input port. s1 occupies input 1 of t1, so s2 to
  // that input adds nothing, while input 2 of t1 would be a second entry and exceeds the limit of
  // 1.
  CCVBSDeviceRule rule("M", 1, Lookup());
  RunScript(rule, {
                      Occupy({kS1}, {kT1}),
                      Check({kS2}, {kT2}, kHostBusy),  // same "HostIp", another target input
                      Check({kS2}, {kT1}),             // the pair already counted
                      Check({kS2}, {kT1, 2}, kHostBusy),
                      Check({kS3}, {kT2}),             // another host
                      Release({kS1}, {kT1}),
                      Check({kS2}, {kT2}),
                  });
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, HdmiCountsEachChannelOfABoxApart) {
  CHDMIDeviceRule rule("M", 1, Lookup());
  // s1 and s2 have the same host but different channels, so each may hold one route at a limit of
  // 1. Under the CVBS rule the second would be refused.
  RunScript(rule, {Occupy({kS1}, {kT1}), Check({kS2}, {kT2}), Occupy({kS2}, {kT2}),
                   Check({kS1}, {kT3}, kHostBusy), Release({kS1}, {kT1}), Release({kS2}, {kT2})});
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, BoxWithoutHostIsRefusedAndNeverCounted) {
  // The missing channel leads to a refusal by each of the rules below, including CVBS, which
  // shares its count over the channels of a host.
  resources_.AddSignal("ZEMB_SIGNAL.nochannel", "10.0.0.1", std::nullopt);
  resources_.AddSignal("ZEMB_SIGNAL.nohost", std::nullopt, "1");
  resources_.AddSignal("ZEMB_SIGNAL.emptyhost", "", "1");
  // The address does not stand in for the missing host of this matrix, although the processors in
  // the next test are found by theirs.
  resources_.AddDevice("ZEMB_MATRIX.nohost", std::nullopt, "Hestra://10.0.0.9:5800/");
  auto brief = std::make_shared<BASE_SIGNAL_RESOURCE>();  // a record of another class than the signal's
  brief->oid = "ZEMB_SIGNAL.brief";
  resources_.Add(restype::kSignal, brief);
  // The last name is not in the resources at all, so its lookup finds no record.
  const std::vector<std::string> boxes = {"ZEMB_SIGNAL.nochannel", "ZEMB_SIGNAL.nohost", "ZEMB_SIGNAL.emptyhost",
                                          "ZEMB_MATRIX.nohost", "ZEMB_SIGNAL.brief", "ZEMB_SIGNAL.missing"};
  const std::vector<std::shared_ptr<CIPCDeviceRule>> rules = {
      std::make_shared<CCVBSDeviceRule>("M", 1, Lookup()), std::make_shared<CHDMIDeviceRule>("M", 1, Lookup()),
      std::make_shared<CZOJDeviceRule>("M", 1, 4, Lookup()), std::make_shared<CAPDeviceRule>("M", 1, 4, Lookup()),
      std::make_shared<CRGBDeviceRule>("M", 1, true, Lookup())};
  for (const auto& rule : rules) {
    for (const std::string& box : boxes) {
      SCOPED_TRACE(box);
      // An unknown host gives kLimitReached even from the rules that otherwise answer kHostBusy.
      // The occupied routes that follow must not be counted.
      RunScript(*rule, {Check({box}, {kT1}, kLimitReached), Occupy({box}, {kT1}), Occupy({box, 2}, {kT2})});
    }
    // Two unresolved boxes did not share an empty host: a box with a host is still free.
    RunScript(*rule, {Check({kS1}, {kT3})});
    // Releases what was occupied but never counted; the counts must stay empty and not fall below
    // zero.
    for (const std::string& box : boxes) RunScript(*rule, {Release({box}, {kT1}), Release({box, 2}, {kT2})});
    EXPECT_TRUE(rule->HoldsNoRoute());
  }
}

TEST_F(DeviceRules, DevicesFindTheirHostInHostIpOrTheirControlAddress) {
  resources_.AddDevice("ZEMB_MATRIX.a", "10.0.0.7");
  resources_.AddProcessor("ZEMB_PROCESSOR.b", "Hestra://10.0.0.7:5800/MsgPort=5801");
  resources_.AddProcessor("ZEMB_PROCESSOR.c", "Hestra://10.0.0.8:5800/");
  CCVBSDeviceRule rule("M", 1, Lookup());
  // The matrix has its host in "HostIp" and the first processor has the same one inside its
  // control address. Port and trailing text are left out of the comparison, so both share one
  // capacity, and the second processor has its own.
  RunScript(rule, {Occupy({"ZEMB_MATRIX.a", 3}, {kT1}), Check({"ZEMB_PROCESSOR.b", 1}, {kT2}, kHostBusy),
                   Check({"ZEMB_PROCESSOR.c", 1}, {kT2}), Release({"ZEMB_MATRIX.a", 3}, {kT1})});
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, AudioRoutesCountApartOnlyWithAnAudioLimit) {
  // The kind of the port by which the route leaves the target makes it an audio route.
  const Dest audioT2{kT2, 1, sigtype::kAudio};
  for (const bool withAudioLimit : {true, false}) {
    SCOPED_TRACE(withAudioLimit ? "audio limit 1" : "no audio limit");
    CCVBSDeviceRule cvbs("M", 1, Lookup());
    CRGBDeviceRule rgb("M", 1, false, Lookup());
    for (CIPCDeviceRule* rule : std::vector<CIPCDeviceRule*>{&cvbs, &rgb}) {
      if (withAudioLimit) rule->SetAudioLimit(1);
      // Both rules refuse in the same places but with different results.
      const RESULT_PAIR secondAudio = rule == &cvbs ? kHostBusy : kLimitReached;
      // A video route already fills the limit of 1. With an audio limit the audio route has a
      // count of its own and fits; without one it falls under the same limit and is refused.
      RunScript(*rule, {Occupy({kS1}, {kT1}), Check({kS1}, audioT2, withAudioLimit ? kAllowed : secondAudio)});
      if (withAudioLimit) {
        // With one video and one audio route in place both counts are full, so a further target is
        // refused for either kind.
        RunScript(*rule, {Occupy({kS1}, audioT2), Check({kS1}, {kT3}, secondAudio),
                          Check({kS1}, {kT3, 1, sigtype::kAudio}, secondAudio), Release({kS1}, audioT2)});
      }
      RunScript(*rule, {Release({kS1}, {kT1})});
      EXPECT_TRUE(rule->HoldsNoRoute());
    }
  }
}

TEST_F(DeviceRules, RgbAutoSelectServesOneChannelOfAHostAtATime) {
  for (const bool autoSelect : {true, false}) {
    SCOPED_TRACE(autoSelect ? "auto-select" : "no auto-select");
    CRGBDeviceRule rule("M", 2, autoSelect, Lookup());
    // With auto-select, s2 is refused although the limit of 2 leaves room, because s1 already
    // holds the host. s1 itself may go on to a second target and is stopped at the third.
    RunScript(rule, {Occupy({kS1}, {kT1}), Check({kS2}, {kT2}, autoSelect ? kLimitReached : kAllowed),
                     Check({kS1}, {kT2}), Occupy({kS1}, {kT2}), Check({kS1}, {kT3}, kLimitReached),
                     Release({kS1}, {kT1}), Release({kS1}, {kT2}),
                     Check({kS2}, {kT2})});  // every route released: the host takes another channel
    EXPECT_TRUE(rule.HoldsNoRoute());
  }
}

TEST_F(DeviceRules, ZojLimitsTheInputPortsOfABox) {
  const std::string box = "ZEMB_MATRIX.zoj";
  resources_.AddDevice(box, "10.0.0.3");
  // The host limit of 100 is out of reach here, so a refusal can come from the port limit alone.
  CZOJDeviceRule rule("M", 100, 0, Lookup());
  // A port limit of 0 becomes 4. The loops below count on that number, so the test stops if it
  // differs.
  ASSERT_EQ(rule.GetPortLimit(), 4u);
  std::vector<RouteStep> steps;
  for (int port = 1; port <= 4; ++port) {
    steps.push_back(Check({box, port}, {kT1, port}));
    steps.push_back(Occupy({box, port}, {kT1, port}));
  }
  // Refused with kLimitReached, the result for ports; a full host would give kHostBusy.
  steps.push_back(Check({box, 5}, {kT2}, kLimitReached));
  steps.push_back(Check({box, 2}, {kT2}));  // a port in use goes on to the host check
  for (int port = 1; port <= 4; ++port) steps.push_back(Release({box, port}, {kT1, port}));
  RunScript(rule, steps);
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, ZojNewBoxStillPassesTheHostCheck) {
  resources_.AddDevice("ZEMB_MATRIX.z1", "10.0.0.3");
  resources_.AddDevice("ZEMB_MATRIX.z2", "10.0.0.3");
  // The port limit applies to each box and the limit of 1 to the host both boxes share, so z2 has
  // free ports and is refused all the same.
  CZOJDeviceRule rule("M", 1, 4, Lookup());
  RunScript(rule, {Occupy({"ZEMB_MATRIX.z1", 1}, {kT1}),
                   Check({"ZEMB_MATRIX.z2", 1}, {kT2}, kHostBusy),  // no route on z2 yet, but the host is full
                   Release({"ZEMB_MATRIX.z1", 1}, {kT1}), Check({"ZEMB_MATRIX.z2", 1}, {kT2})});
  EXPECT_TRUE(rule.HoldsNoRoute());
}

TEST_F(DeviceRules, ApCountsEveryIpVideoFeederAsAPort) {
  const std::string ap = "ZEMB_PROCESSOR.ap";
  resources_.AddProcessor(ap, "Hestra://10.0.0.4:5800/");
  CAPDeviceRule rule("M", 100, 2, Lookup());
  // A box entered by IP video with a device upstream. The feeder's own port stays at 7, so feeders
  // differ by OID.
  const auto fed = [&](const std::string& feeder, std::int32_t port = 1) {
    return Box{ap, port, sigtype::kIpVideo, feeder, 7};
  };
  const Box plain{ap, 3, sigtype::kVideo};
  // Feeders and plain input ports add up against the port limit of 2. After f2 is released, f1 and
  // plain port 3 make two, so neither port 4 nor another feeder fits. Unlike in the ZOJ rule, a
  // full set of ports is reported as kHostBusy here.
  RunScript(rule, {
                      Check(fed("ZEMB_SIGNAL.f1"), {kT1}), Occupy(fed("ZEMB_SIGNAL.f1"), {kT1}),
                      Check(fed("ZEMB_SIGNAL.f2"), {kT2}), Occupy(fed("ZEMB_SIGNAL.f2"), {kT2}),
                      Check(fed("ZEMB_SIGNAL.f3"), {kT3}, kHostBusy),      // two feeders fill two ports
                      Check(fed("ZEMB_SIGNAL.f1", 2), {kT3}, kHostBusy),   // and no other input is fed
                      Check(fed("ZEMB_SIGNAL.f1"), {kT3}),                 // a feeder already counted
                      Check(plain, {kT3}),                                 // the box has no plain port in use
                      Release(fed("ZEMB_SIGNAL.f2"), {kT2}),
                      Check(plain, {kT2}), Occupy(plain, {kT2}),
                      Check({ap, 4, sigtype::kVideo}, {kT3}, kHostBusy),   // one feeder and one plain port
                      Check(fed("ZEMB_SIGNAL.f3"), {kT3}, kHostBusy),
                      Release(plain, {kT2}), Release(fed("ZEMB_SIGNAL.f1"), {kT1}),
                  });
  EXPECT_TRUE(rule.HoldsNoRoute());
}

}  // namespace box_scripts
