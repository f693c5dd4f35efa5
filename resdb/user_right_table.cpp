/*
 * Reads and changes what a user has been granted: groups, resources and wall areas, each in a
 * table of its own. Changes go through SetRights, which works through the grants and then the
 * revokes inside one savepoint with a shared set of prepared statements; the single grant and
 * revoke calls wrap their OIDs in one record and go the same way. Reading builds a new record of
 * the asked kind, and for groups and resources its joins leave out grants whose target is gone.
 */
#include "resdb/user_right_table.h"

#include "core/lorq_resource.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "resdb/sqlite_savepoint.h"
#include "resdb/stored_types.h"

namespace {
constexpr RESULT_PAIR kDone{0, result_module::kServer};
constexpr RESULT_PAIR kFailedRights{kResultAllBits, result_module::kServer};

// True when one of the four bounds is -1; SetRights then leaves the area out of a grant. An area
// 0,0,-1,2 is skipped, 0,0,1,2 is written.
bool HasCorner(const WALL_AREA& area) {
  return area.startcol == -1 || area.startrow == -1 || area.endcol == -1 || area.endrow == -1;
}

// The rows each kind of right lives in.
struct RightWriters {
  // Prepares all seven statements at once to be rebound for each row, so an SQL error in one of
  // them fails the call before a row changes.
  explicit RightWriters(CppSQLite3DB& db)
      : grantGroup(db.CompileStatement("REPLACE INTO CLIENT_OPERABLE_GROUP (USERID, GROUPID) VALUES (?, ?);")),
        revokeGroup(db.CompileStatement("DELETE FROM CLIENT_OPERABLE_GROUP WHERE USERID = ? AND GROUPID = ?;")),
        grantResource(db.CompileStatement(
            "REPLACE INTO CLIENT_OPERABLE_RES (USERID, RESOURCEID, RESOURCETYPE) VALUES (?, ?, ?);")),
        revokeResource(db.CompileStatement("DELETE FROM CLIENT_OPERABLE_RES WHERE USERID = ? AND RESOURCEID = ?;")),
        clearAreas(db.CompileStatement("DELETE FROM CLIENT_VWALL_RES WHERE USERID = ?;")),
        grantArea(db.CompileStatement(
            "REPLACE INTO CLIENT_VWALL_RES (USERID, WALLID, START_COLUMN, START_ROW, END_COLUMN, END_ROW) "
            "VALUES (?, ?, ?, ?, ?, ?);")),
        revokeArea(db.CompileStatement(
            "DELETE FROM CLIENT_VWALL_RES WHERE USERID = ? AND WALLID = ? AND START_COLUMN = ? AND START_ROW = ? "
            "AND END_COLUMN = ? AND END_ROW = ?;")) {}

  // Groups go to their own table, other kinds to CLIENT_OPERABLE_RES. A revoke there matches by
  // user and OID alone, whatever RESOURCETYPE the row was stored with.
  void Resources(const std::string& user, std::int32_t type, const std::set<std::string>& oids, bool grant) {
    if (type == restype::kGroup) {
      auto& stmt = grant ? grantGroup : revokeGroup;
      for (const auto& oid : oids) {
        stmt.Bind(1, user);
        stmt.Bind(2, oid);
        stmt.ExecDML();
      }
      return;
    }
    if (!resdb::HasOwnTable(type)) return;  // a kind without resources has no grants
    for (const auto& oid : oids) {
      auto& stmt = grant ? grantResource : revokeResource;
      stmt.Bind(1, user);
      stmt.Bind(2, oid);
      if (grant) stmt.Bind(3, ResTypeToName(type));
      stmt.ExecDML();
    }
  }

  // A revoke has to repeat the wall and all four bounds as granted: taking back 0,0,1,1 leaves a
  // granted 0,0,3,3 in place.
  void Area(const std::string& user, const WALL_AREA& area, bool grant) {
    auto& stmt = grant ? grantArea : revokeArea;
    stmt.Bind(1, user);
    stmt.Bind(2, area.wallid);
    stmt.Bind(3, std::to_string(area.startcol));  // the column is declared as text
    stmt.Bind(4, area.startrow);
    stmt.Bind(5, area.endcol);
    stmt.Bind(6, area.endrow);
    stmt.ExecDML();
  }

  CppSQLite3Statement grantGroup, revokeGroup, grantResource, revokeResource, clearAreas, grantArea, revokeArea;
};

// Commit is reached only if body did not throw; otherwise the savepoint stays uncommitted and the
// caller gets kFailedRights.
RESULT_PAIR AllOrNothing(CppSQLite3DB& db, const std::function<void()>& body) {
  try {
    CSQLiteSavepoint write(db);
    body();
    write.Commit();
    return kDone;
  } catch (const std::exception& e) {
    platform::DebugOutput(std::string("user rights: ") + e.what());
    return kFailedRights;
  }
}
}  // namespace

RESULT_PAIR CUserRightTable::SetRights(CppSQLite3DB& db, const std::string& userOid, const USER_RIGHT_LIST& grants,
                                       const USER_RIGHT_LIST& revokes) {
  if (grants.empty() && revokes.empty()) return kDone;
  return AllOrNothing(db, [&] {
    RightWriters writers(db);
    // Only the first wall entry among the grants clears the stored areas, so two entries with
    // areas A and B leave both; clearing for each entry would leave B alone. An entry with an
    // empty list still clears, which takes away all areas.
    bool areasReplaced = false;
    for (const auto& right : grants) {
      if (auto walls = RecordCast<WALL_RIGHT>(right)) {
        if (!areasReplaced) {
          writers.clearAreas.Bind(1, userOid);
          writers.clearAreas.ExecDML();
          areasReplaced = true;
        }
        for (const auto& area : walls->list)
          if (!HasCorner(area)) writers.Area(userOid, area, true);
      } else if (auto resources = RecordCast<RESOURCE_RIGHT>(right)) {
        writers.Resources(userOid, resources->type, resources->list, true);
      }
    }
    // Revokes come last, so an OID both granted and revoked in one call ends up without the grant.
    for (const auto& right : revokes) {
      if (auto walls = RecordCast<WALL_RIGHT>(right)) {
        for (const auto& area : walls->list) writers.Area(userOid, area, false);
      } else if (auto resources = RecordCast<RESOURCE_RIGHT>(right)) {
        writers.Resources(userOid, resources->type, resources->list, false);
      }
    }
  });
}

RESULT_PAIR CUserRightTable::GrantResources(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                                            const std::set<std::string>& oids) {
  auto right = std::make_shared<RESOURCE_RIGHT>();
  right->type = type;
  right->list = oids;
  return SetRights(db, userOid, {right}, {});
}

RESULT_PAIR CUserRightTable::RevokeResources(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                                             const std::set<std::string>& oids) {
  auto right = std::make_shared<RESOURCE_RIGHT>();
  right->type = type;
  right->list = oids;
  return SetRights(db, userOid, {}, {right});
}

RESULT_PAIR CUserRightTable::GetRights(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                                       const std::string& parentGroupOid, std::shared_ptr<USER_RIGHT>& out) {
  if (type == 0) return kDone;
  try {
    if (type == restype::kWall) {
      auto walls = std::make_shared<WALL_RIGHT>();
      walls->type = type;
      // out shares the record before any row is read, so a user without areas gets an empty list
      // and not a null pointer.
      out = walls;
      auto stmt = db.CompileStatement(
          "SELECT WALLID, START_COLUMN, START_ROW, END_COLUMN, END_ROW FROM CLIENT_VWALL_RES WHERE USERID = ? "
          "ORDER BY rowid;");
      stmt.Bind(1, userOid);
      for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) {
        walls->list.push_back({q.GetStringField(0), q.GetIntField(1), q.GetIntField(2), q.GetIntField(3),
                               q.GetIntField(4)});
      }
      return kDone;
    }
    auto resources = std::make_shared<RESOURCE_RIGHT>();
    resources->type = type;
    out = resources;
    // Each query passed here needs the user as its first place and the parent group as its second.
    // The list is a set, so an OID found by two queries is kept once.
    const auto collect = [&](const std::string& sql) {
      auto stmt = db.CompileStatement(sql);
      stmt.Bind(1, userOid);
      stmt.Bind(2, parentGroupOid);
      for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) resources->list.insert(q.GetStringField(0));
    };
    if (type == restype::kGroup) {
      collect(
          "SELECT CLIENT_OPERABLE_GROUP.GROUPID FROM CLIENT_OPERABLE_GROUP INNER JOIN ZEMB_GROUP "
          "ON ZEMB_GROUP.OID = CLIENT_OPERABLE_GROUP.GROUPID WHERE USERID = ? AND ZEMB_GROUP.GROUPID = ?;");
      return kDone;
    }
    // A kind without a table of its own yields the empty list. The check has to come before the
    // kind's name is put into the SQL as a table name, which cannot be a bound value.
    if (!resdb::HasOwnTable(type)) return kDone;
    const std::string& table = ResTypeToName(type);
    collect("SELECT RESOURCEID FROM CLIENT_OPERABLE_RES INNER JOIN " + table + " ON " + table +
            ".OID = CLIENT_OPERABLE_RES.RESOURCEID WHERE USERID = ? AND " + table + ".GROUPID = ?;");
    // CLIENT_OPERABLE_RES can name groups as well; this adds those directly below the parent.
    collect(
        "SELECT RESOURCEID FROM CLIENT_OPERABLE_RES INNER JOIN ZEMB_GROUP ON ZEMB_GROUP.OID = "
        "CLIENT_OPERABLE_RES.RESOURCEID WHERE USERID = ? AND ZEMB_GROUP.GROUPID = ?;");
    return kDone;
  } catch (const std::exception& e) {
    platform::DebugOutput(std::string("GetRights: ") + e.what());
    return kFailedRights;
  }
}
