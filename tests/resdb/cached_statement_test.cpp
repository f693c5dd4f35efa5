// Statements a connection keeps compiled for the statements that run once per row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <optional>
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

int StatementsOn(const CppSQLite3DB& db) {
  int count = 0;
  for (sqlite3_stmt* s = sqlite3_next_stmt(db.Handle(), nullptr); s; s = sqlite3_next_stmt(db.Handle(), s)) ++count;
  return count;
}

// Every compiled statement goes back to its connection when it ends and serves the next request for its text.
TEST(SqliteStatementCache, ReusesEndedStatementsWithoutTheirValuesAndNeverSharesOneInUse) {
  test_support::TempFolder folder;
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(folder.File("c.db")));
  ASSERT_EQ(db.ExecDML("CREATE TABLE t (K TEXT, N INTEGER); INSERT INTO t VALUES ('a', 1), ('b', 2), ('b', 3);"), 0);
  const std::string select = "SELECT N FROM t WHERE K IS ? ORDER BY N;";
  const auto firstOf = [&](std::optional<const char*> key) {
    auto stmt = db.CompileStatement(select);
    if (key) stmt.Bind(1, *key);
    auto q = stmt.ExecQuery();
    return q.Eof() ? -1 : q.GetIntField(0);
  };
  EXPECT_EQ(firstOf("b"), 2);
  EXPECT_EQ(firstOf(std::nullopt), -1) << "a statement taken again has no values left from its last run";
  EXPECT_EQ(firstOf("a"), 1);
  EXPECT_EQ(StatementsOn(db), 1) << "compiled once";

  // The same text inside a walk over its rows gets a statement of its own: the walk goes on undisturbed.
  auto outer = db.CompileStatement(select);
  outer.Bind(1, "b");
  std::string seen;
  for (auto q = outer.ExecQuery(); !q.Eof(); q.NextRow()) {
    seen += std::to_string(q.GetIntField(0)) + ":" + std::to_string(firstOf("a")) + " ";
  }
  EXPECT_EQ(seen, "2:1 3:1 ");

  // A failed run does not spoil the statement for the next one.
  ASSERT_EQ(db.ExecDML("CREATE TABLE u (K TEXT UNIQUE);"), 0);
  const auto insert = [&](const char* key) {
    auto stmt = db.CompileStatement("INSERT INTO u (K) VALUES (?);");
    stmt.Bind(1, key);
    return stmt.ExecDML();
  };
  EXPECT_EQ(insert("x"), 1);
  EXPECT_THROW(insert("x"), CppSQLite3Exception);
  EXPECT_EQ(insert("y"), 1);

  // The statement keeps its own copy of each text: the caller's text may end before the run, also when
  // the statement moves; a text without characters is empty, a null one NULL.
  {
    auto stmt = db.CompileStatement("INSERT INTO u (K) VALUES (?);");
    stmt.Bind(1, std::string("temporary ") + std::string(40, 'x'));
    CppSQLite3Statement moved = std::move(stmt);
    EXPECT_EQ(moved.ExecDML(), 1);
    moved.Bind(1, std::string_view(""));
    EXPECT_EQ(moved.ExecDML(), 1);
    moved.Bind(1, std::string_view());
    EXPECT_EQ(moved.ExecDML(), 1);
  }
  auto kinds = db.ExecQuery("SELECT COUNT(*) FROM u WHERE K = 'temporary " + std::string(40, 'x') +
                            "' UNION ALL SELECT COUNT(*) FROM u WHERE K = '' UNION ALL SELECT COUNT(*) FROM u WHERE K IS NULL;");
  for (int i = 0; i < 3; ++i, kinds.NextRow()) EXPECT_EQ(kinds.GetIntField(0), 1) << i;
  kinds.Finalize();

  // More texts than the cache holds: every statement still runs right, and the count stays bounded.
  for (int i = 0; i < 300; ++i) {
    auto stmt = db.CompileStatement("SELECT " + std::to_string(i) + ";");
    EXPECT_EQ(stmt.ExecQuery().GetIntField(0), i);
  }
  EXPECT_LE(StatementsOn(db), 130);

  // A statement that outlives its connection's close is finalized, not handed back.
  auto late = db.CompileStatement(select);
  EXPECT_TRUE(db.Close());
  late.Finalize();
  ASSERT_TRUE(db.Open(folder.File("c.db")));
  EXPECT_EQ(firstOf("b"), 2);
}
}  // namespace
