// Listings and writes of resources, each handed to the table of the type concerned, and the user rights.
#include "core/type_codes.h"
#include "resdb/change_notice.h"
#include "resdb/lorq_db.h"
#include "resdb/operation_connection.h"
#include "resdb/stored_listing.h"
#include "resdb/user_right_table.h"

using namespace resdb;

namespace {
// What ListGroup returns when no member type was found for the group: the store did open, so
// kCannotOpen would not fit, and no member table was asked.
constexpr RESULT_PAIR kNoMemberType{kResultAllBits, kResultAllBits};

// The records listed of the type, or null when none were (listed may be null).
const LORQ_RESOURCE_LIST* ListedOf(const std::map<std::int32_t, LORQ_RESOURCE_LIST>* listed, std::int32_t type) {
  // ListByGroup has no earlier listing to offer and passes null.
  if (!listed) return nullptr;
  const auto found = listed->find(type);
  // A type listed with no records gives a pointer to its empty list, not null, so callers still
  // take the "among" path for it. The pointer looks into the caller's map and holds only as long
  // as that entry does.
  return found == listed->end() ? nullptr : &found->second;
}
}  // namespace

// The pattern of the listings here: Connect gets the caller's connection, a failed one ends the
// call with kCannotOpen before out is touched, and the table of the type does the rest. A type
// without an entry in tables_ is not turned away; GetTable hands it to defaultTable_.
RESULT_PAIR CLORQDB::ListAll(CppSQLite3DB* given, const std::string& userOid, std::int32_t type, bool detail,
                             LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ListAll(*db, userOid, detail, out);
}

RESULT_PAIR CLORQDB::ListAllAmong(CppSQLite3DB* given, const std::string& userOid, std::int32_t type, bool detail,
                                  const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed, LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  CLORQResourceTable& table = GetTable(type);
  // Looked up by the table's own type, not the asked one: when GetTable falls back to
  // defaultTable_, the records must be those of the table that will use them.
  const LORQ_RESOURCE_LIST* known = ListedOf(&listed, table.Type());
  return known ? table.ListAllAmong(*db, userOid, detail, *known, out) : table.ListAll(*db, userOid, detail, out);
}

RESULT_PAIR CLORQDB::ListByOutput(CppSQLite3DB* given, std::int32_t type, int outputFlags, LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ListByOutput(*db, outputFlags, out);
}

RESULT_PAIR CLORQDB::ListStoredResources(CppSQLite3DB* given, const std::vector<std::int32_t>& types, int outputFlags,
                                         std::map<std::int32_t, LORQ_RESOURCE_LIST>& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  // Gives the free function the same choice of table, fallback included, as the other listings
  // have.
  const auto tableOf = [this](std::int32_t type) -> CLORQResourceTable& { return GetTable(type); };
  // The qualifier is needed: inside the class the bare name finds this member function, which
  // hides the free one.
  return resdb::ListStoredResources(*db, types, tableOf, outputFlags, out);
}

RESULT_PAIR CLORQDB::ListPage(CppSQLite3DB* given, const std::string& userOid, std::int32_t type,
                              const std::string& anchorName, bool before, int limit, bool detail,
                              LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ListPage(*db, userOid, anchorName, before, limit, detail, out);
}

RESULT_PAIR CLORQDB::ListByNames(CppSQLite3DB* given, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                                 LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ListByNames(*db, detail, inOut, out);
}

RESULT_PAIR CLORQDB::ListByOids(CppSQLite3DB* given, std::int32_t type, bool detail, LORQ_RESOURCE_LIST& inOut,
                                LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ListByOids(*db, detail, inOut, out);
}

RESULT_PAIR CLORQDB::ReadShownName(CppSQLite3DB* given, std::int32_t type, const std::string& oid, bool& found,
                                   std::string& out) {
  // Cleared before connecting, so that a store that cannot be opened does not leave the caller an
  // old true.
  found = false;
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).ReadShownName(*db, oid, found, out);
}

RESULT_PAIR CLORQDB::ListByGroup(CppSQLite3DB* given, const std::string& userOid, const std::string& groupOid,
                                 bool detail, std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out,
                                 LORQ_RESOURCE_LIST& groupsOut) {
  // The null map does two things in ListGroup: the members are read in full, and the member type
  // comes from the group table, not from what the open kept.
  return ListGroup(given, userOid, groupOid, detail, nullptr, leafTypeOut, out, groupsOut);
}

RESULT_PAIR CLORQDB::ListByGroupAmong(CppSQLite3DB* given, const std::string& userOid, const std::string& groupOid,
                                      const std::map<std::int32_t, LORQ_RESOURCE_LIST>& listed,
                                      std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out,
                                      LORQ_RESOURCE_LIST& groupsOut) {
  // Even an empty map is not null, so a root group's member type may still come from the open;
  // types the map lacks are read in full, without detail.
  return ListGroup(given, userOid, groupOid, false, &listed, leafTypeOut, out, groupsOut);
}

// Finds the group's member type, lists the members into out, then the group-like children into
// groupsOut. leafTypeOut is written only when a member type is found; otherwise the caller's value
// stays and decides below whether groupsOut is filled, so callers should set it beforehand.
RESULT_PAIR CLORQDB::ListGroup(CppSQLite3DB* given, const std::string& userOid, const std::string& groupOid,
                               bool detail, const std::map<std::int32_t, LORQ_RESOURCE_LIST>* listed,
                               std::int32_t& leafTypeOut, LORQ_RESOURCE_LIST& out, LORQ_RESOURCE_LIST& groupsOut) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  RESULT_PAIR result = kNoMemberType;
  CLORQResourceTable& groups = GetTable(restype::kGroup);
  // The start's first listings of a root group take its member type from the open's reading of the store,
  // unless their connection has a write of its own under way.
  std::int32_t leaf = listed && !db->Writing() ? SoleRootLeaf(groupOid) : 0;
  // 0 means not known yet: no map was given, a write is under way, or the open kept nothing for
  // this OID, as when it had to seed roots or the OID had several rows.
  if (leaf == 0) leaf = groups.GetGroupLeaf(*db, groupOid);
  if (leaf != 0) {
    CLORQResourceTable& members = GetTable(leaf);
    // The type of the table that really answers, which need not be leaf when GetTable fell back to
    // defaultTable_.
    leafTypeOut = members.Type();
    const LORQ_RESOURCE_LIST* known = ListedOf(listed, members.Type());
    result = known ? members.ListByGroupAmong(*db, userOid, groupOid, *known, out)
                   : members.ListByGroup(*db, userOid, groupOid, detail, out);
  }
  // In a group whose members are groups, out already holds them; listing them here too would give
  // each one twice.
  if (leafTypeOut != restype::kGroup) {
    // Sub-groups first, then the resource servers, which the tree shows among a group's group-like children.
    groups.ListByGroup(*db, userOid, groupOid, detail, groupsOut);
    GetTable(restype::kResourceServer).ListByGroup(*db, userOid, groupOid, detail, groupsOut);
  }
  // Speaks for the members alone. A group without a member type can thus return kNoMemberType and
  // still have groupsOut filled.
  return result;
}

// 0 stands both for a store that cannot be opened and for a group without a member type. The group
// table is read each time, not the roots kept by the open.
std::int32_t CLORQDB::GetGroupLeaf(CppSQLite3DB* given, const std::string& groupOid) {
  auto db = Connect(given);
  if (!db) return 0;
  return GetTable(restype::kGroup).GetGroupLeaf(*db, groupOid);
}

RESULT_PAIR CLORQDB::Search(CppSQLite3DB* given, const std::string& userOid, std::int32_t type, int mode, bool detail,
                            const std::vector<std::string>& patterns, LORQ_RESOURCE_LIST& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  return GetTable(type).Search(*db, userOid, mode, detail, patterns, out);
}

// Takes no connection from the caller. False means no match or no connection; in the latter case
// found is left as it was.
bool CLORQDB::FindFirst(const CLORQResourceTable::FindPredicate& predicate, std::int32_t type,
                        LORQ_RESOURCE_PTR& found) {
  auto db = Connect(nullptr);
  if (!db) return false;
  return GetTable(type).FindFirst(*db, predicate, found);
}

void CLORQDB::AddRes(CppSQLite3DB* db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result) {
  RunWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        // The resource's own type picks the table, so a null one must be answered before it is
        // dereferenced.
        return resource ? GetTable(resource->type).Insert(c, userOid, groupOid, resource) : DbResult(kNotFound);
      },
      [&] { return notice::ResourceAdded(userOid, groupOid, resource); });
}

// The notice is passed as a function, not built here, because groupOut gets its value only when
// Update runs; both lambdas hold it by reference.
void CLORQDB::ModRes(CppSQLite3DB* db, const LORQ_RESOURCE_PTR& resource, RESULT_PAIR& result, std::string& groupOut) {
  RunWrite(
      db, result,
      [&](CppSQLite3DB& c) { return resource ? GetTable(resource->type).Update(c, resource, groupOut) : DbResult(kNotFound); },
      [&] { return notice::ResourceModified(groupOut, resource); });
}

void CLORQDB::MovRes(CppSQLite3DB* db, const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& resource,
                     RESULT_PAIR& result, std::string& groupOut) {
  RunWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        // Move fills groupOut for the caller; the notice names the target group instead.
        return resource ? GetTable(resource->type).Move(c, targetGroupOid, resource, groupOut) : DbResult(kNotFound);
      },
      [&] { return notice::ResourceMoved(targetGroupOid, resource); });
}

void CLORQDB::DelRes(CppSQLite3DB* db, const std::string& userOid, const LORQ_RESOURCE_PTR& resource,
                     RESULT_PAIR& result, std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) {
  RunWrite(
      db, result,
      [&](CppSQLite3DB& c) {
        // removedOut goes to Delete alone, and the notice carries just the resource the caller
        // named.
        return resource ? GetTable(resource->type).Delete(c, userOid, resource, groupOut, removedOut)
                        : DbResult(kNotFound);
      },
      [&] { return notice::ResourceDeleted(userOid, resource); });
}

RESULT_PAIR CLORQDB::GetUserRight(CppSQLite3DB* given, const std::string& userOid, std::int32_t type,
                                  const std::string& parentGroupOid, std::shared_ptr<USER_RIGHT>& out) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  // The rights table is made for the call and not looked up through GetTable: type is an argument
  // of the query here and does not choose the table.
  return CUserRightTable().GetRights(*db, userOid, type, parentGroupOid, out);
}

RESULT_PAIR CLORQDB::SetUserRight(CppSQLite3DB* given, const std::string& userOid, const USER_RIGHT_LIST& grants,
                                  const USER_RIGHT_LIST& revokes) {
  auto db = Connect(given);
  if (!db) return DbResult(kCannotOpen);
  const RESULT_PAIR result = CUserRightTable().SetRights(*db, userOid, grants, revokes);
  // This write does not go through RunWrite, so it sends its own notice, and only once the rights
  // are stored: a failed change is not announced.
  if (result.Succeeded()) SendNotice([&] { return notice::UserRightSet(userOid, grants, revokes); });
  return result;
}
