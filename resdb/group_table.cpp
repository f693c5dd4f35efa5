/*
 * Stores the tree of groups in ZEMB_GROUP, where a row names its parent in GROUPID and the kind of
 * its members in LEAF. Writes run inside RunWrite, and Update, Delete and Move refuse root groups.
 * Deleting a group takes its whole subtree: the members through their own tables, then the group
 * rows, then the user's rights. Walks down the tree use a copy of the table in memory, the walk up
 * goes row by row, and both remember the groups they have met so that a stored cycle ends them.
 */
#include "resdb/group_table.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <unordered_set>

#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "platform/text.h"
#include "resdb/db_result.h"
#include "resdb/sql_text.h"
#include "resdb/stored_types.h"
#include "resdb/table_factory.h"
#include "resdb/user_right_table.h"

namespace {
using resdb::DbResult;

// Keeps a statement within SQLite's limit on bound values: 1,200 keys run as 500, 500 and 200.
constexpr std::size_t kGroupsPerStatement = 500;

struct GroupRow {
  std::string oid;
  std::string leaf;
  std::string parent;
};

// The whole group table, read once: trees are walked in memory, where a stored cycle cannot trap the walk.
std::vector<GroupRow> ReadAllGroups(CppSQLite3DB& db) {
  std::vector<GroupRow> rows;
  for (auto q = db.ExecQuery("SELECT OID, LEAF, GROUPID FROM ZEMB_GROUP;"); q.HasStatement() && !q.Eof(); q.NextRow())
    rows.push_back({q.GetStringField(0), q.GetStringField(1), q.GetStringField(2)});
  return rows;
}

// Runs once per batch of keys, each batch small enough for one statement.
void ForEachGroupBatch(const std::vector<std::string>& keys, const std::function<void(const std::vector<std::string>&)>& run) {
  for (std::size_t first = 0; first < keys.size(); first += kGroupsPerStatement) {
    const std::size_t end = std::min(keys.size(), first + kGroupsPerStatement);
    run(std::vector<std::string>(keys.begin() + static_cast<std::ptrdiff_t>(first),
                                 keys.begin() + static_cast<std::ptrdiff_t>(end)));
  }
}

// SQLite numbers parameters from 1, and the statement needs as many placeholders as there are
// keys.
void BindAll(CppSQLite3Statement& stmt, const std::vector<std::string>& keys) {
  int index = 1;
  for (const auto& key : keys) stmt.Bind(index++, key);
}

// Takes a full group record as it is, or builds one from a plain record of the group type, which
// has no leaf of its own. Null comes back for a missing record, another type or a parent whose
// leaf is 0, and the callers report that as kNotFound.
std::shared_ptr<GROUP_RESOURCE> GroupToWrite(CppSQLite3DB& db, CLORQResourceTable& table, const LORQ_RESOURCE_PTR& record,
                                             const std::string& parentOid) {
  if (auto group = RecordCast<GROUP_RESOURCE>(record)) return group;
  if (!record || record->type != restype::kGroup) return nullptr;
  const std::int32_t leaf = table.GetGroupLeaf(db, parentOid);  // a new group holds what its parent holds
  if (leaf == 0) return nullptr;
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->oid = record->oid;
  group->type = restype::kGroup;
  group->name = record->name;
  group->leaf = leaf;
  return group;
}
}  // namespace

CGroupResourceTable::CGroupResourceTable() : CLORQResourceTable(restype::kGroup) {}

bool CGroupResourceTable::IsRootGroup(const std::string& oid) {
  constexpr std::string_view kSuffix = ".ROOT.ID";
  if (platform::EqualsNoCase(oid, "RT_NOTSUPPORTED")) return true;
  // The length test is strict, so the bare suffix is not a root while X.ROOT.ID is; case does not
  // matter.
  return oid.size() > kSuffix.size() &&
         platform::EqualsNoCase(std::string_view(oid).substr(oid.size() - kSuffix.size()), kSuffix);
}

void CGroupResourceTable::BriefSelect(std::string& out) const { out = "SELECT * FROM ZEMB_GROUP"; }

void CGroupResourceTable::ReadRecord(CppSQLite3DB&, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  auto group = std::make_shared<GROUP_RESOURCE>();
  group->type = restype::kGroup;
  ReadOidAndName(query, *group);
  // Counts on LEAF being the third column of the SELECT * in BriefSelect.
  group->leaf = ResTypeFromName(query.GetTextView(2));
  out = std::move(group);
}

void CGroupResourceTable::ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) {
  ReadRecord(db, query, out);
}

// Changes the name only. A different leaf in the record is ignored, and a new parent goes through
// Move.
RESULT_PAIR CGroupResourceTable::Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  if (!record || record->type != restype::kGroup) return DbResult(resdb::kNotFound);
  if (IsRootGroup(record->oid)) return DbResult(resdb::kCannotOpen);
  GetGroupId(db, record->oid, groupOut);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("UPDATE ZEMB_GROUP SET NAME = ? WHERE OID = ?;");
    stmt.Bind(1, record->name);
    stmt.Bind(2, record->oid);
    return DbResult(stmt.ExecDML() > 0 ? resdb::kOk : resdb::kNotFound);
  });
}

RESULT_PAIR CGroupResourceTable::Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                                        const LORQ_RESOURCE_PTR& record) {
  auto group = GroupToWrite(db, *this, record, groupOid);
  if (!group) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement("INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES (?, ?, ?, ?);");
    stmt.Bind(1, group->oid);
    stmt.Bind(2, group->name);
    stmt.Bind(3, ResTypeToName(group->leaf));
    stmt.Bind(4, groupOid);
    stmt.ExecDML();
    // Administrators get no rights rows. For others the grants run in the same RunWrite as the
    // insert, and a failed one turns the whole call into kFailed.
    if (!IsAdmin(userOid)) {
      // The creator may operate his group, and it shows among his resources of its kind under its parent.
      CUserRightTable rights;
      if (rights.GrantResources(db, userOid, restype::kGroup, {group->oid}).Failed() ||
          rights.GrantResources(db, userOid, group->leaf, {group->oid}).Failed())
        return DbResult(resdb::kFailed);
    }
    return DbResult(resdb::kOk);
  });
}

// Writes the group whether or not its OID exists: a conflict overwrites name, leaf and parent in
// place. Unlike Insert it grants no rights, and it does not look for cycles, so the caller must
// give a parent that is not below the group.
RESULT_PAIR CGroupResourceTable::Replace(CppSQLite3DB& db, const std::string& groupOid, const LORQ_RESOURCE_PTR& record) {
  auto group = GroupToWrite(db, *this, record, groupOid);
  if (!group) return DbResult(resdb::kNotFound);
  return RunWrite(db, [&] {
    auto stmt = db.CompileStatement(
        "INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (OID) DO UPDATE SET NAME = excluded.NAME, LEAF = excluded.LEAF, GROUPID = excluded.GROUPID;");
    stmt.Bind(1, group->oid);
    stmt.Bind(2, group->name);
    stmt.Bind(3, ResTypeToName(group->leaf));
    stmt.Bind(4, groupOid);
    stmt.ExecDML();
    return DbResult(resdb::kOk);
  });
}

// Walks down level by level and returns the groups below the given ones, which are marked as seen
// and left out. With B under A, C under B and A stored under C, a start from A gives B and C and
// then stops, as A was already seen.
std::vector<std::string> CGroupResourceTable::CollectSubGroups(CppSQLite3DB& db,
                                                               const std::vector<std::string>& searchList) {
  std::multimap<std::string, std::string> children;  // parent -> child, as stored
  for (auto& row : ReadAllGroups(db)) children.emplace(std::move(row.parent), std::move(row.oid));
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  for (const auto& oid : searchList) seen.insert(platform::ToLowerAscii(oid));
  std::vector<std::string> level = searchList;
  while (!level.empty()) {
    std::vector<std::string> next;
    for (const auto& parent : level) {
      // Parents are matched by exact text although seen ignores case, so callers have to pass OIDs
      // spelled as stored.
      auto [begin, end] = children.equal_range(parent);
      for (auto it = begin; it != end; ++it) {
        if (seen.insert(platform::ToLowerAscii(it->second)).second) {
          found.push_back(it->second);
          next.push_back(it->second);
        }
      }
    }
    level = std::move(next);
  }
  return found;
}

// The removed members are gathered aside and reach removedOut only on success; the groups
// themselves are not listed there. groupOut is set as soon as the group's row is read, so it may
// be filled although the call fails later.
RESULT_PAIR CGroupResourceTable::Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                                        std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) {
  if (!record) return DbResult(resdb::kNotFound);
  if (IsRootGroup(record->oid)) return DbResult(resdb::kCannotOpen);
  LORQ_RESOURCE_LIST removed;
  const RESULT_PAIR result = RunWrite(db, [&] {
    auto own = db.CompileStatement("SELECT OID, GROUPID FROM ZEMB_GROUP WHERE OID = ?;");
    own.Bind(1, record->oid);
    auto ownRow = own.ExecQuery();
    if (ownRow.Eof()) return DbResult(resdb::kNotFound);
    const std::string oid = ownRow.GetStringField(0);  // as stored, for the walk
    groupOut = ownRow.FieldIsNull(1) ? RootGroupOid() : ownRow.GetStringField(1);
    ownRow.Finalize();

    std::vector<std::string> tree = CollectSubGroups(db, {oid});
    // CollectSubGroups leaves out its start, so the group itself is added here; otherwise its own
    // members and row would stay.
    tree.insert(tree.begin(), oid);
    // Members of every group of the tree, by the member kind each group names, through their own tables.
    std::map<std::int32_t, std::vector<std::string>> groupsByKind;
    {
      std::unordered_set<std::string> inTree;
      for (const auto& g : tree) inTree.insert(platform::ToLowerAscii(g));
      for (const auto& row : ReadAllGroups(db))
        if (inTree.count(platform::ToLowerAscii(row.oid))) groupsByKind[ResTypeFromName(row.leaf)].push_back(row.oid);
    }
    std::string ignored;
    for (const auto& [kind, groups] : groupsByKind) {
      // Subgroups are already in the tree and their rows are dropped below; kinds without a table
      // of their own have no member rows to look for.
      if (kind == restype::kGroup || !resdb::HasOwnTable(kind)) continue;
      auto members = resdb::CreateResourceTable(kind);
      // The members are all gathered before the first one is deleted, so the select is not
      // stepping through a table while it changes.
      LORQ_RESOURCE_LIST found;
      ForEachGroupBatch(groups, [&](const std::vector<std::string>& batch) {
        auto select = db.CompileStatement("SELECT OID, NAME FROM " + members->TableName() + " WHERE GROUPID IN (" +
                                          resdb::Placeholders(batch.size()) + ");");
        BindAll(select, batch);
        for (auto q = select.ExecQuery(); !q.Eof(); q.NextRow())
          found.push_back(std::make_shared<LORQ_RESOURCE>(q.GetStringField(0), kind, q.GetStringField(1)));
      });
      std::set<std::string> oids;
      for (const auto& member : found) {
        // Going through the member table's own Delete lets it remove what belongs to the member,
        // which a plain DELETE by GROUPID would not do. The first failure ends the whole call.
        const RESULT_PAIR memberResult = members->Delete(db, userOid, member, ignored, nullptr);
        if (memberResult.Failed()) return memberResult;
        oids.insert(member->oid);
      }
      if (!IsAdmin(userOid) && CUserRightTable().RevokeResources(db, userOid, kind, oids).Failed())
        return DbResult(resdb::kFailed);
      removed.insert(removed.end(), found.begin(), found.end());
    }
    ForEachGroupBatch(tree, [&](const std::vector<std::string>& batch) {
      auto drop = db.CompileStatement("DELETE FROM ZEMB_GROUP WHERE OID IN (" + resdb::Placeholders(batch.size()) + ");");
      BindAll(drop, batch);
      drop.ExecDML();
    });
    if (!IsAdmin(userOid)) {
      // The user's grants of the removed groups, the deleted group's own included.
      const std::set<std::string> groups(tree.begin(), tree.end());
      CUserRightTable rights;
      if (rights.RevokeResources(db, userOid, restype::kGroup, groups).Failed()) return DbResult(resdb::kFailed);
      // Insert grants a group under the group kind and again under its leaf kind, so the rights
      // have to be revoked under both.
      for (const auto& [kind, unused] : groupsByKind)
        if (rights.RevokeResources(db, userOid, kind, groups).Failed()) return DbResult(resdb::kFailed);
    }
    return DbResult(resdb::kOk);
  });
  if (result.Succeeded() && removedOut) removedOut->insert(removedOut->end(), removed.begin(), removed.end());
  return result;
}

// Climbs from the target to a root and allows the move if the moved group is not met on the way.
// With B under A and C under B, moving A into C climbs C, B, A and ends in kMoveCycle. The
// comparison comes before the first lookup, so moving a group into itself is caught at once.
RESULT_PAIR CGroupResourceTable::CheckMoveTarget(CppSQLite3DB& db, const std::string& targetGroupOid,
                                                 const std::string& oid) {
  std::unordered_set<std::string> visited;
  std::string target = targetGroupOid;
  auto parentOf = db.CompileStatement("SELECT GROUPID FROM ZEMB_GROUP WHERE OID = ?;");
  while (true) {
    if (platform::EqualsNoCase(target, oid)) return DbResult(resdb::kMoveCycle);
    // Without this, a stored cycle that does not contain the moved group would keep the loop
    // running forever.
    if (!visited.insert(platform::ToLowerAscii(target)).second) return DbResult(resdb::kFailed);  // a stored cycle
    parentOf.Bind(1, target);
    auto row = parentOf.ExecQuery();
    if (row.Eof()) return DbResult(resdb::kNotFound);  // no such group: nothing to move into
    if (row.FieldIsNull(0) || row.GetStringField(0).empty()) return DbResult(resdb::kOk);  // reached a root
    target = row.GetStringField(0);
  }
}

RESULT_PAIR CGroupResourceTable::Move(CppSQLite3DB& db, const std::string& targetGroupOid,
                                      const LORQ_RESOURCE_PTR& record, std::string& groupOut) {
  if (!record) return DbResult(resdb::kNotFound);
  if (IsRootGroup(record->oid)) return DbResult(resdb::kCannotOpen);
  RESULT_PAIR check;
  // The check runs ahead of the base Move and outside RunWrite, so a database exception is turned
  // into a result code here.
  try {
    check = CheckMoveTarget(db, targetGroupOid, record->oid);
  } catch (const std::exception&) {
    check = DbResult(resdb::kFailed);
  }
  if (check.Failed()) return check;
  return CLORQResourceTable::Move(db, targetGroupOid, record, groupOut);
}
