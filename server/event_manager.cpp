/*
 * Writes device events as rows of an SQLite table, using the logstore helpers to open the file and
 * insert. InsertEvent refuses events until Open has succeeded. One mutex covers both, so inserts
 * from several threads run one at a time and never overlap a reopening.
 */
#include "server/event_manager.h"

#include "server/log_store.h"

namespace {
constexpr const char* kCreateEventTable =
    "create table eventTable(MsgTime varchar not null, DeviceName varchar, DeviceType unsigned char, "
    "Slot unsigned int, MsgCode unsigned int, MsgId unsigned int, ExptType unsigned int, MsgDescb varchar, "
    "ExtContent varchar, RecIndex INTEGER PRIMARY KEY)";
// RecIndex is left out because SQLite numbers an INTEGER PRIMARY KEY itself.
constexpr const char* kInsertEvent =
    "insert into eventTable(MsgTime, DeviceName, DeviceType, Slot, MsgCode, MsgId, ExptType, MsgDescb, ExtContent) "
    "values(?, ?, ?, ?, ?, ?, ?, ?, ?)";
}  // namespace

CEventManager::~CEventManager() { db_.Close(); }

bool CEventManager::Open(const std::string& filePath) {
  std::lock_guard guard(lock_);
  // Closing first lets a second Open switch to another file. If that fails, opened becomes false
  // and inserts are refused.
  db_.Close();
  path = filePath;
  opened = logstore::OpenStoreFile(db_, filePath, kEventTableName, [this] { return CreateTable(); });
  return opened;
}

bool CEventManager::IsOpen() const {
  std::lock_guard guard(lock_);
  return opened;
}

// Open calls this with lock_ held, so taking the non-recursive mutex here would deadlock.
bool CEventManager::CreateTable() { return db_.ExecDML(kCreateEventTable) == 0; }

bool CEventManager::InsertEvent(const EVENT_INFO* event) {
  if (!event) return false;
  std::lock_guard guard(lock_);
  if (!opened) return false;
  const std::string time = logstore::StoredTimeText(event->MsgTimeText);
  return logstore::InsertRow(db_, kEventTableName, kInsertEvent, [&](CppSQLite3Statement& insert) {
    // Parameter numbers start at 1 and must follow the column order in kInsertEvent.
    insert.Bind(1, time);
    insert.Bind(2, event->DeviceName);
    insert.Bind(3, event->DeviceType);
    logstore::BindUnsigned(insert, 4, event->Slot);
    logstore::BindUnsigned(insert, 5, event->MsgCode);
    logstore::BindUnsigned(insert, 6, event->MsgId);
    logstore::BindUnsigned(insert, 7, event->ExptType);
    insert.Bind(8, event->MsgDescb);
    insert.Bind(9, event->ExtContent);
  });
}
