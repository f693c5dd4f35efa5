/*
 * Turns the configured device entries into rule objects and registers them with the graph in one
 * call. LoadDeviceRules reads the settings, and CreateDeviceRule picks the class and limit for
 * each entry.
 */
#include "spath/device_rule_loader.h"

#include "platform/debug_output.h"
#include "platform/text.h"
#include "spath/device_rules.h"
#include "spath/ipc_device_rules.h"

std::shared_ptr<CSPathDeviceRule> CreateDeviceRule(const IPVIDEO_BOX_DEVICE& entry, std::uint32_t defaultLimit,
                                                   bool autoSelect, const SPATH_RESOURCE_LOOKUP& lookup) {
  if (entry.model.empty()) return nullptr;
  using platform::EqualsNoCase;
  // An entry value of 0 means no limit of its own: with a default of 16, the values 0 and 4 give
  // limits 16 and 4.
  const std::uint32_t limit = entry.value != 0 ? entry.value : defaultLimit;
  std::shared_ptr<CSPathDeviceRule> rule;
  // The rule key is tested before the model, so a "ZAV-ZOJ517x" entry with the key "RGB" gets the
  // RGB rule. An unknown or empty key falls through to the model test and then to the default
  // rule.
  if (EqualsNoCase(entry.rule, "RGB")) {
    rule = std::make_shared<CRGBDeviceRule>(entry.model, limit, autoSelect, lookup);
  } else if (EqualsNoCase(entry.rule, "CVBS")) {
    rule = std::make_shared<CCVBSDeviceRule>(entry.model, limit, lookup);
  } else if (EqualsNoCase(entry.rule, "HDMI")) {
    rule = std::make_shared<CHDMIDeviceRule>(entry.model, limit, lookup);
  } else if (EqualsNoCase(entry.rule, "ZOJ")) {
    rule = std::make_shared<CZOJDeviceRule>(entry.model, limit, entry.channels, lookup);
  } else if (EqualsNoCase(entry.rule, "AP")) {
    rule = std::make_shared<CAPDeviceRule>(entry.model, limit, entry.channels, lookup);
  } else if (EqualsNoCase(entry.model, "ZAV-ZOJ517x")) {
    rule = std::make_shared<CZavZOJ517xRule>(entry.model, limit);
  } else {
    rule = std::make_shared<CDeviceDefRule>(entry.model, limit);
  }
  // Zero leaves the audio limit as the rule's constructor set it.
  if (entry.audiovalue != 0) rule->SetAudioLimit(entry.audiovalue);
  return rule;
}

void LoadDeviceRules(ISPathRuleRegistry& registry, const SPATH_RESOURCE_LOOKUP& lookup) {
  const IPVIDEO_BOX_CONFIG config = ReadIpVideoBoxConfig();
  // Returns before RegisterRules, so the registry is not touched when no device is configured.
  if (config.device.empty()) return;
  const bool autoSelect = ReadIpBoxAutoSelect();
  SPATH_DEVICE_RULE_LIST rules;
  for (const IPVIDEO_BOX_DEVICE& entry : config.device) {
    if (auto rule = CreateDeviceRule(entry, config.value, autoSelect, lookup)) {
      rules.push_back(std::move(rule));
    } else {
      // Appended piece by piece: GCC 12 misreads a chain of + on a temporary string as out of bounds.
      std::string text(kIpVideoBoxKey);
      text.append(": an entry without \"model\" (rule \"").append(entry.rule).append("\") limits nothing and is left out");
      platform::DebugOutput(text);
    }
  }
  registry.RegisterRules(rules);
}
