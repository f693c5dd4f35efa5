#pragma once
// The event store: one row per device event in the table "eventTable" of a file of its own.
#include <mutex>
#include <string>

#include "core/singleton.h"
#include "resdb/sqlite_manager.h"
#include "server/alarm_records.h"

inline constexpr const char* kEventStoreFileName = "event.sql";
inline constexpr const char* kEventTableName = "eventTable";

class CEventManager : public CSingleton<CEventManager>, public CSQLiteManager {
 public:
  CEventManager() = default;  // the process uses Instance(); tests build their own
  ~CEventManager() override;

  // Opens the store file, making the table when the file has none. Nothing in the program opens it; until
  // then every insert is refused.
  bool Open(const std::string& filePath);
  bool IsOpen() const;

  // Stores the event; false for a null record, a store that is not open, or a row that could not be written.
  bool InsertEvent(const EVENT_INFO* event);
  bool CreateTable();

 private:
  mutable std::mutex lock_;  // reports may come from several delivery threads
  std::string path;
  bool opened = false;
};
