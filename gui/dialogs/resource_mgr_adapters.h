/*
 * Lets dialogs reach one resource manager through two narrow interfaces, one for records and one
 * for matrix scripts. Neither class keeps any state beyond its reference to the manager, so
 * several adapters can share one manager.
 */
#pragma once
// The dialogs' store services over the resource manager, on behalf of the local administrator.
#include "gui/dialogs/dialog_services.h"

// Declared only, so that files including this header do not pull in the server's headers.
class CLORQResourceMgr;

class CResourceMgrStore : public IResourceStore {
 public:
  explicit CResourceMgrStore(CLORQResourceMgr& manager) : manager_(manager) {}
  LORQ_RESOURCE_PTR GetResource(std::int32_t type, const std::string& oid) override;
  LORQ_RESOURCE_LIST EnumAllResources(std::int32_t type) override;
  RESULT_PAIR AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) override;
  RESULT_PAIR ModifyResource(const LORQ_RESOURCE_PTR& record) override;
  LORQ_RESOURCE_LIST QueryResources(std::int32_t type, const std::vector<std::string>& oids) override;

 private:
  // Not owned: the manager must outlive the adapter.
  CLORQResourceMgr& manager_;
};

class CResourceMgrScriptStore : public IMatrixScriptStore {
 public:
  explicit CResourceMgrScriptStore(CLORQResourceMgr& manager) : manager_(manager) {}
  std::vector<std::string> EnumMatrixModels() override;
  MATRIX_SCRIPT_ROWS GetScripts(const std::vector<std::string>& models) override;
  RESULT_PAIR SetScripts(const MATRIX_SCRIPT_ROWS& rows) override;
  RESULT_PAIR DeleteScripts(const std::vector<std::string>& models) override;

 private:
  // Held by reference as in the record store, with the same demand on the manager's lifetime.
  CLORQResourceMgr& manager_;
};
