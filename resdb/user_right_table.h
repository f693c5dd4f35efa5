#pragma once
// A user's grants: resources of one kind (CLIENT_OPERABLE_RES), groups (CLIENT_OPERABLE_GROUP) and wall
// areas (CLIENT_VWALL_RES). Results carry the module 0x10001.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/result_pair.h"
#include "core/rights_records.h"
#include "resdb/sqlite_wrapper.h"

class CUserRightTable {
 public:
  virtual ~CUserRightTable() = default;

  // A new rights record of the kind type into out: for type 1 the groups granted directly below
  // parentGroupOid; for 7 all the user's wall areas; for any other kind the granted resources of that kind
  // in parentGroupOid and the granted groups directly below it. Type 0 leaves out as it is.
  virtual RESULT_PAIR GetRights(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                                const std::string& parentGroupOid, std::shared_ptr<USER_RIGHT>& out);
  // Grants, then revokes, all or nothing. Each entry is handled by its own class: a WALL_RIGHT grant list
  // replaces all the user's wall areas and a WALL_RIGHT revoke removes those areas; a RESOURCE_RIGHT of
  // type 1 names groups, of any other kind resources of that kind.
  virtual RESULT_PAIR SetRights(CppSQLite3DB& db, const std::string& userOid, const USER_RIGHT_LIST& grants,
                                const USER_RIGHT_LIST& revokes);

  // One grant or revoke of resources (or, for type 1, groups) as one call.
  RESULT_PAIR GrantResources(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                             const std::set<std::string>& oids);
  RESULT_PAIR RevokeResources(CppSQLite3DB& db, const std::string& userOid, std::int32_t type,
                              const std::set<std::string>& oids);
};
