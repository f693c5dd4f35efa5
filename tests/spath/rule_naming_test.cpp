// The stand-in rules of the description tests carry the class names of the rule layer's rules, so that the
// expected dumps read the same with either.
#include <gtest/gtest.h>

#include "core/type_codes.h"
#include "rule_naming.h"
#include "spath/inport_rule_map.h"
#include "spath/make_inport_rule.h"
#include "spath/rule_options.h"

namespace {

// The real rules read the shared "Morvane AP" list: from the same file as every other rule test, whichever
// test reads it first.
class RuleNaming : public RuleOptionsFixture {};

TEST_F(RuleNaming, StandInsCarryTheRuleLayersClassNames) {
  WriteOptions("");
  // Models of this test only: each rule reads the option-file lists under its model once per process.
  const std::vector<std::pair<std::int32_t, std::string>> devices{
      {restype::kPreview, "PV naming check"},
      {restype::kMatrix, "HD-99 (IPVideo-In) naming check"},
      {restype::kProcessor, "Morvane Tovin naming check"},
      {restype::kProcessor, "Morvane AP naming check"},
      {restype::kProcessor, "Morvane Yuvo naming check"},
      {restype::kProcessor, "Morvane Parlune naming check"},
  };
  CInportRuleMap real;
  CInportRuleMap named;
  for (const auto& [type, model] : devices) {
    const auto made = MakeDeviceInportRule(real, type, model, "X." + model);
    const auto standIn = MakeNamedInportRule(named, type, model, "X." + model);
    ASSERT_TRUE(made && standIn) << model;
    EXPECT_EQ(RuleClassName(*made), RuleClassName(*standIn)) << model;
  }
  EXPECT_FALSE(MakeNamedInportRule(named, restype::kProcessor, "Morvane Zav500", "X.zav500"));
}

}  // namespace
