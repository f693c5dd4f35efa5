/*
 * Stores third-party resource servers as rows of ZEMB_THIRDRESOURCESERVER and builds records from
 * them. Reading goes by column position and comes in a full form with the extra values and a brief
 * one without them. Both writes accept only the full record type and run their statement inside
 * RunWrite.
 */
#include "resdb/resource_server_table.h"

#include "core/type_codes.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;
}

C3RdResourceServerTable::C3RdResourceServerTable() : CLORQResourceTable(restype::kResourceServer) {}

// Selects whole rows, because ReadBrief takes its fields by the same positions as ReadRecord.
void C3RdResourceServerTable::BriefSelect(std::string& out) const { out = "SELECT * FROM " + TableName(); }

void C3RdResourceServerTable::ReadRecord(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto server = std::make_shared<Z3RD_RESOURCE_SERVER>();
  server->type = Type();
  ReadOidAndName(query, *server);
  server->model = query.GetStringField(2);
  // Position 3 is EXTRA in the order OID, NAME, MODEL, EXTRA, GROUPID; a column put before it
  // would shift what is read here.
  resdb::ExtraFromText(query.GetTextView(3), server->extra);
  out = std::move(server);
}

void C3RdResourceServerTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto server = std::make_shared<BASE_3RD_RESOURCE_SERVER>();
  server->type = Type();
  ReadOidAndName(query, *server);
  server->model = query.GetStringField(2);
  out = std::move(server);
}

RESULT_PAIR C3RdResourceServerTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto server = RecordCast<Z3RD_RESOURCE_SERVER>(record);
  if (!server) return DbResult(resdb::kNotFound);
  // Asks for the group before the write; the UPDATE leaves GROUPID alone, so a server keeps its
  // group.
  GetGroupId(db, server->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("UPDATE ZEMB_THIRDRESOURCESERVER SET NAME = ?, MODEL = ?, EXTRA = ? WHERE OID = ?;");
    stmt.Bind(1, server->name);
    stmt.Bind(2, server->model);
    stmt.Bind(3, resdb::ExtraToText(server->extra));
    stmt.Bind(4, server->oid);
    // SQLite counts a matched row as changed even when the new values equal the old, so saving an
    // unchanged server still gives kOk; zero means no row has this OID.
    return DbResult(stmt.ExecDML() > 0 ? resdb::kOk : resdb::kNotFound);
  });
}

RESULT_PAIR C3RdResourceServerTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                            const LORQ_RESOURCE_PTR& record) {
  auto server = RecordCast<Z3RD_RESOURCE_SERVER>(record);
  if (!server) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_THIRDRESOURCESERVER (OID, NAME, MODEL, EXTRA, GROUPID) VALUES (?, ?, ?, ?, ?);");
    stmt.Bind(1, server->oid);
    stmt.Bind(2, server->name);
    stmt.Bind(3, server->model);
    stmt.Bind(4, resdb::ExtraToText(server->extra));
    // The group comes from the argument, not from the record, and the user's OID is not used.
    stmt.Bind(5, groupOid);
    stmt.ExecDML();
    return DbResult(resdb::kOk);
  });
}
