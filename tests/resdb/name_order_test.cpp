// Listings in natural order of names are sorted by the program, with keys made once per row, instead of by
// SQLite with the collation: they must give the rows exactly as the statement with the collation did.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/type_codes.h"
#include "resdb/db_result.h"
#include "resdb/resource_table.h"
#include "resdb/table_factory.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

class NaturalNameOrder : public StoreTest {
 protected:
  // Units: their names may be NULL and may repeat. The rows are stored in an order that is neither the
  // names' nor the OIDs'.
  void AddUnits() {
    const std::vector<const char*> names = {
        "Unit10", "unit9",  "Unit09", "UNIT9", "unit 9", "Unit9",  "",       "<null>", "a2b10",  "A2b9",   "a02b9",
        "Ünit1",  "ünit1",  "Unit1",  "Unit9", "unit1a", "unit1",  "<null>", "",       "Z",      "z",      "_x",
        "~x",     "x~",     "x_",     "00",    "0",      "000",    "1",      "01",     "大屏1",  "大屏10", "大屏2",
        "Unit9",  "unit9",  "99999999999999999999", "100000000000000000000", "9x", "10x", "x-1", "x-01"};
    int i = 0;
    for (const char* name : names) {
      ++i;
      auto stmt = db.CompileStatement("INSERT INTO ZEMB_UNIT (OID, NAME, GROUPID) VALUES (?, ?, ?)");
      stmt.Bind(1, "u" + std::to_string((i * 37) % 101));  // OIDs out of step with the rows
      if (std::string(name) == "<null>") {
        stmt.BindNull(2);
      } else {
        stmt.Bind(2, name);
      }
      if (i % 3 == 0) {
        stmt.Bind(3, "g");
      } else if (i % 3 == 1) {
        stmt.BindNull(3);
      } else {
        stmt.Bind(3, "ZEMB_UNIT.ROOT.ID");
      }
      stmt.ExecDML();
    }
  }
  std::vector<std::string> Oids(const LORQ_RESOURCE_LIST& list) {
    std::vector<std::string> oids;
    for (const auto& r : list) oids.push_back(r->oid);
    return oids;
  }
};

TEST_F(NaturalNameOrder, ListingsGiveTheRowsInTheOrderOfTheCollatingStatement) {
  AddUnits();
  const auto units = resdb::CreateResourceTable(restype::kUnit);
  struct Case {
    const char* what;
    std::string statement;  // the statement each listing ran before
    std::function<RESULT_PAIR(LORQ_RESOURCE_LIST&)> list;
  };
  const std::string order = " ORDER BY NAME COLLATE StrCmpLogical";
  const std::vector<Case> cases = {
      {"all", "SELECT OID FROM ZEMB_UNIT" + order,
       [&](LORQ_RESOURCE_LIST& out) { return units->ListAll(db, kAdminOid, false, out); }},
      {"all in full", "SELECT OID FROM ZEMB_UNIT" + order,
       [&](LORQ_RESOURCE_LIST& out) { return units->ListAll(db, kAdminOid, true, out); }},
      {"root group",
       "SELECT OID FROM ZEMB_UNIT WHERE (GROUPID = 'ZEMB_UNIT.ROOT.ID' OR GROUPID = '' OR GROUPID IS NULL)" + order,
       [&](LORQ_RESOURCE_LIST& out) { return units->ListByGroup(db, kAdminOid, "ZEMB_UNIT.ROOT.ID", false, out); }},
      {"a group", "SELECT OID FROM ZEMB_UNIT WHERE GROUPID = 'g'" + order,
       [&](LORQ_RESOURCE_LIST& out) { return units->ListByGroup(db, kAdminOid, "g", false, out); }},
      {"replay", "SELECT OID FROM ZEMB_UNIT" + order,
       [&](LORQ_RESOURCE_LIST& out) { return units->ListByOutput(db, 0, out); }},
  };
  for (const Case& c : cases) {
    LORQ_RESOURCE_LIST out;
    ASSERT_EQ(c.list(out), DbResult(0)) << c.what;
    EXPECT_EQ(Oids(out), Strings(c.statement)) << c.what;
  }
}

// Groups repeat names under different parents and are listed through grants, which SQLite may read by the
// OID index: rows that tie come in the order the statement reads them, with or without its sorter.
TEST_F(NaturalNameOrder, GrantedGroupsWithRepeatedNamesComeAsTheStatementGaveThem) {
  AddUser("ZEMB_CLIENT.u", 1, 1, 1, 1);
  const std::vector<const char*> names = {"b", "B", "b", "a10", "a9", "b", "A9", "a09", "B"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string oid = "grp" + std::to_string((i * 5) % names.size());
    Exec("INSERT INTO ZEMB_GROUP (OID, NAME, LEAF, GROUPID) VALUES ('" + oid + "', '" + names[i] +
         "', 'ZEMB_SIGNAL', 'p" + std::to_string(i % 4) + "')");
    if (i % 2 == 0) Exec("INSERT INTO CLIENT_OPERABLE_GROUP VALUES ('ZEMB_CLIENT.u', '" + oid + "')");
    if (i % 3 == 0) Exec("INSERT INTO CLIENT_OPERABLE_RES VALUES ('ZEMB_CLIENT.u', '" + oid + "', 'ZEMB_GROUP')");
  }
  const auto groups = resdb::CreateResourceTable(restype::kGroup);
  const std::string order = " ORDER BY NAME COLLATE StrCmpLogical";
  const std::string granted = "OID IN (SELECT GROUPID FROM CLIENT_OPERABLE_GROUP WHERE USERID = 'ZEMB_CLIENT.u')";
  LORQ_RESOURCE_LIST out;
  ASSERT_EQ(groups->ListAllGroups(db, "ZEMB_CLIENT.u", false, out), DbResult(0));
  EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_GROUP WHERE " + granted + order));
  out.clear();
  ASSERT_EQ(groups->ListAll(db, "ZEMB_CLIENT.u", false, out), DbResult(0));
  EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_GROUP WHERE (OID IN (SELECT RESOURCEID FROM CLIENT_OPERABLE_RES "
                               "WHERE USERID = 'ZEMB_CLIENT.u') OR " + granted + ")" + order));
  out.clear();
  ASSERT_EQ(groups->ListAll(db, kAdminOid, false, out), DbResult(0));
  EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_GROUP" + order));
}

// Rows stored in the order of their names need no sort; one pair out of that order anywhere must still be
// put in place, and rows whose names tie keep the order they were stored in.
TEST_F(NaturalNameOrder, RowsStoredInOrderOrNearlySoComeAsTheCollatingStatementGivesThem) {
  AddUnits();
  const std::string order = " ORDER BY NAME COLLATE StrCmpLogical";
  const std::vector<std::string> sorted = Strings("SELECT OID FROM ZEMB_UNIT" + order);
  const auto units = resdb::CreateResourceTable(restype::kUnit);
  for (std::size_t swapped : {std::size_t{0}, std::size_t{1}, sorted.size() / 2, sorted.size() - 2}) {
    SCOPED_TRACE(swapped);
    Exec("DELETE FROM ZEMB_UNIT");
    AddUnits();
    // The rows again, in the order of their names, but for one pair (the first case swaps none).
    Exec("CREATE TEMP TABLE ORDERED AS SELECT * FROM ZEMB_UNIT" + order);
    Exec("DELETE FROM ZEMB_UNIT");
    std::vector<std::string> oids = sorted;
    if (swapped > 0) std::swap(oids[swapped - 1], oids[swapped]);
    for (const std::string& oid : oids) {
      Exec("INSERT INTO ZEMB_UNIT SELECT * FROM ORDERED WHERE OID = '" + oid + "'");
    }
    Exec("DROP TABLE ORDERED");
    LORQ_RESOURCE_LIST out;
    ASSERT_EQ(units->ListByOutput(db, 0, out), DbResult(0));
    EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_UNIT" + order));
  }
}

// Names longer than the part the program keys: starts shared beyond it, digit runs across it, names that
// differ only far on, in case or leading zeros. They come as the collating statement gives them.
TEST_F(NaturalNameOrder, LongNamesComeAsTheCollatingStatementGivesThem) {
  const std::string start(1020, 'n');
  const std::vector<std::string> names = {
      start + "12" + std::string(3000, 'x') + "b", start + "12" + std::string(3000, 'x') + "a",
      start + "012" + std::string(3000, 'x') + "A", start + "9", start + std::string(4000, '7'),
      start + std::string(4000, '7') + "1", start + std::string(3999, '7') + "8", start + "abc",
      start.substr(0, 1000) + "Z", start + std::string(5000, 'N'), start + std::string(5000, 'n'), "short",
      start + std::string(3000, 'y') + "10", start + std::string(3000, 'y') + "9", start + std::string(3000, 'y') + "B",
      start + std::string(3000, 'y') + "a"};
  int i = 0;
  for (const std::string& name : names) {
    auto stmt = db.CompileStatement("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES (?, ?)");
    stmt.Bind(1, "u" + std::to_string((++i * 7) % 17));
    stmt.Bind(2, name);
    stmt.ExecDML();
  }
  const auto units = resdb::CreateResourceTable(restype::kUnit);
  LORQ_RESOURCE_LIST out;
  ASSERT_EQ(units->ListAll(db, kAdminOid, false, out), DbResult(0));
  EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_UNIT ORDER BY NAME COLLATE StrCmpLogical"));
}

TEST_F(NaturalNameOrder, ANumberAmongTheNamesLeavesTheOrderToSqlite) {
  AddUnits();
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES ('blob', x'41'), ('blob2', x'00ff')");
  // A column without text affinity keeps numbers as numbers.
  Exec("CREATE TABLE NUMBERED (OID VARCHAR, NAME, GROUPID VARCHAR)");
  Exec("INSERT INTO NUMBERED VALUES ('n1', 'b', NULL), ('n2', 10, NULL), ('n3', 9.5, NULL), ('n4', NULL, NULL), "
       "('n5', 'a', NULL), ('n6', x'00', NULL)");
  CLORQResourceTable numbered(restype::kUnit, "NUMBERED.ROOT.ID", "NUMBERED");
  const auto units = resdb::CreateResourceTable(restype::kUnit);
  const std::string order = " ORDER BY NAME COLLATE StrCmpLogical";
  LORQ_RESOURCE_LIST out;
  ASSERT_EQ(units->ListAll(db, kAdminOid, false, out), DbResult(0));
  EXPECT_EQ(Oids(out), Strings("SELECT OID FROM ZEMB_UNIT" + order));
  out.clear();
  ASSERT_EQ(numbered.ListAll(db, kAdminOid, false, out), DbResult(0));
  EXPECT_EQ(Oids(out), (std::vector<std::string>{"n4", "n3", "n2", "n5", "n1", "n6"}));
}
}  // namespace
