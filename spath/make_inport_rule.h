#pragma once
// Where the description builders get the input-port rule of a device: one rule per device OID, kept in the
// finder's rule map for the life of the process and asked to reread its settings each time its device is
// described again.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "spath/inport_rule_map.h"

// Logs that the device's rule is replaced by one of another kind (its counts start afresh).
void LogInportRuleReplaced(const std::string& oid, const CInportRule& stored, const std::type_info& made);

// The rule of class R stored for the OID, made when there is none, then loaded with config. A stored rule
// of another class (the device's model changed family) is replaced, and the change logged: the device
// keeps a rule of the kind its model now asks for.
template <class R>
std::shared_ptr<R> MakeInportRule(CInportRuleMap& rules, const std::string& oid, const std::string& config) {
  const std::shared_ptr<CInportRule> rule = rules.Update(oid, [&](const std::shared_ptr<CInportRule>& stored) {
    if (stored && typeid(*stored) == typeid(R)) return stored;
    if (stored) LogInportRuleReplaced(oid, *stored, typeid(R));
    return std::shared_ptr<CInportRule>(std::make_shared<R>());
  });
  const auto made = std::static_pointer_cast<R>(rule);
  made->LoadConfig(config);  // outside the map's lock: it reads the option file
  return made;
}

// The rule that a device of the resource type and model gets, or null when its kind has none: previews;
// matrices with "(ipvideo-in)" in the model; the "Morvane KT06" and "Morvane WOB-06" decollators; the
// processor lines. Models compare without regard to case.
std::shared_ptr<CInportRule> MakeDeviceInportRule(CInportRuleMap& rules, std::int32_t type, const std::string& model,
                                                  const std::string& oid);
