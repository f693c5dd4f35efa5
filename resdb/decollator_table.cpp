/*
 * Keeps a decollator's layout in two tables of its own, beside the rows its matrix base stores.
 * Reading and writing go through the base class first and add the layout after it, while deleting
 * takes the layout away first. The static functions and their two helpers carry the layout's SQL;
 * the overrides only pick the record class and the order. Both tables are tied by OID and OUTPORT,
 * so they have to be written and cleared together.
 */
#include "resdb/decollator_table.h"

#include "core/type_codes.h"

namespace {
// Stands in for a NULL column in GetIntField, so a NULL and a stored -1 can't be told apart and
// both drop the row.
constexpr int kMissing = -1;

void DeleteByOid(CppSQLite3DB& db, const char* sql, const std::string& oid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, oid);
  stmt.ExecDML();
}

void ReadWindows(CppSQLite3DB& db, const std::string& oid, std::int32_t outport,
                 std::vector<DECOLLATOR_WINDOW>& windows) {
  auto stmt = db.CompileStatement(
      "SELECT INPORT, [LEFT], TOP, WIDTH, HEIGHT FROM NDECOLLATOR_WINDOW WHERE OID = ? AND OUTPORT = ? "
      "ORDER BY INPORT ASC;");
  stmt.Bind(1, oid);
  stmt.Bind(2, outport);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    const DECOLLATOR_WINDOW window{q.GetIntField(0, kMissing),
                                   {q.GetIntField(1, kMissing), q.GetIntField(2, kMissing),
                                    q.GetIntField(3, kMissing), q.GetIntField(4, kMissing)}};
    // One missing field drops the whole window: left -1 with a good top, width and height is still
    // skipped. Other negative values pass, so left -2 is kept.
    const WND_RECT& r = window.wndrect;
    if (window.inport == kMissing || r.left == kMissing || r.top == kMissing || r.width == kMissing ||
        r.height == kMissing)
      continue;
    windows.push_back(window);
  }
}
}  // namespace

CNDecollatorResourceTable::CNDecollatorResourceTable() : CMatrixResourceTable(restype::kNDecollator) {}

// A record of another class gives null, so a plain matrix record is not taken for a decollator.
std::shared_ptr<const MDEVICE_RESOURCE> CNDecollatorResourceTable::Writable(const LORQ_RESOURCE_PTR& record) const {
  return RecordCast<NDECOLLATOR_RESOURCE>(record);
}

void CNDecollatorResourceTable::WriteChildren(CppSQLite3DB& db, const MDEVICE_RESOURCE& device) const {
  CMatrixResourceTable::WriteChildren(db, device);
  // The device arrives as its base type, and the layout is written only when it really is a
  // decollator record.
  if (const auto* decollator = RecordCast<NDECOLLATOR_RESOURCE>(&device))
    WriteDecollator(db, device.oid, decollator->decollator);
}

void CNDecollatorResourceTable::DeleteChildren(CppSQLite3DB& db, const std::string& oid) const {
  DeleteDecollator(db, oid);
  CMatrixResourceTable::DeleteChildren(db, oid);
}

std::shared_ptr<MATRIX_RESOURCE> CNDecollatorResourceTable::NewRecord() const {
  return std::make_shared<NDECOLLATOR_RESOURCE>();
}

void CNDecollatorResourceTable::FullRow(CppSQLite3DB& db, const CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  CMatrixResourceTable::FullRow(db, query, out);
  if (auto decollator = RecordCast<NDECOLLATOR_RESOURCE>(out)) ReadDecollator(db, decollator->oid, decollator->decollator);
}

void CNDecollatorResourceTable::ReadDecollator(CppSQLite3DB& db, const std::string& oid,
                                               std::vector<DECOLLATOR_ITEM>& items) {
  auto stmt = db.CompileStatement("SELECT [ROW], [COLUMN], OUTPORT FROM NDECOLLATOR WHERE OID = ? ORDER BY OUTPORT ASC;");
  stmt.Bind(1, oid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    DECOLLATOR_ITEM item;
    item.row = q.GetIntField(0, kMissing);
    item.column = q.GetIntField(1, kMissing);
    item.outport = q.GetIntField(2, kMissing);
    if (item.row == kMissing || item.column == kMissing || item.outport == kMissing) continue;
    // Windows are looked up by output number, not by grid position, so this has to follow the
    // check that outport is present.
    ReadWindows(db, oid, item.outport, item.window);
    items.push_back(std::move(item));
  }
}

void CNDecollatorResourceTable::WriteDecollator(CppSQLite3DB& db, const std::string& oid,
                                                const std::vector<DECOLLATOR_ITEM>& items) {
  // The old layout goes first, so an item dropped from the list leaves no row behind and an empty
  // list clears the layout. No savepoint is opened here; the delete and the inserts hold together
  // only within the caller's.
  DeleteDecollator(db, oid);
  auto output = db.CompileStatement("INSERT INTO NDECOLLATOR (OID, ROW, COLUMN, OUTPORT) VALUES ( ?, ?, ?, ? );");
  auto window = db.CompileStatement(
      "INSERT INTO NDECOLLATOR_WINDOW (OID, OUTPORT, INPORT, [LEFT], TOP, WIDTH, HEIGHT) "
      "VALUES ( ?, ?, ?, ?, ?, ?, ? );");
  for (const DECOLLATOR_ITEM& item : items) {
    output.Bind(1, oid);
    output.Bind(2, item.row);
    output.Bind(3, item.column);
    output.Bind(4, item.outport);
    output.ExecDML();
    for (const DECOLLATOR_WINDOW& w : item.window) {
      window.Bind(1, oid);
      window.Bind(2, item.outport);
      window.Bind(3, w.inport);
      window.Bind(4, w.wndrect.left);
      window.Bind(5, w.wndrect.top);
      window.Bind(6, w.wndrect.width);
      window.Bind(7, w.wndrect.height);
      window.ExecDML();
    }
  }
}

void CNDecollatorResourceTable::DeleteDecollator(CppSQLite3DB& db, const std::string& oid) {
  DeleteByOid(db, "DELETE FROM NDECOLLATOR WHERE OID = ?;", oid);
  DeleteByOid(db, "DELETE FROM NDECOLLATOR_WINDOW WHERE OID = ?;", oid);
}
