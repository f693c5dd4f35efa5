#pragma once
// Users (ZEMB_CLIENT): their rows, the grants their options no longer allow, and their passwords, which
// are stored only as salted hashes.
#include <string>
#include <string_view>

#include "core/user_records.h"
#include "resdb/resource_table.h"

class CUserResourceTable : public CLORQResourceTable {
 public:
  CUserResourceTable();

  // Rewrites the user's row; grants of a kind whose option becomes 0 or 2 are removed with it.
  RESULT_PAIR Update(CppSQLite3DB& db, const LORQ_RESOURCE_PTR& record, std::string& groupOut) override;
  RESULT_PAIR Insert(CppSQLite3DB& db, const std::string& userOid, const std::string& groupOid,
                     const LORQ_RESOURCE_PTR& record) override;
  // Removes the user with all his grants; the grants go also when no row has the OID ({0x1001, 0x40001}).
  // The administrator cannot be removed.
  RESULT_PAIR Delete(CppSQLite3DB& db, const std::string& userOid, const LORQ_RESOURCE_PTR& record,
                     std::string& groupOut, LORQ_RESOURCE_LIST* removedOut) override;
  void ReadRecord(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void ReadBrief(CppSQLite3DB& db, CppSQLite3Query& query, LORQ_RESOURCE_PTR& out) override;
  void BriefSelect(std::string& out) const override;

  // Whether password is the user's. A password stored by an older version in clear is accepted once and
  // replaced by its hash.
  bool VerifyPassword(CppSQLite3DB& db, const std::string& userOid, std::string_view password);

  // The columns of a user row but the password and the group.
  static void ReadUserFields(const CppSQLite3Query& query, BASE_USER_RESOURCE& record);
  // Removes the user's grants of one kind (for scenes and schemes also his grants of their groups).
  static void ClearUserKindRights(CppSQLite3DB& db, const std::string& userOid, std::int32_t kind);

 protected:
  bool NamesIgnoreCase() const override;
};

namespace resdb {
// The form a password is stored in: a hash stays as it is, anything else is hashed. Empty when the system
// cannot hash.
std::string StoredPasswordForm(const std::string& password);
}  // namespace resdb
