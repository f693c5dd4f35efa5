#pragma once
// What a description builder may ask beyond its record: other stored resources (the processor behind a
// cable, the unit upstream of a loop) and the input-port rule of the device it describes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/lorq_resource.h"

class CInportRule;
class CInportRuleMap;

// The input-port rule that a device of the resource type and model gets, made or found again in the rule
// map under the device's OID; null when devices of that kind have none.
using SPathInportRuleMaker = std::shared_ptr<CInportRule> (*)(CInportRuleMap& rules, std::int32_t type,
                                                              const std::string& model, const std::string& oid);

struct SPathBuildContext {
  // The stored record of a type and OID; null when there is none.
  std::function<LORQ_RESOURCE_PTR(std::int32_t type, const std::string& oid)> getResource;
  SPathInportRuleMaker makeRule = nullptr;
  CInportRuleMap* rules = nullptr;

  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) const;
  // The device's rule from the rule maker; null without maker or rule map.
  std::shared_ptr<CInportRule> MakeRule(std::int32_t type, const std::string& model, const std::string& oid) const;
  // The rule kept for the OID, or null.
  std::shared_ptr<CInportRule> FindRule(const std::string& oid) const;
};
