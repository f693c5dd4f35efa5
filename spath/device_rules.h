#pragma once
// The device rules that count routes per box: each box (the device upstream of an IP-video step) may feed
// a limited number of devices at once.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "spathgraph/device_rule.h"

// The rule of a model whose configured kind is none of the host kinds: at most limit targets per box.
// Limit 0 behaves like 1: the first route is allowed because nothing is counted yet.
class CDeviceDefRule : public CSPathDeviceRule {
 public:
  CDeviceDefRule(std::string model, std::uint32_t limit) : CSPathDeviceRule(std::move(model)), limit_(limit) {}

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;

  std::uint32_t GetLimit() const { return limit_; }
  bool HoldsNoRoute() const { return routes_.empty(); }

 private:
  std::uint32_t limit_;
  // Source OID -> target OID -> count.
  std::map<std::string, std::map<std::string, std::int32_t>> routes_;
};

// The rule of the "ZAV-ZOJ517x" board: limit is both the number of the board's input ports in use and the
// number of targets per port.
class CZavZOJ517xRule : public CSPathDeviceRule {
 public:
  CZavZOJ517xRule(std::string model, std::uint32_t limit) : CSPathDeviceRule(std::move(model)), limit_(limit) {}

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) override;

  std::uint32_t GetLimit() const { return limit_; }
  bool HoldsNoRoute() const { return routes_.empty(); }

 private:
  std::uint32_t limit_;
  // Source OID -> source input port -> target OID -> count.
  std::map<std::string, std::map<std::int32_t, std::map<std::string, std::int32_t>>> routes_;
};
