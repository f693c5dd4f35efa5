#include "resdb/wall_child_rows.h"

#include <string_view>
#include <unordered_map>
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

CppSQLite3Query RunForWalls(CppSQLite3Statement& stmt, std::span<WALL_RESOURCE* const> walls,
                            int firstPlace) {
  for (std::size_t i = 0; i < walls.size(); ++i) stmt.Bind(firstPlace + static_cast<int>(i), walls[i]->oid);
  return stmt.ExecQuery();
}

void ReadUnits(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, const WallsByOid& byOid) {
  auto stmt = db.CompileStatement(
      "SELECT VWALL_UNIT_INFO.OID, VWALL_UNIT_INFO.CUBE_ID, VWALL_UNIT_INFO.X, VWALL_UNIT_INFO.Y FROM VWALL_UNIT_INFO "
      "INNER JOIN ZEMB_UNIT ON ZEMB_UNIT.OID = VWALL_UNIT_INFO.CUBE_ID WHERE VWALL_UNIT_INFO.OID IN (" +
      Placeholders(walls.size()) + ") ORDER BY VWALL_UNIT_INFO.rowid;");
  for (auto q = RunForWalls(stmt, walls, 1); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(1)) continue;
    const WALL_LSP_ITEM unit{q.GetStringField(1), {q.GetIntField(2), q.GetIntField(3)}};
    for (WALL_RESOURCE* wall : byOid.Of(q.GetTextView(0))) wall->lsp.push_back(unit);
  }
}

void ReadProcessors(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, const WallsByOid& byOid) {
  auto stmt = db.CompileStatement(
      "SELECT VWALL_BHPROC_INFO.OID, VWALL_BHPROC_INFO.PROC_ID, VWALL_BHPROC_INFO.BEGIN_X, "
      "VWALL_BHPROC_INFO.BEGIN_Y, VWALL_BHPROC_INFO.END_X, VWALL_BHPROC_INFO.END_Y FROM VWALL_BHPROC_INFO "
      "INNER JOIN ZEMB_PROCESSOR ON ZEMB_PROCESSOR.OID = VWALL_BHPROC_INFO.PROC_ID WHERE VWALL_BHPROC_INFO.OID IN (" +
      Placeholders(walls.size()) + ") ORDER BY VWALL_BHPROC_INFO.rowid;");
  for (auto q = RunForWalls(stmt, walls, 1); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(1)) continue;
    WALL_PRO_ITEM entry;
    entry.oid = q.GetStringField(1);
    entry.beginindex = {q.GetIntField(2), q.GetIntField(3)};
    entry.endindex = {q.GetIntField(4), q.GetIntField(5)};
    for (WALL_RESOURCE* wall : byOid.Of(q.GetTextView(0))) wall->pro.push_back(entry);
  }
}

// A board row goes to every processor entry of its wall that names its processor (PROC_ID compares
// without case), as each entry's own statement reads it.
void ReadBoards(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls, const WallsByOid& byOid) {
  auto stmt = db.CompileStatement(
      "SELECT WALL_ID, PROC_ID, IP, SLOT, CHANNEL, X, Y FROM VWALL_SIGBORADS WHERE BORAD_TYPE = ? AND WALL_ID IN (" +
      Placeholders(walls.size()) + ") ORDER BY rowid;");
  stmt.Bind(1, kNormalBoardType);
  for (auto q = RunForWalls(stmt, walls, 2); !q.Eof(); q.NextRow()) {
    if (q.FieldIsNull(2)) continue;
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

void ReadWallChildRows(CppSQLite3DB& db, std::span<WALL_RESOURCE* const> walls) {
  if (walls.empty()) return;
  WallsByOid byOid(walls);
  ReadUnits(db, walls, byOid);
  ReadProcessors(db, walls, byOid);
  ReadBoards(db, walls, byOid);
}
}  // namespace resdb
