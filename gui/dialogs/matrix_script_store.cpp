/*
 * Passes the script dialog's storage calls on to the resource manager, with the dialog's data key
 * naming the set of records. Model names serve as the row keys.
 */
#include "gui/dialogs/matrix_script_store.h"

#include "core/type_codes.h"
#include "gui/dialogs/matrix_script_dialog.h"
#include "server/resource_mgr.h"

std::vector<std::string> CResourceMgrScriptStore::EnumMatrixModels() {
  std::vector<std::string> models;
  manager_.EnumXmlUiModels(restype::kMatrix, models);
  return models;
}

MATRIX_SCRIPT_ROWS CResourceMgrScriptStore::GetScripts(const std::vector<std::string>& models) {
  KEYED_TEXT_LIST rows;
  // The models go in as keys with empty texts; a failed read returns no rows at all instead of
  // these blanks.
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
