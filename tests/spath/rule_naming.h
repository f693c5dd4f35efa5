#pragma once
// Input-port rules as the description tests see them: a stand-in rule that carries the name of the class
// the device's model asks for, made per OID the way the rule layer keeps them, and the name of a rule for
// the dumps.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>

#include "spath/build_context.h"
#include "spathgraph/spath_fakes.h"

class NamedInportRule : public FakeInportRule {
 public:
  explicit NamedInportRule(std::string name) : className(std::move(name)) {}
  const std::string className;
};

// The readable name of a class.
std::string Demangled(const std::type_info& type);
// The class name of a stand-in rule, else the demangled class of the rule.
std::string RuleClassName(const CInportRule& rule);

// The rule classes by resource type and model. A "Morvane Parlune" rule takes the name "QUNDA" when the
// model ends in " Q" (the real rule reads that from its settings).
std::shared_ptr<CInportRule> MakeNamedInportRule(CInportRuleMap& rules, std::int32_t type, const std::string& model,
                                                 const std::string& oid);
