/*
 * Forwards the dialogs' store calls to the resource manager, adapting argument lists and results
 * to the simpler interfaces. Reads hand back plain lists, so a failure there is not reported as
 * such; writes return the manager's overall result.
 */
#include "gui/dialogs/resource_mgr_adapters.h"

#include "core/type_codes.h"
#include "gui/dialogs/matrix_script_dialog.h"
#include "server/resource_mgr.h"

LORQ_RESOURCE_PTR CResourceMgrStore::GetResource(std::int32_t type, const std::string& oid) {
  return manager_.GetResource(type, oid);
}

LORQ_RESOURCE_LIST CResourceMgrStore::EnumAllResources(std::int32_t type) {
  LORQ_RESOURCE_LIST records;
  manager_.EnumAllResources(type, true, records);
  return records;
}

// The per-record results and the messages end here; a caller that must know which records of a
// batch were stored cannot learn it from the returned pair.
RESULT_PAIR CResourceMgrStore::AddResources(const std::string& groupOid, const LORQ_RESOURCE_LIST& records) {
  RESOURCE_OPRESULT_LIST results;
  VMSG_LIST messages;
  return manager_.AddResources(kLocalAdminOid, groupOid, records, results, messages);
}

RESULT_PAIR CResourceMgrStore::ModifyResource(const LORQ_RESOURCE_PTR& record) {
  return manager_.ModifyResource(record, true);
}

LORQ_RESOURCE_LIST CResourceMgrStore::QueryResources(std::int32_t type, const std::vector<std::string>& oids) {
  LORQ_RESOURCE_LIST requests;
  // Each request carries only the OID and type that identify a record; its name is left empty.
  for (const std::string& oid : oids) requests.push_back(std::make_shared<LORQ_RESOURCE>(oid, type, ""));
  LORQ_RESOURCE_LIST found;
  RESOURCE_OPRESULT_LIST results;
  // The result is not looked at: whatever was put into the list is returned, so callers must match
  // records by OID rather than by position or count.
  manager_.QueryResources(requests, type, true, found, results);
  return found;
}

std::vector<std::string> CResourceMgrScriptStore::EnumMatrixModels() {
  std::vector<std::string> models;
  manager_.EnumXmlUiModels(restype::kMatrix, models);
  return models;
}

MATRIX_SCRIPT_ROWS CResourceMgrScriptStore::GetScripts(const std::vector<std::string>& models) {
  KEYED_TEXT_LIST rows;
  // The rows go in as model keys with empty texts, and the same list is returned as the answer. On
  // failure an empty list is returned instead, not the blank rows.
  for (const std::string& model : models) rows.emplace_back(model, "");
  if (manager_.GetResData(CZEMBMatrixScriptDlg::kDataKey, rows).Failed()) return {};
  return rows;
}

RESULT_PAIR CResourceMgrScriptStore::SetScripts(const MATRIX_SCRIPT_ROWS& rows) {
  return manager_.SetResData(CZEMBMatrixScriptDlg::kDataKey, rows);
}

RESULT_PAIR CResourceMgrScriptStore::DeleteScripts(const std::vector<std::string>& models) {
  std::vector<std::string> keys = models;
  return manager_.DeleteResData(CZEMBMatrixScriptDlg::kDataKey, keys);
}
