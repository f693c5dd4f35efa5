#include "app/service_adapters.h"

#include <mutex>
#include <shared_mutex>

#include "devctrl/cube_sdk_dll.h"
#include "platform/debug_output.h"
#include "server/local_admin_user.h"
#include "server/resource_mgr.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

std::shared_ptr<const WALL_RESOURCE> CWallEngineService::GetWallRecord(const std::string& wallOid) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  return wall ? wall->WallResource() : nullptr;
}

bool CWallEngineService::OpenWnds(const std::string& wallOid, std::vector<INNER_CREATE_WND_PARAM>& requests,
                                  WND_RESULT_LIST& results) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  if (!wall) return false;
  std::shared_lock lock(wall->Lock());
  wall->OpenWnds(requests, LocalAdminUser().get(), results);
  return true;
}

bool CWallEngineService::OpenWndsFromParams(const std::string& wallOid, std::vector<REPLACE_WND_PARAM>&,
                                            WND_RESULT_LIST&) {
  platform::DebugOutput("Replacing a window's signal is not offered by the engine of " + wallOid + "\n");
  return false;
}

bool CWallEngineService::MoveWnds(const std::string& wallOid, std::vector<WND_MOVE_TARGET>&, WND_RESULT_LIST&) {
  platform::DebugOutput("Moving windows is not offered by the engine of " + wallOid + "\n");
  return false;
}

bool CWallEngineService::CloseWndsById(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST& results) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  if (!wall) return false;
  std::shared_lock lock(wall->Lock());
  wall->CloseWnds({}, {}, WND_ID_SET(ids.begin(), ids.end()), results);
  return true;
}

bool CWallEngineService::ClearWnds(const std::string& wallOid, WND_RESULT_LIST& results) {
  const std::shared_ptr<CWall> wall = walls_.GetWall(wallOid);
  if (!wall) return false;
  std::shared_lock lock(wall->Lock());
  wall->ClearWall(results);
  return true;
}

LORQ_RESOURCE_PTR CResourceManagerService::GetResource(std::int32_t type, const std::string& oid) {
  return manager_.GetResource(type, oid);
}

LORQ_RESOURCE_LIST CResourceManagerService::EnumAllResources(std::int32_t type) {
  LORQ_RESOURCE_LIST records;
  manager_.EnumAllResources(type, true, records);
  return records;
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

RESULT_PAIR CUnitLibraryService::SetUnitOptions(const std::string& wall, const std::string& unit,
                                                const CUBE_TEXT_PAIR_LIST& options, RESULT_LIST& results) {
  return CCubeSDKDll::Instance().Funcs().SetUnitOptions(wall, unit, options, results);
}

bool CUnitLibraryService::IsOfflineDebug() { return CCubeSDKDll::IsOfflineDebug(); }
