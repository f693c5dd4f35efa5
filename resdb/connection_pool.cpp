/*
 * Opens connections to the store's file and keeps them per thread between operations. Take removes
 * the calling thread's connection from the map, so that it has one owner while in use, and Give
 * puts it back. The mutex guards the map and the gate.
 */
#include "resdb/connection_pool.h"

#include "platform/debug_output.h"

namespace resdb {
std::unique_ptr<CppSQLite3DB> OpenStoreConnection(const std::string& path, std::string* error,
                                                  std::shared_ptr<IWriteGate> gate) {
  if (path.empty()) {
    if (error) *error = "no file is set";
    return nullptr;
  }
  auto db = std::make_unique<CppSQLite3DB>();
  db->SetBusyTimeout(CppSQLite3DB::kDefaultBusyTimeoutMs);
  if (!db->Open(path, CppSQLite3DB::OpenMode::kExisting)) {
    platform::DebugOutput(db->LastError());
    if (error) *error = db->LastError();
    return nullptr;
  }
  // Reached only after a successful open, and before the move below empties the pointer.
  if (gate) gate->Opened();
  db->SetWriteGate(std::move(gate));
  return db;
}

std::unique_ptr<CppSQLite3DB> ConnectionPool::Take(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    const auto found = kept_.find(std::this_thread::get_id());
    if (found != kept_.end()) {
      Kept kept = std::move(found->second);
      kept_.erase(found);
      // A connection kept for another path is closed as kept goes out of scope.
      if (kept.path == path) return std::move(kept.db);
    }
  }
  std::shared_ptr<IWriteGate> gate;
  {
    // Only the copy needs the lock: opening the file after its release does not hold up other
    // threads.
    std::lock_guard lock(mutex_);
    gate = gate_;
  }
  return OpenStoreConnection(path, nullptr, std::move(gate));
}

void ConnectionPool::Give(const std::string& path, std::unique_ptr<CppSQLite3DB> db) {
  if (!db || db->InTransaction()) return;  // closing it rolls the transaction back
  // A statement left part-way (a listing that failed) would keep its read lock while the connection waits.
  db->ResetUnfinishedStatements();
  // Declared before the lock, so destroyed after the unlock: closing the old connection does not
  // block the pool.
  std::unique_ptr<CppSQLite3DB> replaced;
  std::lock_guard lock(mutex_);
  Kept& kept = kept_[std::this_thread::get_id()];
  replaced = std::move(kept.db);  // an inner operation's connection, when operations nest on a thread
  kept = {path, std::move(db)};
}

void ConnectionPool::SetWriteGate(std::shared_ptr<IWriteGate> gate) {
  std::lock_guard lock(mutex_);
  gate_ = std::move(gate);
}

void ConnectionPool::Clear() {
  // Outlives the lock, as in Give. Connections taken at this moment are not in the map and stay
  // open.
  std::map<std::thread::id, Kept> closing;
  std::lock_guard lock(mutex_);
  closing.swap(kept_);
}
}  // namespace resdb
