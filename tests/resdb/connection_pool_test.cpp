#include "resdb/connection_pool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "test_support.h"

namespace {

class ConnectionPoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(path));
    ASSERT_EQ(db.ExecDML("CREATE TABLE t (N INTEGER);"), 0);
  }
  // A connection is told apart by a temporary table of its own, which no other connection sees.
  static void Mark(CppSQLite3DB& db, const std::string& mark) {
    ASSERT_EQ(db.ExecDML("CREATE TEMP TABLE " + mark + " (X);"), 0) << db.LastError();
  }
  static bool Marked(CppSQLite3DB& db, const std::string& mark) { return db.ExecDML("SELECT * FROM " + mark + ";") == 0; }

  test_support::TempFolder folder;
  const std::string path = folder.File("pool.db");
  resdb::ConnectionPool pool;
};

// A thread takes back the connection it gave, no other thread does; a thread that has done its work hands
// its connection on, and the thread it was handed to takes it next.
TEST_F(ConnectionPoolTest, AThreadTakesItsOwnKeptConnectionAndCanHandItOn) {
  auto mine = pool.Take(path);
  ASSERT_TRUE(mine);
  Mark(*mine, "mine");
  pool.Give(path, std::move(mine));
  std::thread([&] { EXPECT_FALSE(Marked(*pool.Take(path), "mine")); }).join();
  mine = pool.Take(path);
  EXPECT_TRUE(Marked(*mine, "mine"));

  const std::thread::id self = std::this_thread::get_id();
  std::thread([&] {
    auto worker = pool.Take(path);
    Mark(*worker, "worker");
    pool.Give(path, std::move(worker));
    pool.HandOver(self);
    EXPECT_FALSE(Marked(*pool.Take(path), "worker")) << "it is no longer the worker's";
  }).join();
  EXPECT_TRUE(Marked(*pool.Take(path), "worker"));
}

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
