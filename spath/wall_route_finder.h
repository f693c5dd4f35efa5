#pragma once
// The signal-path finder and its graph as the window engine reaches them: the finder's lock (which the
// engine may take again on the same thread), its enabled flag, the route searches of the module's entry
// points, and the occupation and release of a window's routes with the engine's switching tables.
#include <atomic>
#include <cstdint>
#include <thread>

#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"

class CSPathFinder;
class CSPathVistor;

class CSPathWallRoutes : public ISPathFinder, public ISPathVistor {
 public:
  CSPathWallRoutes(CSPathFinder& finder, CSPathVistor& graph) : finder_(finder), graph_(graph) {}

  void lock() override;
  void unlock() override;
  bool IsEnabled() const override;
  // One source key per target (its device and channel, from the device itself), the destination devices
  // as sinks; the search by the number of targets and the fixed flag.
  RESULT_PAIR FindRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out, const std::set<std::string>& destinations,
                         bool fixedRoute) override;
  RESULT_PAIR FindInnerRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                              const std::map<std::string, std::int32_t>& deviceChannels, bool fixedRoute) override;
  // The real finder's input-port rules.
  RESULT_PAIR CheckRuleName(const std::string& device, const std::string& name) override;
  void TraceRouteAtPort(const std::string& device, std::int32_t port, SPATH_ROAD_LIST& out) override;
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW* owner, bool release) override;

 private:
  CSPathFinder& finder_;
  CSPathVistor& graph_;
  // The thread that holds the finder's lock, and how often it took it.
  std::atomic<std::thread::id> owner_{};
  int depth_ = 0;
};
