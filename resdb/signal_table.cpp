/*
 * Maps signals to single ZEMB_SIGNAL rows, with no child rows to keep in step. Full and brief
 * reads share ReadSignalFields, and the full read adds the EXTRA column on top. That sharing works
 * because BriefSelect keeps the column positions of the full row. Update and Insert turn the
 * output type, the flag and the extra data into text, the reverse of what the reads do.
 */
#include "resdb/signal_table.h"

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "resdb/column_xml.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;
}

CSignalResourceTable::CSignalResourceTable() : CLORQResourceTable(restype::kSignal) {}

// The columns a brief record reads, at the positions of the full row; EXTRA (the longest) and GROUPID are
// left to SQLite's storage unread.
void CSignalResourceTable::BriefSelect(std::string& out) const {
  // The two NULLs stand in for EXTRA and GROUPID at positions 4 and 5. Without them ATTACHAUDIO
  // would move from 6 to 4 and ReadSignalFields would read the wrong columns.
  out = "SELECT OID, NAME, OUTPUT, MODEL, NULL, NULL, ATTACHAUDIO, SOUNDCHANNELS FROM " + TableName();
}

// Takes the base record type, so it can fill both a brief record and the common part of a full
// one.
void CSignalResourceTable::ReadSignalFields(const CppSQLite3Query& query, BASE_SIGNAL_RESOURCE& record) {
  record.type = restype::kSignal;
  ReadOidAndName(query, record);
  record.output = SignalTypeFromText(query.GetTextView(2));
  record.model.assign(query.GetTextView(3));
  record.AttachAudo = TextToBool(query.GetTextView(6));
  record.SoundChannels = query.GetIntField(7);
}

void CSignalResourceTable::ReadRecord(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto signal = std::make_shared<SIGNAL_RESOURCE>();
  ReadSignalFields(query, *signal);
  // Position 4 is EXTRA in the full row only; a brief row has NULL there, so ReadBrief does not
  // read it.
  resdb::ExtraFromText(query.GetTextView(4), signal->extra);
  out = std::move(signal);
}

void CSignalResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto signal = std::make_shared<BASE_SIGNAL_RESOURCE>();
  ReadSignalFields(query, *signal);
  out = std::move(signal);
}

RESULT_PAIR CSignalResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  auto signal = RecordCast<SIGNAL_RESOURCE>(record);
  if (!signal) return DbResult(resdb::kNotFound);
  // The update does not write GROUPID, so the signal stays in the group reported here.
  GetGroupId(db, signal->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "UPDATE ZEMB_SIGNAL SET NAME = ?, OUTPUT = ?, MODEL = ?, EXTRA = ?, ATTACHAUDIO = ?, SOUNDCHANNELS = ? "
        "WHERE OID = ?;");
    stmt.Bind(1, signal->name);
    stmt.Bind(2, SignalTypeToText(signal->output));
    stmt.Bind(3, signal->model);
    stmt.Bind(4, resdb::ExtraToText(signal->extra));
    stmt.Bind(5, BoolToText(signal->AttachAudo));
    stmt.Bind(6, signal->SoundChannels);
    stmt.Bind(7, signal->oid);
    // SQLite counts matched rows even if their values stay the same, so saving an unchanged signal
    // still gives kOk.
    return DbResult(stmt.ExecDML() > 0 ? resdb::kOk : resdb::kNotFound);
  });
}

// The creating user is ignored, so no grant is made here.
RESULT_PAIR CSignalResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                         const LORQ_RESOURCE_PTR& record) {
  auto signal = RecordCast<SIGNAL_RESOURCE>(record);
  if (!signal) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_SIGNAL (OID, NAME, OUTPUT, MODEL, EXTRA, GROUPID, ATTACHAUDIO, SOUNDCHANNELS) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
    stmt.Bind(1, signal->oid);
    stmt.Bind(2, signal->name);
    stmt.Bind(3, SignalTypeToText(signal->output));
    stmt.Bind(4, signal->model);
    stmt.Bind(5, resdb::ExtraToText(signal->extra));
    stmt.Bind(6, groupOid);
    stmt.Bind(7, BoolToText(signal->AttachAudo));
    stmt.Bind(8, signal->SoundChannels);
    stmt.ExecDML();
    return DbResult(resdb::kOk);
  });
}
