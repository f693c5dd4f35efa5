#include "resdb/wall_child_rows.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/text.h"
#include "resdb/key_set.h"
#include "resdb/sql_text.h"

namespace resdb {
namespace {
constexpr char kNormalBoardType[] = "NORMAL";

// The walls by OID, matched without case as the child tables' NOCASE columns match it.
class WallsByOid {
 public:
  explicit WallsByOid(std::span<WALL_RESOURCE* const> walls) : byOid_(walls.size(), KeyHash{}, KeyEqual{}) {
    for (WALL_RESOURCE* wall : walls) byOid_[wall->oid].push_back(wall);
  }
  // The walls the column names; empty when none.
  const std::vector<WALL_RESOURCE*>& Of(std::string_view oid) const {
    const auto found = byOid_.find(oid);
    return found == byOid_.end() ? none_ : found->second;
  }

 private:
  std::unordered_map<std::string_view, std::vector<WALL_RESOURCE*>, KeyHash, KeyEqual> byOid_;
  const std::vector<WALL_RESOURCE*> none_;
};

// How the child tables are read: for a few walls through the OID index, which makes SQLite sort the rows
// back into rowid order; for a good part of the walls whole, in the table's own rowid order without a sort,
// the rows of walls not asked for passed over here.
class WallRowsRead {
 public:
  WallRowsRead(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, bool everyWall) : walls_(walls) {
    if (everyWall) {
      wholeTables_ = true;
      return;
    }
    const auto stored = db.ExecQuery("SELECT count(*) FROM ZEMB_VWALL;");
    wholeTables_ = !stored.Eof() && static_cast<std::int64_t>(walls.size()) * 4 >= stored.GetInt64Field(0);
  }
  // " <joiner> <column> IN (?, ...)" for a read through the index, nothing for a whole table.
  std::string OidCondition(const char* joiner, const char* column) const {
    if (wholeTables_) return {};
    return std::string(" ") + joiner + " " + column + " IN (" + Placeholders(walls_.size()) + ")";
  }
  bool WholeTables() const { return wholeTables_; }
  CppSQLite3Query Run(CppSQLite3Statement& stmt, int firstPlace) const {
    if (!wholeTables_) {
      for (std::size_t i = 0; i < walls_.size(); ++i) stmt.Bind(firstPlace + static_cast<int>(i), walls_[i]->oid);
    }
    return stmt.ExecQuery();
  }

 private:
  std::span<WALL_RESOURCE* const> walls_;
  bool wholeTables_ = false;
};

// The OIDs of every stored unit, matched without case as the join on ZEMB_UNIT.OID matches them: one read
// of the unit table's OIDs costs a fraction of a join's seek for every row of a pass.
std::unordered_set<std::string, KeyHash, KeyEqual> StoredUnitOids(CppSQLite3DB& db) {
  std::unordered_set<std::string, KeyHash, KeyEqual> oids;
  for (auto q = db.ExecQuery("SELECT OID FROM ZEMB_UNIT;"); !q.Eof(); q.NextRow()) {
    if (!q.FieldIsNull(0)) oids.emplace(q.GetTextView(0));
  }
  return oids;
}

void ReadUnits(CppSQLite3DB& db, const WallRowsRead& read, const WallsByOid& byOid, const KeySet* unitOids) {
  // A wall's unit rows mostly follow one another: while the wall's OID reads the same, so do its walls.
  std::string lastOid;
  const std::vector<WALL_RESOURCE*>* owners = nullptr;
  const auto take = [&](const CppSQLite3Query& q) {
    const std::string_view oid = q.GetTextView(0);
    if (!owners || oid != lastOid) {
      owners = &byOid.Of(oid);
      lastOid.assign(oid);
    }
    const WALL_LSP_ITEM unit{q.GetStringField(1), {q.GetIntField(2), q.GetIntField(3)}};
    for (WALL_RESOURCE* wall : *owners) wall->lsp.push_back(unit);
  };
  if (read.WholeTables()) {
    std::unordered_set<std::string, KeyHash, KeyEqual> storedHere;
    if (!unitOids) storedHere = StoredUnitOids(db);
    const auto stored = [&](std::string_view oid) {
      return unitOids ? unitOids->contains(oid) : storedHere.contains(oid);
    };
    auto q = db.ExecQuery("SELECT OID, CUBE_ID, X, Y FROM VWALL_UNIT_INFO ORDER BY rowid;");
    for (; !q.Eof(); q.NextRow()) {
      if (!q.FieldIsNull(0) && !q.FieldIsNull(1) && stored(q.GetTextView(1))) take(q);
    }
    return;
  }
  auto stmt = db.CompileStatement(
      "SELECT VWALL_UNIT_INFO.OID, VWALL_UNIT_INFO.CUBE_ID, VWALL_UNIT_INFO.X, VWALL_UNIT_INFO.Y FROM VWALL_UNIT_INFO "
      "INNER JOIN ZEMB_UNIT ON ZEMB_UNIT.OID = VWALL_UNIT_INFO.CUBE_ID" +
      read.OidCondition("WHERE", "VWALL_UNIT_INFO.OID") + " ORDER BY VWALL_UNIT_INFO.rowid;");
  for (auto q = read.Run(stmt, 1); !q.Eof(); q.NextRow()) {
    if (!q.FieldIsNull(1)) take(q);
  }
}

void ReadProcessors(CppSQLite3DB& db, const WallRowsRead& read, const WallsByOid& byOid) {
  auto stmt = db.CompileStatement(
      "SELECT VWALL_BHPROC_INFO.OID, VWALL_BHPROC_INFO.PROC_ID, VWALL_BHPROC_INFO.BEGIN_X, "
      "VWALL_BHPROC_INFO.BEGIN_Y, VWALL_BHPROC_INFO.END_X, VWALL_BHPROC_INFO.END_Y FROM VWALL_BHPROC_INFO "
      "INNER JOIN ZEMB_PROCESSOR ON ZEMB_PROCESSOR.OID = VWALL_BHPROC_INFO.PROC_ID" +
      read.OidCondition("WHERE", "VWALL_BHPROC_INFO.OID") + " ORDER BY VWALL_BHPROC_INFO.rowid;");
  for (auto q = read.Run(stmt, 1); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(0) || q.FieldIsNull(1)) continue;
    WALL_PRO_ITEM entry;
    entry.oid = q.GetStringField(1);
    entry.beginindex = {q.GetIntField(2), q.GetIntField(3)};
    entry.endindex = {q.GetIntField(4), q.GetIntField(5)};
    for (WALL_RESOURCE* wall : byOid.Of(q.GetTextView(0))) wall->pro.push_back(entry);
  }
}

// A board row goes to every processor entry of its wall that names its processor (PROC_ID compares
// without case), as each entry's own statement reads it.
void ReadBoards(CppSQLite3DB& db, const WallRowsRead& read, const WallsByOid& byOid) {
  auto stmt = db.CompileStatement(
      "SELECT WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y FROM VWALL_SIGBORADS WHERE BORAD_TYPE = ?" +
      read.OidCondition("AND", "WALL_ID") + " ORDER BY rowid;");
  stmt.Bind(1, kNormalBoardType);
  for (auto q = read.Run(stmt, 2); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(0) || q.FieldIsNull(2)) continue;
    const std::vector<WALL_RESOURCE*>& owners = byOid.Of(q.GetTextView(0));
    if (owners.empty()) continue;
    if (q.FieldIsNull(1)) continue;  // PROC_ID = ? never holds for NULL
    const std::string_view processor = q.GetTextView(1);
    PRO_DISPLAY_ITEM board;
    board.ip = q.GetStringField(2);
    board.slot = q.GetIntField(3);
    board.channel = q.GetIntField(4);
    board.cube = {q.GetIntField(5), q.GetIntField(6)};
    for (WALL_RESOURCE* wall : owners) {
      for (WALL_PRO_ITEM& entry : wall->pro) {
        if (platform::EqualsNoCase(entry.oid, processor)) entry.display.push_back(board);
      }
    }
  }
}
}  // namespace

void ReadWallChildRows(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, const KnownWallRows& known) {
  if (walls.empty()) return;
  const WallsByOid byOid(walls);
  const WallRowsRead read(db, walls, known.everyWall);
  ReadUnits(db, read, byOid, known.unitOids);
  ReadProcessors(db, read, byOid);
  ReadBoards(db, read, byOid);
}
}  // namespace resdb
