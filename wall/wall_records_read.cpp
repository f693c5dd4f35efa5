#include "wall/wall_records_read.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "resdb/key_set.h"
#include "server/resource_mgr.h"

namespace {

// The records read, by OID (matched without case, as the store matches OIDs); the keys view the records'
// own OIDs.
using RecordsByOid = std::unordered_map<std::string_view, LORQ_RESOURCE_PTR, resdb::KeyHash, resdb::KeyEqual>;
struct ReadRecords {
  RecordsByOid units, processors;
  RecordsByOid* Of(std::int32_t type) {
    return type == restype::kUnit ? &units : type == restype::kProcessor ? &processors : nullptr;
  }
};

void ReadAtOnce(CLORQResourceMgr& resources, std::int32_t type, bool full, const LORQ_RESOURCE_LIST& requests,
                RecordsByOid& read) {
  if (requests.empty()) return;
  LORQ_RESOURCE_LIST found;
  RESOURCE_OPRESULT_LIST results;
  resources.QueryResources(requests, type, full, found, results);
  results.clear();  // the records are this function's alone from here on
  read.reserve(found.size());
  for (LORQ_RESOURCE_PTR& record : found) {
    if (!record || record->type != type) continue;
    const std::string_view oid = record->oid;
    read.emplace(oid, std::move(record));
  }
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
    if (const RecordsByOid* records = read->Of(type)) {
      if (const auto found = records->find(oid); found != records->end()) return found->second;
    }
    return resources.GetResource(type, oid);
  };
}
