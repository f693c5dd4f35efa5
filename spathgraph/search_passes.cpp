/*
 * Runs the search of one source against a set of sinks, in two forms. The scoped form sorts the
 * sink devices by type into three buckets and searches units, then processors, then the rest; the
 * inner form takes the sinks one at a time, each at its own input. The entry functions differ
 * mainly in the SPathSearchTarget they build, which they hand to SearchSinksByKindTo or
 * SearchInnerSinksTo for the real work. The caller's dead, failedSinks and holds are passed by
 * reference through the steps, so whatever one step adds is there for the next.
 */
#include "spathgraph/search_passes.h"

#include <map>

#include "core/type_codes.h"
#include "spathgraph/links.h"
#include "spathgraph/route_search.h"
#include "spathgraph/search_context.h"
#include "spathgraph/search_target.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

// Both passes start from this result and return it unchanged when no sink is searched, which keeps
// such a pass (0x1001) apart from one that ran and found no route (0x1003).
constexpr RESULT_PAIR kNothingSearched = spath_search::Code(spath_search::kNothingSearched);

enum class SinkKind { kUnit, kProcessor, kOther };

// Goes by the device type alone. A type not listed here gets the generic search, so a new unit or
// processor type has to be added to reach the search of its kind.
SinkKind KindOf(const CSPathDevice& node) {
  switch (node.type) {
    case restype::kUnitLoop:
    case restype::kUnitInterface:
    case restype::kUnitWnd:
      return SinkKind::kUnit;
    case restype::kProcessor:
    case restype::kBhProcDisplay:
      return SinkKind::kProcessor;
    default:
      return SinkKind::kOther;
  }
}

}  // namespace

// Looks up each sink's device, puts it in the bucket of its kind and, for units and processors,
// collects its short key. A lookup can fail after earlier sinks were already sorted, hence the
// clearing on that path. The key sets are not cleared there, so they are to be read only after a
// true result.
bool ClassifySinks(CSPathVistor& vistor, const SPATH_PORT_KEY_SET& sinks, SPathNodeBucket& units,
                   SPathNodeBucket& processors, SPathNodeBucket& others, SPathShortKeySet& unitKeys,
                   SPathShortKeySet& processorKeys) {
  // A device named by several sinks (ports) is one sink device; the keys come in name order already.
  for (const SPATH_PORT_KEY& sink : sinks) {
    const auto node = vistor.FindDevice(sink.name);
    if (!node) {
      units.clear();
      processors.clear();
      others.clear();
      return false;
    }
    SPathNodeBucket* bucket = &others;
    switch (KindOf(*node)) {
      case SinkKind::kUnit:
        bucket = &units;
        unitKeys.emplace(node->ShortKey());
        break;
      case SinkKind::kProcessor:
        bucket = &processors;
        processorKeys.emplace(node->ShortKey());
        break;
      case SinkKind::kOther:
        break;
    }
    // Comparing with the last entry is enough because sinks of one name are neighbours and land in
    // the same bucket: A:1, A:2 and B:1, all units, give the bucket A, B. If the set's order
    // stopped grouping by name, a device could be listed twice.
    if (bucket->empty() || bucket->back() != node) bucket->push_back(node);
  }
  return true;
}

// Runs up to three searches that add to the same routes and stops at the first that fails. The
// result is that of the last search run, which stands for the whole pass because the earlier ones
// must have succeeded to get there.
RESULT_PAIR SearchSinksByKindTo(CSPathVistor& vistor, const SPathSearchTarget& target, const SPATH_PORT_KEY_SET& sinks,
                                SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                SPATH_HOP_LIST& holds) {
  SPathNodeBucket units;
  SPathNodeBucket processors;
  SPathNodeBucket others;
  SPathShortKeySet unitKeys;
  SPathShortKeySet processorKeys;
  // The return value is not needed: on false the buckets are empty, so the three steps below are
  // skipped and kNothingSearched is returned.
  ClassifySinks(vistor, sinks, units, processors, others, unitKeys, processorKeys);
  RESULT_PAIR result = kNothingSearched;
  if (!units.empty()) {
    // Each kind begins with an empty used set of its own, while dead and holds carry over from one
    // kind to the next.
    SPathNodeSet used;
    result = SearchUnitSinks(vistor, target, units, unitKeys, routes, holds, dead, used);
    if (result.Failed()) {
      // Empties the whole list, including routes of the kinds already searched and those the
      // caller had in it before.
      routes.clear();
      return result;
    }
  }
  if (!processors.empty()) {
    SPathNodeSet used;
    result = SearchProcessorSinks(vistor, target, processorKeys, processors, routes, holds, dead, failedSinks, used);
    if (result.Failed()) {
      routes.clear();
      return result;
    }
  }
  if (!others.empty()) {
    SPathNodeSet used;
    const SPathNodeSet candidates;
    result = SearchGenericSinks(vistor, target, others, routes, holds, dead, used, candidates);
    if (result.Failed()) {
      routes.clear();
      return result;
    }
  }
  return result;
}

RESULT_PAIR SearchSinksByKind(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& sourceNode,
                              const SPATH_PORT_KEY& source, const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes,
                              SPathNodeSet& dead, SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  // One target serves the whole pass, so the signal record it caches is shared by the searches of
  // all three kinds.
  const SPathSignalTarget target(sourceNode, source.name, source.port);
  return SearchSinksByKindTo(vistor, target, sinks, routes, dead, failedSinks, holds);
}

// Needs state.busy to be set, as it is dereferenced without a check; singleInputs is not read
// here.
RESULT_PAIR SearchSinksByKindFixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                   const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                   SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  const SPathLabelBoxTarget target(*state.busy);
  return SearchSinksByKindTo(vistor, target, sinks, routes, dead, failedSinks, holds);
}

// Needs both pointers of state. The target may add to singleInputs during the search, so the
// caller's set can grow from one attempt to the next.
RESULT_PAIR SearchSinksByKindMulti(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                   const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                   SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  const SPathMultiInputTarget target(*state.busy, *state.singleInputs);
  return SearchSinksByKindTo(vistor, target, sinks, routes, dead, failedSinks, holds);
}

// A SearchContext is itself a search target, so it is passed on as it is.
RESULT_PAIR SearchSinksByKindFromPort(CSPathVistor& vistor, const SearchContext& source, const SPATH_PORT_KEY_SET& sinks,
                                      SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                      SPATH_HOP_LIST& holds) {
  return SearchSinksByKindTo(vistor, source, sinks, routes, dead, failedSinks, holds);
}

RESULT_PAIR SearchFromPort(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& node, std::int32_t port,
                           const SPATH_PORT_KEY_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                           SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  // Has to stay alive until the pass returns, since the searches hold it by reference as their
  // target.
  const SearchContext context(node, port);
  const RESULT_PAIR result = SearchSinksByKindFromPort(vistor, context, sinks, routes, dead, failedSinks, holds);
  // Guarantees an empty list on failure, whichever way the pass returned.
  if (result.Failed()) routes.clear();
  return result;
}

// Searches the sinks in set order with one shared state: used and visited are kept from sink to
// sink, so later sinks see what earlier ones left there. The result is that of the last sink,
// reached only when all before it succeeded.
RESULT_PAIR SearchInnerSinksTo(CSPathVistor& vistor, const SPathSearchTarget& target,
                               const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                               SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  SPathNodeSet used;
  SPathNodeSet visited;
  // These are bottom layers, so whatever the searches insert goes straight into the caller's dead
  // and failedSinks and outlasts this call.
  SPathDeadSet deadSet(dead);
  SPathForbiddenSet forbidden(failedSinks);
  SPATH_ROAD_LIST sinkRoutes;
  SPATH_ROAD_LIST extra;
  RESULT_PAIR result = kNothingSearched;
  for (const SPATH_INNER_SINK_KEY& sink : sinks) {
    const auto node = vistor.FindDevice(sink.name);
    if (!node) {
      // With no node there is nothing to record in failedSinks; the pass just ends.
      routes.clear();
      return kNothingSearched;
    }
    SPathStartNodeSearch search =
        MakeStartNodeSearch(vistor, *node, target, sinkRoutes, extra, holds, deadSet, forbidden, used, visited);
    search.input = sink.port;
    result = SearchFromStartNode(search);
    if (result.Failed()) {
      // This set also lies under forbidden above, so a later pass given the same set finds this
      // input forbidden.
      failedSinks.insert({node.get(), sink.port});
      routes.clear();
      return result;
    }
    // Routes reach the caller only after their sink has succeeded, the main ones before the extra
    // ones.
    MoveRoutes(sinkRoutes, routes);
    MoveRoutes(extra, routes);
  }
  return result;
}

RESULT_PAIR SearchInnerSinksFromPort(CSPathVistor& vistor, const SearchContext& source, const SPATH_INNER_SINK_SET& sinks,
                                     SPATH_ROAD_LIST& routes, SPathNodeSet& dead, SPathNodePortSet& failedSinks,
                                     SPATH_HOP_LIST& holds) {
  return SearchInnerSinksTo(vistor, source, sinks, routes, dead, failedSinks, holds);
}

RESULT_PAIR SearchInnerSinksFixed(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                  const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                  SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  const SPathLabelBoxTarget target(*state.busy);
  return SearchInnerSinksTo(vistor, target, sinks, routes, dead, failedSinks, holds);
}

RESULT_PAIR SearchInnerSinksMulti(CSPathVistor& vistor, const SPATH_FIXED_SEARCH_STATE& state,
                                  const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                  SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  const SPathMultiInputTarget target(*state.busy, *state.singleInputs);
  return SearchInnerSinksTo(vistor, target, sinks, routes, dead, failedSinks, holds);
}

RESULT_PAIR SearchInnerFromPort(CSPathVistor& vistor, const std::shared_ptr<CSPathDevice>& node, std::int32_t port,
                                const SPATH_INNER_SINK_SET& sinks, SPATH_ROAD_LIST& routes, SPathNodeSet& dead,
                                SPathNodePortSet& failedSinks, SPATH_HOP_LIST& holds) {
  const SearchContext context(node, port);
  const RESULT_PAIR result = SearchInnerSinksFromPort(vistor, context, sinks, routes, dead, failedSinks, holds);
  if (result.Failed()) routes.clear();
  return result;
}
