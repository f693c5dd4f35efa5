/*
 * Plays scripts of route checks, occupations and releases against the input-port rules and
 * compares each answer with the expected one. A PortStep joins a Way, a Src and the answer wanted,
 * and RunScript feeds the steps in order to one rule. The rule carries all the state between
 * steps, so routes left occupied by one script are what the next script on that rule meets. The
 * tests write the options before they load a rule, because limits, model lists and flags come from
 * there. Several end with HoldsNoRoute, which only passes if the releases have undone the
 * occupations.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "spath/disable_ipvideo_rules.h"
#include "spath/ipvideo_inport_rules.h"
#include "spath/rule_fakes.h"
#include "spath/rule_options.h"
#include "spath/rule_results.h"

namespace port_scripts {

using spath_rule::kAllowed;
using spath_rule::kLimitReached;
using spath_rule::kModelRefused;
using spath_rule::kPortBusy;
using sigtype::kApp;
using sigtype::kAudio;
using sigtype::kIpVideo;
using sigtype::kQunda;
using sigtype::kVideo;

// The element directly upstream of the device.
struct Src {
  std::string oid;
  // An empty optional stands for a source whose model is unknown, which rules with a model list
  // treat differently from an unlisted name.
  std::optional<std::string> model = "Good Box";
  std::int32_t port = -1;
};
// How the route meets the device: the input port, the kind carried in, the output port (-1: the route ends
// here) and the out kind.
struct Way {
  std::int32_t inPort;
  std::int32_t kind;
  std::int32_t outPort = -1;
  std::int32_t outKind = 0;
};

enum class Op { kCheck, kOccupy, kRelease };
struct PortStep {
  Op op;
  Way way;
  Src src;
  // Only a check step compares this value; occupy and release steps compare the count instead.
  RESULT_PAIR expected = kAllowed;
  // The route count the rule should answer after the step. It is -1 where the rule keeps no such
  // count for the route, or where a release finds nothing to release.
  std::int32_t count = -1;
};
PortStep Check(Way way, Src src, RESULT_PAIR expected = kAllowed) { return {Op::kCheck, way, src, expected}; }
PortStep Occupy(Way way, Src src, std::int32_t count = -1) { return {Op::kOccupy, way, src, kAllowed, count}; }
PortStep Release(Way way, Src src, std::int32_t count = -1) { return {Op::kRelease, way, src, kAllowed, count}; }

// Each step builds a new FakeHeadwater, so a rule has to recognise a source by its oid and port
// and not by the object it was given. A mismatch does not stop the script, so later steps still
// run on the state reached so far; the trace numbers steps from 1.
void RunScript(CInportRule& rule, const std::vector<PortStep>& steps) {
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const PortStep& step = steps[i];
    SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + step.src.oid + " -> port " + std::to_string(step.way.inPort));
    FakeHeadwater source(step.src.oid, step.src.port);
    source.model = step.src.model;
    const Way& w = step.way;
    switch (step.op) {
      case Op::kCheck:
        EXPECT_EQ(rule.CheckRoute(w.inPort, w.kind, w.outPort, w.outKind, source), step.expected);
        break;
      case Op::kOccupy:
        EXPECT_EQ(rule.OccupyRoute(w.inPort, w.kind, w.outPort, w.outKind, source), step.count);
        break;
      case Op::kRelease:
        EXPECT_EQ(rule.ReleaseRoute(w.inPort, w.kind, w.outPort, w.outKind, source), step.count);
        break;
    }
  }
}

// Occupies (or releases) one route from each of n sources, or n routes of one source.
std::vector<PortStep> Repeat(int n, const std::function<PortStep(int)>& step) {
  std::vector<PortStep> steps;
  for (int i = 0; i < n; ++i) steps.push_back(step(i));
  return steps;
}
// Different numbers give different oids, while model "Good Box" and port -1 stay the same, so only
// identity separates these sources.
Src Source(int i) { return {"ZEMB_SIGNAL.s" + std::to_string(i)}; }

class InportRules : public RuleOptionsFixture {};

// Here the list names what is refused, so AcceptsName is false for a listed name and true for
// others. Only IP video is tested against it: the same "Bad Box" passes as plain video, and so
// does a source without a model. Occupy and release answer -1 because the rule counts nothing.
TEST_F(InportRules, DisableRuleRefusesIpVideoOfListedModels) {
  WriteOptions(NameList("Disable-1", Name("Bad Box")));
  CDisableIpVideoRule rule;
  rule.LoadConfig("Disable-1");
  const Way ip{1, kIpVideo};
  RunScript(rule, {Check(ip, {"ZEMB_SIGNAL.a", "Bad Box"}, kModelRefused),
                   Check(ip, {"ZEMB_SIGNAL.a", "$$bad BOX"}, kModelRefused),  // "$" stripped, case ignored
                   Check(ip, {"ZEMB_SIGNAL.a", "Bad Box 2"}), Check(ip, {"ZEMB_SIGNAL.a", std::nullopt}),
                   Check({1, kVideo}, {"ZEMB_SIGNAL.a", "Bad Box"}),
                   Occupy(ip, {"ZEMB_SIGNAL.a"}), Release(ip, {"ZEMB_SIGNAL.a"})});
  EXPECT_FALSE(rule.AcceptsName("bad box"));
  EXPECT_TRUE(rule.AcceptsName("Good Box"));
  EXPECT_EQ(rule.GetMaxCount(1, {kVideo}), -1);
  EXPECT_EQ(rule.CheckSource(1, 2, 3), (RESULT_PAIR{0x1003, result_module::kSignalPath}));
  EXPECT_TRUE(rule.IsEnabled());
  EXPECT_EQ(rule.GetInportCount(1, {kIpVideo}), 0);
}

// With base 2 and no other items, both per-source limits take the base and the QUNDA total becomes
// 8, while the IP-video total stays 16 and the app limit 8. In the last case each item overrides
// its own default: explicit 0 and -1 are kept as given, and "6x" is read as 6.
TEST_F(InportRules, IpChannelLimitsComeFromTheItemsOfItsConfiguration) {
  struct Case {
    const char* name;
    std::string items;
    CIPChannelRule::LIMITS expected;
  };
  const std::string cfg = "Morvane Tovin A";
  const std::vector<Case> cases = {
      {"no items", "", {0, 16, 0, 0, 0, 8}},
      {"base 2", "<item oid=\"" + cfg + "\" value=\"2\"/>", {2, 16, 2, 8, 2, 8}},
      {"own items",
       "<item oid=\"" + cfg + "\" value=\"2\"/><item oid=\"MAX.IPVIDEO@" + cfg + "\" value=\"3\"/>" +
           "<item oid=\"IPVIDEO@" + cfg + "\" value=\"-1\"/><item oid=\"MAX.QUNDA@" + cfg + "\" value=\"5\"/>" +
           "<item oid=\"QUNDA@" + cfg + "\" value=\"6x\"/><item oid=\"MAX.APP@" + cfg + "\" value=\"0\"/>",
       {2, 3, -1, 5, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOptions(c.items);
    CIPChannelRule rule;
    rule.LoadConfig(cfg);
    const CIPChannelRule::LIMITS limits = rule.GetLimits();
    EXPECT_EQ(limits.base, c.expected.base);
    EXPECT_EQ(limits.ipVideoTotal, c.expected.ipVideoTotal);
    EXPECT_EQ(limits.ipVideoPerSource, c.expected.ipVideoPerSource);
    EXPECT_EQ(limits.qundaTotal, c.expected.qundaTotal);
    EXPECT_EQ(limits.qundaPerSource, c.expected.qundaPerSource);
    EXPECT_EQ(limits.app, c.expected.app);
  }
}

// Without settings a per-source limit of 0 means unlimited, while IP video still stops at 16
// distinct sources and app at 8 routes.
TEST_F(InportRules, IpChannelWithoutSettingsLimitsOnlyDistinctIpVideoSourcesAndApp) {
  WriteOptions("");
  CIPChannelRule rule;
  rule.LoadConfig("Morvane Tovin B");
  const Way ip{1, kIpVideo};
  RunScript(rule, Repeat(16, [&](int i) { return Occupy(ip, Source(i)); }));
  // Sources s0 to s15 fill the 16 places, so s16 is refused. The route that goes on to output 5 is
  // let through and takes no place, which is why it needs no release before HoldsNoRoute at the
  // end.
  RunScript(rule, {Check(ip, Source(16), kLimitReached),
                   Check(ip, {"ZEMB_SIGNAL.s0", "Good Box", 2}, kLimitReached),  // another source port is a source
                   Check({2, kIpVideo, 5}, Source(16)),  // passing through the device is not limited
                   Occupy({2, kIpVideo, 5}, Source(16)), Check(ip, Source(16), kLimitReached)});
  // s0 now has 11 routes but still counts as one source among 16, so another route from it is
  // allowed.
  RunScript(rule, Repeat(10, [&](int) { return Occupy(ip, Source(0)); }));  // one source: no limit
  RunScript(rule, {Check(ip, Source(0))});
  RunScript(rule, Repeat(20, [&](int i) { return Occupy({1, kQunda}, Source(i)); }));
  RunScript(rule, {Check({1, kQunda}, Source(99))});
  // The eight app routes lie on ports 0 to 7, yet port 9 is refused as well: the app limit spans
  // the whole device and not a single port.
  RunScript(rule, Repeat(8, [&](int i) { return Occupy({i, kApp}, Source(i)); }));
  // The second release of port 0 still lowers the app count, which goes from 8 to 6. Seven more
  // releases follow below, one more than remain, and the count must stop at 0.
  RunScript(rule, {Check({9, kApp}, Source(9), kLimitReached), Release({0, kApp}, Source(0)), Check({9, kApp}, Source(9)),
                   Release({0, kApp}, Source(0))});
  RunScript(rule, Repeat(5, [&](int) { return Occupy({3, kVideo}, Source(0)); }));
  RunScript(rule, {Check({3, kVideo}, Source(1)), Check(ip, {"ZEMB_SIGNAL.x", kApBannedModel}, kModelRefused)});
  EXPECT_EQ(rule.GetMaxCount(1, {}), 0);

  // Undoes the occupations kind by kind. s0 needs 11 releases in all, one from the first line and
  // ten from the second, before its place is free.
  RunScript(rule, Repeat(16, [&](int i) { return Release(ip, Source(i)); }));
  RunScript(rule, Repeat(10, [&](int) { return Release(ip, Source(0)); }));
  RunScript(rule, Repeat(20, [&](int i) { return Release({1, kQunda}, Source(i)); }));
  RunScript(rule, Repeat(7, [&](int i) { return Release({i + 1, kApp}, Source(i)); }));  // one too many: stays 0
  RunScript(rule, Repeat(5, [&](int) { return Release({3, kVideo}, Source(0)); }));
  EXPECT_TRUE(rule.HoldsNoRoute());
}

// Base 2 limits the routes of one source for IP video and QUNDA, and the routes on one port for
// plain video. The HDMI item gives that kind its own value.
TEST_F(InportRules, IpChannelWithBaseLimitTwo) {
  const std::string cfg = "Morvane Tovin C";
  WriteOptions("<item oid=\"" + cfg + "\" value=\"2\"/><item oid=\"HDMI@" + cfg + "\" value=\"5\"/>");
  CIPChannelRule rule;
  rule.LoadConfig(cfg);
  const Way ip{1, kIpVideo}, qunda{1, kQunda}, video{1, kVideo};
  RunScript(rule, {Occupy(ip, Source(0)), Occupy(ip, Source(0)), Check(ip, Source(0), kLimitReached),
                   Check(ip, Source(1)),
                   Occupy(qunda, Source(0)), Occupy(qunda, Source(0)), Check(qunda, Source(0), kLimitReached)});
  // Adds s1 to s7 beside s0, which makes eight QUNDA sources. Source(9) has no route yet, so its
  // refusal comes from the total of 8 and not from the per-source limit.
  RunScript(rule, Repeat(7, [&](int i) { return Occupy(qunda, Source(i + 1)); }));
  // Two routes from different sources fill port 1 for video. Port 2 is counted separately, and one
  // release on port 1 makes room for the third source.
  RunScript(rule, {Check(qunda, Source(9), kLimitReached),
                   Occupy(video, Source(0)), Occupy(video, Source(1)), Check(video, Source(2), kLimitReached),
                   Check({2, kVideo}, Source(2)), Release(video, Source(1)), Check(video, Source(2))});
  // An empty kind set answers the base limit. IP video, QUNDA and app answer 0 here because their
  // limits are kept apart from the per-port maximum, and HDMI answers 5 from its own item instead
  // of the base 2.
  EXPECT_EQ(rule.GetMaxCount(1, {}), 2);
  EXPECT_EQ(rule.GetMaxCount(1, {kIpVideo, kAudio}), 0);
  EXPECT_EQ(rule.GetMaxCount(1, {kQunda}), 0);
  EXPECT_EQ(rule.GetMaxCount(1, {kApp}), 0);
  EXPECT_EQ(rule.GetMaxCount(1, {kVideo, kIpVideo}), 2);  // the smallest kind decides
  EXPECT_EQ(rule.GetMaxCount(1, {sigtype::kHdmi, kAudio}), 5);
}

// The kinds that let one source at a time into each IP-video input port.
struct OneSourceKind {
  const char* name;
  std::function<std::shared_ptr<CIpVideoRule>()> make;
  // The refusal given to a second source; KT06 answers kLimitReached where the others answer
  // kPortBusy.
  RESULT_PAIR busy;
  // Three of the rules take 3 from the value of the option item, while KT06 answers 4 whatever the
  // item says.
  std::int32_t ipVideoInportCount;
};

// Runs the same script on each kind of rule. The source holding a port may add routes, so s1
// counts 1 and then 2, and s2 stays refused until both are released. A different output port of
// the same box counts as a different source. Releasing a port that holds nothing answers -1, as
// for port 2, which was checked but never occupied. Plain video skips both the model list and the
// count.
TEST_F(InportRules, OneSourcePerIpVideoPort) {
  WriteOptions(NameList("IpVideo-1", Name("Good Box"), " value=\"3\""));
  const std::vector<OneSourceKind> kinds = {
      {"TW5000", [] { return std::make_shared<CTW5000ChannelRule>(); }, kPortBusy, 3},
      {"IPA", [] { return std::make_shared<CIPAChannelRule>(); }, kPortBusy, 3},
      {"QOJ", [] { return std::make_shared<CQOJChannelRule>(); }, kPortBusy, 3},
      {"KT06", [] { return std::make_shared<CKT06InportRule>(); }, kLimitReached, 4},
  };
  const Way port1{1, kIpVideo}, port2{2, kIpVideo};
  const Src s1{"ZEMB_SIGNAL.s1"}, s2{"ZEMB_SIGNAL.s2"};
  for (const OneSourceKind& kind : kinds) {
    SCOPED_TRACE(kind.name);
    const auto rule = kind.make();
    rule->LoadConfig("IpVideo-1");
    RunScript(*rule, {
                         Check(port1, s1), Occupy(port1, s1, 1), Check(port1, s1), Occupy(port1, s1, 2),
                         Check(port1, s2, kind.busy), Check(port2, s2),
                         Check(port1, {"ZEMB_SIGNAL.s1", "Good Box", 4}, kind.busy),  // another output of s1's box
                         Check(port2, {"ZEMB_SIGNAL.s3", "Other Box"}, kModelRefused),
                         Check(port2, {"ZEMB_SIGNAL.s3", std::nullopt}, kModelRefused),
                         Check({1, kVideo}, {"ZEMB_SIGNAL.s3", "Other Box"}),
                         Occupy({1, kVideo}, s2, -1), Release({1, kVideo}, s2, -1),
                         Release(port1, s1, 1), Check(port1, s2, kind.busy),
                         Release(port1, s1, 0), Check(port1, s2),
                         Release(port1, s1, -1), Release(port2, s2, -1),
                     });
    EXPECT_TRUE(rule->HoldsNoRoute());
    EXPECT_EQ(rule->GetInportCount(1, {kVideo, kIpVideo}), kind.ipVideoInportCount);
    // Without IP video among the kinds, the configured 3 does not apply and the answer is 1,
    // except for KT06 with its fixed 4.
    EXPECT_EQ(rule->GetInportCount(1, {kVideo}), kind.ipVideoInportCount == 4 ? 4 : 1);
    EXPECT_EQ(rule->GetMaxCount(1, {kIpVideo}), 0);
  }
}

// The count answered by a step belongs to one source on the port, while GetPortSourceCount counts
// distinct sources: three routes from s1 and s2 give 2. A source leaves the port once its own
// count reaches 0.
TEST_F(InportRules, PortSourceCountsTheSourcesOnAPort) {
  WriteOptions(NameList("IpVideo-2", Name("Good Box")));
  CIPVideoPreviewRule rule;
  rule.LoadConfig("IpVideo-2");
  RunScript(rule, {Occupy({1, kIpVideo}, Source(1), 1), Occupy({1, kIpVideo}, Source(2), 1),
                   Occupy({1, kIpVideo}, Source(2), 2)});
  EXPECT_EQ(rule.GetPortSourceCount(1), 2);
  EXPECT_EQ(rule.GetPortSourceCount(2), 0);
  RunScript(rule, {Release({1, kIpVideo}, Source(1), 0), Release({1, kIpVideo}, Source(2), 1),
                   Release({1, kIpVideo}, Source(2), 0)});
  EXPECT_EQ(rule.GetPortSourceCount(1), 0);
  EXPECT_TRUE(rule.HoldsNoRoute());
}

// An empty list means opposite things to the two rules: the preview rule accepts any model, even
// an unknown one, and the Rasmo rule refuses IP video altogether. With a filled list both accept
// only the listed models. The Rasmo rule keeps no count, hence the -1 answers.
TEST_F(InportRules, PreviewAcceptsEveryModelWithAnEmptyListAndRasmoNone) {
  WriteOptions(NameList("IpVideo-3", Name("Good Box")));
  const Src unlisted{"ZEMB_SIGNAL.u", "Other Box"}, noModel{"ZEMB_SIGNAL.n", std::nullopt};
  const Way ip{1, kIpVideo};
  CIPVideoPreviewRule anyPreview, listPreview;
  anyPreview.LoadConfig("IpVideo-3-empty");
  listPreview.LoadConfig("IpVideo-3");
  RunScript(anyPreview, {Check(ip, unlisted), Check(ip, noModel), Occupy(ip, unlisted, 1),
                         Check(ip, Source(1)), Release(ip, unlisted, 0)});  // the port is never busy
  RunScript(listPreview, {Check(ip, unlisted, kModelRefused), Check(ip, noModel, kModelRefused), Check(ip, Source(1)),
                          Check({1, kVideo}, unlisted)});
  EXPECT_EQ(anyPreview.GetInportCount(1, {kIpVideo}), 0);

  CRasmoIpVideoRule anyRasmo, listRasmo;
  anyRasmo.LoadConfig("IpVideo-3-empty");
  listRasmo.LoadConfig("IpVideo-3");
  RunScript(anyRasmo, {Check(ip, Source(1), kModelRefused), Check({1, kVideo}, Source(1)), Occupy(ip, Source(1), -1),
                       Release(ip, Source(1), -1)});
  RunScript(listRasmo, {Check(ip, Source(1)), Check(ip, Source(1)), Check(ip, unlisted, kModelRefused)});
  EXPECT_TRUE(anyPreview.HoldsNoRoute());
  EXPECT_TRUE(anyRasmo.HoldsNoRoute());
}

// The out kind picks the table, so s1 can hold port 1 for video while s2 holds it for audio, and
// each is refused in the other's table. Freeing one table leaves the other untouched.
TEST_F(InportRules, Wob06CountsVideoAndAudioApart) {
  WriteOptions(NameList("IpVideo-4", Name("Good Box")));
  CWOB06InportRule rule;
  rule.LoadConfig("IpVideo-4");
  const Way video{1, kIpVideo, -1, kVideo}, audio{1, kIpVideo, -1, kAudio};
  RunScript(rule, {Occupy(video, Source(1), 1), Check(audio, Source(2)), Occupy(audio, Source(2), 1),
                   Check(video, Source(2), kPortBusy), Check(audio, Source(1), kPortBusy),
                   Check(video, {"ZEMB_SIGNAL.s1", "Other Box"}, kModelRefused)});
  EXPECT_EQ(rule.GetPortSourceCount(1), 1);  // the video table only
  EXPECT_EQ(rule.GetInportCount(7, {kVideo}), 4);
  RunScript(rule, {Release(audio, Source(2), 0), Check(audio, Source(1)), Release(video, Source(1), 0),
                   Release(video, Source(1), -1)});
  EXPECT_TRUE(rule.HoldsNoRoute());
}

// One rule object is loaded six times to show what survives a reload. The enable flag follows the
// attribute, in any letter case, and keeps its value when the attribute is missing.
TEST_F(InportRules, EnableFlagAndInportCountFollowTheOptionFile) {
  const std::string cfg = "IpVideo-5";
  CTW5000ChannelRule rule;
  const std::vector<std::pair<std::string, bool>> reloads = {
      {"", true}, {" EnableIpVideoMatrix=\"TRUE\"", true}, {" EnableIpVideoMatrix=\"no\"", false},
      {"", false},  // removing the attribute leaves the flag as it was
      {" EnableIpVideoMatrix=\"\"", false}, {" EnableIpVideoMatrix=\"true\"", true}};
  int load = 0;
  for (const auto& [attribute, enabled] : reloads) {
    // The counter rises inside the trace text, so the first load writes value 3 and the later ones
    // 4 to 8; the port count must stay at 3.
    SCOPED_TRACE("load " + std::to_string(++load));
    WriteOptions("<item oid=\"" + cfg + "\" value=\"" + std::to_string(load + 2) + "\"" + attribute + "/>");
    rule.LoadConfig(cfg);
    EXPECT_EQ(rule.IsEnabled(), enabled);
    EXPECT_EQ(rule.GetInportCount(1, {kIpVideo}), 3);  // read on the first load only
  }
  // A new rule without any item starts enabled and with one input port.
  WriteOptions("");
  CTW5000ChannelRule unset;
  unset.LoadConfig(cfg);
  EXPECT_EQ(unset.GetInportCount(1, {kIpVideo}), 1);
  EXPECT_TRUE(unset.IsEnabled());
}

// "good box" differs from "Good Box" only in case, so the list keeps the first spelling. ListNames
// adds to the set it is given, and "Earlier" remains.
TEST_F(InportRules, IpVideoRulesListAndAcceptTheirNames) {
  WriteOptions(NameList("IpVideo-6", Name("Good Box") + Name("QUNDA") + Name("good box")));
  CIPAChannelRule rule;
  rule.LoadConfig("IpVideo-6");
  EXPECT_TRUE(rule.AcceptsName("qunda"));
  EXPECT_TRUE(rule.AcceptsName("$GOOD BOX"));
  EXPECT_FALSE(rule.AcceptsName("Other"));
  std::set<std::string> names{"Earlier"};
  rule.ListNames(names, 0);
  EXPECT_EQ(names, (std::set<std::string>{"Earlier", "Good Box", "QUNDA"}));
}

}  // namespace port_scripts
