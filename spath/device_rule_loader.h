#pragma once
// Creates the device rules from the option file and hands them to the graph's device-rule table.
#include <cstdint>
#include <memory>

#include "spath/box_host.h"
#include "spath/ipvideo_box_config.h"
#include "spathgraph/rule_registry.h"

// The rule of one configured entry, its kind chosen by the key "RGB", "CVBS", "HDMI", "ZOJ" or "AP" (any
// letter case), else by the model "ZAV-ZOJ517x", else the per-device default rule; the entry's limit, or
// defaultLimit when it is 0. Null for an entry without a model: a rule under the empty model would limit
// every device that reports none.
std::shared_ptr<CSPathDeviceRule> CreateDeviceRule(const IPVIDEO_BOX_DEVICE& entry, std::uint32_t defaultLimit,
                                                   bool autoSelect,
                                                   const SPATH_RESOURCE_LOOKUP& lookup = LookUpStoredResource);

// Reads "IPVIDEO_BOX" and "IpBox-Auto-Select" and registers one rule per entry, in document order (a later
// entry of the same model replaces an earlier one). A missing file or item registers nothing.
void LoadDeviceRules(ISPathRuleRegistry& registry, const SPATH_RESOURCE_LOOKUP& lookup = LookUpStoredResource);
