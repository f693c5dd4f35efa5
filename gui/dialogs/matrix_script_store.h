/*
 * Adapts the resource manager to the store interface the script dialog works with, adding no cache
 * of its own.
 */
#pragma once
// The matrix models' switch scripts kept by the resource manager.
#include "gui/dialogs/dialog_services.h"

class CLORQResourceMgr;

class CResourceMgrScriptStore : public IMatrixScriptStore {
 public:
  explicit CResourceMgrScriptStore(CLORQResourceMgr& manager) : manager_(manager) {}
  std::vector<std::string> EnumMatrixModels() override;
  MATRIX_SCRIPT_ROWS GetScripts(const std::vector<std::string>& models) override;
  RESULT_PAIR SetScripts(const MATRIX_SCRIPT_ROWS& rows) override;
  RESULT_PAIR DeleteScripts(const std::vector<std::string>& models) override;

 private:
  // Kept by reference, so the manager must outlive this store.
  CLORQResourceMgr& manager_;
};
