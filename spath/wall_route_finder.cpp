/*
 * Connects the window engine's interfaces to the finder, the graph and the module's search
 * functions, converting arguments on the way: targets become source keys, destinations become
 * sinks, and the engine's owner view becomes the callback context that records switching. The lock
 * pair adds re-entry on one thread to the finder's own lock.
 */
#include "spath/wall_route_finder.h"

#include "spath/spath_finder.h"
#include "spath/spath_module.h"
#include "spathgraph/callback_context.h"
#include "spathgraph/spath_vistor.h"

namespace {

SPATH_SOURCE_KEY_LIST SourceKeys(const SPATH_TARGET_LIST& targets) {
  SPATH_SOURCE_KEY_LIST requests;
  requests.reserve(targets.size());
  for (const SPATH_ROUTE_TARGET& target : targets) {
    requests.push_back({{target.oid, static_cast<std::uint32_t>(target.channel), 0}, target.type});
  }
  return requests;
}

}  // namespace

void CSPathWallRoutes::lock() {
  // Only the thread that holds the lock can find its own id here, so the test itself needs no
  // lock.
  if (owner_.load() == std::this_thread::get_id()) {
    ++depth_;
    return;
  }
  finder_.lock();
  owner_.store(std::this_thread::get_id());
  depth_ = 1;
}

void CSPathWallRoutes::unlock() {
  // Calls must pair with lock() on the same thread: after two locks the depth goes 2, 1, 0, and
  // only the last step frees the finder.
  if (--depth_ > 0) return;
  // Cleared while the lock is still held; done later, it could wipe out the id the next holder has
  // just stored.
  owner_.store(std::thread::id());
  finder_.unlock();
}

bool CSPathWallRoutes::IsEnabled() const { return finder_.IsEnabled(); }

RESULT_PAIR CSPathWallRoutes::FindRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                                         const std::set<std::string>& destinations, bool fixedRoute) {
  SPATH_PORT_KEY_SET sinks;
  for (const std::string& device : destinations) sinks.insert({device, 0, 0});
  return SPathFindRoutes(SourceKeys(targets), out, sinks, fixedRoute, false);
}

RESULT_PAIR CSPathWallRoutes::FindInnerRoutes(const SPATH_TARGET_LIST& targets, SPATH_ROAD_LIST& out,
                                              const std::map<std::string, std::int32_t>& deviceChannels,
                                              bool fixedRoute) {
  SPATH_INNER_SINK_SET sinks;
  for (const auto& [device, channel] : deviceChannels) sinks.insert({device, channel});
  return SPathFindInnerRoutes(SourceKeys(targets), out, sinks, fixedRoute, false);
}

RESULT_PAIR CSPathWallRoutes::CheckRuleName(const std::string& device, const std::string& name) {
  return finder_.CheckRuleName(device, name);
}

void CSPathWallRoutes::TraceRouteAtPort(const std::string& device, std::int32_t port, SPATH_ROAD_LIST& out) {
  graph_.TraceRouteAtPort(device, port, out);
}

RESULT_PAIR CSPathWallRoutes::SetRoutesInUse(const SPATH_ROAD_LIST& roads, SPATH_OWNER_VIEW* owner, bool release) {
  // The engine's view and the graph's context have the same tables in the same places.
  SPATH_CALLBACK_CONTEXT context;
  // Without an owner the routes are still occupied or released, but with a null context, so no
  // switching is recorded.
  if (owner) {
    for (std::size_t slot = 0; slot < context.tables.size(); ++slot) context.tables[slot] = owner->maps[slot];
    context.inputMarks = owner->ports;
  }
  SPATH_ROAD_PTR_LIST routes;
  routes.reserve(roads.size());
  for (const SPATH_ROAD& road : roads) routes.push_back(&road);
  // The engine holds the finder's lock around this call already.
  return release ? finder_.FreeRoutes(routes, owner ? &context : nullptr)
                 : finder_.UseRoutes(routes, owner ? &context : nullptr);
}
