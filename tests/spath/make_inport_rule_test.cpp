/*
 * Checks which inport rule a device gets from its resource type and model, and what happens to a
 * rule already stored under the device's oid. Each test writes the option text before it asks for
 * a rule, since the expected flags and limits come from that text. The returned pointer is then
 * compared with what the local CInportRuleMap holds, so selection and storage are checked
 * together. Debugger output is captured only where one rule replaces another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/disable_ipvideo_rules.h"
#include "spath/ipvideo_inport_rules.h"
#include "spath/make_inport_rule.h"
#include "spath/rule_options.h"

namespace {

// Collects the debugger output while it lives.
class CapturedOutput {
 public:
  CapturedOutput() {
    // The sink keeps this object's address, so a CapturedOutput must stay where it was built and
    // must not be copied.
    previous_ = platform::SetDebugSink([this](std::string_view text) { lines.emplace_back(text); });
  }
  // The destructor body runs before the members are destroyed, so the sink is detached while lines
  // still exists.
  ~CapturedOutput() { platform::SetDebugSink(previous_); }
  std::vector<std::string> lines;

 private:
  platform::DebugSink previous_;
};

class InportRuleCreation : public RuleOptionsFixture {};

// Each row's configuration text names an item that the rule must read: an IP-video rule finds its enable
// flag off there, an IP-channel rule its base limit 3, a disable rule a list that refuses "Refused".
TEST_F(InportRuleCreation, SelectionByTypeAndModel) {
  struct Row {
    std::int32_t type;
    std::string model;
    const std::type_info* rule;  // null: none
    std::string config;
  };
  // Decollator models match whole but without regard to case: "morvane kt06" gets a rule, "Morvane
  // KT06 II" none. Processor models may carry a suffix, and with both Zav5000 and TW5000 in the
  // text the Zav5 choice wins. The config column differs from the model where a rule reads a
  // family item, such as "IPA" for Zav5400.
  const std::vector<Row> rows = {
      {restype::kPreview, "Any Preview", &typeid(CIPVideoPreviewRule), "Any Preview"},
      {restype::kMatrix, "QOJ (IPVIDEO-IN) x", &typeid(CQOJChannelRule), "QOJ (IPVIDEO-IN) x"},
      {restype::kMatrix, "Plain matrix", nullptr, ""},
      {restype::kNDecollator, "morvane kt06", &typeid(CKT06InportRule), "morvane kt06"},
      {restype::kNDecollator, "Morvane WOB-06", &typeid(CWOB06InportRule), "Morvane WOB-06"},
      {restype::kNDecollator, "Morvane KT06 II", nullptr, ""},
      {restype::kProcessor, "Morvane Tovin 8", &typeid(CIPChannelRule), "Morvane Tovin 8"},
      {restype::kProcessor, "morvane ap-100", &typeid(CIPChannelRule), "morvane ap-100"},
      {restype::kProcessor, "MORVANE", &typeid(CIPChannelRule), "MORVANE"},
      {restype::kProcessor, "Morvane Zav7 Pro", &typeid(CIPChannelRule), "Morvane Zav7 Pro"},
      {restype::kProcessor, "Morvane Yuvo 2", &typeid(CDisableIpVideoRule), "Morvane Yuvo 2"},
      {restype::kProcessor, "Morvane Rasmo 4", &typeid(CDisableIpVideoRule), "Morvane Rasmo 4"},
      {restype::kProcessor, "Morvane Zav500", nullptr, ""},
      {restype::kProcessor, "Morvane Zav5400", &typeid(CIPAChannelRule), "IPA"},
      {restype::kProcessor, "Morvane Zav5000 Morvane TW5000", &typeid(CIPAChannelRule), "IPA"},
      {restype::kProcessor, "Morvane TW5000-S", &typeid(CTW5000ChannelRule), "Morvane TW5000"},
      {restype::kProcessor, "Morvane Wux5000 B", &typeid(CTW5000ChannelRule), "Morvane Wux5000"},
      {restype::kProcessor, "Morvane Parlune 1", &typeid(CRasmoIpVideoRule), "Morvane Parlune 1"},
      {restype::kProcessor, "Morvane Wux3000", &typeid(CIPAChannelRule), "Morvane Wux"},
      {restype::kProcessor, "Other processor", nullptr, ""},
      {restype::kDvs, "Morvane KT06", nullptr, ""},
  };
  int n = 0;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.model);
    WriteOptions(NameList(row.config, Name("Refused"), " value=\"3\" EnableIpVideoMatrix=\"false\""));
    CInportRuleMap map;
    const std::string oid = "ZEMB_DEVICE." + std::to_string(++n);
    const auto rule = MakeDeviceInportRule(map, row.type, row.model, oid);
    // A model without a rule must also leave the map empty, not store a null entry under the oid.
    if (!row.rule) {
      EXPECT_EQ(rule, nullptr);
      EXPECT_EQ(map.Size(), 0u);
      continue;
    }
    ASSERT_NE(rule, nullptr);
    // typeid compares the exact dynamic class; a cast would also accept a class derived from the
    // expected one.
    EXPECT_EQ(typeid(*rule), *row.rule);
    EXPECT_EQ(map.Find(oid), rule);
    if (const auto ip = std::dynamic_pointer_cast<CIpVideoRule>(rule)) {
      EXPECT_FALSE(ip->IsEnabled());
    } else if (const auto channel = std::dynamic_pointer_cast<CIPChannelRule>(rule)) {
      // The 3 comes from the value attribute written for this row's item.
      EXPECT_EQ(channel->GetLimits().base, 3);
    } else {
      EXPECT_FALSE(rule->AcceptsName("Refused"));
    }
  }
}

TEST_F(InportRuleCreation, OneRulePerDeviceReloadedAtEveryCall) {
  const std::string cfg = "Creation-1";
  CInportRuleMap map;
  WriteOptions("<item oid=\"" + cfg + "\" EnableIpVideoMatrix=\"false\"/>");
  const auto first = MakeInportRule<CIPAChannelRule>(map, "ZEMB_PROCESSOR.p", cfg);
  EXPECT_FALSE(first->IsEnabled());
  // Only the option text changes between the calls. The second must return the same object with
  // the flag now on, so a holder of the first pointer sees the new setting too.
  WriteOptions("<item oid=\"" + cfg + "\" EnableIpVideoMatrix=\"true\"/>");
  const auto second = MakeInportRule<CIPAChannelRule>(map, "ZEMB_PROCESSOR.p", cfg);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(second->IsEnabled());
  EXPECT_EQ(map.Size(), 1u);
}

TEST_F(InportRuleCreation, AModelOfAnotherFamilyGetsItsOwnRule) {
  WriteOptions("");
  CInportRuleMap map;
  const std::string oid = "ZEMB_PROCESSOR.p";
  const auto zav = MakeDeviceInportRule(map, restype::kProcessor, "Morvane Zav5400", oid);
  ASSERT_TRUE(std::dynamic_pointer_cast<CIPAChannelRule>(zav));
  // Capturing starts after the Zav5400 rule is stored, so the lines counted below come from
  // replacements alone.
  CapturedOutput output;
  const auto tw = MakeDeviceInportRule(map, restype::kProcessor, "Morvane TW5000", oid);
  ASSERT_TRUE(std::dynamic_pointer_cast<CTW5000ChannelRule>(tw));
  EXPECT_EQ(map.Find(oid), tw);
  // Fatal on purpose, because the next checks index the first line.
  ASSERT_EQ(output.lines.size(), 1u);
  EXPECT_NE(output.lines[0].find(oid), std::string::npos);
  EXPECT_NE(output.lines[0].find("CTW5000ChannelRule"), std::string::npos);
  // An IP-channel device that becomes a disable-list device gets the disable rule, not its old limits.
  const auto tovin = MakeDeviceInportRule(map, restype::kProcessor, "Morvane Tovin", oid);
  const auto yuvo = MakeDeviceInportRule(map, restype::kProcessor, "Morvane Yuvo", oid);
  // The map has already replaced this rule by now; the shared pointer held here keeps it alive for
  // the check.
  EXPECT_EQ(typeid(*tovin), typeid(CIPChannelRule));
  EXPECT_EQ(typeid(*yuvo), typeid(CDisableIpVideoRule));
  // One line per replacement: Zav5400 to TW5000, TW5000 to Tovin, Tovin to Yuvo.
  EXPECT_EQ(output.lines.size(), 3u);
  // A model without a rule leaves the stored rule alone.
  EXPECT_EQ(MakeDeviceInportRule(map, restype::kProcessor, "Morvane Zav500", oid), nullptr);
  EXPECT_EQ(map.Find(oid), yuvo);
}

}  // namespace
