#include "rule_naming.h"

#include <cxxabi.h>

#include <cstdlib>

#include "core/type_codes.h"
#include "platform/text.h"
#include "spath/inport_rule_map.h"

namespace {

bool Has(const std::string& model, std::string_view part) {
  return platform::FindNoCase(model, part) != std::string::npos;
}
bool Is(const std::string& model, std::string_view text) { return platform::EqualsNoCase(model, text); }

std::string ClassFor(std::int32_t type, const std::string& model) {
  switch (type) {
    case restype::kPreview:
      return "CIPVideoPreviewRule";
    case restype::kMatrix:
      return !Is(model, "Morvane Zav5500EP") && Has(model, "(ipvideo-in)") ? "CQOJChannelRule" : "";
    case restype::kNDecollator:
      if (Is(model, "Morvane KT06")) return "CKT06InportRule";
      return Is(model, "Morvane WOB-06") ? "CWOB06InportRule" : "";
    case restype::kProcessor:
      // Plain "Morvane" is compared whole, because as a substring it would also match the models
      // tested below.
      if (Has(model, "Morvane Tovin") || Has(model, "Morvane AP") || Is(model, "Morvane") ||
          Has(model, "Morvane Zav7")) {
        return "CIPChannelRule";
      }
      if (Has(model, "Morvane Yuvo") || Has(model, "Morvane Rasmo")) return "CDisableIpVideoRule";
      // "Morvane Zav500" also contains "Morvane Zav5", so it is singled out here to get no rule.
      if (Has(model, "Morvane Zav5")) return Is(model, "Morvane Zav500") ? "" : "CIPAChannelRule";
      // Must come before the "Morvane Wux" test, which "Morvane Wux5000" would also match.
      if (Has(model, "Morvane TW5000") || Has(model, "Morvane Wux5000")) return "CTW5000ChannelRule";
      if (Has(model, "Morvane Parlune")) return "CRasmoIpVideoRule";
      return Has(model, "Morvane Wux") ? "CIPAChannelRule" : "";
    default:
      return "";
  }
}

}  // namespace

std::string Demangled(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  // Copied before the free, since the demangler allocates its result with malloc; on failure the
  // mangled name is used.
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

std::string RuleClassName(const CInportRule& rule) {
  if (const auto* named = dynamic_cast<const NamedInportRule*>(&rule)) return named->className;
  return Demangled(typeid(rule));
}

std::shared_ptr<CInportRule> MakeNamedInportRule(CInportRuleMap& rules, std::int32_t type, const std::string& model,
                                                 const std::string& oid) {
  const std::string className = ClassFor(type, model);
  if (className.empty()) return nullptr;
  return rules.Update(oid, [&](const std::shared_ptr<CInportRule>& stored) -> std::shared_ptr<CInportRule> {
    const auto* named = dynamic_cast<const NamedInportRule*>(stored.get());
    // An unchanged class name hands back the same object; a missing entry or another class gets a
    // new rule.
    if (named && named->className == className) return stored;
    auto rule = std::make_shared<NamedInportRule>(className);
    // Unlike the model tests above, this suffix is case-sensitive.
    if (className == "CRasmoIpVideoRule" && model.ends_with(" Q")) rule->acceptedNames = {"QUNDA"};
    return rule;
  });
}
