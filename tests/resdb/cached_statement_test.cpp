// Statements a connection keeps compiled for the statements that run once per row.
#include <gtest/gtest.h>

#include <string>

#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

namespace {
TEST(SqliteCachedStatement, IsCompiledOnceAndTakesNewValuesAfterEachRun) {
  test_support::TempFolder folder;
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(folder.File("c.db")));
  const std::string select = "SELECT N FROM t WHERE K = ?;";
  EXPECT_FALSE(db.CachedStatement(select).IsCompiled());  // no table yet: not kept
  ASSERT_EQ(db.ExecDML("CREATE TABLE t (K TEXT, N INTEGER); INSERT INTO t VALUES ('a', 1), ('b', 2), ('b', 3);"), 0);

  CppSQLite3Statement& first = db.CachedStatement(select);
  ASSERT_TRUE(first.IsCompiled());
  for (const auto& [key, sum] : {std::pair{"b", 5}, std::pair{"a", 1}, std::pair{"b", 5}}) {
    CppSQLite3Statement& stmt = db.CachedStatement(select);
    EXPECT_EQ(&stmt, &first);
    stmt.Bind(1, key);
    int total = 0;
    for (auto q = stmt.ExecQuery(); !q.Eof(); q.NextRow()) total += q.GetIntField(0);
    EXPECT_EQ(total, sum) << key;
  }

  // A run left part-way does not hold the next one back.
  db.CachedStatement(select).Bind(1, "b");
  auto partly = db.CachedStatement(select).ExecQuery();
  EXPECT_FALSE(partly.Eof());
  CppSQLite3Statement& again = db.CachedStatement(select);
  again.Bind(1, "a");
  EXPECT_EQ(again.ExecQuery().GetIntField(0), 1);
  EXPECT_TRUE(db.Close());
}
}  // namespace
