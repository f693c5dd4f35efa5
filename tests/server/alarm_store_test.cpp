/*
 * Exercises the warning store, the event store and the report that feeds both, against real SQLite
 * files in a temporary folder. A test usually inserts through a store and reads the file back
 * through a second connection, so the checks see what was committed rather than what the store
 * believes. Messages go to a recording poster held by the fixture, which lets a test compare rows
 * stored with messages posted. Stored times depend on the process's time zone, and overflow
 * messages on a tick count, so tests that need exact values set these themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <sstream>
#include <string>

#include "core/time_utils.h"
#include "resdb/sqlite_wrapper.h"
#include "test_support.h"
#include "server/alarm_event_report.h"
#include "server/log_store.h"
#include "server/recording_poster.h"
#include "server/user_log.h"

namespace {

// Read back as a 64-bit value, it exposes a column bound through a signed 32-bit type: that would
// return -1 instead of 4294967295.
constexpr std::uint32_t kMax = std::numeric_limits<std::uint32_t>::max();

// A store whose ticks the test sets, and whose file can be capped at its current size.
class TestWarnStore : public CWarnManager {
 public:
  // The base class is constructed before now gets its value. The lambda therefore captures this
  // and reads now at each later call, so a test can move the time by assigning the member.
  explicit TestWarnStore(IMsgPoster& poster) : CWarnManager(poster, [this] { return now; }) {}
  // SQLite keeps max_page_count per connection and not in the file, so the cap has to be set on
  // the store's own db_; set through another connection it would not limit the store's inserts.
  void CapFileAtCurrentSize() {
    CppSQLite3Query pages = db_.ExecQuery("pragma page_count;");
    ASSERT_FALSE(pages.Eof());
    ASSERT_EQ(db_.ExecDML("pragma max_page_count = " + std::to_string(pages.GetInt64Field(0)) + ";"), 0);
  }
  std::uint32_t now = 5000;
};

// Sets the process's time zone for one test.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* old = std::getenv("TZ")) saved_ = old, hadOld_ = true;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    // An unset TZ and an empty one mean different things to the C library, so hadOld_ decides
    // between restoring the text and removing the variable.
    if (hadOld_) setenv("TZ", saved_.c_str(), 1); else unsetenv("TZ");
    tzset();
  }

 private:
  std::string saved_;
  bool hadOld_ = false;
};

WARN_INFO Warning(std::string device = "proc-1") {
  WARN_INFO w;
  w.DeviceName = std::move(device);
  w.MsgTimeText = "2024-05-01 08:30:00";
  return w;
}

// Stores are locals of the test bodies, so they are destroyed before the folder and the poster
// they refer to.
class AlarmStore : public ::testing::Test {
 protected:
  std::string WarnFile() const { return folder.File(kWarnStoreFileName); }
  // Adds rows straight to the file in one transaction.
  void Prefill(int rows, const std::string& extContent = "") {
    // The table must exist already, so a store has to have opened the file first. Going round
    // InsertWarn keeps the filling from posting overflow messages.
    CppSQLite3DB db;
    ASSERT_TRUE(db.Open(WarnFile()));
    ASSERT_EQ(db.BeginTransaction(), 0);
    CppSQLite3Statement insert = db.CompileStatement("insert into warnTable(MsgTime, ExtContent) values('2024-01-01 00:00:00', ?)");
    for (int i = 0; i < rows; ++i) {
      insert.Bind(1, extContent);
      insert.ExecDML();
    }
    ASSERT_EQ(db.CommitTransaction(), 0);
  }
  std::int64_t Rows(const std::string& file, const char* table) {
    CppSQLite3DB db;
    EXPECT_TRUE(db.Open(file));
    return logstore::CountRows(db, table);
  }

  test_support::TempFolder folder;
  RecordingPoster poster;
};

TEST_F(AlarmStore, WarningRoundTripsQuotesAndTheWholeUnsignedRange) {
  // POSIX gives the offset to add to local time to reach UTC, so -8 is a zone eight hours east:
  // 08:30 local is stored as 00:30.
  ScopedTimeZone zone("<+08>-8");
  TestWarnStore store(poster);
  ASSERT_TRUE(store.Open(WarnFile()));
  // Spliced into the SQL unescaped, this name would close its literal and drop the table; it has
  // to come back as plain text instead.
  WARN_INFO w = Warning("O'Brien'); drop table warnTable; --");
  w.DeviceType = -3;
  w.Slot = kMax;
  w.MsgId = 7;
  // The smallest value whose top bit is set, hence the first that a signed 32-bit step would turn
  // negative.
  w.MsgCode = 0x80000000u;
  w.MsgDescb = "it's 'quoted'";
  w.ExtContent = "\xe5\x91\x8a\xe8\xad\xa6 ''";
  w.MsgLevel = 1, w.MsgType = 2, w.MsgStatus = 3, w.UserType = kMax;
  ASSERT_TRUE(store.InsertWarn(&w));

  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(WarnFile()));
  CppSQLite3Query row = db.ExecQuery(
      "select MsgTime, DeviceName, DeviceType, Slot, MsgId, MsgCode, MsgDescb, ExtContent, MsgLevel, MsgType, "
      "MsgStatus, UserType from warnTable");
  ASSERT_FALSE(row.Eof());
  EXPECT_EQ(row.GetStringField(0), "2024-05-01 00:30:00");  // local time of UTC+8 stored as UTC
  EXPECT_EQ(row.GetStringField(1), w.DeviceName);
  EXPECT_EQ(row.GetInt64Field(2), -3);
  EXPECT_EQ(row.GetInt64Field(3), kMax);
  EXPECT_EQ(row.GetInt64Field(4), 7);
  EXPECT_EQ(row.GetInt64Field(5), 0x80000000LL);
  EXPECT_EQ(row.GetStringField(6), w.MsgDescb);
  EXPECT_EQ(row.GetStringField(7), w.ExtContent);
  EXPECT_EQ(row.GetInt64Field(8), 1);
  EXPECT_EQ(row.GetInt64Field(9), 2);
  EXPECT_EQ(row.GetInt64Field(10), 3);
  EXPECT_EQ(row.GetInt64Field(11), kMax);
}

TEST_F(AlarmStore, EventColumnsTakeTheirOwnFields) {
  // With local time equal to UTC the stored text must match the given one, here in the last second
  // of a year.
  ScopedTimeZone zone("UTC0");
  CEventManager store;
  ASSERT_TRUE(store.Open(folder.File(kEventStoreFileName)));
  EVENT_INFO e;
  e.DeviceName = "d'1";
  e.OtherText = "not stored";
  // The numbers differ from one another, so two columns bound in the wrong order make the checks
  // below fail.
  e.DeviceType = 4, e.Slot = 10, e.MsgCode = 11, e.MsgId = 12, e.ExptType = kMax;
  e.MsgDescb = "desc";
  e.MsgTimeText = "2023-12-31 23:59:59";
  e.ExtContent = "x'y";
  ASSERT_TRUE(store.InsertEvent(&e));

  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(folder.File(kEventStoreFileName)));
  CppSQLite3Query row = db.ExecQuery(
      "select MsgTime, DeviceName, DeviceType, Slot, MsgCode, MsgId, ExptType, MsgDescb, ExtContent from eventTable");
  ASSERT_FALSE(row.Eof());
  EXPECT_EQ(row.GetStringField(0), "2023-12-31 23:59:59");
  EXPECT_EQ(row.GetStringField(1), "d'1");
  EXPECT_EQ(row.GetInt64Field(2), 4);
  EXPECT_EQ(row.GetInt64Field(3), 10);
  EXPECT_EQ(row.GetInt64Field(4), 11);
  EXPECT_EQ(row.GetInt64Field(5), 12);
  EXPECT_EQ(row.GetInt64Field(6), kMax);
  EXPECT_EQ(row.GetStringField(7), "desc");
  EXPECT_EQ(row.GetStringField(8), "x'y");
}

TEST_F(AlarmStore, UnreadableTimeStoresTheTimeOfArrival) {
  // An empty text, a word, a day February does not have and an hour past 23 are all treated as
  // unreadable. The exact result cannot be known, so it is bracketed by clock readings taken
  // before and after.
  for (const char* text : {"", "yesterday", "2021-02-30 10:00:00", "2024-05-01 25:00"}) {
    SCOPED_TRACE(text);
    const std::string before = GetUtcTimeText();
    const std::string stored = logstore::StoredTimeText(text);
    const std::string after = GetUtcTimeText();
    EXPECT_LE(before, stored);
    EXPECT_LE(stored, after);
  }
}

TEST_F(AlarmStore, ReopeningKeepsTheRows) {
  {
    // The inner block destroys the first store, so the second Open meets an existing file and must
    // keep its table and row.
    TestWarnStore store(poster);
    ASSERT_TRUE(store.Open(WarnFile()));
    WARN_INFO w = Warning();
    ASSERT_TRUE(store.InsertWarn(&w));
  }
  TestWarnStore again(poster);
  ASSERT_TRUE(again.Open(WarnFile()));
  WARN_INFO w = Warning();
  ASSERT_TRUE(again.InsertWarn(&w));
  EXPECT_EQ(Rows(WarnFile(), kWarnTableName), 2);
}

TEST_F(AlarmStore, ClosedStoreRefusesRowsButTheReportStillPosts) {
  CWarnManager warnings(poster, [] { return 0u; });
  CEventManager events;
  WARN_INFO w = Warning();
  EVENT_INFO e;
  EXPECT_FALSE(warnings.InsertWarn(&w));
  EXPECT_FALSE(events.InsertEvent(&e));
  EXPECT_FALSE(warnings.InsertWarn(nullptr));

  CAlarmEventReport report(warnings, events, poster);
  report.ReportWarn(nullptr, nullptr);
  report.ReportEvent(nullptr, nullptr);
  EXPECT_EQ(poster.posts, 0);  // a null record does nothing at all
  // The first argument points at no object; the report can pass it on but must not read through
  // it.
  report.ReportWarn(reinterpret_cast<void*>(7), &w);
  report.ReportEvent(nullptr, &e);
  EXPECT_EQ(poster.Codes(), (std::vector<int>{0x10901, 0x10902}));
  EXPECT_EQ(static_cast<MSG_WARN_INFO&>(*poster.taken[0]).info.DeviceName, "proc-1");
  EXPECT_EQ(report.Unload(), 0);
}

TEST_F(AlarmStore, ReportStoresTheRowAndPostsItsCopy) {
  TestWarnStore warnings(poster);
  CEventManager events;
  ASSERT_TRUE(warnings.Open(WarnFile()));
  ASSERT_TRUE(events.Open(folder.File(kEventStoreFileName)));
  CAlarmEventReport report(warnings, events, poster);
  WARN_INFO w = Warning("unit 'A'");
  EVENT_INFO e;
  e.DeviceName = "unit 'B'";
  report.ReportWarn(nullptr, &w);
  report.ReportEvent(nullptr, &e);
  EXPECT_EQ(Rows(WarnFile(), kWarnTableName), 1);
  EXPECT_EQ(Rows(folder.File(kEventStoreFileName), kEventTableName), 1);
  // An assertion, because the line below indexes the second message and casts it unchecked to the
  // type that belongs to 0x10902.
  ASSERT_EQ(poster.Codes(), (std::vector<int>{0x10901, 0x10902}));
  EXPECT_EQ(static_cast<MSG_EVENT_INFO&>(*poster.taken[1]).info.DeviceName, "unit 'B'");
}

// Each step: ticks now, rows to remove before the insert, and whether the insert posts an overflow message.
struct OverflowStep {
  const char* what;
  std::uint32_t now;
  int removeBefore;
  bool posts;
};

// Starting from 999 rows, the first insert reaches 1000 and stays quiet, the second reaches 1001
// and posts at tick 5000. A gap of exactly 1000 is still quiet, 1500 posts. Removing 5 of 1004
// rows and adding one gives 1000, which clears the waiting time, so the next insert posts only 100
// ms after the previous message. In the last step 0x100 - 0xFFFFFF00 is 0x200 in unsigned 32-bit
// arithmetic, or 512 ms.
TEST_F(AlarmStore, OverflowMessageAfterTheLimitAtMostOncePerSecond) {
  TestWarnStore store(poster);
  ASSERT_TRUE(store.Open(WarnFile()));
  Prefill(999);
  const OverflowStep steps[] = {
      {"1000 rows are not too many", 5000, 0, false},
      {"1001 rows are", 5000, 0, true},
      {"500 ms later: quiet", 5500, 0, false},
      {"1000 ms later: still quiet", 6000, 0, false},
      {"1500 ms after the message", 6500, 0, true},
      {"back at 1000 rows resets", 6600, 5, false},
      {"so the next overflow posts at once", 6600, 0, true},
      {"long after: posts again", 0xFFFFFF00u, 0, true},
      {"0x200 ms later across the wrap of the tick count: quiet", 0x100, 0, false},
  };
  int expected = 0;
  for (const OverflowStep& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.removeBefore) {
      CppSQLite3DB db;
      ASSERT_TRUE(db.Open(WarnFile()));
      ASSERT_EQ(db.ExecDML("delete from warnTable where RecIndex in (select RecIndex from warnTable limit " +
                           std::to_string(step.removeBefore) + ")"), 0);
    }
    store.now = step.now;
    WARN_INFO w = Warning();
    ASSERT_TRUE(store.InsertWarn(&w));
    if (step.posts) ++expected;
    EXPECT_EQ(static_cast<int>(poster.Codes().size()), expected);
  }
  for (int code : poster.Codes()) EXPECT_EQ(code, 0x10906);
}

TEST_F(AlarmStore, FullFileDiscardsOldestRowsAndKeepsTheTable) {
  TestWarnStore store(poster);
  ASSERT_TRUE(store.Open(WarnFile()));
  const std::string bulky(3000, 'x');  // about one page per row, so every new row needs a page
  Prefill(40, bulky);
  // Capped after the filling, so the file has no room left to grow when the next bulky row
  // arrives.
  store.CapFileAtCurrentSize();

  WARN_INFO w = Warning("newest");
  w.ExtContent = bulky;
  ASSERT_TRUE(store.InsertWarn(&w));

  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(WarnFile()));
  CppSQLite3Query rows = db.ExecQuery("select count(*), min(RecIndex), max(RecIndex) from warnTable");
  ASSERT_FALSE(rows.Eof());
  EXPECT_EQ(rows.GetInt64Field(0), 31);  // 40 - 10 oldest + the new one
  // Rows 1 to 40 lose the ten with the lowest RecIndex, so 11 is the smallest left.
  EXPECT_EQ(rows.GetInt64Field(1), 11);
  CppSQLite3Query newest = db.ExecQuery("select DeviceName from warnTable order by RecIndex desc limit 1");
  ASSERT_FALSE(newest.Eof());
  EXPECT_EQ(newest.GetStringField(0), "newest");
}

TEST_F(AlarmStore, FullFileWithNothingToDiscardFailsAndKeepsTheTable) {
  TestWarnStore store(poster);
  ASSERT_TRUE(store.Open(WarnFile()));
  store.CapFileAtCurrentSize();
  WARN_INFO w = Warning();
  w.ExtContent = std::string(20000, 'y');  // needs pages the file may not grow by
  EXPECT_FALSE(store.InsertWarn(&w));
  CppSQLite3DB db;
  ASSERT_TRUE(db.Open(WarnFile()));
  // Making room must not go as far as dropping the table: it has to be there, and empty, after the
  // failed insert.
  EXPECT_TRUE(logstore::TableExists(db, kWarnTableName));
  EXPECT_EQ(logstore::CountRows(db, kWarnTableName), 0);
}

// A quote inside the text is doubled and the whole is wrapped in quotes, so a text that begins
// with a quote yields three in a row: the opening one and the doubled pair.
TEST(UserLog, SqlLiteralsEndWhereTheTextEnds) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"}, {"abc", "'abc'"}, {"O'Brien", "'O''Brien'"}, {"'); drop table x; --", "'''); drop table x; --'"}};
  for (const auto& [text, literal] : cases) {
    std::ostringstream out;
    WriteSqlLiteral(out, text);
    EXPECT_EQ(out.str(), literal);
  }
  std::ostringstream base;
  INNER_USERLOG().WriteSqlText(base);
  EXPECT_EQ(base.str(), "''");
}

}  // namespace
