#pragma once
// Private connections for the operations called without one. Each thread keeps its last private connection
// open for its next operation, so that a call neither opens the file nor reads its schema anew, and the
// statements kept compiled on the connection serve the next call too. A connection serves one operation at
// a time and goes back to its thread's place only when it holds no transaction.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "resdb/sqlite_wrapper.h"

namespace resdb {
// A new connection on path with the busy time-out and the write gate, when one is given (which hears of the
// open), or null (with the reason in error, when given) when the file cannot be opened. A missing file is not created: only
// first-start creation makes the store, and an empty file made here would keep every later start from
// making it.
std::unique_ptr<CppSQLite3DB> OpenStoreConnection(const std::string& path, std::string* error = nullptr,
                                                  std::shared_ptr<IWriteGate> gate = nullptr);

class ConnectionPool {
 public:
  // The calling thread's kept connection on path, or a new one; null when the file cannot be opened.
  std::unique_ptr<CppSQLite3DB> Take(const std::string& path);
  // Keeps db for the calling thread's next operation on path; a connection inside a transaction is closed.
  void Give(const std::string& path, std::unique_ptr<CppSQLite3DB> db);
  // Closes every kept connection (the store's file changes).
  void Clear();
  // The write gate of the connections opened from now on.
  void SetWriteGate(std::shared_ptr<IWriteGate> gate);

 private:
  struct Kept {
    std::string path;
    std::unique_ptr<CppSQLite3DB> db;
  };
  std::mutex mutex_;
  std::map<std::thread::id, Kept> kept_;
  std::shared_ptr<IWriteGate> gate_;
};
}  // namespace resdb
