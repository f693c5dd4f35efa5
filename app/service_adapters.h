#pragma once
// The operator interface's services over the real subsystems: the wall engines of the wall manager, the
// resource manager, and the display-unit library.
#include "gui/channel_services.h"
#include "gui/view_services.h"

class CMultiWall;
class CLORQResourceMgr;

class CWallEngineService : public IWallService {
 public:
  explicit CWallEngineService(CMultiWall& walls) : walls_(walls) {}
  std::shared_ptr<const WALL_RESOURCE> GetWallRecord(const std::string& wallOid) override;
  bool OpenWnds(const std::string& wallOid, std::vector<INNER_CREATE_WND_PARAM>& requests,
                WND_RESULT_LIST& results) override;
  bool OpenWndsFromParams(const std::string& wallOid, std::vector<REPLACE_WND_PARAM>& requests,
                          WND_RESULT_LIST& results) override;
  bool MoveWnds(const std::string& wallOid, std::vector<WND_MOVE_TARGET>& targets, WND_RESULT_LIST& results) override;
  bool ClearWnds(const std::string& wallOid, WND_RESULT_LIST& results) override;

 protected:
  bool CloseWndsById(const std::string& wallOid, const WND_ID_LIST& ids, WND_RESULT_LIST& results) override;

 private:
  CMultiWall& walls_;
};

// On behalf of the local administrator: the views' reads and changes, and the batches of the channel views
// and the device and wall dialogs.
class CResourceManagerService : public IResourceService, public IResourceEditor {
 public:
  explicit CResourceManagerService(CLORQResourceMgr& manager) : manager_(manager) {}
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override;
  RESULT_PAIR LookUpResource(std::int32_t type, const std::string& oid, LORQ_RESOURCE_PTR& found) override;
  std::string ShownResourceName(std::int32_t type, const std::string& oid) override;
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override;
  LORQ_RESOURCE_PTR FirstResource(std::int32_t type) override;
  std::string FirstResourceOid(std::int32_t type) override;
  RESULT_PAIR EnumResourcesByGroup(const std::string& groupOid, LORQ_RESOURCE_LIST& members,
                                   LORQ_RESOURCE_LIST& groups) override;
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records,
                           RESOURCE_OPRESULT_LIST& results) override;
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) override;
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records, RESOURCE_OPRESULT_LIST& results) override;

  // A batch in which any record failed counts as failed. Modifications are stored one record at a time.
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR ModifyResources(const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR DeleteResources(const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR StoreChanges(const RESOURCE_CHANGE_LIST& changes, RESOURCE_OPRESULT_LIST& results) override;
  LORQ_RESOURCE_LIST QueryResources(std::int32_t type, const std::vector<std::string>& oids) override;
  std::vector<std::string> EnumXmlUiModels(std::int32_t type) override;

 private:
  CLORQResourceMgr& manager_;
};

class CUnitLibraryService : public IUnitLibrary {
 public:
  RESULT_PAIR SetUnitOptions(const std::string& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options,
                             RESULT_LIST& results) override;
  bool IsOfflineDebug() override;
};
