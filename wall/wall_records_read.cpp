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

// The records of one type the walls asked for, for look-ups by OID (matched without case, as the store
// matches OIDs; where two records match, the first). The walls look their records up in the order they
// asked for them, which is mostly the order the records come in: those are taken one after the other, and
// the records are put in a table by OID only for a look-up out of that order.
class RecordsRead {
 public:
  // found: the records, in the order of the OIDs asked for (requested) where they came that way.
  void Take(std::int32_t type, LORQ_RESOURCE_LIST found, const std::vector<std::string_view>& requested) {
    std::erase_if(found, [type](const LORQ_RESOURCE_PTR& record) { return !record || record->type != type; });
    records_ = std::move(found);
    inRequestOrder_ = InRequestOrder(requested);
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
  bool InRequestOrder(const std::vector<std::string_view>& requested) const {
    if (records_.size() != requested.size()) return false;
    for (std::size_t i = 0; i < records_.size(); ++i) {
      if (records_[i]->oid != requested[i]) return false;
    }
    const resdb::KeyHash hash{true};
    std::vector<std::size_t> hashes;
    hashes.reserve(records_.size());
    for (const LORQ_RESOURCE_PTR& record : records_) hashes.push_back(hash(record->oid));
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) == hashes.end();  // a shared hash takes the table
  }

  using RecordsByOid = std::unordered_map<std::string_view, LORQ_RESOURCE_PTR, resdb::KeyHash, resdb::KeyEqual>;
  LORQ_RESOURCE_LIST records_;  // in the order taken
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

// The record a wall engine keeps of a unit the start has listed: a wall never reads a unit's ports, so it
// keeps what a read without the port rows gives, not the listed record with its ports.
LORQ_RESOURCE_PTR UnitWithoutPorts(const LORQ_RESOURCE_PTR& listed) {
  const auto* unit = RecordCast<BASE_CUBE_RESOURCE>(listed.get());
  return unit ? std::make_shared<BASE_CUBE_RESOURCE>(*unit) : nullptr;
}

// The records of the OIDs (of one type): during the start those it has listed for every component, the
// others read at once (full, or without the child rows that full records read).
void ReadAtOnce(CLORQResourceMgr& resources, std::int32_t type, bool full, const std::vector<const std::string*>& oids,
                RecordsRead& read) {
  if (oids.empty()) return;
  LORQ_RESOURCE_LIST found, requests;
  std::vector<std::string_view> requested, readRequested;
  found.reserve(oids.size());
  requested.reserve(oids.size());
  for (const std::string* oid : oids) {
    LORQ_RESOURCE_PTR listed = resources.ReplayedResource(type, *oid);
    if (listed && !full) listed = UnitWithoutPorts(listed);
    if (listed) {
      found.push_back(std::move(listed));
      requested.push_back(*oid);
    } else {
      requests.push_back(std::make_shared<LORQ_RESOURCE>(*oid, type, ""));
      readRequested.push_back(*oid);
    }
  }
  if (!requests.empty()) {
    LORQ_RESOURCE_LIST fromStore;
    RESOURCE_OPRESULT_LIST results;
    resources.QueryResources(requests, type, full, fromStore, results);
    results.clear();  // the records are this function's alone from here on
    found.insert(found.end(), std::make_move_iterator(fromStore.begin()), std::make_move_iterator(fromStore.end()));
    requested.insert(requested.end(), readRequested.begin(), readRequested.end());
  }
  read.Take(type, std::move(found), requested);
}

}  // namespace

RecordLookup ReadWallRecordsAtOnce(const WALL_RESOURCE& wall, CLORQResourceMgr& resources) {
  const WALL_RESOURCE* const walls[] = {&wall};
  return ReadWallRecordsAtOnce(walls, resources);
}

RecordLookup ReadWallRecordsAtOnce(std::span<const WALL_RESOURCE* const> walls, CLORQResourceMgr& resources) {
  auto read = std::make_shared<ReadRecords>();
  std::vector<const std::string*> units, processors;
  for (const WALL_RESOURCE* wall : walls) {
    for (const WALL_LSP_ITEM& item : wall->lsp) units.push_back(&item.oid);
    for (const WALL_PRO_ITEM& item : wall->pro) processors.push_back(&item.oid);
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
