/*
 * Writes device warnings as rows of an SQLite table and posts a message when the table has grown
 * too large. Open must succeed before InsertWarn accepts anything; each accepted call binds one
 * record and then runs the count check. The public methods share db_ and the overflow state under
 * lock_, which is recursive because the check calls a public method that locks again.
 */
#include "server/warn_manager.h"

#include <memory>

#include "platform/clock.h"
#include "server/log_store.h"

namespace {
constexpr const char* kCreateWarnTable =
    "create table warnTable(MsgTime varchar not null, DeviceName varchar, DeviceType unsigned char, "
    "Slot unsigned int, MsgId unsigned int, MsgCode unsigned int, MsgDescb varchar, ExtContent varchar, "
    "MsgLevel unsigned int, MsgType unsigned int, MsgStatus unsigned int, UserType unsigned int, "
    "RecIndex INTEGER PRIMARY KEY)";
constexpr const char* kInsertWarn =
    "insert into warnTable(MsgTime, DeviceName, DeviceType, Slot, MsgId, MsgCode, MsgDescb, ExtContent, MsgLevel, "
    "MsgType, MsgStatus, UserType) values(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";

// Cutting the clock to 32 bits makes it wrap after about 49.7 days, so callers may compare ticks
// by unsigned difference but not by size.
std::uint32_t MonotonicTicks() { return static_cast<std::uint32_t>(platform::MonotonicMs()); }
}  // namespace

CWarnManager::CWarnManager() : CWarnManager(BroadcasterPoster(), MonotonicTicks) {}

CWarnManager::CWarnManager(IMsgPoster& poster, TickSource ticks) : poster_(poster), ticks_(std::move(ticks)) {}

CWarnManager::~CWarnManager() { db_.Close(); }

bool CWarnManager::Open(const std::string& filePath) {
  std::lock_guard guard(lock_);
  // Closing first lets Open be called again for another file. If the new file then fails to open,
  // opened becomes false and inserts are refused.
  db_.Close();
  path = filePath;
  opened = logstore::OpenStoreFile(db_, filePath, kWarnTableName, [this] { return CreateTable(); });
  return opened;
}

bool CWarnManager::IsOpen() const {
  std::lock_guard guard(lock_);
  return opened;
}

bool CWarnManager::CreateTable() { return db_.ExecDML(kCreateWarnTable) == 0; }

bool CWarnManager::InsertWarn(const WARN_INFO* warning) {
  if (!warning) return false;
  std::lock_guard guard(lock_);
  if (!opened) return false;
  const std::string time = logstore::StoredTimeText(warning->MsgTimeText);
  // The bind numbers follow the column order in kInsertWarn, so a new column must be added in both
  // places. RecIndex is left out because SQLite fills an INTEGER PRIMARY KEY itself.
  const bool stored = logstore::InsertRow(db_, kWarnTableName, kInsertWarn, [&](CppSQLite3Statement& insert) {
    insert.Bind(1, time);
    insert.Bind(2, warning->DeviceName);
    insert.Bind(3, warning->DeviceType);
    logstore::BindUnsigned(insert, 4, warning->Slot);
    logstore::BindUnsigned(insert, 5, warning->MsgId);
    logstore::BindUnsigned(insert, 6, warning->MsgCode);
    insert.Bind(7, warning->MsgDescb);
    insert.Bind(8, warning->ExtContent);
    logstore::BindUnsigned(insert, 9, warning->MsgLevel);
    logstore::BindUnsigned(insert, 10, warning->MsgType);
    logstore::BindUnsigned(insert, 11, warning->MsgStatus);
    logstore::BindUnsigned(insert, 12, warning->UserType);
  });
  // Runs even when the row was not written, and its result does not change what the caller gets.
  CheckWarnCountLocked();
  return stored;
}

bool CWarnManager::IsWarnCountOverflow() {
  std::lock_guard guard(lock_);
  return logstore::CountRows(db_, kWarnTableName) > kWarnCountLimit;
}

bool CWarnManager::CheckWarnCount() {
  std::lock_guard guard(lock_);
  return CheckWarnCountLocked();
}

// Call with lock_ held. At 1000 rows nothing is posted; at 1001 a message goes out, say at tick
// 5000. Tick 6000 is still silent, since the difference must exceed 1000, and a check at 6001
// posts again. Across a wrap, 4294967000 to 800 counts as 1096.
bool CWarnManager::CheckWarnCountLocked() {
  if (!IsWarnCountOverflow()) {
    // Dropping back to the limit forgets the last report, so the next overflow is posted at once,
    // however recent that report was.
    overflowReported = false;
    return true;
  }
  const std::uint32_t now = ticks_();
  // Unsigned difference, so that a wrap of the tick count does no harm.
  if (overflowReported && static_cast<std::uint32_t>(now - overflowTick) > kOverflowRepeatMs) overflowReported = false;
  if (overflowReported) return true;
  overflowTick = now;
  overflowReported = true;
  VMSG_PTR message = std::make_unique<MSG_WARNCOUNTOVERFLOW>();
  message->code = msgcode::MESSAGE_WARNCOUNT_OVERFLOW;
  poster_.PostMsg(message);  // a message the poster does not take is deleted here
  return true;
}
