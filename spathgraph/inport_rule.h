#pragma once
// The input-port rule of one device: which sources may enter its inputs, and how many. The graph holds the
// rule of each node and asks it while it builds the node, while it searches and while routes are occupied
// or released.
#include <cstdint>
#include <set>
#include <string>

#include "core/number_set.h"
#include "core/result_pair.h"

class ISPathHeadwater;

class CInportRule {
 public:
  virtual ~CInportRule() = default;

  // Re-reads the rule's settings; the text names the device's settings in the option file.
  virtual void LoadConfig(const std::string& config) = 0;
  // The capacity of an input channel, kept with the input's link when the node is built.
  virtual std::int32_t GetMaxCount(std::int32_t channel, const NumberSet& kinds) = 0;
  virtual RESULT_PAIR CheckSource(std::int32_t, std::int32_t, std::int32_t) {
    return {0x1003, result_module::kSignalPath};
  }
  // Whether a route may take input port inPort carrying kind, leaving by outPort (-1 when the route ends at
  // this device) with outKind; source is the element directly upstream.
  virtual RESULT_PAIR CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                                 ISPathHeadwater& source) = 0;
  // Count a route in or out: -1 when there is nothing to report, else the key's count after the change.
  virtual std::int32_t OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t outKind,
                                   ISPathHeadwater& source) = 0;
  virtual std::int32_t ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort,
                                    std::int32_t outKind, ISPathHeadwater& source) = 0;
  // How many signals one input channel carries; above 1 marks the device as having a multi-signal input.
  virtual std::int32_t GetInportCount(std::int32_t /*channel*/, const NumberSet& /*kinds*/) { return 0; }
  // How many sources input port port serves at the moment.
  virtual std::int32_t GetPortSourceCount(std::int32_t /*port*/) { return 0; }
  // False keeps the device's unconnected IP-video inputs away from the IP-video node.
  virtual bool IsEnabled() { return true; }
  // Whether the rule takes a source model (or a kind word such as "QUNDA").
  virtual bool AcceptsName(const std::string& /*name*/) { return false; }
  // Adds the rule's configured names.
  virtual void ListNames(std::set<std::string>& /*names*/, std::int32_t /*unused*/) {}
};
