#pragma once
// A device rule: limits how many routes one IP-video box (found by the model of the device upstream of a
// route step that carries IP video) may feed at the same time. The rules live in the graph, keyed by the
// model each reports.
#include <cstdint>
#include <string>
#include <utility>

#include "core/result_pair.h"

class ISPathHeadwater;

class CSPathDeviceRule {
 public:
  explicit CSPathDeviceRule(std::string model) : model_(std::move(model)) {}
  virtual ~CSPathDeviceRule() = default;
  CSPathDeviceRule(const CSPathDeviceRule&) = delete;
  CSPathDeviceRule& operator=(const CSPathDeviceRule&) = delete;

  // The model the rule was made for: its key in the graph's device-rule map.
  virtual const std::string& GetModel() const { return model_; }
  // source: the upstream device (the box whose capacity is counted); target: the device the route enters.
  virtual RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) = 0;
  virtual std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) = 0;
  virtual std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) = 0;
  // Only rules that count audio routes apart store the value.
  virtual void SetAudioLimit(std::uint32_t /*value*/) {}

 protected:
  std::string model_;
};
