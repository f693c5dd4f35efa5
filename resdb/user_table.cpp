/*
 * Maps rows of ZEMB_CLIENT to user records and back, and keeps the grant tables in step with them.
 * Both readers share ReadUserFields; the full record adds the stored password, the brief one goes
 * without it. Update and Insert pass the password through PasswordToStore, so clear text is hashed
 * before it reaches the table. Update also clears the grants that the new options rule out, and
 * Delete removes those of the deleted user. VerifyPassword works on the stored text directly and
 * replaces a clear one with its hash after a match.
 */
#include "resdb/user_table.h"

#include <stdexcept>

#include "core/type_codes.h"
#include "core/user_records.h"
#include "core/vocabularies.h"
#include "platform/password.h"
#include "platform/text.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"
#include "resdb/user_right_table.h"

namespace resdb {
// Leaving a hash alone lets a record that was read with its stored password be written back by
// Update; hashing the hash would make the user's password stop matching.
std::string StoredPasswordForm(const std::string& password) {
  return platform::IsPasswordHash(password) ? password : platform::HashPassword(password);
}
}  // namespace resdb

namespace {
using resdb::DbResult;

void DeleteUserRows(CppSQLite3DB& db, const char* sql, const std::string& userOid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, userOid);
  stmt.ExecDML();
}

// Throws when hashing fails, so that no user is written with an empty password.
std::string PasswordToStore(const USER_RESOURCE& user) {
  std::string stored = resdb::StoredPasswordForm(user.password);
  if (stored.empty()) throw std::runtime_error("cannot hash the password");
  return stored;
}
}  // namespace

CUserResourceTable::CUserResourceTable() : CLORQResourceTable(restype::kUser) {}

bool CUserResourceTable::NamesIgnoreCase() const { return true; }

void CUserResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM " + TableName(); }

// The indexes are places in the table's own column order, as BriefSelect takes every column; a
// column put in before the end would shift the fields after it.
void CUserResourceTable::ReadUserFields(const CppSQLite3Query& query, BASE_USER_RESOURCE& record) {
  record.type = restype::kUser;
  ReadOidAndName(query, record);
  record.priority = query.GetIntField(3);
  record.allowrepeat = TextToBool(query.GetTextView(4));
  resdb::PermissionFromText(query.GetTextView(5), record.permission);
  resdb::ExtraFromText(query.GetTextView(6), record.extra);
  // A row of an older store may lack the option columns; they then read as 0.
  const int columns = query.NumFields();
  std::int32_t* options[] = {&record.walloption, &record.signaloption, &record.modeoption, &record.planoption,
                             &record.mdeviceoption};
  // The options sit in columns 8 to 12. In a row of 10 columns, walloption and signaloption are
  // read from 8 and 9 and the other three become 0.
  for (int i = 0; i < 5; ++i) *options[i] = 8 + i < columns ? query.GetIntField(8 + i) : 0;
}

void CUserResourceTable::ReadRecord(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto user = std::make_shared<USER_RESOURCE>();
  ReadUserFields(query, *user);
  user->password = query.GetStringField(2);
  out = std::move(user);
}

void CUserResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto user = std::make_shared<BASE_USER_RESOURCE>();
  ReadUserFields(query, *user);
  out = std::move(user);
}

// Only a full USER_RESOURCE is accepted, since a brief record brings no password to store.
RESULT_PAIR CUserResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto user = RecordCast<USER_RESOURCE>(record);
  if (!user) return DbResult(resdb::kNotFound);
  GetGroupId(db, user->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "UPDATE ZEMB_CLIENT SET NAME = ?, PASSWORD = ?, PRIORITY = ?, ALLOWREPEAT = ?, PERMISSIONS = ?, EXTRA = ?, "
        "WALLOPTION = ?, SIGNALOPTION = ?, MODEOPTION = ?, PLANOPTION = ?, MDEVICEOPTION = ? WHERE OID = ?;");
    stmt.Bind(1, user->name);
    stmt.Bind(2, PasswordToStore(*user));
    stmt.Bind(3, IsAdmin(user->oid) ? -1 : user->priority);  // the administrator always has the top priority
    stmt.Bind(4, BoolToText(user->allowrepeat));
    stmt.Bind(5, resdb::PermissionToText(user->permission));
    stmt.Bind(6, resdb::ExtraToText(user->extra));
    stmt.Bind(7, user->walloption);
    stmt.Bind(8, user->signaloption);
    stmt.Bind(9, user->modeoption);
    stmt.Bind(10, user->planoption);
    stmt.Bind(11, user->mdeviceoption);
    stmt.Bind(12, user->oid);
    // SQLite counts a matched row even when its values stay the same, so 0 means that no row has
    // this OID.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows([&] {
      const std::pair<std::int32_t, std::int32_t> options[] = {{user->walloption, restype::kWall},
                                                               {user->signaloption, restype::kSignal},
                                                               {user->modeoption, restype::kScene},
                                                               {user->planoption, restype::kScheme},
                                                               {user->mdeviceoption, restype::kMDevice}};
      // With walloption 2 and signaloption 1, the wall grants are deleted and the signal grants
      // stay.
      for (const auto& [option, kind] : options)
        if (option == 0 || option == 2) ClearUserKindRights(db, user->oid, kind);
    });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CUserResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                       const LORQ_RESOURCE_PTR& record) {
  auto user = RecordCast<USER_RESOURCE>(record);
  if (!user) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_CLIENT (OID, NAME, PASSWORD, PRIORITY, ALLOWREPEAT, PERMISSIONS, EXTRA, GROUPID, "
        "WALLOPTION, SIGNALOPTION, MODEOPTION, PLANOPTION, MDEVICEOPTION) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    stmt.Bind(1, user->oid);
    stmt.Bind(2, user->name);
    stmt.Bind(3, PasswordToStore(*user));
    stmt.Bind(4, user->priority);
    stmt.Bind(5, BoolToText(user->allowrepeat));
    stmt.Bind(6, resdb::PermissionToText(user->permission));
    stmt.Bind(7, resdb::ExtraToText(user->extra));
    // The group is set here; Update leaves GROUPID as it is.
    stmt.Bind(8, groupOid);
    stmt.Bind(9, user->walloption);
    stmt.Bind(10, user->signaloption);
    stmt.Bind(11, user->modeoption);
    stmt.Bind(12, user->planoption);
    stmt.Bind(13, user->mdeviceoption);
    stmt.ExecDML();
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CUserResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  // The administrator is refused before anything is touched, grants included.
  if (IsAdmin(record->oid)) return DbResult(resdb::kCannotOpen);
  GetGroupId(db, record->oid, groupOut);
  // The grants go even when there is no such user, so that none waits for a later user of that OID.
  bool rowRemoved = false;
  const RESULT_PAIR result = RunWrite(db, [&] {
    rowRemoved = DeleteRow(db, record->oid).Succeeded();
    WriteChildRows([&] {
      DeleteUserRows(db, "DELETE FROM CLIENT_OPERABLE_RES WHERE USERID = ?;", record->oid);
      DeleteUserRows(db, "DELETE FROM CLIENT_VWALL_RES WHERE USERID = ?;", record->oid);
      DeleteUserRows(db, "DELETE FROM CLIENT_OPERABLE_GROUP WHERE USERID = ?;", record->oid);
    });
    // Reports kOk even without a user row, so that the write with its grant deletions counts as
    // successful; rowRemoved carries the missing row to the return below.
    return DbResult(resdb::kOk);
  });
  return result.Succeeded() && !rowRemoved ? DbResult(resdb::kNotFound) : result;
}

// Deletes by the kind's name in RESOURCETYPE, the same text that grants are stored with. Walls
// also have their areas in CLIENT_VWALL_RES, and the groups of scenes and schemes are picked by
// the LEAF of the group itself.
void CUserResourceTable::ClearUserKindRights(CppSQLite3DB& db, const std::string& userOid, std::int32_t kind) {
  auto resources = db.CompileStatement("DELETE FROM CLIENT_OPERABLE_RES WHERE USERID = ? AND RESOURCETYPE = ?;");
  resources.Bind(1, userOid);
  resources.Bind(2, ResTypeToName(kind));
  resources.ExecDML();
  if (kind == restype::kWall) DeleteUserRows(db, "DELETE FROM CLIENT_VWALL_RES WHERE USERID = ?;", userOid);
  if (kind == restype::kScene || kind == restype::kScheme) {
    auto groups = db.CompileStatement(
        "DELETE FROM CLIENT_OPERABLE_GROUP WHERE USERID = ? AND GROUPID IN "
        "(SELECT OID FROM ZEMB_GROUP WHERE LEAF = ?);");
    groups.Bind(1, userOid);
    groups.Bind(2, ResTypeToName(kind));
    groups.ExecDML();
  }
}

// An unknown user and a failed read both give false, so the caller cannot tell them from a wrong
// password.
bool CUserResourceTable::VerifyPassword(CppSQLite3DB& db, const std::string& userOid, std::string_view password) {
  try {
    auto read = db.CompileStatement("SELECT PASSWORD FROM ZEMB_CLIENT WHERE OID = ?;");
    read.Bind(1, userOid);
    auto row = read.ExecQuery();
    if (row.Eof()) return false;
    const std::string stored = row.GetStringField(0);
    // Ends the read before the rewrite below, so that no cursor is open on the row while it is
    // updated.
    row.Finalize();
    if (!platform::VerifyPassword(password, stored)) return false;
    if (!platform::IsPasswordHash(stored)) {
      const std::string hash = platform::HashPassword(password);
      // Without a hash the check still succeeds, and the clear text stays until a later match.
      if (!hash.empty()) {
        // Matching on the text just checked keeps a password changed in between from being
        // overwritten with the hash of the old one.
        auto rewrite = db.CompileStatement("UPDATE ZEMB_CLIENT SET PASSWORD = ? WHERE OID = ? AND PASSWORD IS ?;");
        rewrite.Bind(1, hash);
        rewrite.Bind(2, userOid);
        rewrite.Bind(3, stored);
        rewrite.ExecDML();
      }
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}
