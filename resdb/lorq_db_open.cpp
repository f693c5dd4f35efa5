// Opening the store: the table objects and the root group of every resource type.
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/group_record.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "core/work_folder.h"
#include "platform/access_refusal.h"
#include "platform/debug_output.h"
#include "platform/problem_report.h"
#include "platform/text.h"
#include "resdb/connection_pool.h"
#include "resdb/db_result.h"
#include "resdb/held_store_gate.h"
#include "resdb/lorq_db.h"
#include "resdb/read_columns.h"
#include "resdb/schema.h"
#include "resdb/store_damage_words.h"
#include "resdb/store_refusal.h"
#include "resdb/table_factory.h"

using resdb::DbResult;

namespace {
constexpr char kStoreFileName[] = "Resource.db";

// A stored group that holds the name or OID of a root group: the user's group stays, the root is not made.
bool IsClash(const RESULT_PAIR& result) {
  return result.module == result_module::kDatabase && result.code >= resdb::kNameInUse &&
         result.code <= resdb::kOidConstraint;
}

RESULT_PAIR CannotOpen(const std::string& path, CppSQLite3DB* db, const platform::WORDS& why) {
  // A store this user may not read (one root restored from an owner-only backup) is told by whose it is and
  // what gives it to the user, not by SQLite's code; a file that is no database, by what to do with it.
  const auto refusal = platform::ReadRefusal(path);
  if (refusal && refusal->byRights) {
    platform::ReportProblem(resdb::StoreRefusalLine(path, *refusal, resdb::StoreUse::kRead));
  } else if (resdb::HoldsNoDatabase(path)) {
    platform::ReportProblem(resdb::NotAStoreLine(path));
  } else {
    platform::ReportProblem(resdb::CannotOpenLine(path, why));
  }
  if (db && db->InTransaction()) db->RollbackTransaction();
  return DbResult(resdb::kCannotOpen);
}
// A missing store without a folder, or in one this user may not write, is one the start could not make, and
// the start has said why.
bool StartCouldNotMake(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(path, ec)) return false;
  const fs::path folder = fs::path(path).parent_path();
  return !fs::exists(folder, ec) || ::access(folder.c_str(), W_OK | X_OK) != 0;
}

struct ROOT_ROWS {
  bool present = false;   // a row holds what seeding would write
  int rows = 0;           // the rows of the root's OID
  std::int32_t leaf = 0;  // the member type the last of them names
};

// The rows of the root's OID, read without writing, as the group's member type is read (OID = ?): whether
// one holds what seeding would write; false (with the reason in error) when the table cannot be read.
bool ReadRootRows(CppSQLite3DB& db, const GROUP_RESOURCE& root, ROOT_ROWS& found, std::string& error) {
  try {
    auto stmt = db.CompileStatement(
        "SELECT NAME = ? AND LEAF = ? AND GROUPID = '', LEAF FROM ZEMB_GROUP WHERE OID = ?;");
    if (!stmt.IsCompiled()) {
      error = db.LastError();  // a file that is no store shows here
      return false;
    }
    stmt.Bind(1, root.name);
    stmt.Bind(2, ResTypeToName(root.leaf));
    stmt.Bind(3, root.oid);
    found = {};
    for (auto rows = stmt.ExecQuery(); !rows.Eof(); rows.NextRow()) {
      ++found.rows;
      if (rows.GetInt64Field(0) == 1) found.present = true;
      found.leaf = ResTypeFromName(rows.GetTextView(1));
    }
    return true;
  } catch (const CppSQLite3Exception& e) {
    error = e.Message();
    return false;
  }
}
// The schema's tables the store lacks (names compared without case); empty when they cannot be listed.
std::vector<std::string> MissingTables(CppSQLite3DB& db) {
  std::set<std::string> present;
  CppSQLite3Query tables = db.ExecQuery("SELECT name FROM sqlite_master WHERE type = 'table';");
  if (!tables.HasStatement()) return {};
  for (; !tables.Eof(); tables.NextRow()) present.insert(platform::ToLowerAscii(tables.GetStringField(0)));
  std::vector<std::string> missing;
  for (const std::string& name : resdb::SchemaTableNames()) {
    if (!present.count(platform::ToLowerAscii(name))) missing.push_back(name);
  }
  return missing;
}

// A store without some of its tables still opens (what the others hold is there), but every reader and
// writer of a missing table fails: the user hears of it at once.
void ReportMissingTables(const std::string& path, CppSQLite3DB& db) {
  const std::vector<std::string> missing = MissingTables(db);
  if (missing.empty()) return;
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  platform::ReportProblem(resdb::MissingTablesLine(path, names));
}

// The store holds the users' password hashes. One copied in from elsewhere may have kept a mode that lets
// others read it: it becomes its owner's alone, as a new store is made (the owner keeps what he had). Only its
// owner (or root) may change the mode: another user's store keeps it.
void KeepOwnerOnly(const std::string& path) {
  namespace fs = std::filesystem;
  constexpr fs::perms kOthers = fs::perms::group_all | fs::perms::others_all;
  std::error_code ec;
  const fs::perms mode = fs::status(path, ec).permissions();
  if (ec || (mode & kOthers) == fs::perms::none) return;
  fs::permissions(path, mode & ~kOthers, fs::perm_options::replace, ec);
  if (ec) platform::DebugOutput("the resource store " + path + " stays readable by others: " + ec.message());
}

// A table without a column the program reads opens too, but its rows cannot be read or stored as they are
// (a renamed column fails the statements that name it, a dropped one shifts the others): the user hears of
// it at once. Nothing in the store is changed.
void ReportMissingColumns(const std::string& path, CppSQLite3DB& db) {
  const std::vector<std::string> missing = resdb::MissingColumns(db);
  if (missing.empty()) return;
  std::string names;
  for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
  platform::ReportProblem(resdb::MissingColumnsLine(path, names));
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
  std::string error;
  auto db = resdb::OpenStoreConnection(path, &error);
  if (!db) {
    if (StartCouldNotMake(path)) {
      platform::DebugOutput("the resource store " + path + " cannot be opened: " + error);
      return DbResult(resdb::kCannotOpen);
    }
    return CannotOpen(path, nullptr, platform::WORDS::Same(error));
  }
  check_ = std::make_shared<resdb::StoreCheck>(path, [path](const std::string& finding) {
    platform::ReportProblem(resdb::FailedQuickCheckLine(path, finding));
  });
  gate_ = std::make_shared<resdb::HeldStoreGate>(check_, path, heldFile_);
  db->SetWriteGate(gate_);
  pool_.SetWriteGate(gate_);

  tables_[restype::kGroup] = CreateTable(restype::kGroup);
  CLORQResourceTable& groups = *tables_[restype::kGroup];
  // Opening a file does not read it: the seeding's first statement is where a file that is no database, or
  // a folder that cannot be written, shows.
  if (db->BeginTransaction() != 0) return CannotOpen(path, db.get(), platform::WORDS::Same(db->LastError()));
  // The rows the seeding leaves: one per root OID, the last type (in ascending order) that names it wins,
  // as its REPLACE would have replaced the earlier ones.
  std::map<std::string, std::shared_ptr<GROUP_RESOURCE>> roots;
  for (const auto& [type, name] : ResourceTypeNames().Rows()) {
    if (type == restype::kNotSupported || type == restype::kGroup) continue;
    auto& table = tables_[type] = CreateTable(type);
    auto root = std::make_shared<GROUP_RESOURCE>();
    root->oid = table->RootGroupOid();
    root->type = restype::kGroup;
    root->name = table->TableName();
    root->leaf = type;
    roots[platform::ToLowerAscii(root->oid)] = std::move(root);
  }
  // Only a missing or changed root is written, so that a store that needs nothing opens on read-only media.
  std::map<std::string, std::int32_t> soleRoots;
  bool seeding = false;
  for (const auto& [key, root] : roots) {
    ROOT_ROWS found;
    if (!ReadRootRows(*db, *root, found, error)) return CannotOpen(path, db.get(), platform::WORDS::Same(error));
    // The only row of its OID: the member type a look-up of the root's OID reads.
    if (found.rows == 1) soleRoots[root->oid] = found.leaf;
    if (found.present) continue;
    seeding = true;
    if (!check_->MayWrite()) break;  // a damaged store is read as it is
    const RESULT_PAIR seeded = groups.Replace(*db, "", root);
    if (IsClash(seeded)) {
      platform::DebugOutput("root group " + root->oid + " clashes with a stored group, which is kept");
    } else if (seeded.Failed()) {
      return CannotOpen(path, db.get(), {"the root groups cannot be written", "无法写入根分组"});
    }
  }
  if (db->CommitTransaction() != 0) return CannotOpen(path, db.get(), platform::WORDS::Same(db->LastError()));
  // A root written may have replaced another's row: the rows read hold only where nothing was written.
  if (!seeding) KeepSoleRoots(std::move(soleRoots));
  ReportMissingTables(path, *db);
  KeepOwnerOnly(path);
  ReportMissingColumns(path, *db);
  // A store this user may not write (one root copied in) opens for reading: told now, not at the first save.
  TellIfUnwritable();
  return DbResult(resdb::kOk);
}
