#include "spathgraph/candidate_enumeration.h"

#include <algorithm>

#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {

bool Carries(const link_channel& link, std::int32_t kind) { return link.signalTypes.count(kind) != 0; }
bool Holds(const SPathNodeSet* set, const CSPathDevice* node) { return set && set->count(node) != 0; }

// The ten priority buckets, each with list A (sources whose output carries routes) and list B (free
// sources). A candidate keeps its place once put: the order follows from bucket, list and whether it went
// to the front or the back, so each candidate gets a sort key instead of being moved around.
class Buckets {
 public:
  enum List { kInUse = 0, kFree = 1 };

  void Put(int bucket, List list, bool front, SPATH_CANDIDATE candidate) {
    const long sequence = front ? -(++fronts_) : ++backs_;
    entries_.push_back({bucket * 2 + list, sequence, false, std::move(candidate)});
  }
  // A source on the primary path takes over: every candidate so far is dropped but the earlier sources on
  // that path (a splitter feeds several inputs of one node; each of its outputs must stay reachable), and
  // this one goes after them.
  void PutShared(SPATH_CANDIDATE candidate) {
    std::erase_if(entries_, [](const Entry& entry) { return !entry.shared; });
    entries_.push_back({0, ++backs_, true, std::move(candidate)});
  }
  void AppendTo(SPATH_CANDIDATE_LIST& result) {
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      return a.slot != b.slot ? a.slot < b.slot : a.sequence < b.sequence;
    });
    result.reserve(result.size() + entries_.size());
    for (Entry& entry : entries_) result.push_back(std::move(entry.candidate));
  }

 private:
  struct Entry {
    int slot;
    long sequence;
    bool shared;  // a source on the primary path of a fan-out
    SPATH_CANDIDATE candidate;
  };
  std::vector<Entry> entries_;
  long fronts_ = 0;
  long backs_ = 0;
};

struct StepContext {
  const SPathEnumeration& caller;
  bool epOutput = false;
  const SPathNodeSet* sharing1 = nullptr;
  const SPathNodeSet* sharing2 = nullptr;
};

// Sorts the sources of input port of node into the buckets.
void SearchInput(CSPathDevice& node, std::int32_t port, inport_link_channel& link, const StepContext& step,
                 Buckets& buckets) {
  const SPathEnumeration& context = step.caller;
  if (link.portFlag && !Carries(link, sigtype::kLoop) && !context.linkFlag) return;
  if (node.type == restype::kUnitWnd || node.type == restype::kBhProcDisplay) {
    // A window channel takes a route only while the output feeding it is free.
    std::int32_t load = -1;
    link.ForEachSource([&load](const spath_port& source) {
      const auto out = source.GetLink();
      load = out ? out->useCount : -1;
      return false;
    });
    if (load != 0) return;
  }
  if (step.epOutput && Carries(link, sigtype::kEp) && !SpAsEpEnabled()) return;

  const std::int32_t portLoad = node.inportRule ? node.inportRule->GetPortSourceCount(port) : 0;
  const std::int32_t kind = link.Kind();
  const CSPathDevice* ipVideo = node.Owner() ? node.Owner()->IpVideoNode().get() : nullptr;
  const bool carriesIpVideo = Carries(link, sigtype::kIpVideo);

  link.ForEachSource([&](const spath_port& source) {
    if (source.GetType() == restype::kSignal) {
      if (source.MatchMode() != 0) {
        if (context.firstTry) {
          buckets.Put(1, Buckets::kFree, true, {port, kind, source});
        } else {
          buckets.Put(6, Buckets::kFree, false, {port, kind, source});
        }
      } else {
        buckets.Put(5, Buckets::kFree, carriesIpVideo, {port, kind, source});
      }
      return false;
    }
    const std::shared_ptr<CSPathDevice> upstream = source.LockDevice();
    const CSPathDevice* upstreamNode = upstream.get();
    if (!upstreamNode || Holds(context.visited, upstreamNode)) return false;
    const auto out = source.GetLink();
    const std::int32_t load = out && out->useCount > 0 ? out->useCount : portLoad;
    if (Holds(step.sharing1, upstreamNode) || Holds(step.sharing2, upstreamNode)) {
      buckets.PutShared({port, kind, source});
      return true;
    }
    if ((link.capacity > 0 && link.capacity < load) || load < 0) return false;
    if (context.dead && context.dead->contains(upstreamNode)) return false;

    const bool preferred = context.enumFlag && Holds(context.enumSet, upstreamNode);
    const bool used = Holds(context.used, upstreamNode);
    bool looped = false;
    bool loopFlag = false;
    const bool chained = TestUnitInterface(source, context.enumSet, context.used, looped, loopFlag);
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
    if (context.modelFilter && context.modelFilter->count(upstreamNode->model)) bucket = 4;

    if (load > 0) {
      buckets.Put(bucket, Buckets::kInUse, false, {port, kind, source});
      return false;
    }
    bool front;
    if (node.type == restype::kUnitInterface) {
      front = !link.portFlag;
    } else if (node.type == restype::kUnitLoop) {
      front = !loopFlag;
    } else {
      front = carriesIpVideo && upstreamNode != ipVideo && !(&node == ipVideo && upstreamNode->hasIpVideoInput);
    }
    buckets.Put(bucket, Buckets::kFree, front, {port, kind, source});
    return false;
  });
}

void SearchInputs(CSPathDevice& node, const NumberSet& inputs, const StepContext& step,
                  Buckets& buckets) {
  const bool every = inputs.empty() || inputs.count(-1) != 0;
  if (every) {
    for (auto& [port, link] : node.inputs) SearchInput(node, port, link, step, buckets);
    return;
  }
  for (std::int32_t port : inputs) {
    if (inport_link_channel* link = node.FindInLink(port)) SearchInput(node, port, *link, step, buckets);
  }
}

}  // namespace

bool SpAsEpEnabled() {
  std::string value;
  CSysOptMgr::Instance().GetSysOptValue("SP-As-EP", value);
  return platform::EqualsNoCase(value, "true");
}

void ExpandInputs(const spath_port& port, const SPathEnumeration& context, bool fanOut, SPATH_CANDIDATE_LIST& result) {
  const std::shared_ptr<CSPathDevice> node = port.LockDevice();
  if (!node) return;
  const auto link = port.GetLink();
  if (const SPathPortSet* attached = node->AttachedSources(port.Port())) {
    // A search from this very output: its temporary source is the one way on, entered at the output.
    for (const spath_port& source : *attached) result.push_back({port.Port(), link ? link->Kind() : 0, source});
    return;
  }
  if (!link) return;
  if (node->Owner()) ++node->Owner()->Counters().expansions;
  NumberSet inputs = link->inputs;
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
  Buckets buckets;
  SearchInputs(*node, inputs, step, buckets);
  buckets.AppendTo(result);
}

void ListStartCandidates(CSPathDevice& node, std::int32_t input, bool enumFlag, const SPathNodeSet* enumSet,
                         const SPathDeadSet* dead, const SPathNodeSet* used, SPATH_CANDIDATE_LIST& result) {
  SPathEnumeration context;
  context.enumFlag = enumFlag;
  context.enumSet = enumSet;
  context.dead = dead;
  context.used = used;
  const StepContext step{context};
  Buckets buckets;
  if (input == -1) {
    for (auto& [port, link] : node.inputs) SearchInput(node, port, link, step, buckets);
  } else if (inport_link_channel* link = node.FindInLink(input)) {
    SearchInput(node, input, *link, step, buckets);
  }
  buckets.AppendTo(result);
}

std::vector<std::pair<std::int32_t, std::shared_ptr<dynamic_outport_link>>> ListSiblingOutputs(
    const CSPathDevice& node, std::int32_t input, std::int32_t excludedOutput) {
  std::vector<std::pair<std::int32_t, std::shared_ptr<dynamic_outport_link>>> siblings;
  for (const auto& [port, link] : node.outputs) {
    if (port == excludedOutput) continue;
    if (link->inputs.empty() || link->inputs.count(input) || link->inputs.count(-1)) siblings.emplace_back(port, link);
  }
  return siblings;
}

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
  if (!node || node->type != restype::kUnitInterface) return false;
  const auto link = port.GetLink();
  if (!link) return false;
  return LoopTest(*node, link->inputs, a, b, looped, flag);
}

void CollectUpstream(CSPathDevice& node, const std::set<std::string, std::less<>>& shortKeys, SPathNodeSet& walked,
                     SPathNodeSet& collected) {
  if (!walked.insert(&node).second) return;
  bool newlyCollected = false;
  if (node.hasEpInput) {
    newlyCollected = collected.insert(&node).second;
  } else {
    if (!HasShortKey(node.type) || shortKeys.count(node.ShortKey()) == 0) return;
    if (node.type != restype::kUnitWnd && node.type != restype::kBhProcDisplay) collected.insert(&node);
  }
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
    if (signals > 1 && count <= signals) {
      const std::int32_t serving = node.inportRule->GetPortSourceCount(port);
      if (serving >= 1 && serving != count) excludedInputs.insert({&node, port});
    } else if (count != 1) {
      excludedInputs.insert({&node, port});
    }
  }
}

bool PickMultiSignalInput(CSPathDevice& node, SPathNodePortSet& usedInputs, std::int32_t& input, std::int32_t& kind) {
  if (IsDecollatorKind(node.type)) return true;
  if (!node.hasMultiSignalInput || !node.inportRule) return false;
  for (const auto& [port, link] : node.inputs) {
    if (node.inportRule->GetInportCount(port, link.signalTypes) <= 1) {
      usedInputs.insert({&node, port});
    } else if (!usedInputs.count({&node, port})) {
      input = port;
      if (!link.signalTypes.empty()) kind = link.Kind();
      return true;
    }
  }
  return false;
}
