#include "spathgraph/multi_signal_watch.h"

#include "spathgraph/candidate_enumeration.h"

bool SeedMultiSignalNode(const CSPathDevicePtr& node, std::int32_t count, SPathNodeSet& dead,
                         SPathNodePortSet& busy, SPathNodePortSet& inputs) {
  const std::size_t before = dead.size() + busy.size() + inputs.size();
  if (!node || node->disabled) {
    if (node) dead.insert(node.get());
  } else {
    ClassifyMultiSignalNode(*node, count, dead, busy, inputs);
  }
  return dead.size() + busy.size() + inputs.size() != before;
}

void SPathMultiSignalWatch::Watch(CSPathDevice& node) {
  if (watched_.count(&node)) return;
  // A node no shared reference owns is in no map.
  if (CSPathDevicePtr owned = node.weak_from_this().lock()) watched_.emplace(&node, std::move(owned));
}

void SPathMultiSignalWatch::NoteOutputTaken(CSPathDevice& node) {
  if (!stale_) Watch(node);
}

void SPathMultiSignalWatch::NoteRuleCounted(const CInportRule& rule) {
  if (stale_) return;
  const auto users = ruleNodes_.find(&rule);
  if (users == ruleNodes_.end()) return;
  for (CSPathDevice* node : users->second) Watch(*node);
}

void SPathMultiSignalWatch::SeedOneSignal(const SPathDeviceMap& nodes, SPathNodeSet& dead, SPathNodePortSet& busy,
                                          SPathNodePortSet& inputs) {
  if (stale_) {
    for (const auto& [name, node] : nodes) {
      if (SeedMultiSignalNode(node, 1, dead, busy, inputs)) watched_.emplace(node.get(), node);
      if (node && node->hasMultiSignalInput && node->inportRule) {
        ruleNodes_[node->inportRule.get()].push_back(node.get());
      }
    }
    stale_ = false;
    return;
  }
  for (auto entry = watched_.begin(); entry != watched_.end();) {
    const CSPathDevicePtr& node = entry->second;
    // A node heard of that is not (or no longer) the map's node of its name is none of the request's.
    const auto mapped = nodes.find(std::string_view(node->name));
    const bool member = mapped != nodes.end() && mapped->second == node;
    // One that excludes nothing now can only come to do so by a change the watch hears of.
    if (member && SeedMultiSignalNode(node, 1, dead, busy, inputs)) {
      ++entry;
    } else {
      entry = watched_.erase(entry);
    }
  }
}
