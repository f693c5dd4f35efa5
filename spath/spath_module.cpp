/*
 * Passes every call on to the one graph object that SPathGetVistor returns: start-up gives it the
 * host's resource lookup, description batches create or configure its nodes, and route requests
 * are sorted to one of its searches by their number and flags. The only state kept here is the
 * module's debug log, which has its own mutex. That mutex does not cover the graph, so callers
 * must serialise graph calls themselves.
 */
#include "spath/spath_module.h"

#include <memory>
#include <mutex>

#include "platform/dynamic_library.h"
#include "server/debug_log.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_vistor.h"

namespace {

using CreateDebugLogFunction = CDebugLog* (*)();
using ResourceLookupFunction = RESULT_PAIR (*)(std::int32_t, const std::string&, std::int32_t, LORQ_RESOURCE_PTR&);

// The module's hold on the host's debug log, from SPathInit to SPathUninit.
struct ModuleLog {
  std::mutex lock;
  std::unique_ptr<CDebugLog> log;
};

// A function-local static is built on the first call, so the log can be used whatever order the
// program's other statics are initialised in.
ModuleLog& TheModuleLog() {
  static ModuleLog moduleLog;
  return moduleLog;
}

constexpr RESULT_PAIR kDone{0, result_module::kSignalPath};

}  // namespace

RESULT_PAIR SPathInit() {
  const platform::DynamicLibrary program{std::filesystem::path()};
  {
    ModuleLog& moduleLog = TheModuleLog();
    std::lock_guard guard(moduleLog.lock);
    if (const auto create = program.Function<CreateDebugLogFunction>("CreateDebugLog")) {
      // The unique_ptr takes ownership of the log the host made; a null answer leaves the current
      // log alone and lets the fallback below decide.
      if (CDebugLog* log = create()) moduleLog.log.reset(log);
    }
    if (!moduleLog.log) moduleLog.log = std::make_unique<CDebugLog>();
  }
  CSPathVistor::ResourceLookup lookup;
  // Only the function pointer is kept, as program itself is gone when SPathInit returns.
  if (const auto hostLookup = program.Function<ResourceLookupFunction>("GetLORQResouceEx")) lookup = hostLookup;
  SPathGetVistor().Init(std::move(lookup));
  return kDone;
}

void SPathUninit() {
  // The graph is emptied first, so the log still exists while that runs and its mutex is not held
  // meanwhile.
  SPathGetVistor().ClearGraph();
  ModuleLog& moduleLog = TheModuleLog();
  std::lock_guard guard(moduleLog.lock);
  moduleLog.log.reset();
}

RESULT_PAIR SPathRemoveDevice(const std::string& name) { return SPathGetVistor().RemoveDevice(name); }

namespace {
// The list arrives here as const either way, so takeOwnLists is what tells the graph that it may
// empty the descriptions' own lists.
RESULT_PAIR UpdateDevicesOf(const SPATH_DESCRIPTION_LIST& descriptions, bool takeOwnLists) {
  SPathGetVistor().UpdateDevices(descriptions, takeOwnLists);
  return kDone;
}
}  // namespace

RESULT_PAIR SPathUpdateDevices(const SPATH_DESCRIPTION_LIST& descriptions) {
  return UpdateDevicesOf(descriptions, false);
}

RESULT_PAIR SPathUpdateDevices(SPATH_DESCRIPTION_LIST&& descriptions) { return UpdateDevicesOf(descriptions, true); }

RESULT_PAIR SPathAddDevices(const SPATH_DESCRIPTION_LIST& descriptions) {
  SPathGetVistor().AddDevices(descriptions);
  return kDone;
}

RESULT_PAIR SPathAddDevices(SPATH_DESCRIPTION_LIST&& descriptions) {
  SPathGetVistor().AddDevices(descriptions, true);
  return kDone;
}

RESULT_PAIR SPathFindRoutes(const SPATH_SOURCE_KEY_LIST& requests, SPATH_ROAD_LIST& routes,
                            const SPATH_PORT_KEY_SET& sinks, bool fixed, bool audio) {
  CSPathVistor& graph = SPathGetVistor();
  if (requests.empty()) return {0x1004, result_module::kSignalPath};
  // Must stay a named local: it then lasts until the chosen search has returned. The empty check
  // above also makes requests.front() valid below.
  const CSPathVistor::SignalInfoScope oneLookUpPerSignal(graph);
  if (requests.size() > 1) return graph.FindRoutes(requests, sinks, routes);
  return fixed ? graph.FindRouteFixed(requests, sinks, routes) : graph.FindRoute(requests.front(), sinks, audio, routes);
}

RESULT_PAIR SPathFindInnerRoutes(const SPATH_SOURCE_KEY_LIST& requests, SPATH_ROAD_LIST& routes,
                                 const SPATH_INNER_SINK_SET& sinks, bool fixed, bool audio) {
  CSPathVistor& graph = SPathGetVistor();
  if (requests.empty()) return {0x1004, result_module::kSignalPath};
  const CSPathVistor::SignalInfoScope oneLookUpPerSignal(graph);
  if (requests.size() > 1) return graph.FindInnerRoutes(requests, sinks, routes);
  return fixed ? graph.FindInnerRouteFixed(requests, sinks, routes)
               : graph.FindInnerRoute(requests.front(), sinks, audio, routes);
}

CSPathVistor& SPathGetVistor() { return CSPathVistor::Instance(); }

void SPathMakeAudioName(std::string& name, std::string_view device) { name = MakeAudioNodeName(device); }
