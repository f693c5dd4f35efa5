/*
 * Carries the operator interface's calls to the wall engines, the resource manager and the
 * display-unit library, adding what the views do not supply: the engine lock, the local
 * administrator's identity and the listing flags. Window operations go through OnEngineRead, and
 * their bool tells only whether the wall was found; what happened to the windows is left to
 * results. Record batches come in two forms: one hands back the result of each record, the other
 * reduces them to a single answer through BatchResult.
 */
#include "app/service_adapters.h"

#include <mutex>
#include <shared_mutex>

#include "devctrl/cube_sdk_dll.h"
#include "platform/device_action.h"
#include "server/local_admin_user.h"
#include "server/resource_mgr.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

namespace {

// The batch's own answer, or the first record that failed when the batch answered success.
RESULT_PAIR BatchResult(const RESULT_PAIR& summary, const RESOURCE_OPRESULT_LIST& results) {
  // With summary code 0 and record codes 0, 5, 7, the pair holding 5 is returned. A summary code
  // of 3 is returned without looking at the records, and an empty list lets a successful summary
  // stand.
  if (summary.code != 0) return summary;
  for (const RESOURCE_OPRESULT& result : results) {
    if (result.result.code != 0) return result.result;
  }
  return summary;
}

// Runs the call on the engine of that OID while holding the engine's lock for reading; false when no engine
// has that OID. The call is one operator action: its devices share one bounded time.
template <typename Call>
bool OnEngineRead(CMultiWall& walls, const std::string& wallOid, Call call) {
  // The shared pointer keeps the engine alive until the call is over, even if the manager lets go
  // of it meanwhile.
  const std::shared_ptr<CWall> wall = walls.GetWall(wallOid);
  if (!wall) return false;
  // Declared before the lock, so it begins before any wait for the lock and, being destroyed in
  // reverse order, ends after the lock is released.
  platform::DeviceAction action;
  std::shared_lock lock(wall->Lock());
  call(*wall);
  return true;
}

}  // namespace

std::shared_ptr<const WALL_RESOURCE> CWallEngineService::GetWallRecord(const std::string& wallOid) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  // A null record means that no engine has this OID. The engine's lock is not taken here, unlike
  // in the window operations.
  return wall ? wall->WallResource() : nullptr;
}

// False leaves requests and results untouched. The lock is shared, so other readers of the engine
// can run at the same time as this call.
bool CWallEngineService::OpenWnds(const std::string& wallOid, std::vector<INNER_CREATE_WND_PARAM>& requests,
                                  WND_RESULT_LIST& results) {
  return OnEngineRead(walls_, wallOid, [&](CWall& wall) { wall.OpenWnds(requests, LocalAdminUser().get(), results); });
}

bool CWallEngineService::OpenWndsFromParams(const std::string& wallOid, std::vector<REPLACE_WND_PARAM>& requests,
                                            WND_RESULT_LIST& results) {
  return OnEngineRead(walls_, wallOid, [&](CWall& wall) { wall.OpenWndsFromParams(requests, results); });
}

bool CWallEngineService::MoveWnds(const std::string& wallOid, std::vector<WND_MOVE_TARGET>& targets,
                                  WND_RESULT_LIST& results) {
  return OnEngineRead(walls_, wallOid, [&](CWall& wall) { wall.MoveWndsFromView(results, targets); });
}

bool CWallEngineService::CloseWndsById(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST& results) {
  return OnEngineRead(walls_, wallOid, [&](CWall& wall) {
    // The first two selections are left empty, so the IDs alone choose the windows. Building a set
    // also drops repeats: 4, 4, 9 asks for windows 4 and 9 once each.
    wall.CloseWnds({}, {}, WND_ID_SET(ids.begin(), ids.end()), results);
  });
}

bool CWallEngineService::ClearWnds(const std::string& wallOid, WND_RESULT_LIST& results) {
  return OnEngineRead(walls_, wallOid, [&](CWall& wall) { wall.ClearWall(results); });
}

LORQ_RESOURCE_PTR CResourceManagerService::GetResource(std::int32_t type, const std::string& oid) {
  return manager_.GetResource(type, oid);
}

RESULT_PAIR CResourceManagerService::LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) {
  return manager_.LookUpResource(type, oid, found);
}

std::string CResourceManagerService::ShownResourceName(std::int32_t type, const std::string& oid) {
  return manager_.ShownResourceName(type, oid);
}

LORQ_RESOURCE_LIST CResourceManagerService::EnumAllResources(std::int32_t type) {
  LORQ_RESOURCE_LIST records;
  // True asks for whole records, which costs more than the brief listing FirstResource and
  // FirstResourceOid make with false.
  manager_.EnumAllResources(type, true, records);
  return records;
}

// Listed brief, then the first one read whole: a whole wall brings its units and processors with it, which
// the others need not read.
LORQ_RESOURCE_PTR CResourceManagerService::FirstResource(std::int32_t type) {
  LORQ_RESOURCE_LIST records;
  manager_.EnumAllResources(type, false, records);
  for (const LORQ_RESOURCE_PTR& record : records) {
    // One deleted since the listing gives way to the next.
    if (LORQ_RESOURCE_PTR whole = manager_.GetResource(type, record->oid)) return whole;
  }
  // Reached when the listing was empty, or when none of the listed records could be read any more.
  return nullptr;
}

// Costs one brief listing and no second read. Unlike with FirstResource, the OID may therefore
// belong to a record deleted since the listing; with no records the string is empty.
std::string CResourceManagerService::FirstResourceOid(std::int32_t type) {
  LORQ_RESOURCE_LIST records;
  manager_.EnumAllResources(type, false, records);
  return records.empty() ? std::string() : records.front()->oid;
}

RESULT_PAIR CResourceManagerService::EnumResourcesByGroup(const std::string& groupOid, LORQ_RESOURCE_LIST& members,
                                                          LORQ_RESOURCE_LIST& groups) {
  std::int32_t memberType = 0;
  return manager_.EnumResourcesByGroup(groupOid, memberType, members, groups);
}

RESULT_PAIR CResourceManagerService::AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records,
                                                  RESOURCE_OPRESULT_LIST& results) {
  VMSG_LIST messages;
  return manager_.AddResources(kLocalAdminOid, groupOid, records, results, messages);
}

RESULT_PAIR CResourceManagerService::ModifyResource(const LORQ_RESOURCE_PTR& record) {
  return manager_.ModifyResource(record, true);
}

RESULT_PAIR CResourceManagerService::DeleteResources(const LORQ_RESOURCE_LIST& records,
                                                     RESOURCE_OPRESULT_LIST& results) {
  VMSG_LIST messages;
  return manager_.DeleteResources(kLocalAdminOid, records, results, messages);
}

RESULT_PAIR CResourceManagerService::AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) {
  RESOURCE_OPRESULT_LIST results;
  // The third argument selects the overload that reports each record, so both forms store in the
  // same way. The list ends here, and the caller learns of the first failed record only.
  const RESULT_PAIR summary = AddResources(groupOid, records, results);
  return BatchResult(summary, results);
}

RESULT_PAIR CResourceManagerService::ModifyResources(const LORQ_RESOURCE_LIST& records) {
  // One by one, so that each change's message is posted; the first failure ends the batch.
  for (const LORQ_RESOURCE_PTR& record : records) {
    // If the second of three records fails, the first stays changed and the third is not tried;
    // nothing here undoes the earlier changes.
    const RESULT_PAIR result = ModifyResource(record);
    if (result.code != 0) return result;
  }
  // An empty list also ends here and counts as success.
  return {0, result_module::kServer};
}

RESULT_PAIR CResourceManagerService::DeleteResources(const LORQ_RESOURCE_LIST& records) {
  RESOURCE_OPRESULT_LIST results;
  // The whole list goes to the manager in one call, unlike in ModifyResources, so a failure
  // returned here does not tell which other records were deleted.
  const RESULT_PAIR summary = DeleteResources(records, results);
  return BatchResult(summary, results);
}

// The manager's summary is returned as it came, without BatchResult, so a caller has to look
// through results for single records that failed.
RESULT_PAIR CResourceManagerService::StoreChanges(const RESOURCE_CHANGE_LIST& changes, RESOURCE_OPRESULT_LIST& results) {
  return manager_.StoreChanges(kLocalAdminOid, changes, results);
}

LORQ_RESOURCE_LIST CResourceManagerService::QueryResources(std::int32_t type, const std::vector<std::string>& oids) {
  LORQ_RESOURCE_LIST requests, found;
  // Each request is a stub with only OID and type filled in; the records themselves come back in
  // found. Nothing here pairs found with oids, so match them by OID and not by position.
  for (const std::string& oid : oids) requests.push_back(std::make_shared<LORQ_RESOURCE>(oid, type, std::string()));
  RESOURCE_OPRESULT_LIST results;
  manager_.QueryResources(requests, type, true, found, results);
  return found;
}

std::vector<std::string> CResourceManagerService::EnumXmlUiModels(std::int32_t type) {
  std::vector<std::string> names;
  manager_.EnumXmlUiModels(type, names);
  return names;
}

RESULT_PAIR CUnitLibraryService::SetUnitOptions(const std::string& wall, const std::string& unit,
                                                const CUBE_TEXT_PAIR_LIST& options, RESULT_LIST& results) {
  return CCubeSDKDll::Instance().Funcs().SetUnitOptions(wall, unit, options, results);
}

bool CUnitLibraryService::IsOfflineDebug() { return CCubeSDKDll::IsOfflineDebug(); }
