#pragma once
// Records stored straight into a Resource.db with the store's own code, each into the group given, as the
// program's dialogs store them, and matrix models' scripts as the script dialog stores them.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "resdb/resdb_provider.h"
#include "server/resource_mgr.h"

namespace placed_records {

using PLACED_RECORD = std::pair<std::string, LORQ_RESOURCE_PTR>;  // the group's OID and the record
using MODEL_SCRIPT = std::pair<std::string, std::string>;         // a matrix model and its script

// Adds the records in order, then the scripts; what went wrong, or empty.
inline std::string StoreAll(const std::filesystem::path& file, const std::vector<PLACED_RECORD>& records,
                            const std::vector<MODEL_SCRIPT>& scripts = {}) {
  const std::string path = file.string();
  const auto provider = CResDB::CreateBuiltIn(&path);
  if (!provider) return "the store " + path + " cannot be opened";
  const RESDB_PROVIDER_TABLE& table = provider->Table();
  RESDB_PROVIDER_TABLE::Db db = table.ResDBOpenConnection();
  if (!db) return "the store " + path + " gives no connection";
  std::string error;
  for (const auto& [group, record] : records) {
    RESULT_PAIR result;
    table.ResDBAddRes(db, kLocalAdminOid, group, record, result);
    if (result.Failed()) {
      error = "storing " + record->oid + " failed with code " + std::to_string(result.code);
      break;
    }
  }
  for (auto script = scripts.begin(); script != scripts.end() && error.empty(); ++script) {
    RESULT_PAIR result;
    table.ResDBSetMatrixScript(db, script->first, script->second, result);
    if (result.Failed()) error = "storing the script of " + script->first + " failed";
  }
  if (table.ResDBCloseConnection(db).Failed() && error.empty()) error = "the store " + path + " cannot be written";
  return error;
}

}  // namespace placed_records
