#pragma once
// Where the device rules loaded from configuration are handed to the graph.
#include <memory>
#include <string_view>
#include <vector>

class CSPathDeviceRule;

using SPATH_DEVICE_RULE_LIST = std::vector<std::shared_ptr<CSPathDeviceRule>>;

class ISPathRuleRegistry {
 public:
  virtual ~ISPathRuleRegistry() = default;
  // Enters each rule, in list order, under the model it reports; a later rule replaces an earlier one of
  // the same model (models compare with case). Null entries and rules without a model are passed over.
  virtual void RegisterRules(const SPATH_DEVICE_RULE_LIST& rules) = 0;
  // The rule registered under exactly this model, or null (always for the empty model).
  virtual std::shared_ptr<CSPathDeviceRule> FindDeviceRule(std::string_view model) const = 0;
};
