#include "server/resource_replay.h"

CResourceReplay::CResourceReplay(ListedByType listed)
    : listed_(std::move(listed)), thread_(std::this_thread::get_id()) {}

const LORQ_RESOURCE_LIST& CResourceReplay::Listed(std::int32_t type) { return listed_[type]; }

void CResourceReplay::KeepOnly(const std::set<std::int32_t>& types) {
  std::erase_if(listed_, [&](const auto& entry) { return types.count(entry.first) == 0; });
  std::erase_if(indexes_, [&](const auto& entry) { return types.count(entry.first) == 0; });
}

const CResourceReplay::ByOid* CResourceReplay::IndexOf(std::int32_t type) {
  if (const auto made = indexes_.find(type); made != indexes_.end()) return &made->second;
  const auto records = listed_.find(type);
  if (records == listed_.end()) return nullptr;
  ByOid& index = indexes_.try_emplace(type, records->second.size()).first->second;
  for (const LORQ_RESOURCE_PTR& record : records->second) {
    if (!record || record->oid.empty()) continue;
    const auto [at, added] = index.try_emplace(record->oid, record);
    if (!added) at->second = nullptr;  // the store's answer to such an OID is the store's to give
  }
  return &index;
}

LORQ_RESOURCE_PTR CResourceReplay::Find(std::int32_t type, std::string_view oid) {
  if (!lookUps_ || oid.empty() || !OnReplayThread()) return nullptr;
  const ByOid* index = IndexOf(type);
  if (!index) return nullptr;
  const auto found = index->find(oid);
  return found == index->end() ? nullptr : found->second;
}

bool CResourceReplay::Defer(std::function<void()> work) {
  if (!Defers()) return false;
  deferred_.push_back(std::move(work));
  return true;
}

void CResourceReplay::RunDeferred() {
  // Work kept while earlier work runs would run too late: none is kept from here on. Work that stores a
  // change comes back here and finds nothing left to run.
  deferring_ = false;
  const std::vector<std::function<void()>> work = std::move(deferred_);
  deferred_.clear();
  for (const auto& step : work) step();
}
