/*
 * Loads box rules from option files into a fake registry and compares the resulting table with the
 * expected one. A test writes the file, runs LoadDeviceRules on a fresh registry, and turns each
 * rule into a line of text through Describe, so that a wrong class, limit or flag shows up as a
 * plain string difference. The last test calls the creation function directly, without a file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text.h"
#include "spath/device_rule_loader.h"
#include "spath/device_rules.h"
#include "spath/ipc_device_rules.h"
#include "spath/rule_fakes.h"
#include "spath/rule_options.h"

namespace {

// "<kind> <model> limit=<n>" and what else the kind keeps.
std::string Describe(const CSPathDeviceRule& rule) {
  const std::string model = rule.GetModel();
  // Shared by the kinds built on CIPCDeviceRule. The audio part appears only when an audio limit
  // is set, so its absence in an expected line is a check too.
  const auto ipc = [&](const char* kind, const CIPCDeviceRule& r) {
    std::string text = std::string(kind) + " " + model + " limit=" + std::to_string(r.GetLimit());
    if (r.HasAudioLimit()) text += " audio=" + std::to_string(r.GetAudioLimit());
    return text;
  };
  if (const auto* r = dynamic_cast<const CAPDeviceRule*>(&rule)) {
    return ipc("AP", *r) + " ports=" + std::to_string(r->GetPortLimit());
  }
  if (const auto* r = dynamic_cast<const CZOJDeviceRule*>(&rule)) {
    return ipc("ZOJ", *r) + " ports=" + std::to_string(r->GetPortLimit());
  }
  if (const auto* r = dynamic_cast<const CHDMIDeviceRule*>(&rule)) return ipc("HDMI", *r);
  if (const auto* r = dynamic_cast<const CCVBSDeviceRule*>(&rule)) return ipc("CVBS", *r);
  if (const auto* r = dynamic_cast<const CRGBDeviceRule*>(&rule)) {
    return ipc("RGB", *r) + (r->GetAutoSelect() ? " auto" : "");
  }
  if (const auto* r = dynamic_cast<const CZavZOJ517xRule*>(&rule)) {
    return "ZOJ517x " + model + " limit=" + std::to_string(r->GetLimit());
  }
  if (const auto* r = dynamic_cast<const CDeviceDefRule*>(&rule)) {
    return "default " + model + " limit=" + std::to_string(r->GetLimit());
  }
  // A class not handled above still produces a line, which then fails the comparison instead of
  // vanishing from the list.
  return "unknown";
}

// An empty value leaves the attribute out altogether, which lets a case test entries that have no
// default limit to fall back on. The <device> element is written even when items is empty.
std::string Box(const std::string& items, const std::string& value = "") {
  return "<item oid=\"IPVIDEO_BOX\"" + (value.empty() ? "" : " value=\"" + value + "\"") + "><device>" + items +
         "</device></item>";
}

// The expected lines stand in the order of the registry's table, by model and not by position in
// the file. Capitals sort before small letters, so "M" comes before "m".
struct LoadCase {
  const char* name;
  std::string items;  // the option file's items
  std::vector<std::string> rules;  // the table afterwards, by model
};

class DeviceRuleLoading : public RuleOptionsFixture {};

// An entry's own value beats the one on the IPVIDEO_BOX item: with 8 there, A without a value gets
// 8 and B keeps its 2. With neither, the limit is 0. A kind that is known decides the class first;
// the ZOJ517x model name counts only when the kind is not known, and must match as a whole, so the
// "-B" model gets the default rule.
TEST_F(DeviceRuleLoading, TableOfConfigurations) {
  // Numbers may be hexadecimal, and trailing text is ignored: "0x10" gives 16 ports, "0X0a" a
  // limit of 10, "12abc" 12 and a bare "0x" 0. A port count that is absent or 0 becomes 4. An
  // audio value of 0 sets no audio limit.
  const std::vector<LoadCase> cases = {
      {"no item", "", {}},
      {"item without entries", "<item oid=\"IPVIDEO_BOX\" value=\"3\"/>", {}},
      {"empty device list", Box("", "3"), {}},
      {"default and own limits",
       Box("<item model=\"A\" rule=\"CVBS\"/><item model=\"B\" rule=\"CVBS\" value=\"2\"/>", "8"),
       {"CVBS A limit=8", "CVBS B limit=2"}},
      {"kind keys in any case",
       Box("<item model=\"R\" rule=\"rgb\" value=\"1\"/><item model=\"H\" rule=\"Hdmi\" value=\"1\"/>"
           "<item model=\"Z\" rule=\"zoj\" value=\"1\"/><item model=\"P\" rule=\"aP\" value=\"1\"/>"
           "<item model=\"C\" rule=\"cvbs\" value=\"1\"/>"),
       {"CVBS C limit=1", "HDMI H limit=1", "AP P limit=1 ports=4", "RGB R limit=1", "ZOJ Z limit=1 ports=4"}},
      {"ZOJ517x by model",
       Box("<item model=\"zav-zoj517X\" rule=\"other\" value=\"3\"/><item model=\"ZAV-ZOJ517x-B\"/>"
           "<item model=\"ZAV-ZOJ517x\" rule=\"CVBS\" value=\"1\"/>"),
       {"CVBS ZAV-ZOJ517x limit=1", "default ZAV-ZOJ517x-B limit=0", "ZOJ517x zav-zoj517X limit=3"}},
      {"hexadecimal numbers",
       Box("<item model=\"A\" rule=\"AP\" channels=\"0x10\" value=\"0X0a\"/><item model=\"Z\" rule=\"ZOJ\" "
           "channels=\"0\"/><item model=\"D\" value=\"12abc\"/>", "0x"),
       {"AP A limit=10 ports=16", "default D limit=12", "ZOJ Z limit=0 ports=4"}},
      {"audio value only on the host kinds",
       Box("<item model=\"C\" rule=\"CVBS\" audiovalue=\"2\"/><item model=\"D\" audiovalue=\"2\"/>"
           "<item model=\"J\" rule=\"foo\" audiovalue=\"5\"/><item model=\"R\" rule=\"RGB\" audiovalue=\"0\"/>",
           "1"),
       {"CVBS C limit=1 audio=2", "default D limit=1", "default J limit=1", "RGB R limit=1"}},
      {"a later entry of a model wins",
       Box("<item model=\"M\" rule=\"CVBS\" value=\"1\"/><item model=\"M\" rule=\"HDMI\" value=\"2\"/>"
           "<item model=\"m\" value=\"3\"/>"),
       {"HDMI M limit=2", "default m limit=3"}},
      {"children that are not items make no entry",
       Box("<x model=\"X\"/>text<item model=\"A\" value=\"1\"/><x model=\"Y\" rule=\"CVBS\"/>"), {"default A limit=1"}},
      {"an entry without model makes no rule",
       Box("<item rule=\"CVBS\" value=\"1\"/><item model=\"\" value=\"1\"/><item model=\"A\"/>"), {"default A limit=0"}},
      {"the first IPVIDEO_BOX item counts",
       Box("<item model=\"A\"/>", "1") + Box("<item model=\"B\"/>", "2"), {"default A limit=1"}},
      {"auto-select in capitals",
       Box("<item model=\"R\" rule=\"RGB\"/>") + "<item oid=\"IpBox-Auto-Select\" value=\"TRUE\"/>",
       {"RGB R limit=0 auto"}},
      {"auto-select 1 is off",
       Box("<item model=\"R\" rule=\"RGB\"/>") + "<item oid=\"IpBox-Auto-Select\" value=\"1\"/>", {"RGB R limit=0"}},
      {"auto-select yes is off",
       Box("<item model=\"R\" rule=\"RGB\"/>") + "<item oid=\"IpBox-Auto-Select\" value=\"yes\"/>", {"RGB R limit=0"}},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteOptions(c.items);
    // A new registry for each case keeps the rules of the previous one out of the comparison.
    FakeRuleRegistry registry;
    LoadDeviceRules(registry);
    std::vector<std::string> rules;
    for (const auto& [model, rule] : registry.table) {
      // The key and the model the rule itself reports must agree, also where a later entry has
      // replaced an earlier one.
      EXPECT_EQ(model, rule->GetModel());
      rules.push_back(Describe(*rule));
    }
    EXPECT_EQ(rules, c.rules);
  }
}

TEST_F(DeviceRuleLoading, MissingOrUnreadableFileLoadsNothing) {
  // First an empty file, then XML that breaks off inside a tag; neither may leave a partly filled
  // table.
  for (const std::string& content : {std::string(), std::string("<serverconfig><config><item oid=\"IPVIDEO_BOX\"")}) {
    WriteFile(content);
    FakeRuleRegistry registry;
    LoadDeviceRules(registry);
    EXPECT_TRUE(registry.table.empty());
  }
  std::filesystem::remove(File());
  FakeRuleRegistry registry;
  LoadDeviceRules(registry);
  EXPECT_TRUE(registry.table.empty());
}

TEST_F(DeviceRuleLoading, ReadsAUtf16File) {
  const std::string text = "<?xml version=\"1.0\"?><serverconfig><config>" +
                           Box("<item model=\"宽屏＋盒\" rule=\"CVBS\" value=\"2\"/>") + "</config></serverconfig>";
  // The two bytes in front are the byte order mark of little-endian UTF-16. The model must come
  // back as UTF-8 to equal the literal below.
  WriteFile("\xFF\xFE" + platform::Utf8ToUtf16LeBytes(text));
  FakeRuleRegistry registry;
  LoadDeviceRules(registry);
  // Stops the test here if the table is empty, since the next line dereferences begin().
  ASSERT_EQ(registry.table.size(), 1u);
  EXPECT_EQ(Describe(*registry.table.begin()->second), "CVBS 宽屏＋盒 limit=2");
}

TEST(DeviceRuleCreation, AnEmptyModelNeverMakesARule) {
  // An empty model is refused both with a known kind and with none, while a model alone is enough
  // for a rule.
  EXPECT_EQ(CreateDeviceRule({1, "", "CVBS", 0, 0}, 1, false), nullptr);
  EXPECT_EQ(CreateDeviceRule({1, "", "", 0, 0}, 1, false), nullptr);
  EXPECT_NE(CreateDeviceRule({1, "M", "", 0, 0}, 1, false), nullptr);
}

}  // namespace
