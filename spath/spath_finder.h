#pragma once
// The front object of the signal-path module: server initialisation starts it, the resource manager tells
// it of every added, changed and deleted signal-path device, and the window engine takes its lock and
// reads its enabled flag around every route search, occupation and release. It turns resources into device
// descriptions, hands them to the graph, and keeps the devices' input-port rules.
//
// The finder lock is not recursive: nothing that runs under it may take it again. The input-port rules
// have a lock of their own (see CInportRuleMap).
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/singleton.h"
#include "core/window_records.h"
#include "spath/description_builders.h"
#include "spath/inport_rule_map.h"
#include "spathgraph/road_refs.h"

class CLORQResourceMgr;
struct SPATH_CALLBACK_CONTEXT;

class CSPathFinder : public CSingleton<CSPathFinder> {
 public:
  CSPathFinder();  // the program's finder uses the program's builder table
  explicit CSPathFinder(const SPathDescriptionBuilderTable& builders);

  // The finder lock, for the callers that serialise route work with it.
  void lock() { lock_.lock(); }
  void unlock() { lock_.unlock(); }
  bool try_lock() { return lock_.try_lock(); }

  // Once: initialises the module, loads the device rules and registers the observers of every type of the
  // builder table but signals with the manager. A later call changes nothing and answers as the first.
  RESULT_PAIR Init();
  RESULT_PAIR Init(CLORQResourceMgr& manager);
  // Empties the graph and lets go of the module's log; the flag, the observers and the rules stay.
  RESULT_PAIR Uninit();
  bool IsEnabled() const { return enabled_; }

  // {0, 0x10001} when the device has an input-port rule that accepts the name, else {0x3007, 0x10001}.
  RESULT_PAIR CheckRuleName(const std::string& oid, const std::string& name) const;
  // The route that currently feeds a port (the caller holds the lock).
  void TraceRouteAtPort(const std::string& name, std::int32_t port, SPATH_ROAD_LIST& routes);
  // Marks the routes in use, or frees them, in the graph; the devices record their switching in context
  // (may be null). The caller holds the lock: these do not take it. Always {0, 0x80001}.
  RESULT_PAIR UseRoutes(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context);
  RESULT_PAIR FreeRoutes(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context);

  // The resource manager's observers.
  void OnResourcesAdded(const LORQ_RESOURCE_LIST& resources);
  void OnResourcesModified(const LORQ_RESOURCE_LIST& resources);
  void OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources);

  CInportRuleMap& InportRules() { return inportRules_; }
  const CInportRuleMap& InportRules() const { return inportRules_; }
  // Where the builders get the devices' input-port rules; set before Init.
  void SetInportRuleMaker(SPathInportRuleMaker maker) { ruleMaker_ = maker; }

 private:
  // Creates the device rules from the option file and hands them to the graph.
  void LoadRules();
  void UpdateDevices(const LORQ_RESOURCE_LIST& resources, bool added);
  // The devices the start handed out, built as one set: every cable between them is linked to its node.
  void BuildReplayed();
  // Builds the resources' descriptions and, under the lock, turns them into nodes.
  void ApplyDescriptions(std::span<const LORQ_RESOURCE_PTR> resources, bool added, const SPathBuildContext& context);
  // Whether no two of the resources share an OID.
  static bool DistinctOids(const LORQ_RESOURCE_LIST& resources);
  SPathBuildContext BuildContext();
  // Under the lock: the nodes built from the resource's OID before (previous, as builtNodes_ holds them)
  // that its latest descriptions (built: sorted, each name once) no longer name.
  void RemoveNodesNoLongerBuilt(std::string_view oid, std::string_view previous,
                                const std::vector<std::string_view>& built);
  // The descriptions [first, last) of a batch, built from the resource of that OID.
  struct BUILT_RANGE {
    std::string_view oid;
    std::size_t first;
    std::size_t last;
  };

  const SPathDescriptionBuilderTable& builders_;
  // The manager the finder observes; the builders read other stored resources through it.
  std::atomic<CLORQResourceMgr*> resources_{nullptr};
  SPathInportRuleMaker ruleMaker_;
  std::mutex lock_;
  std::atomic<bool> enabled_{false};
  std::once_flag initOnce_;
  RESULT_PAIR initResult_{0, result_module::kServer};
  CInportRuleMap inportRules_;
  // Under the lock: every node name built from a resource (sorted, each once), by the resource's OID. The
  // names of one resource are one text, each name ended by a NUL (names never hold one: they come from
  // C strings) and the OID they end with (and a unit part's prefix) left out, rather than a string each:
  // the graph holds the names already, this is only for removal.
  using BUILT_NODES = std::map<std::string, std::string, std::less<>>;
  BUILT_NODES builtNodes_;
  // On the start's thread while it hands the stored resources out: the devices it has handed out, and
  // whether their build is kept for its end.
  LORQ_RESOURCE_LIST replayed_;
  bool replayBuildKept_ = false;
};
