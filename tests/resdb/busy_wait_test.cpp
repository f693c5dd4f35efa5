// A store another connection holds is waited for as long as the connection's busy time-out, and no longer
// than the program's stop: a store held elsewhere keeps neither the start nor the shut-down from ending.
#include "resdb/busy_wait.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <system_error>
#include <thread>

#include "platform/stop_latch.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"

namespace {

using Clock = std::chrono::steady_clock;

// A store whose writes another connection keeps out.
class HeldStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(holder.Open(folder.File("held.db")));
    ASSERT_EQ(holder.ExecDML("CREATE TABLE t (N INTEGER)"), 0);
    ASSERT_EQ(holder.ExecDML("BEGIN EXCLUSIVE"), 0);
    ASSERT_TRUE(waiter.Open(folder.File("held.db")));
  }
  test_support::TempFolder folder;
  CppSQLite3DB holder, waiter;
};

// The busy time-out is the wait's only bound: one that ends within SQLite's own pacing table, and one far past
// it, where the wait goes on in 100 ms pauses that only the time-out ends. A wait that outlasts its time-out by
// far is ended by letting the store go, which the write then takes.
TEST_F(HeldStore, IsWaitedForTheBusyTimeOutAndThenFailsAsBusy) {
  for (const int timeout : {300, 1500}) {
    SCOPED_TRACE(std::to_string(timeout) + " ms");
    waiter.SetBusyTimeout(timeout);
    const auto began = Clock::now();
    auto writing = std::async(std::launch::async, [&] { return waiter.ExecDML("INSERT INTO t VALUES (1)"); });
    const bool ended = writing.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    const auto waited = Clock::now() - began;
    if (!ended) {
      ASSERT_EQ(holder.ExecDML("COMMIT"), 0);
    }
    EXPECT_EQ(writing.get(), SQLITE_BUSY) << "the wait did not end at its time-out";
    EXPECT_GE(waited, std::chrono::milliseconds(timeout - 10)) << "the wait did not last its time-out";
    if (!ended) return;
  }

  // Once let go, the same connection writes.
  ASSERT_EQ(holder.ExecDML("COMMIT"), 0);
  EXPECT_EQ(waiter.ExecDML("INSERT INTO t VALUES (1)"), 0);
}

using HeldStoreDeathTest = HeldStore;

// The program's stop is for good: the case runs in a process of its own. The busy time-out is far longer than
// the bound, which only a wait the stop ended keeps.
TEST_F(HeldStoreDeathTest, TheProgramsStopEndsTheWait) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        waiter.SetBusyTimeout(3 * 60 * 1000);
        std::thread stopper([] {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          platform::ProgramStop().Set();
        });
        const auto began = Clock::now();
        const int rc = waiter.ExecDML("INSERT INTO t VALUES (1)");
        const bool inTime = Clock::now() - began < std::chrono::minutes(1);
        stopper.join();
        // The case's process made a folder of its own, which _exit would leave behind.
        std::error_code ignored;
        std::filesystem::remove_all(folder.Path(), ignored);
        ::_exit(rc != SQLITE_BUSY ? 1 : inTime ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
