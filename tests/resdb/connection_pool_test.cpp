/*
 * Checks that a write gate set on the pool governs the connection it hands out afterwards: with a
 * gate that refuses, an insert returns an error code while a read still runs.
 */
#include "resdb/connection_pool.h"

#include <gtest/gtest.h>

#include <memory>

#include "test_support.h"

namespace {

class ConnectionPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(path));
    ASSERT_EQ(db.ExecDML("CREATE TABLE t (N INTEGER);"), 0);
  }

  test_support::TempFolder folder;
  // Must stay below folder, as members are initialised in the order of their declaration.
  const std::string path = folder.File("pool.db");
  resdb::ConnectionPool pool;
};

// Connections opened after a write gate is set ask it.
TEST_F(ConnectionPoolTest, NewConnectionsTakeTheWriteGate) {
  struct Refusing : IWriteGate {
    bool MayWrite() override { return false; }
  };
  pool.SetWriteGate(std::make_shared<Refusing>());
  auto db = pool.Take(path);
  ASSERT_TRUE(db);
  EXPECT_NE(db->ExecDML("INSERT INTO t VALUES (1);"), 0);
  EXPECT_EQ(db->ExecDML("SELECT count(*) FROM t;"), 0);
}

}  // namespace
