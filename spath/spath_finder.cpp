#include "spath/spath_finder.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "core/resource_delegate.h"
#include "core/type_codes.h"
#include "server/resource_mgr.h"
#include "spath/make_inport_rule.h"
#include "spath/node_naming.h"
#include "spath/spath_module.h"
#include "spathgraph/spath_vistor.h"

namespace {

// Each name is a flag and a text ended by a NUL: flag 'o' for a name that is the text followed by the
// resource's OID (most are: "I|" + OID, OID), 'i' and 'l' for one that is a unit part's prefix, the text
// and the OID, 'p' for the text alone. A unit's names ("INTERFACE|" + OID, "LOOP|" + OID, OID) then fit
// in the text object itself instead of a heap block for each of tens of thousands of units.
constexpr char kEndsWithOid = 'o', kPlain = 'p';
constexpr std::pair<char, std::string_view> kPartPrefixes[] = {{'i', kInterfacePrefix}, {'l', kLoopPrefix}};

// The flag of a name and the text it keeps of it.
std::pair<char, std::string_view> ShortenedName(std::string_view oid, std::string_view name) {
  if (oid.empty() || !name.ends_with(oid)) return {kPlain, name};
  name.remove_suffix(oid.size());
  for (const auto& [flag, prefix] : kPartPrefixes) {
    if (name.starts_with(prefix)) return {flag, name.substr(prefix.size())};
  }
  return {kEndsWithOid, name};
}

// The names are joined in the caller's text, kept from one resource to the next; the copy returned has
// the room of its text only.
std::string JoinBuiltNames(std::string_view oid, const std::vector<std::string_view>& names, std::string& joined) {
  joined.clear();
  for (const std::string_view name : names) {
    const auto [flag, text] = ShortenedName(oid, name);
    joined += flag;
    joined += text;
    joined += '\0';
  }
  return joined;
}

template <typename Visitor>
void ForEachBuiltName(std::string_view oid, std::string_view joined, Visitor&& visitor) {
  std::string name;
  while (joined.size() > 1) {
    const char flag = joined.front();
    joined.remove_prefix(1);
    const std::size_t end = std::min(joined.find('\0'), joined.size());
    name.clear();
    for (const auto& [partFlag, prefix] : kPartPrefixes) {
      if (flag == partFlag) name = prefix;
    }
    name += joined.substr(0, end);
    if (flag != kPlain) name += oid;
    visitor(std::string_view(name));
    joined.remove_prefix(std::min(end + 1, joined.size()));
  }
}

}  // namespace

CSPathFinder::CSPathFinder() : CSPathFinder(DescriptionBuilders()) {}

CSPathFinder::CSPathFinder(const SPathDescriptionBuilderTable& builders)
    : builders_(builders), ruleMaker_(MakeDeviceInportRule) {}

RESULT_PAIR CSPathFinder::Init() { return Init(CLORQResourceMgr::Instance()); }

RESULT_PAIR CSPathFinder::Init(CLORQResourceMgr& manager) {
  // A second set of observers would build every change twice.
  std::call_once(initOnce_, [&] {
    resources_ = &manager;
    initResult_ = SPathInit();
    enabled_ = initResult_.Succeeded();
    if (!enabled_) return;
    LoadRules();
    using Delegate = RESOURCEDELEGATE<CSPathFinder>;
    for (const auto& [type, builder] : builders_) {
      if (type == 0 || type == restype::kSignal) continue;
      manager.AddAddObserver(type, std::make_unique<Delegate>(this, &CSPathFinder::OnResourcesAdded));
      manager.AddModifyObserver(type, std::make_unique<Delegate>(this, &CSPathFinder::OnResourcesModified));
      manager.AddDeleteObserver(type, std::make_unique<Delegate>(this, &CSPathFinder::OnResourcesDeleted));
    }
  });
  return initResult_;
}

RESULT_PAIR CSPathFinder::Uninit() {
  std::lock_guard guard(lock_);
  SPathUninit();
  builtNodes_.clear();
  return {0, result_module::kServer};
}

RESULT_PAIR CSPathFinder::CheckRuleName(const std::string& oid, const std::string& name) const {
  const auto rule = inportRules_.Find(oid);
  if (rule && rule->AcceptsName(name)) return {0, result_module::kServer};
  return {0x3007, result_module::kServer};
}

void CSPathFinder::TraceRouteAtPort(const std::string& name, std::int32_t port, SPATH_ROAD_LIST& routes) {
  SPathGetVistor().TraceRouteAtPort(name, port, routes);
}

RESULT_PAIR CSPathFinder::UseRoutes(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context) {
  return SPathGetVistor().SetRoutesInUse3(routes, context, false);
}

RESULT_PAIR CSPathFinder::FreeRoutes(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context) {
  return SPathGetVistor().SetRoutesInUse3(routes, context, true);
}

void CSPathFinder::OnResourcesAdded(const LORQ_RESOURCE_LIST& resources) {
  // The start hands the stored devices out type by type: they are built once every type has come, as one
  // set, so that every cable finds the node it comes from, whatever the types of its two ends.
  CLORQResourceMgr* manager = resources_;
  if (manager && manager->DefersUntilReplayed()) {
    if (!replayBuildKept_) replayBuildKept_ = manager->DeferUntilReplayed([this] { BuildReplayed(); });
    if (replayBuildKept_) {
      replayed_.insert(replayed_.end(), resources.begin(), resources.end());
      return;
    }
  }
  UpdateDevices(resources, true);
}

void CSPathFinder::BuildReplayed() {
  replayBuildKept_ = false;
  const LORQ_RESOURCE_LIST all = std::move(replayed_);
  replayed_.clear();
  // In a few devices at a time, as any many added at once: a cable to a device of a later step names its
  // node until the last step is in, and is linked to it then.
  CSPathVistor& graph = SPathGetVistor();
  {
    std::lock_guard guard(lock_);
    graph.NoteNamedCables();
  }
  UpdateDevices(all, true);
  std::lock_guard guard(lock_);
  graph.LinkNamedCables();
}

void CSPathFinder::OnResourcesModified(const LORQ_RESOURCE_LIST& resources) { UpdateDevices(resources, false); }

SPathBuildContext CSPathFinder::BuildContext() {
  SPathBuildContext context;
  if (CLORQResourceMgr* manager = resources_) {
    context.getResource = [manager](std::int32_t type, const std::string& oid) {
      return manager->GetResource(type, oid, true, false, true);
    };
  }
  context.makeRule = ruleMaker_;
  context.rules = &inportRules_;
  return context;
}

void CSPathFinder::UpdateDevices(const LORQ_RESOURCE_LIST& resources, bool added) {
  const SPathBuildContext context = BuildContext();
  if (!added || !DistinctOids(resources)) {
    ApplyDescriptions(resources, added, context);
    return;
  }
  // Many devices added at once (the start's, every stored device: BuildReplayed) go in a few at a time, so
  // that their descriptions are never all held at once. Each device's nodes still come in one step; a
  // cable from a device of a later step names its node until that node comes, as between two
  // notifications.
  constexpr std::size_t kDevicesPerStep = 64;
  const std::span<const LORQ_RESOURCE_PTR> all(resources);
  for (std::size_t first = 0; first < all.size(); first += kDevicesPerStep) {
    ApplyDescriptions(all.subspan(first, std::min(kDevicesPerStep, all.size() - first)), added, context);
  }
}

bool CSPathFinder::DistinctOids(const LORQ_RESOURCE_LIST& resources) {
  // Ordered by hash first: OIDs share long prefixes, and most pairs differ in the hash alone. Equal OIDs
  // have equal hashes, so they still end up side by side.
  std::vector<std::pair<std::size_t, std::string_view>> oids;
  oids.reserve(resources.size());
  const std::hash<std::string_view> hash;
  for (const LORQ_RESOURCE_PTR& resource : resources) {
    if (resource) oids.emplace_back(hash(resource->oid), resource->oid);
  }
  std::sort(oids.begin(), oids.end());
  return std::adjacent_find(oids.begin(), oids.end()) == oids.end();
}

void CSPathFinder::ApplyDescriptions(std::span<const LORQ_RESOURCE_PTR> resources, bool added,
                                     const SPathBuildContext& context) {
  // Descriptions are built before the lock is taken: builders read other resources and make rules.
  SPATH_DESCRIPTION_LIST batch;
  // By OID (the resources outlive the call), the descriptions built from it.
  std::vector<BUILT_RANGE> builtBy;
  builtBy.reserve(resources.size());
  for (const LORQ_RESOURCE_PTR& resource : resources) {
    if (!resource) continue;
    const auto entry = builders_.find(resource->type);
    if (entry == builders_.end() || !entry->second.build) continue;
    const std::size_t first = batch.size();
    if (!entry->second.build(resource, batch, context)) continue;
    // Even a resource that gives no description now is entered: the nodes it gave before must go.
    builtBy.push_back({resource->oid, first, batch.size()});
  }
  if (builtBy.empty()) return;  // nothing of the notification is a record its builder knows
  // A resource listed twice: its names add up.
  // The start's steps mostly come in order already.
  const auto byOid = [](const BUILT_RANGE& a, const BUILT_RANGE& b) { return a.oid < b.oid; };
  if (!std::is_sorted(builtBy.begin(), builtBy.end(), byOid)) std::stable_sort(builtBy.begin(), builtBy.end(), byOid);

  std::lock_guard guard(lock_);
  // A change may leave out parts the resource had (a unit that lost its quarter-picture inputs, a
  // processor of another family); they go before the new parts are linked. The names are read before the
  // graph takes them.
  struct JOINED {
    std::string_view oid;
    std::string names;
    BUILT_NODES::iterator at;  // where the OID is or goes in builtNodes_
  };
  std::vector<JOINED> joinedBy;
  joinedBy.reserve(builtBy.size());
  std::vector<std::string_view> names;
  std::string joining;
  // The OIDs come in order, and builtNodes_ does not change in this loop: each OID's place is at or after
  // the one before's, and at it when no OID lies between (as at start, when the names come in order).
  auto at = builtNodes_.begin();
  for (auto range = builtBy.begin(); range != builtBy.end();) {
    const std::string_view oid = range->oid;
    names.clear();
    for (; range != builtBy.end() && range->oid == oid; ++range) {
      for (std::size_t i = range->first; i < range->last; ++i) {
        if (batch[i]) names.push_back(batch[i]->name);
      }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (at != builtNodes_.end() && at->first < oid) at = builtNodes_.lower_bound(oid);
    const bool known = at != builtNodes_.end() && at->first == oid;
    if (known) RemoveNodesNoLongerBuilt(oid, at->second, names);
    joinedBy.push_back({oid, JoinBuiltNames(oid, names, joining), at});
  }
  // The batch is dropped below, so the graph takes what it keeps out of it.
  if (added) {
    SPathUpdateDevices(std::move(batch));
  } else {
    SPathAddDevices(std::move(batch));
  }
  // An OID's place stays valid: entries only come before it meanwhile, and only its own goes.
  for (auto& [oid, joined, place] : joinedBy) {
    const bool known = place != builtNodes_.end() && place->first == oid;
    if (joined.empty()) {
      if (known) builtNodes_.erase(place);
    } else if (known) {
      place->second = std::move(joined);
    } else {
      builtNodes_.emplace_hint(place, oid, std::move(joined));
    }
  }
  batch.clear();  // the graph took what it keeps; records the descriptions point into are still alive
}

void CSPathFinder::RemoveNodesNoLongerBuilt(std::string_view oid, std::string_view previous,
                                            const std::vector<std::string_view>& built) {
  CSPathVistor& graph = SPathGetVistor();
  ForEachBuiltName(oid, previous, [&](std::string_view name) {
    if (!std::binary_search(built.begin(), built.end(), name)) graph.RemoveDevice(name);
  });
}

void CSPathFinder::OnResourcesDeleted(const LORQ_RESOURCE_LIST& resources) {
  std::lock_guard guard(lock_);
  CSPathVistor& graph = SPathGetVistor();
  // The store may report one resource twice (a processor as stored and as the caller gave it).
  std::set<std::pair<std::int32_t, std::string>> done;
  for (const LORQ_RESOURCE_PTR& resource : resources) {
    if (!resource || !done.insert({resource->type, resource->oid}).second) continue;
    // Every node built from the resource goes: a unit's interface, loop and decollators, a processor's
    // displays, splitters and audio twin, not only the node named by the OID.
    if (const auto built = builtNodes_.find(resource->oid); built != builtNodes_.end()) {
      ForEachBuiltName(built->first, built->second, [&](std::string_view name) { graph.RemoveDevice(name); });
      builtNodes_.erase(built);
    }
    graph.RemoveDevice(resource->oid);
    if (const auto entry = builders_.find(resource->type); entry != builders_.end() && entry->second.deleted) {
      entry->second.deleted(resource);
    }
  }
}
