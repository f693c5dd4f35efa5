/*
 * Lists the upstream sources that a search running from an output back towards the signals may try
 * next, best first. ExpandInputs and ListStartCandidates choose which inputs of a node to look at;
 * each source there is then filtered, ranked by the caller's node sets and its load, and put into
 * CandidateBuckets, which writes into the result list and orders it at the end. The loop tests
 * feed that ranking. The remaining functions work on node and port sets for requests: they collect
 * upstream nodes and sort out which ports can serve several signals at once.
 */
#include "spathgraph/candidate_enumeration.h"

#include <algorithm>

#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/candidate_buckets.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

bool Carries(const link_channel& link, std::int32_t kind) { return link.signalTypes.count(kind) != 0; }
// A null set holds nothing, so the optional sets of an enumeration need no check by the callers.
bool Holds(const SPathNodeSet* set, const CSPathDevice* node) { return set && set->count(node) != 0; }

// Holds the caller's enumeration by reference, so that must outlive the step. The sharing sets
// stay null unless a fan-out is searched.
struct StepContext {
  const SPathEnumeration& caller;
  bool epOutput = false;
  const SPathNodeSet* sharing1 = nullptr;
  const SPathNodeSet* sharing2 = nullptr;
};

// Sorts the sources of input port of node into the buckets.
void SearchInput(CSPathDevice& node, std::int32_t port, inport_link_channel& link, const StepContext& step,
                 CandidateBuckets& buckets) {
  const SPathEnumeration& context = step.caller;
  if (link.portFlag && !Carries(link, sigtype::kLoop) && !context.linkFlag) return;
  if (node.type == restype::kUnitWnd || node.type == restype::kBhProcDisplay) {
    // A window channel takes a route only while the output feeding it is free.
    std::int32_t load = -1;
    // Starting from -1, an input without a source is refused just like one whose source has no
    // output link or whose output is in use.
    link.ForEachSource([&load](const spath_port& source) {
      const auto out = source.GetLink();
      load = out ? out->useCount : -1;
      return false;
    });
    if (load != 0) return;
  }
  if (step.epOutput && Carries(link, sigtype::kEp) && !SpAsEpEnabled()) return;

  // Stands in for the load of a source whose own output shows no use.
  const std::int32_t portLoad = node.inportRule ? node.inportRule->GetPortSourceCount(port) : 0;
  const std::int32_t kind = link.Kind();
  const CSPathDevice* ipVideo = node.Owner() ? node.Owner()->IpVideoNode().get() : nullptr;
  const bool carriesIpVideo = Carries(link, sigtype::kIpVideo);

  link.ForEachSource([&](const spath_port& source) {
    // A signal ends the path, so it is ranked before the device lookup: neither the visited and
    // dead sets nor the capacity applies to it. With a match mode it comes early (bucket 1) on the
    // first try and late (bucket 6) otherwise.
    if (source.GetType() == restype::kSignal) {
      if (source.MatchMode() != 0) {
        if (context.firstTry) {
          buckets.Put(1, CandidateBuckets::kFree, true, {port, kind, source});
        } else {
          buckets.Put(6, CandidateBuckets::kFree, false, {port, kind, source});
        }
      } else {
        buckets.Put(5, CandidateBuckets::kFree, carriesIpVideo, {port, kind, source});
      }
      return false;
    }
    const std::shared_ptr<CSPathDevice> upstream = source.LockDevice();
    const CSPathDevice* upstreamNode = upstream.get();
    if (!upstreamNode || Holds(context.visited, upstreamNode)) return false;
    const auto out = source.GetLink();
    const std::int32_t load = out && out->useCount > 0 ? out->useCount : portLoad;
    // Tested before capacity and the dead set, so a source on the shared path is taken even when
    // its output is full. Sources put later cannot get ahead of it, because sources in use are
    // only ever put at the back.
    if (Holds(step.sharing1, upstreamNode) || Holds(step.sharing2, upstreamNode)) {
      buckets.PutShared({port, kind, source});
      return true;
    }
    // A capacity of 0 or less sets no limit. The limit itself still passes: with capacity 2, a
    // load of 2 is accepted and 3 is not.
    if ((link.capacity > 0 && link.capacity < load) || load < 0) return false;
    if (context.dead && context.dead->contains(upstreamNode)) return false;

    const bool preferred = context.enumFlag && Holds(context.enumSet, upstreamNode);
    const bool used = Holds(context.used, upstreamNode);
    bool looped = false;
    bool loopFlag = false;
    // Gets enumSet even when enumFlag is off; the flag only governs the preferred test above.
    const bool chained = TestUnitInterface(source, context.enumSet, context.used, looped, loopFlag);
    // Lower buckets are tried first, and the bucket outweighs the load: a free source in bucket 3
    // comes before one in use in bucket 5. A preferred node behind a looped interface misses
    // buckets 1 and 2 and lands in 3 if it is also used, else in 7.
    int bucket = 5;
    if (chained) {
      bucket = 0;
    } else if (used && preferred && !looped) {
      bucket = 1;
    } else if (preferred && !looped) {
      bucket = 2;
    } else if (used) {
      bucket = 3;
    } else if (upstreamNode->type == restype::kLabelBox || looped || Carries(link, sigtype::kLoop) ||
               Carries(link, sigtype::kEp)) {
      bucket = 7;
    }
    // Overrides the choice above in both directions: a matching model rises from 5 or 7 and falls
    // from 0 to 3.
    if (context.modelFilter && context.modelFilter->count(upstreamNode->model)) bucket = 4;

    if (load > 0) {
      buckets.Put(bucket, CandidateBuckets::kInUse, false, {port, kind, source});
      return false;
    }
    // Sources put to the front end up in reverse order of arrival, the last one first.
    bool front;
    if (node.type == restype::kUnitInterface) {
      front = !link.portFlag;
    } else if (node.type == restype::kUnitLoop) {
      front = !loopFlag;
    } else {
      front = carriesIpVideo && upstreamNode != ipVideo && !(&node == ipVideo && upstreamNode->hasIpVideoInput);
    }
    buckets.Put(bucket, CandidateBuckets::kFree, front, {port, kind, source});
    return false;
  });
}

// The sources of every input of node (every), or of the inputs listed. An input cabled to nothing, as most
// inputs of a large matrix are, gives no source.
void SearchInputs(CSPathDevice& node, bool every, const NumberSet& inputs, const StepContext& step,
                  CandidateBuckets& buckets) {
  if (every) {
    for (auto& [port, link] : node.inputs) {
      if (!link.sources.empty()) SearchInput(node, port, link, step, buckets);
    }
    return;
  }
  for (std::int32_t port : inputs) {
    inport_link_channel* link = node.FindInLink(port);
    if (link && !link->sources.empty()) SearchInput(node, port, *link, step, buckets);
  }
}

// How many sources the inputs searched have.
std::size_t ExpectedSources(const CSPathDevice& node, bool every, const NumberSet& inputs) {
  // Counted before any filtering, so it is an upper estimate; it only sizes the reservation.
  std::size_t sources = 0;
  if (every) {
    for (const auto& [port, link] : node.inputs) sources += link.sources.size();
    return sources;
  }
  for (const std::int32_t port : inputs) {
    if (const inport_link_channel* link = node.FindInLink(port)) sources += link->sources.size();
  }
  return sources;
}

}  // namespace

// Any value but "true", in whatever letter case, counts as off. The option is asked for on every
// call.
bool SpAsEpEnabled() {
  std::string value;
  CSysOptMgr::Instance().GetSysOptValue("SP-As-EP", value);
  return platform::EqualsNoCase(value, "true");
}

// Appends to result without clearing it; a port whose device is gone adds nothing.
void ExpandInputs(const spath_port& port, const SPathEnumeration& context, bool fanOut, SPATH_CANDIDATE_LIST& result) {
  const std::shared_ptr<CSPathDevice> node = port.LockDevice();
  if (!node) return;
  const auto link = port.GetLink();
  // Comes before the link check because such a source counts even on an output without a link; its
  // kind is then 0. No filter or ranking applies.
  if (const SPathPortSet* attached = node->AttachedSources(port.Port())) {
    // A search from this very output: its temporary source is the one way on, entered at the output.
    for (const spath_port& source : *attached) result.push_back({port.Port(), link ? link->Kind() : 0, source});
    return;
  }
  if (!link) return;
  if (node->Owner()) ++node->Owner()->Counters().expansions;
  NumberSet inputs = link->inputs;
  // Example: an output that may choose from inputs 1, 2 and 3 and is now routed from 2 is searched
  // through 2 alone.
  if (!Carries(*link, sigtype::kIpVideo) && link->useCount > 0 && link->ownerCounts.empty()) {
    // An output that carries a route and is not shared is fed again only from the input routed to it.
    inputs = {link->ownerInput};
  }
  StepContext step{context};
  step.epOutput = node->type == restype::kProcessor && Carries(*link, sigtype::kEp);
  if (fanOut) {
    step.sharing1 = context.sharing1;
    step.sharing2 = context.sharing2;
  }
  // An empty set and the number -1 both stand for every input of the node.
  const bool every = inputs.empty() || inputs.count(-1) != 0;
  CandidateBuckets buckets(result, ExpectedSources(*node, every, inputs));
  SearchInputs(*node, every, inputs, step, buckets);
  // Needed after the last source: until then, sources that came out of order are still in arrival
  // order.
  buckets.Finish();
}

// Input -1 searches every input. No sharing sets are passed, so here no source can displace the
// others.
void ListStartCandidates(CSPathDevice& node, std::int32_t input, bool enumFlag, const SPathNodeSet* enumSet,
                         const SPathDeadSet* dead, const SPathNodeSet* used, SPATH_CANDIDATE_LIST& result) {
  SPathEnumeration context;
  context.enumFlag = enumFlag;
  context.enumSet = enumSet;
  context.dead = dead;
  context.used = used;
  const StepContext step{context};
  const NumberSet inputs{input};
  CandidateBuckets buckets(result, ExpectedSources(node, input == -1, inputs));
  SearchInputs(node, input == -1, inputs, step, buckets);
  buckets.Finish();
}

std::vector<std::pair<std::int32_t, std::shared_ptr<dynamic_outport_link>>> ListSiblingOutputs(
    const CSPathDevice& node, std::int32_t input, std::int32_t excludedOutput) {
  std::vector<std::pair<std::int32_t, std::shared_ptr<dynamic_outport_link>>> siblings;
  for (const auto& [port, link] : node.outputs) {
    if (port == excludedOutput) continue;
    // For input 3, an output choosing from 3 and 4 is a sibling and one limited to 4 is not; an
    // empty set or -1 accepts any input.
    if (link->inputs.empty() || link->inputs.count(input) || link->inputs.count(-1)) siblings.emplace_back(port, link);
  }
  return siblings;
}

// True once a loop input is fed by a node in a or b. looped is set anew for each input tested,
// while flag is written only by loop inputs, so the caller must initialise both.
bool LoopTest(CSPathDevice& node, const NumberSet& candidateInputs, const SPathNodeSet* a,
              const SPathNodeSet* b, bool& looped, bool& flag) {
  const auto test = [&](inport_link_channel& link) {
    looped = false;
    if (!Carries(link, sigtype::kLoop)) return false;
    flag = link.portFlag;
    looped = true;
    bool fed = false;
    link.ForEachSource([&](const spath_port& source) {
      const CSPathDevice* upstream = source.DevicePointer();
      fed = upstream && (Holds(a, upstream) || Holds(b, upstream));
      return fed;
    });
    return fed;
  };
  if (candidateInputs.empty() || candidateInputs.count(-1)) {
    for (auto& [port, link] : node.inputs) {
      if (test(link)) return true;
    }
    return false;
  }
  for (std::int32_t port : candidateInputs) {
    if (inport_link_channel* link = node.FindInLink(port); link && test(*link)) return true;
  }
  return false;
}

bool TestUnitInterface(const spath_port& port, const SPathNodeSet* a, const SPathNodeSet* b, bool& looped,
                       bool& flag) {
  const auto node = port.LockDevice();
  // Leaves looped and flag as the caller set them, so for other kinds of node the ranking sees
  // both as false.
  if (!node || node->type != restype::kUnitInterface) return false;
  const auto link = port.GetLink();
  if (!link) return false;
  return LoopTest(*node, link->inputs, a, b, looped, flag);
}

void CollectUpstream(CSPathDevice& node, const std::set<std::string, std::less<>>& shortKeys, SPathNodeSet& walked,
                     SPathNodeSet& collected) {
  // Marking the node before going upstream ends the recursion on cycles and handles each node
  // once.
  if (!walked.insert(&node).second) return;
  bool newlyCollected = false;
  if (node.hasEpInput) {
    newlyCollected = collected.insert(&node).second;
  } else {
    // A node outside the requested keys ends its branch. Window and display nodes are walked
    // through but not collected.
    if (!HasShortKey(node.type) || shortKeys.count(node.ShortKey()) == 0) return;
    if (node.type != restype::kUnitWnd && node.type != restype::kBhProcDisplay) collected.insert(&node);
  }
  // Taken after the node's own insertion, so growth can only come from nodes further upstream. If
  // the size is 4 here and still 4 after the walk, an EP node added by this call is removed again.
  const std::size_t before = collected.size();
  for (auto& [port, link] : node.inputs) {
    link.ForEachSource([&](const spath_port& source) {
      if (source.GetType() == restype::kSignal) return false;
      if (const auto upstream = source.LockDevice(); upstream && !walked.count(upstream.get())) {
        CollectUpstream(*upstream, shortKeys, walked, collected);
      }
      return false;
    });
  }
  // An EP device is only worth preferring on the way to one of the request's nodes.
  if (newlyCollected && collected.size() == before) collected.erase(&node);
}

void ClassifyMultiSignalNode(CSPathDevice& node, std::int32_t count, SPathNodeSet& unusable,
                             SPathNodePortSet& excludedOutputs, SPathNodePortSet& excludedInputs) {
  if (IsDecollatorKind(node.type) && !node.hasIpVideoInput) {
    std::vector<SPathNodePort> noted;
    for (const auto& [port, link] : node.outputs) {
      if (link->useCount == 0) {
        const auto room = static_cast<std::int64_t>(link->inputs.empty() ? node.outputs.size() : link->inputs.size());
        // For a request of 4 signals, a free output that can choose between only 2 listed inputs
        // is noted. An output in use must already serve exactly count owners, otherwise the whole
        // node is unusable.
        if (count > room) noted.push_back({&node, port});
      } else if (static_cast<std::int64_t>(link->ownerCounts.size()) != count) {
        unusable.insert(&node);
      }
    }
    if (noted.size() == node.outputs.size()) {
      unusable.insert(&node);
    } else {
      excludedOutputs.insert(noted.begin(), noted.end());
    }
    return;
  }
  if (!node.hasMultiSignalInput || !node.inportRule) return;
  for (const auto& [port, link] : node.inputs) {
    const std::int32_t signals = node.inportRule->GetInportCount(port, link.signalTypes);
    // With count 2, an input for 4 signals stays while it serves 0 or 2 and is excluded at 1 or 3;
    // a single-signal input is excluded. With count 1, single-signal inputs stay.
    if (signals > 1 && count <= signals) {
      const std::int32_t serving = node.inportRule->GetPortSourceCount(port);
      if (serving >= 1 && serving != count) excludedInputs.insert({&node, port});
    } else if (count != 1) {
      excludedInputs.insert({&node, port});
    }
  }
}

bool PickMultiSignalInput(CSPathDevice& node, SPathNodePortSet& usedInputs, std::int32_t& input, std::int32_t& kind) {
  // Succeeds without writing input or kind, so the caller's values stand.
  if (IsDecollatorKind(node.type)) return true;
  if (!node.hasMultiSignalInput || !node.inportRule) return false;
  for (const auto& [port, link] : node.inputs) {
    if (node.inportRule->GetInportCount(port, link.signalTypes) <= 1) {
      // Single-signal inputs passed on the way are marked as used, but the input picked is not:
      // the caller must add it to get a different one next time.
      usedInputs.insert({&node, port});
    } else if (!usedInputs.count({&node, port})) {
      input = port;
      if (!link.signalTypes.empty()) kind = link.Kind();
      return true;
    }
  }
  return false;
}
