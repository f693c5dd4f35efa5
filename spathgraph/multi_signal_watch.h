#pragma once
// The exclusions of the multi-signal nodes for a request of one signal, without a look at every such node of
// the graph. For one signal a node excludes something only while it has no output (a decollator kind), while
// an output of a decollator kind carries routes of another count than one input, or while its input-port rule
// counts several sources on an input that takes several signals; in a large graph nearly none does. So the
// watch remembers the nodes that excluded something at the last request, and hears of the changes that can
// make a node exclude something: a route taking a decollator output, a route counted in at an input-port
// rule (which may serve several nodes). Any other change of the graph makes the next request look at every
// node again.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "spathgraph/search_sets.h"
#include "spathgraph/spath_device.h"

// The exclusions of one node of the multi-signal map for a request of count signals: a missing or removed
// node is dead, any other is classified. True when it added something to the three sets.
bool SeedMultiSignalNode(const CSPathDevicePtr& node, std::int32_t count, SPathNodeSet& dead,
                         SPathNodePortSet& busy, SPathNodePortSet& inputs);

class SPathMultiSignalWatch {
 public:
  // The graph's nodes, ports or rules changed, or a node entered or left the multi-signal map.
  void GraphChanged() {
    if (stale_) return;
    stale_ = true;
    watched_.clear();
    ruleNodes_.clear();
  }
  // A route took an output of node.
  void NoteOutputTaken(CSPathDevice& node);
  // A route was counted in at rule.
  void NoteRuleCounted(const CInportRule& rule);

  // What SeedMultiSignalNode over every node of nodes (the graph's multi-signal map) adds for one signal, into
  // sets that hold nothing of those nodes yet.
  void SeedOneSignal(const SPathDeviceMap& nodes, SPathNodeSet& dead, SPathNodePortSet& busy,
                     SPathNodePortSet& inputs);

 private:
  void Watch(CSPathDevice& node);

  bool stale_ = true;
  // The nodes the next request looks at: those that excluded something at the last one and those heard of
  // since. They hold their nodes, as a node heard of may have left the graph meanwhile.
  std::unordered_map<const CSPathDevice*, CSPathDevicePtr> watched_;
  // By input-port rule, the nodes of the map that take several signals on an input under it, as at the last
  // look at every node (no node comes, goes or changes its rule without making the watch stale).
  std::unordered_map<const CInportRule*, std::vector<CSPathDevice*>> ruleNodes_;
};
