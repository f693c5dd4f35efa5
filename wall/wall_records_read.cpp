#include "wall/wall_records_read.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "platform/text.h"
#include "server/resource_mgr.h"

namespace {

using ReadRecords = std::map<std::pair<std::int32_t, std::string>, LORQ_RESOURCE_PTR>;  // by type and folded OID

void ReadAtOnce(CLORQResourceMgr& resources, std::int32_t type, bool full, LORQ_RESOURCE_LIST requests,
                ReadRecords& read) {
  if (requests.empty()) return;
  LORQ_RESOURCE_LIST found;
  RESOURCE_OPRESULT_LIST results;
  resources.QueryResources(requests, type, full, found, results);
  for (LORQ_RESOURCE_PTR& record : found) {
    if (!record || record->type != type) continue;
    if (const auto brief = RecordCast<BASE_CUBE_RESOURCE>(record); brief && !RecordCast<CUBE_RESOURCE>(record)) {
      auto unit = std::make_shared<CUBE_RESOURCE>();
      static_cast<BASE_CUBE_RESOURCE&>(*unit) = *brief;
      record = std::move(unit);
    }
    read.emplace(std::pair(type, platform::ToLowerAscii(record->oid)), std::move(record));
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
  ReadAtOnce(resources, restype::kUnit, false, std::move(units), *read);
  ReadAtOnce(resources, restype::kProcessor, true, std::move(processors), *read);
  return [read, &resources](std::int32_t type, const std::string& oid) -> LORQ_RESOURCE_PTR {
    const auto found = read->find(std::pair(type, platform::ToLowerAscii(oid)));
    return found != read->end() ? found->second : resources.GetResource(type, oid);
  };
}
