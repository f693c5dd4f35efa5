#include "wall/wall_records_read.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "resdb/key_set.h"
#include "server/resource_mgr.h"

namespace {

// The records of one type read at once, for look-ups by OID (matched without case, as the store matches
// OIDs; where two records match, the first read). The walls look their records up in the order they asked
// for them, which is mostly the order the read gives them in: those are taken one after the other, and the
// records are put in a table by OID only for a look-up out of that order.
class RecordsRead {
 public:
  void Take(std::int32_t type, LORQ_RESOURCE_LIST found, const LORQ_RESOURCE_LIST& requests) {
    std::erase_if(found, [type](const LORQ_RESOURCE_PTR& record) { return !record || record->type != type; });
    records_ = std::move(found);
    inRequestOrder_ = InRequestOrder(requests);
  }

  LORQ_RESOURCE_PTR Find(const std::string& oid) {
    if (inRequestOrder_ && next_ < records_.size() && records_[next_]->oid == oid) return records_[next_++];
    if (!byOid_) {
      byOid_.emplace(records_.size());
      for (const LORQ_RESOURCE_PTR& record : records_) byOid_->emplace(record->oid, record);
    }
    const auto found = byOid_->find(oid);
    return found == byOid_->end() ? nullptr : found->second;
  }

 private:
  // Whether each request got a record with exactly its OID, in request order, and no two records match
  // without case (the table would give the first of them for both).
  bool InRequestOrder(const LORQ_RESOURCE_LIST& requests) const {
    if (records_.size() != requests.size()) return false;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i]->oid != requests[i]->oid) return false;
    }
    const resdb::KeyHash hash{true};
    std::vector<std::size_t> hashes;
    hashes.reserve(records_.size());
    for (const LORQ_RESOURCE_PTR& record : records_) hashes.push_back(hash(record->oid));
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();  // a shared hash takes the table
  }

  using RecordsByOid = std::unordered_map<std::string_view, LORQ_RESOURCE_PTR, resdb::KeyHash, resdb::KeyEqual>;
  LORQ_RESOURCE_LIST records_;  // in the order read
  bool inRequestOrder_ = false;
  std::size_t next_ = 0;                // the record the next look-up in request order takes
  std::optional<RecordsByOid> byOid_;  // keys view the records' own OIDs
};

struct ReadRecords {
  RecordsRead units, processors;
  RecordsRead* Of(std::int32_t type) {
    return type == restype::kUnit ? &units : type == restype::kProcessor ? &processors : nullptr;
  }
};

void ReadAtOnce(CLORQResourceMgr& resources, std::int32_t type, bool full, const LORQ_RESOURCE_LIST& requests,
                RecordsRead& read) {
  if (requests.empty()) return;
  LORQ_RESOURCE_LIST found;
  RESOURCE_OPRESULT_LIST results;
  resources.QueryResources(requests, type, full, found, results);
  results.clear();  // the records are this function's alone from here on
  read.Take(type, std::move(found), requests);
}

}  // namespace

RecordLookup ReadWallRecordsAtOnce(const WALL_RESOURCE& wall, CLORQResourceMgr& resources) {
  const WALL_RESOURCE* const walls[] = {&wall};
  return ReadWallRecordsAtOnce(walls, resources);
}

RecordLookup ReadWallRecordsAtOnce(std::span<const WALL_RESOURCE* const> walls, CLORQResourceMgr& resources) {
  auto read = std::make_shared<ReadRecords>();
  LORQ_RESOURCE_LIST units, processors;
  std::size_t unitCount = 0, processorCount = 0;
  for (const WALL_RESOURCE* wall : walls) {
    unitCount += wall->lsp.size();
    processorCount += wall->pro.size();
  }
  units.reserve(unitCount);
  processors.reserve(processorCount);
  for (const WALL_RESOURCE* wall : walls) {
    for (const WALL_LSP_ITEM& item : wall->lsp) {
      units.push_back(std::make_shared<LORQ_RESOURCE>(item.oid, restype::kUnit, ""));
    }
    for (const WALL_PRO_ITEM& item : wall->pro) {
      processors.push_back(std::make_shared<LORQ_RESOURCE>(item.oid, restype::kProcessor, ""));
    }
  }
  // A wall engine uses its units' places, sizes, models and names, never their ports: their rows are
  // read without the port rows. Processors come whole, with their boards.
  ReadAtOnce(resources, restype::kUnit, false, units, read->units);
  ReadAtOnce(resources, restype::kProcessor, true, processors, read->processors);
  return [read, &resources](std::int32_t type, const std::string& oid) -> LORQ_RESOURCE_PTR {
    if (RecordsRead* records = read->Of(type)) {
      if (LORQ_RESOURCE_PTR found = records->Find(oid)) return found;
    }
    return resources.GetResource(type, oid);
  };
}
