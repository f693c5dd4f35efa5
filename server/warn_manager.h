#pragma once
// The warning store: one row per device warning in the table "warnTable" of a file of its own. It watches
// its size and reports, at most once a second while it stays too large, that there are too many warnings.
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/singleton.h"
#include "resdb/sqlite_manager.h"
#include "server/alarm_records.h"
#include "server/msg_poster.h"

inline constexpr const char* kWarnStoreFileName = "warn.sql";
inline constexpr const char* kWarnTableName = "warnTable";

class CWarnManager : public CSingleton<CWarnManager>, public CSQLiteManager {
 public:
  static constexpr std::int64_t kWarnCountLimit = 1000;         // more rows than this overflow
  static constexpr std::uint32_t kOverflowRepeatMs = 1000;      // the overflow message at most this often
  using TickSource = std::function<std::uint32_t()>;            // milliseconds; only differences count

  CWarnManager();  // the process uses Instance(), posting to the broadcaster
  CWarnManager(IMsgPoster& poster, TickSource ticks);
  ~CWarnManager() override;

  // Opens the store file, making the table when the file has none. Nothing in the program opens it; until
  // then every insert is refused.
  bool Open(const std::string& filePath);
  bool IsOpen() const;

  // Stores the warning and then checks the count; false for a null record, a store that is not open (no
  // count check then), or a row that could not be written.
  bool InsertWarn(const WARN_INFO* warning);
  bool CreateTable();
  // More than kWarnCountLimit rows; false when the count cannot be read.
  bool IsWarnCountOverflow();
  // Posts the overflow message when the store is too large, unless one went out less than a second ago.
  bool CheckWarnCount();

 private:
  bool CheckWarnCountLocked();

  IMsgPoster& poster_;
  TickSource ticks_;
  mutable std::recursive_mutex lock_;  // reports may come from several delivery threads
  bool opened = false;
  std::string path;
  bool overflowReported = false;
  std::uint32_t overflowTick = 0;
};
