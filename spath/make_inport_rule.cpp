/*
 * Chooses the input-port rule class for a device from its resource type and model text, and the
 * config name that the rule loads its settings from. The type selects a branch, the model then
 * selects the class, and MakeInportRule stores or reuses the rule under the device's OID. A null
 * result means that no rule was made or loaded by the call.
 */
#include "spath/make_inport_rule.h"

#include <cxxabi.h>

#include <cstdlib>

#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "platform/text.h"
#include "spath/disable_ipvideo_rules.h"
#include "spath/ipvideo_inport_rules.h"

namespace {

std::string ClassName(const std::type_info& type) {
  int status = 0;
  // The demangled name is allocated with malloc, so it is copied into the string and then freed
  // here; on failure the pointer is null, which free accepts, and the raw type name is used.
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string text = status == 0 && name ? name : type.name();
  std::free(name);
  return text;
}

bool Contains(const std::string& model, std::string_view part) {
  return platform::FindNoCase(model, part) != std::string::npos;
}

bool Is(const std::string& model, std::string_view name) { return platform::EqualsNoCase(model, name); }

// The tests run in order and the first match wins. "Morvane Wux5000" must stand before "Morvane
// Wux", which it also contains. Plain "Morvane" is compared whole, because as a part it would
// match all the models named here.
std::shared_ptr<CInportRule> MakeProcessorRule(CInportRuleMap& rules, const std::string& model,
                                               const std::string& oid) {
  if (Contains(model, "Morvane Tovin") || Contains(model, "Morvane AP") || Is(model, "Morvane") ||
      Contains(model, "Morvane Zav7")) {
    return MakeInportRule<CIPChannelRule>(rules, oid, model);
  }
  if (Contains(model, "Morvane Yuvo") || Contains(model, "Morvane Rasmo")) {
    return MakeInportRule<CDisableIpVideoRule>(rules, oid, model);
  }
  if (Contains(model, "Morvane Zav5")) {
    // Only the exact name is left without a rule; a longer model that contains it goes on to the
    // next line.
    if (Is(model, "Morvane Zav500")) return nullptr;
    // A fixed config name instead of the model makes all variants of this line load the same
    // settings.
    return MakeInportRule<CIPAChannelRule>(rules, oid, "IPA");
  }
  if (Contains(model, "Morvane TW5000")) return MakeInportRule<CTW5000ChannelRule>(rules, oid, "Morvane TW5000");
  if (Contains(model, "Morvane Wux5000")) return MakeInportRule<CTW5000ChannelRule>(rules, oid, "Morvane Wux5000");
  if (Contains(model, "Morvane Parlune")) return MakeInportRule<CRasmoIpVideoRule>(rules, oid, model);
  if (Contains(model, "Morvane Wux")) return MakeInportRule<CIPAChannelRule>(rules, oid, "Morvane Wux");
  return nullptr;
}

}  // namespace

void LogInportRuleReplaced(const std::string& oid, const CInportRule& stored, const std::type_info& made) {
  // typeid on the reference gives the class of the stored object, not CInportRule, because the
  // class is polymorphic.
  platform::DebugOutput("device " + oid + " changes its input-port rule from " + ClassName(typeid(stored)) +
                        " to " + ClassName(made) + "; the new rule counts no earlier route");
}

std::shared_ptr<CInportRule> MakeDeviceInportRule(CInportRuleMap& rules, std::int32_t type, const std::string& model,
                                                  const std::string& oid) {
  switch (type) {
    case restype::kPreview:
      return MakeInportRule<CIPVideoPreviewRule>(rules, oid, model);
    case restype::kMatrix:
      if (!Is(model, "Morvane Zav5500EP") && Contains(model, "(ipvideo-in)")) {
        return MakeInportRule<CQOJChannelRule>(rules, oid, model);
      }
      return nullptr;
    case restype::kNDecollator:
      if (Is(model, "Morvane KT06")) return MakeInportRule<CKT06InportRule>(rules, oid, model);
      if (Is(model, "Morvane WOB-06")) return MakeInportRule<CWOB06InportRule>(rules, oid, model);
      return nullptr;
    case restype::kProcessor:
      return MakeProcessorRule(rules, model, oid);
    default:
      return nullptr;
  }
}
