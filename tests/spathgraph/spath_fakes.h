#pragma once
// Small stand-ins for the rules and headwaters that the graph and the finder talk to.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "spathgraph/device_rule.h"
#include "spathgraph/headwater.h"
#include "spathgraph/inport_rule.h"

// An input-port rule with settable answers that counts what it was asked.
class FakeInportRule : public CInportRule {
 public:
  void LoadConfig(const std::string& config) override { configs.push_back(config); }
  std::int32_t GetMaxCount(std::int32_t, const NumberSet&) override { return maxCount; }
  RESULT_PAIR CheckRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater&) override {
    return {0, result_module::kServer};
  }
  std::int32_t OccupyRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater&) override {
    return -1;
  }
  std::int32_t ReleaseRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater&) override {
    return -1;
  }
  std::int32_t GetInportCount(std::int32_t channel, const NumberSet&) override {
    return multiSignalChannels.count(channel) ? 2 : 1;
  }
  bool IsEnabled() override { return enabled; }
  bool AcceptsName(const std::string& name) override { return acceptedNames.count(name) != 0; }

  std::vector<std::string> configs;
  std::int32_t maxCount = 1;
  std::set<std::int32_t> multiSignalChannels;
  bool enabled = true;
  std::set<std::string> acceptedNames;
};

// A device rule that only reports its model.
class FakeDeviceRule : public CSPathDeviceRule {
 public:
  using CSPathDeviceRule::CSPathDeviceRule;
  RESULT_PAIR CheckRoute(ISPathHeadwater&, ISPathHeadwater&) override { return {0, result_module::kSignalPath}; }
  std::int32_t OccupyRoute(ISPathHeadwater&, ISPathHeadwater&) override { return -1; }
  std::int32_t ReleaseRoute(ISPathHeadwater&, ISPathHeadwater&) override { return -1; }
};
