// Opening the store: the table objects and the root group of every resource type.
#include "core/group_record.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/work_folder.h"
#include "platform/debug_output.h"
#include "resdb/db_result.h"
#include "resdb/lorq_db.h"
#include "resdb/table_factory.h"

using resdb::DbResult;

namespace {
constexpr char kStoreFileName[] = "Resource.db";

// A stored group that holds the name or OID of a root group: the user's group stays, the root is not made.
bool IsClash(const RESULT_PAIR& result) {
  return result.module == result_module::kDatabase && result.code >= resdb::kNameInUse &&
         result.code <= resdb::kOidConstraint;
}

RESULT_PAIR CannotOpen(CppSQLite3DB& db, const std::string& why) {
  platform::DebugOutput("Resource.db cannot be opened: " + why);
  if (db.InTransaction()) db.RollbackTransaction();
  return DbResult(resdb::kCannotOpen);
}
}  // namespace

std::unique_ptr<CLORQResourceTable> CLORQDB::CreateTable(std::int32_t type) { return resdb::CreateResourceTable(type); }

CLORQResourceTable& CLORQDB::GetTable(std::int32_t type) {
  const auto found = tables_.find(type);
  return found == tables_.end() ? *defaultTable_ : *found->second;
}

RESULT_PAIR CLORQDB::Open() { return Open(GetWorkFolder() + kStoreFileName); }

RESULT_PAIR CLORQDB::Open(const std::string& path) {
  SetDatabasePath(path);
  auto db = OpenPrivateConnection();
  if (!db) return DbResult(resdb::kCannotOpen);

  tables_[restype::kGroup] = CreateTable(restype::kGroup);
  CLORQResourceTable& groups = *tables_[restype::kGroup];
  // Opening a file does not read it: the seeding's first statement is where a file that is no database, or
  // a folder that cannot be written, shows.
  if (db->BeginTransaction() != 0) return CannotOpen(*db, db->LastError());
  for (const auto& [type, name] : ResourceTypeNames().Rows()) {
    if (type == restype::kNotSupported || type == restype::kGroup) continue;
    auto& table = tables_[type] = CreateTable(type);
    auto root = std::make_shared<GROUP_RESOURCE>();
    root->oid = table->RootGroupOid();
    root->type = restype::kGroup;
    root->name = table->TableName();
    root->leaf = type;
    const RESULT_PAIR seeded = groups.Replace(*db, "", root);
    if (IsClash(seeded)) {
      platform::DebugOutput("root group " + root->oid + " clashes with a stored group, which is kept");
    } else if (seeded.Failed()) {
      return CannotOpen(*db, "the root groups cannot be written");
    }
  }
  if (db->CommitTransaction() != 0) return CannotOpen(*db, db->LastError());
  return DbResult(resdb::kOk);
}
