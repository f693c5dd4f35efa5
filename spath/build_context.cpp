/*
 * Wraps the optional callbacks and rule map of a build context, so that a builder gets null
 * instead of calling an empty function or following a null pointer when one is not set.
 */
#include "spath/build_context.h"

#include "spath/inport_rule_map.h"

LORQ_RESOURCE_PTR SPathBuildContext::GetResource(std::int32_t type, const std::string& oid) const {
  return getResource ? getResource(type, oid) : nullptr;
}

std::shared_ptr<CInportRule> SPathBuildContext::MakeRule(std::int32_t type, const std::string& model,
                                                         const std::string& oid) const {
  return makeRule && rules ? makeRule(*rules, type, model, oid) : nullptr;
}

std::shared_ptr<CInportRule> SPathBuildContext::FindRule(const std::string& oid) const {
  return rules ? rules->Find(oid) : nullptr;
}
