#pragma once
// The signal-path finder as the wall engine uses it: its critical section, which serialises all route work
// (lock and unlock, so that std::lock_guard takes it; the same thread may take it again), its enabled
// flag (route searches, occupation and release are made only while it is set) and its route searches.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "core/window_records.h"
#include "core/window_requests.h"

using SPATH_TARGET_LIST = std::vector<SPATH_ROUTE_TARGET>;

class ISPathFinder {
 public:
  virtual ~ISPathFinder() = default;
  virtual void lock() = 0;
  virtual void unlock() = 0;
  virtual bool IsEnabled() const = 0;
  // Routes from the targets to inputs of the destination devices, appended to out; {0, 0x80001} when
  // found, {0x1004, 0x80001} without targets, else the search's code (module 0x80001).
  virtual RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                                 const std::set<std::string>& destinations, bool fixedRoute) = 0;
  // The same to the given input channel of each device (routes that end inside a device).
  virtual RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                                      const std::map<std::string, std::int32_t>& deviceChannels,
                                      bool fixedRoute) = 0;
  // Whether the input rule of the device (by OID) accepts a signal of that model: {0, 0x10001}, else
  // {0x3007, 0x10001}. A finder that keeps no rules accepts nothing.
  virtual RESULT_PAIR CheckRuleName(const std::string& device, const std::string& name) {
    (void)device;
    (void)name;
    return {0x3007, result_module::kServer};
  }
  // The roads that feed the device's input port now, appended to out; the caller holds the critical
  // section. A finder without a graph traces nothing.
  virtual void TraceRouteAtPort(const std::string& device, std::int32_t port, SPATH_ROAD_LIST& out) {
    (void)device;
    (void)port;
    (void)out;
  }
};
