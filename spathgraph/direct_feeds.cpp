// The processor line that takes a signal's audio: which of its boards (and which processor distributors)
// a signal enters directly.
#include "core/device_records.h"
#include "core/type_codes.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/search_sets.h"
#include "spathgraph/spath_vistor.h"

// Answers false when no lookup is set or when no processor record comes back, so only a found
// record's model can make it true.
bool CSPathVistor::IsZavLineProcessor(const std::string& oid) const {
  if (!lookup_) return false;
  LORQ_RESOURCE_PTR record;
  lookup_(restype::kProcessor, oid, 0, record);
  const auto processor = RecordCast<PROCESSOR_RESOURCE>(record);
  return processor && IsZavModel(processor->model);
}

// Distributors are tested whatever their model. Nodes whose names share a tail are merged into one
// entry, kind by kind. If several distributors match, the last one visited names distributor; if
// none does, the caller's string stays as it was. Success is returned even when feeds ends up
// empty.
RESULT_PAIR CSPathVistor::CollectDirectFeeds(const std::string& signal, std::int32_t kind, std::string& distributor,
                                             SPATH_DIRECT_FEED_MAP& feeds) const {
  feeds.clear();
  for (const auto& [name, node] : devices_) {
    const bool board = IsZavModel(node->model) && node->type != restype::kBhProcDisplay;
    if (!board && node->type != restype::kBhProcDistributor) continue;
    SPATH_KIND_PORTS ports;
    if (!node->FindSignalFedPorts(signal, kind, ports) || ports.empty()) continue;
    if (node->type == restype::kBhProcDistributor) distributor = node->name;
    SPATH_KIND_PORTS& merged = feeds[std::string(GetNameTail(node->name))];
    for (auto& [portKind, numbers] : ports) merged[portKind].insert(numbers.begin(), numbers.end());
  }
  return spath_search::kSuccess;
}
