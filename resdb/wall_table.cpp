/*
 * Reads and writes walls: the row in ZEMB_VWALL and the units, processors and processor boards in
 * three child tables. ReadRecord reads a single wall with statements of its own; a listing reads
 * the bare rows through ReadRowPart and has ReadWallChildRows fill in the children of many walls
 * afterwards, and both ways must give the same rows in the same order. Update and Insert bind the
 * row through one helper and then replace the children as a whole, so a record has to carry its
 * complete lists.
 */
#include "resdb/wall_table.h"

#include "core/type_codes.h"
#include "resdb/db_result.h"
#include "resdb/listed_child_rows.h"
#include "resdb/wall_child_rows.h"

namespace {
using resdb::DbResult;

// Marks the board rows read and written here. ReadWallChildRows filters by a constant of its own
// with the same text, so the two must change together.
constexpr char kNormalBoard[] = "NORMAL";

// Takes the columns by their place in SELECT *. Places 7 and 8 are read by ReadWallRow, for the
// full record only.
void ReadBriefFields(const CppSQLite3Query& query, BASE_WALL_RESOURCE& wall) {
  wall.type = restype::kWall;
  CLORQResourceTable::ReadOidAndName(query, wall);
  wall.row = query.GetIntField(2);
  wall.column = query.GetIntField(3);
  wall.unitwidth = query.GetIntField(4);  // declared as text, holds the number
  wall.unitheight = query.GetIntField(5);
  wall.wallwidth = query.GetIntField(9);
  wall.wallheight = query.GetIntField(10);
}

void DeleteByWall(CppSQLite3DB& db, const char* sql, const std::string& wallOid) {
  auto stmt = db.CompileStatement(sql);
  stmt.Bind(1, wallOid);
  stmt.ExecDML();
}

// Serves both the UPDATE and the INSERT, which therefore share the order of places 1 to 10. The
// OID is tenth because the UPDATE has it last, in its WHERE; the INSERT binds GROUPID as place 11
// itself.
void BindWallRow(CppSQLite3Statement& stmt, const WALL_RESOURCE& wall) {
  stmt.Bind(1, wall.name);
  stmt.Bind(2, wall.row);
  stmt.Bind(3, wall.column);
  stmt.Bind(4, wall.unitwidth);
  stmt.Bind(5, wall.unitheight);
  stmt.Bind(6, wall.syncStartIndex.x);
  stmt.Bind(7, wall.syncStartIndex.y);
  stmt.Bind(8, wall.wallwidth);
  stmt.Bind(9, wall.wallheight);
  stmt.Bind(10, wall.oid);
}
}  // namespace

CWallResourceTable::CWallResourceTable() : CLORQResourceTable(restype::kWall) {}

void CWallResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM ZEMB_VWALL"; }

void CWallResourceTable::ReadBrief(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto wall = std::make_shared<BASE_WALL_RESOURCE>();
  ReadBriefFields(query, *wall);
  out = std::move(wall);
}

// Leaves lsp and pro empty; ReadRecord or one of the batch readers has to fill them.
std::shared_ptr<WALL_RESOURCE> CWallResourceTable::ReadWallRow(const CppSQLite3Query& query) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  ReadBriefFields(query, *wall);
  wall->syncStartIndex = {query.GetIntField(7, -1), query.GetIntField(8, -1)};
  return wall;
}

void CWallResourceTable::ReadRowPart(CppSQLite3DB& db, CppSQLite3Query& query, bool detail, LORQ_RESOURCE_PTR& out) {
  if (detail) {
    out = ReadWallRow(query);
  } else {
    ReadBrief(db, query, out);
  }
}

// Brief records have no child lists, so without detail there is nothing to add. The raw pointers
// only borrow the walls, which records keeps alive during the call.
void CWallResourceTable::ReadChildRowsOf(CppSQLite3DB& db, bool detail, std::span<const LORQ_RESOURCE_PTR> records) {
  if (!detail) return;
  std::vector<WALL_RESOURCE*> walls;
  walls.reserve(records.size());
  for (const LORQ_RESOURCE_PTR& record : records) {
    if (auto* wall = RecordCast<WALL_RESOURCE>(record.get())) walls.push_back(wall);
  }
  // The share of stored walls asked for decides how the tables are read: of 400 stored, 100 walls
  // (100 * 4 >= 400) read the child tables whole, while 99 go through the OID index.
  resdb::ReadWallChildRows(db, walls);
}

// Bounds the walls in one IN list, where each takes a placeholder of its own.
std::size_t CWallResourceTable::ChildRowBatch() const { return resdb::kWallsPerStatement; }

void CWallResourceTable::ReadListedChildRows(CppSQLite3DB& db, std::span<const LORQ_RESOURCE_PTR> records,
                                             resdb::ListedChildRows& listed) {
  std::vector<WALL_RESOURCE*> walls;
  walls.reserve(records.size());
  for (const LORQ_RESOURCE_PTR& record : records) {
    if (auto* wall = RecordCast<WALL_RESOURCE>(record.get())) walls.push_back(wall);
  }
  // everyWall demands that records hold all the stored walls. No IN list is built then, so their
  // number may exceed the batch size.
  resdb::ReadWallChildRows(db, walls, {.everyWall = true, .unitOids = listed.UnitOids()});
}

void CWallResourceTable::ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto wall = ReadWallRow(query);
  ReadWallUnits(db, wall->oid, wall->lsp);
  ReadWallProcessors(db, wall->oid, wall->pro);
  out = std::move(wall);
}

// The join drops a unit whose ZEMB_UNIT row is gone, and rowid order gives the units back in the
// order WriteWallUnits inserted them. Rows are appended to what lsp already holds.
void CWallResourceTable::ReadWallUnits(CppSQLite3DB& db, const std::string& wallOid, std::vector<WALL_LSP_ITEM>& lsp) {
  auto stmt = db.CompileStatement(
      "SELECT VWALL_UNIT_INFO.CUBE_ID, VWALL_UNIT_INFO.X, VWALL_UNIT_INFO.Y FROM VWALL_UNIT_INFO "
      "INNER JOIN ZEMB_UNIT ON ZEMB_UNIT.OID = VWALL_UNIT_INFO.CUBE_ID WHERE VWALL_UNIT_INFO.OID = ? "
      "ORDER BY VWALL_UNIT_INFO.rowid;");
  stmt.Bind(1, wallOid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(0)) continue;
    lsp.push_back({q.GetStringField(0), {q.GetIntField(1), q.GetIntField(2)}});
  }
}

void CWallResourceTable::ReadWallProcessors(CppSQLite3DB& db, const std::string& wallOid,
                                            std::vector<WALL_PRO_ITEM>& pro) {
  auto stmt = db.CompileStatement(
      "SELECT VWALL_BHPROC_INFO.PROC_ID, VWALL_BHPROC_INFO.BEGIN_X, VWALL_BHPROC_INFO.BEGIN_Y, "
      "VWALL_BHPROC_INFO.END_X, VWALL_BHPROC_INFO.END_Y FROM VWALL_BHPROC_INFO "
      "INNER JOIN ZEMB_PROCESSOR ON ZEMB_PROCESSOR.OID = VWALL_BHPROC_INFO.PROC_ID WHERE VWALL_BHPROC_INFO.OID = ? "
      "ORDER BY VWALL_BHPROC_INFO.rowid;");
  stmt.Bind(1, wallOid);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(0)) continue;
    WALL_PRO_ITEM entry;
    entry.oid = q.GetStringField(0);
    entry.beginindex = {q.GetIntField(1), q.GetIntField(2)};
    entry.endindex = {q.GetIntField(3), q.GetIntField(4)};
    // The boards are looked up by entry.oid, so it must be set before this call.
    ReadProcessorBoards(db, wallOid, entry);
    pro.push_back(std::move(entry));
  }
}

// Boards belong to a wall and processor together, so a processor that serves two walls gets just
// the boards of this one.
void CWallResourceTable::ReadProcessorBoards(CppSQLite3DB& db, const std::string& wallOid, WALL_PRO_ITEM& proEntry) {
  auto stmt = db.CompileStatement(
      "SELECT IP, SLOT, CHANNEL, X, Y FROM VWALL_SIGBORADS WHERE WALL_ID = ? AND PROC_ID = ? AND BORAD_TYPE = ? "
      "ORDER BY rowid;");
  stmt.Bind(1, wallOid);
  stmt.Bind(2, proEntry.oid);
  stmt.Bind(3, kNormalBoard);
  for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(0)) continue;
    PRO_DISPLAY_ITEM board;
    board.ip = q.GetStringField(0);
    board.slot = q.GetIntField(1);
    board.channel = q.GetIntField(2);
    board.cube = {q.GetIntField(3), q.GetIntField(4)};
    proEntry.display.push_back(std::move(board));
  }
}

// The board table names its wall in WALL_ID, where the other two use OID.
void CWallResourceTable::DeleteWallChildren(CppSQLite3DB& db, const std::string& wallOid) {
  DeleteByWall(db, "DELETE FROM VWALL_UNIT_INFO WHERE OID = ?;", wallOid);
  DeleteByWall(db, "DELETE FROM VWALL_BHPROC_INFO WHERE OID = ?;", wallOid);
  DeleteByWall(db, "DELETE FROM VWALL_SIGBORADS WHERE WALL_ID = ?;", wallOid);
}

// Replaces rather than merges: the old rows go first, so an empty lsp leaves the wall without
// units. On Insert this also clears rows left behind under the same OID.
void CWallResourceTable::WriteWallUnits(CppSQLite3DB& db, const std::string& wallOid,
                                        const std::vector<WALL_LSP_ITEM>& lsp) {
  DeleteByWall(db, "DELETE FROM VWALL_UNIT_INFO WHERE OID = ?;", wallOid);
  auto stmt = db.CompileStatement("INSERT INTO VWALL_UNIT_INFO (OID, CUBE_ID, X, Y) VALUES (?, ?, ?, ?);");
  for (const auto& unit : lsp) {
    stmt.Bind(1, wallOid);
    stmt.Bind(2, unit.oid);
    stmt.Bind(3, unit.index.x);
    stmt.Bind(4, unit.index.y);
    stmt.ExecDML();
  }
}

// Boards are deleted by wall and not by processor; otherwise a processor that is no longer in pro
// would leave its boards behind.
void CWallResourceTable::WriteWallProcessors(CppSQLite3DB& db, const std::string& wallOid,
                                             const std::vector<WALL_PRO_ITEM>& pro) {
  DeleteByWall(db, "DELETE FROM VWALL_BHPROC_INFO WHERE OID = ?;", wallOid);
  DeleteByWall(db, "DELETE FROM VWALL_SIGBORADS WHERE WALL_ID = ?;", wallOid);
  auto processor = db.CompileStatement(
      "INSERT INTO VWALL_BHPROC_INFO (OID, PROC_ID, BEGIN_X, BEGIN_Y, END_X, END_Y) VALUES (?, ?, ?, ?, ?, ?);");
  auto board = db.CompileStatement(
      "INSERT INTO VWALL_SIGBORADS (WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y, BORAD_TYPE) "
      "VALUES (?, ?, ?, ?, ?, ?, ?, ?);");
  for (const auto& entry : pro) {
    processor.Bind(1, wallOid);
    processor.Bind(2, entry.oid);
    processor.Bind(3, entry.beginindex.x);
    processor.Bind(4, entry.beginindex.y);
    processor.Bind(5, entry.endindex.x);
    processor.Bind(6, entry.endindex.y);
    processor.ExecDML();
    for (const auto& display : entry.display) {
      board.Bind(1, wallOid);
      board.Bind(2, entry.oid);
      board.Bind(3, display.ip);
      board.Bind(4, display.slot);
      board.Bind(5, display.channel);
      board.Bind(6, display.cube.x);
      board.Bind(7, display.cube.y);
      board.Bind(8, kNormalBoard);
      board.ExecDML();
    }
  }
}

RESULT_PAIR CWallResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  // A brief record is refused: it has no unit and processor lists, and writing it would empty the
  // wall's child tables.
  auto wall = RecordCast<WALL_RESOURCE>(record);
  if (!wall) return DbResult(resdb::kNotFound);
  GetGroupId(db, wall->oid, groupOut);
  return RunWrite(db, [&] {
    // The brackets quote column names that are also SQL keywords.
    auto stmt = db.CompileStatement(
        "UPDATE ZEMB_VWALL SET NAME = ?, [ROW] = ?, [COLUMN] = ?, WIDTH = ?, HEIGHT = ?, SYNC_X = ?, SYNC_Y = ?, "
        "WHOLEWIDTH = ?, WHOLEHEIGHT = ? WHERE OID = ?;");
    BindWallRow(stmt, *wall);
    // Without a matching row the write ends here, before child rows are inserted for a wall that
    // does not exist.
    if (stmt.ExecDML() == 0) return DbResult(resdb::kNotFound);
    WriteChildRows([&] {
      WriteWallUnits(db, wall->oid, wall->lsp);
      WriteWallProcessors(db, wall->oid, wall->pro);
    });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CWallResourceTable::Insert(CppSQLite3DB& db, const std::string&, const std::string& groupOid,
                                       const LORQ_RESOURCE_PTR& record) {
  auto wall = RecordCast<WALL_RESOURCE>(record);
  if (!wall) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_VWALL (NAME, [ROW], [COLUMN], WIDTH, HEIGHT, SYNC_X, SYNC_Y, WHOLEWIDTH, WHOLEHEIGHT, OID, "
        "GROUPID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    BindWallRow(stmt, *wall);
    stmt.Bind(11, groupOid);
    stmt.ExecDML();
    WriteChildRows([&] {
      WriteWallUnits(db, wall->oid, wall->lsp);
      WriteWallProcessors(db, wall->oid, wall->pro);
    });
    return DbResult(resdb::kOk);
  });
}

RESULT_PAIR CWallResourceTable::Delete(CppSQLite3DB& db, const std::string&, const LORQ_RESOURCE_PTR& record,
                                       std::string& groupOut, LORQ_RESOURCE_LIST*) {
  if (!record) return DbResult(resdb::kNotFound);
  // The null check above has to come first, as the OID is taken from the record here. The callback
  // removes the child rows as part of the same delete.
  return DeleteWithChildRows(db, record->oid, groupOut, [&](const std::string& oid) { DeleteWallChildren(db, oid); });
}
