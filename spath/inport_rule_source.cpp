#include "spath/inport_rule_source.h"

namespace {

// Until the input-port rule classes are part of the program, no device has an input-port rule: every
// input takes what its cables and kinds allow.
std::shared_ptr<CInportRule> NoInportRule(CInportRuleMap&, std::int32_t, const std::string&, const std::string&) {
  return nullptr;
}

}  // namespace

SPathInportRuleMaker ProgramInportRuleMaker() { return NoInportRule; }
