/*
 * Keeps a layout as one row of ZEMB_MDEVICE_LAYOUT plus one MDEVICE_POSITION row for each distinct
 * device position, joined by the layout's OID. Reading takes the main row from the query at hand
 * and then fetches the positions with a second query on the same connection. Adding and changing
 * do both parts inside one RunWrite, main row first, and replace the positions as a whole instead
 * of comparing old with new.
 */
#include "resdb/layout_table.h"

#include <algorithm>

#include "core/type_codes.h"
#include "resdb/db_result.h"

namespace {
using resdb::DbResult;
}

CMDeviceLayoutResourceTable::CMDeviceLayoutResourceTable() : CLORQResourceTable(restype::kMDeviceLayout) {}

void CMDeviceLayoutResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM " + TableName(); }

// ROW and COLUMN are taken by position, 2 and 3, from a SELECT *, so a change in the stored column
// order would silently mix up the fields.
void CMDeviceLayoutResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto layout = std::make_shared<MDEVICE_LAYOUT_RESOURCE>();
  layout->type = restype::kMDeviceLayout;
  ReadOidAndName(query, *layout);
  layout->row = query.GetIntField(2);
  layout->column = query.GetIntField(3);
  ReadLayoutPositions(db, layout->oid, layout->device);
  out = std::move(layout);
}

// The full record serves as the brief one, so a brief listing also costs one position query for
// each layout.
void CMDeviceLayoutResourceTable::ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  ReadRecord(db, query, out);
}

// Appends to device without clearing it; ReadRecord passes the empty list of a new record.
void CMDeviceLayoutResourceTable::ReadLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid,
                                                      std::vector<MDEVICE_POS_ITEM>& device) {
  // Rowid order gives the positions back in the order WriteLayoutPositions inserted them.
  auto stmt = db.CompileStatement(
      "SELECT DEV_ID, BEGIN_X, BEGIN_Y, END_X, END_Y FROM MDEVICE_POSITION WHERE OID = ? ORDER BY rowid;");
  stmt.Bind(1, layoutOid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    // A row with a NULL device names nothing to place and is left out; the next write of the
    // layout deletes it.
    if (q.FieldIsNull(0)) continue;
    device.push_back({q.GetStringField(0), {q.GetIntField(1), q.GetIntField(2)}, {q.GetIntField(3), q.GetIntField(4)}});
  }
}

void CMDeviceLayoutResourceTable::DeleteLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid) {
  auto stmt = db.CompileStatement("DELETE FROM MDEVICE_POSITION WHERE OID = ?;");
  stmt.Bind(1, layoutOid);
  stmt.ExecDML();
}

void CMDeviceLayoutResourceTable::WriteLayoutPositions(CppSQLite3DB& db, const std::string& layoutOid,
                                                       const std::vector<MDEVICE_POS_ITEM>& device) {
  // Clearing first makes the stored positions equal the list given: an empty list leaves none, and
  // an insert does not pick up rows already stored under its OID.
  DeleteLayoutPositions(db, layoutOid);
  auto stmt = db.CompileStatement(
      "INSERT INTO MDEVICE_POSITION (OID, DEV_ID, BEGIN_X, BEGIN_Y, END_X, END_Y) VALUES (?, ?, ?, ?, ?, ?);");
  // Only entries before i are searched. For A, B, A the third finds the first A and is skipped,
  // while A at index 0 searches an empty range and is written. The cost grows with the square of
  // the list length.
  for (std::size_t i = 0; i < device.size(); ++i) {
    const auto& entry = device[i];
    // An entry repeated exactly is one position, kept at its first place.
    if (std::find(device.begin(), device.begin() + static_cast<std::ptrdiff_t>(i), entry) != device.begin() + static_cast<std::ptrdiff_t>(i))
      continue;
    stmt.Bind(1, layoutOid);
    stmt.Bind(2, entry.oid);
    stmt.Bind(3, entry.beginindex.x);
    stmt.Bind(4, entry.beginindex.y);
    stmt.Bind(5, entry.endindex.x);
    stmt.Bind(6, entry.endindex.y);
    stmt.ExecDML();
  }
}

RESULT_PAIR CMDeviceLayoutResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record,
                                                std::string& groupOut) {
  auto layout = RecordCast<MDEVICE_LAYOUT_RESOURCE>(record);
  if (!layout) return DbResult(resdb::kNotFound);
  // Read before the write, so the caller's group is looked up even when the update then fails. The
  // update itself leaves GROUPID alone.
  GetGroupId(db, layout->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("UPDATE ZEMB_MDEVICE_LAYOUT SET NAME = ?, [ROW] = ?, [COLUMN] = ? WHERE OID = ?;");
    stmt.Bind(1, layout->name);
    stmt.Bind(2, layout->row);
    stmt.Bind(3, layout->column);
    stmt.Bind(4, layout->oid);
    // SQLite counts matched rows, even when the values stay the same, so 0 means no layout has
    // this OID. Returning here keeps positions from being stored for a layout that does not exist.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows([&] { WriteLayoutPositions(db, layout->oid, layout->device); });
    return DbResult(resdb::kOk);
  });
}

// The user OID is ignored. A null record, or one that is not a layout, gives kNotFound before
// anything is written.
RESULT_PAIR CMDeviceLayoutResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                                const LORQ_RESOURCE_PTR& record) {
  auto layout = RecordCast<MDEVICE_LAYOUT_RESOURCE>(record);
  if (!layout) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_MDEVICE_LAYOUT (OID, NAME, [ROW], [COLUMN], GROUPID) VALUES (?, ?, ?, ?, ?);");
    stmt.Bind(1, layout->oid);
    stmt.Bind(2, layout->name);
    stmt.Bind(3, layout->row);
    stmt.Bind(4, layout->column);
    stmt.Bind(5, groupOid);
    stmt.ExecDML();
    WriteChildRows([&] { WriteLayoutPositions(db, layout->oid, layout->device); });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CMDeviceLayoutResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                                std::string& groupOut, LORQ_RESOURCE_LIST*) {
  // Only the OID is used, so any record carrying it will do. The list of removed records is not
  // filled.
  if (!record) return DbResult(resdb::kNotFound);
  return DeleteWithChildRows(db, record->oid, groupOut,
                             [&](const std::string& oid) { DeleteLayoutPositions(db, oid); });
}
