/*
 * Keeps a scheme as one ZEMB_SCHEME row plus its steps in SCHEME_EVENT, tied together by OID. A
 * full read builds the record from the current row and then fetches the steps with a second
 * statement, while a brief read stops at the row. Update and Insert hand RunWrite a callback that
 * writes the scheme row first and then replaces the whole step list. Delete leaves the row to the
 * base class and supplies only the removal of the steps.
 */
#include "resdb/scheme_table.h"

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "resdb/db_result.h"
#include "resdb/text_forms.h"
#include "resdb/user_right_table.h"

namespace {
using resdb::DbResult;
}

CPlanResourceTable::CPlanResourceTable() : CLORQResourceTable(restype::kScheme) {}

// ReadBrief reads these columns by position, so the order here and the indexes there must change
// together.
void CPlanResourceTable::BriefSelect(std::string& out) const {
  out = "SELECT OID, NAME, MANUAL, REPEAT FROM " + TableName();
}

void CPlanResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto scheme = std::make_shared<BASE_PLAN_RESOURCE>();
  scheme->type = restype::kScheme;
  ReadOidAndName(query, *scheme);
  scheme->manual = TextToBool(query.GetTextView(2));
  scheme->repeat = TextToBool(query.GetTextView(3));
  out = std::move(scheme);
}

// Expects the columns OID, NAME, MANUAL, REPEAT, WEEK, SCHEDULE, WALL_ID at positions 0 to 6.
void CPlanResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto scheme = std::make_shared<PLAN_RESOURCE>();
  scheme->type = restype::kScheme;
  ReadOidAndName(query, *scheme);
  scheme->manual = TextToBool(query.GetTextView(2));
  scheme->repeat = TextToBool(query.GetTextView(3));
  resdb::WeekFromText(query.GetTextView(4), scheme->week);
  scheme->schedule = query.GetStringField(5);
  scheme->wallid = query.GetStringField(6);
  // The steps are looked up by the OID that ReadOidAndName has filled in, so this must come after
  // it.
  ReadSchemeSteps(db, scheme->oid, scheme->sequence);
  out = std::move(scheme);
}

// Appends to steps without clearing it, so the caller passes an empty list. The order comes from
// rowid alone, which follows the insertion order of WriteSchemeSteps.
void CPlanResourceTable::ReadSchemeSteps(CppSQLite3DB& db, const std::string& oid, std::vector<PLAN_STEP>& steps) {
  auto stmt = db.CompileStatement(
      "SELECT TYPE, MILLISECONDS, RESOURCE_ID FROM SCHEME_EVENT WHERE OID = ? ORDER BY rowid;");
  stmt.Bind(1, oid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    // A step without a target is dropped, so the sequence can be shorter than the stored rows:
    // three rows with a NULL RESOURCE_ID in the second give two steps.
    if (q.FieldIsNull(2)) continue;
    steps.push_back({PlanActionNames().CodeOf(q.GetTextView(0)), q.GetIntField(1), q.GetStringField(2)});
  }
}

void CPlanResourceTable::DeleteSchemeSteps(CppSQLite3DB& db, const std::string& oid) {
  auto stmt = db.CompileStatement("DELETE FROM SCHEME_EVENT WHERE OID = ?;");
  stmt.Bind(1, oid);
  stmt.ExecDML();
}

void CPlanResourceTable::WriteSchemeSteps(CppSQLite3DB& db, const std::string& oid,
                                          const std::vector<PLAN_STEP>& steps) {
  // The old rows go first, because the new list replaces them: three stored steps and a list of
  // two leave two rows, and an empty list leaves none.
  DeleteSchemeSteps(db, oid);
  auto stmt = db.CompileStatement(
      "INSERT INTO SCHEME_EVENT (OID, TYPE, MILLISECONDS, RESOURCE_ID) VALUES (?, ?, ?, ?);");
  for (const auto& step : steps) {
    stmt.Bind(1, oid);
    stmt.Bind(2, PlanActionNames().Text(step.action));
    stmt.Bind(3, step.milliseconds);
    stmt.Bind(4, step.target);
    stmt.ExecDML();
  }
}

RESULT_PAIR CPlanResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto scheme = RecordCast<PLAN_RESOURCE>(record);
  if (!scheme) return DbResult(resdb::kNotFound);
  // The statement below leaves GROUPID alone, so the group read here still holds after the update.
  GetGroupId(db, scheme->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "UPDATE ZEMB_SCHEME SET NAME = ?, MANUAL = ?, REPEAT = ?, WEEK = ?, SCHEDULE = ?, WALL_ID = ? WHERE OID = ?;");
    stmt.Bind(1, scheme->name);
    stmt.Bind(2, BoolToText(scheme->manual));
    stmt.Bind(3, BoolToText(scheme->repeat));
    stmt.Bind(4, resdb::WeekToText(scheme->week));
    stmt.Bind(5, scheme->schedule);
    stmt.Bind(6, scheme->wallid);
    stmt.Bind(7, scheme->oid);
    // No changed row means no scheme has this OID. Returning before the steps are written keeps
    // SCHEME_EVENT free of rows without a scheme.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows([&] { WriteSchemeSteps(db, scheme->oid, scheme->sequence); });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CPlanResourceTable::Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                                       const LORQ_RESOURCE_PTR& record) {
  auto scheme = RecordCast<PLAN_RESOURCE>(record);
  if (!scheme) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_SCHEME (OID, NAME, MANUAL, REPEAT, WEEK, SCHEDULE, WALL_ID, GROUPID) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    stmt.Bind(1, scheme->oid);
    stmt.Bind(2, scheme->name);
    stmt.Bind(3, BoolToText(scheme->manual));
    stmt.Bind(4, BoolToText(scheme->repeat));
    stmt.Bind(5, resdb::WeekToText(scheme->week));
    stmt.Bind(6, scheme->schedule);
    stmt.Bind(7, scheme->wallid);
    stmt.Bind(8, groupOid);
    stmt.ExecDML();
    // A creator who is not the administrator gets a grant on the new scheme within the same write.
    // If the grant fails, the callback returns kFailed before any step is written.
    if (!IsAdmin(userOid) && CUserRightTable().GrantResources(db, userOid, Type(), {scheme->oid}).Failed())
      return DbResult(resdb::kFailed);
    WriteChildRows([&] { WriteSchemeSteps(db, scheme->oid, scheme->sequence); });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CPlanResourceTable::Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  // Only the OID is needed, so the record is not cast and a brief one serves as well.
  if (!record) return DbResult(resdb::kNotFound);
  return DeleteWithChildRows(
      db, record->oid, groupOut, [&](const std::string& oid) { DeleteSchemeSteps(db, oid); }, userOid);
}
