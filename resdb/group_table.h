#pragma once
// Groups of every kind in one table (ZEMB_GROUP): each names the kind of its members (LEAF) and its parent
// (GROUPID). Deleting a group deletes its whole subtree with every member, each through its own table, so
// that their child rows go too. Root groups cannot be deleted, renamed or moved.
#include <string>
#include <vector>

#include "core/group_record.h"
#include "resdb/resource_table.h"

class CGroupResourceTable : public CLORQResourceTable {
 public:
  CGroupResourceTable();

  // Renames the group; leaf and parent never change here.
  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  // Adds the group under groupOid. A plain record of type 1 takes its parent's member kind. A restricted
  // creator is granted the new group.
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  // Adds the group, or rewrites the group of the same OID; never removes another group.
  RESULT_PAIR Replace(CppSQLite3DB& db, const std::string& groupOid, const LORQ_RESOURCE_PTR& record) override;
  // Deletes the group, its sub-groups and their members, all or nothing. removedOut receives a brief
  // record of every member removed; groupOut the deleted group's parent.
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  // Moves the group, unless the target lies in its own subtree ({0x1007, 0x40001}) or does not exist.
  RESULT_PAIR Move(CppSQLite3DB& db, const std::string& targetGroupOid, const LORQ_RESOURCE_PTR& record,
                   std::string& groupOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  // The OIDs of every group below the given ones, each once, nearest levels first.
  static std::vector<std::string> CollectSubGroups(CppSQLite3DB& db, const std::vector<std::string>& searchList);
  // {0, 0x40001} when the group oid may move under targetGroupOid.
  static RESULT_PAIR CheckMoveTarget(CppSQLite3DB& db, const std::string& targetGroupOid, const std::string& oid);
  // Root groups: "<type name>.ROOT.ID" and the root of the processor decollators, "RT_NOTSUPPORTED".
  static bool IsRootGroup(const std::string& oid);
};
