/*
 * Keeps a signal pool as one ZEMB_SIGNALPOOL row plus one SIGNALCIRCLELIST row per member signal,
 * joined by the pool's OID. Reading a pool takes its own row and then a second query for the
 * members. Update and Insert write the pool row first and then rewrite the member list as a whole,
 * both inside RunWrite. Delete passes the removal of the member rows to the base class as a
 * callback.
 */
#include "resdb/signal_pool_table.h"

#include <unordered_set>

#include "core/type_codes.h"
#include "platform/text.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;
}

CSignalPoolResourceTable::CSignalPoolResourceTable() : CLORQResourceTable(restype::kSignalPool) {}

void CSignalPoolResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto pool = std::make_shared<SIGNALPOOL_RESOURCE>();
  pool->type = restype::kSignalPool;
  ReadOidAndName(query, *pool);
  pool->milliseconds = query.GetIntField(2);
  // Needs pool->oid, which ReadOidAndName sets above.
  ReadPoolSignals(db, pool->oid, pool->signal);
  out = std::move(pool);
}

// Appends to signals in rowid order, which is the order WritePoolSignals inserted them, and passes
// over rows whose SIGNAL_ID is NULL.
void CSignalPoolResourceTable::ReadPoolSignals(CppSQLite3DB& db, const std::string& poolOid,
                                               std::vector<std::string>& signals) {
  auto stmt = db.CompileStatement("SELECT SIGNAL_ID FROM SIGNALCIRCLELIST WHERE OID = ? ORDER BY rowid;");
  stmt.Bind(1, poolOid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow())
    if (!q.FieldIsNull(0)) signals.push_back(q.GetStringField(0));
}

void CSignalPoolResourceTable::DeletePoolSignals(CppSQLite3DB& db, const std::string& poolOid) {
  auto stmt = db.CompileStatement("DELETE FROM SIGNALCIRCLELIST WHERE OID = ?;");
  stmt.Bind(1, poolOid);
  stmt.ExecDML();
}

void CSignalPoolResourceTable::WritePoolSignals(CppSQLite3DB& db, const std::string& poolOid,
                                                const std::vector<std::string>& signals) {
  // Clearing the members first makes the list a replacement, and an empty one leaves the pool
  // without members.
  DeletePoolSignals(db, poolOid);
  auto stmt = db.CompileStatement("INSERT INTO SIGNALCIRCLELIST (OID, SIGNAL_ID) VALUES (?, ?);");
  // Holds the signals already inserted in this call: the list A, B, A writes two rows, A then B.
  std::unordered_set<std::string> written;
  for (const auto& signal : signals) {
    if (!written.insert(signal).second) continue;  // a signal is a member once, at its first place
    stmt.Bind(1, poolOid);
    stmt.Bind(2, signal);
    stmt.ExecDML();
  }
}

RESULT_PAIR CSignalPoolResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto pool = RecordCast<SIGNALPOOL_RESOURCE>(record);
  if (!pool) return DbResult(resdb::kNotFound);
  GetGroupId(db, pool->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("UPDATE ZEMB_SIGNALPOOL SET NAME = ?, MILLISECONDS = ? WHERE OID = ?;");
    stmt.Bind(1, pool->name);
    stmt.Bind(2, pool->milliseconds);
    stmt.Bind(3, pool->oid);
    // Stops here when no pool has the OID, so that no member rows are written for a pool that does
    // not exist.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    // The member rows are deleted and inserted under the OID that StoredOid returns, not under the
    // one the record carries.
    const std::string stored = StoredOid(db, pool->oid);
    WriteChildRows([&] { WritePoolSignals(db, stored, pool->signal); });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CSignalPoolResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                             const LORQ_RESOURCE_PTR& record) {
  auto pool = RecordCast<SIGNALPOOL_RESOURCE>(record);
  if (!pool) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_SIGNALPOOL (OID, NAME, MILLISECONDS, GROUPID) VALUES (?, ?, ?, ?);");
    stmt.Bind(1, pool->oid);
    stmt.Bind(2, pool->name);
    stmt.Bind(3, pool->milliseconds);
    stmt.Bind(4, groupOid);
    stmt.ExecDML();
    WriteChildRows([&] { WritePoolSignals(db, pool->oid, pool->signal); });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CSignalPoolResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                             std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  // The callback uses the OID it is handed, not the record's.
  return DeleteWithChildRows(db, record->oid, groupOut, [&](const std::string& oid) { DeletePoolSignals(db, oid); });
}
