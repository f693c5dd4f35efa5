#pragma once
// SQLite's quick check of the store, run on a thread of its own beside the start: it reads every page and
// row, which on a large store costs as much as a good part of the start. Until its verdict is in, a
// statement that would change the store waits for it (the check is the write gate of every connection of
// the store); a store that fails it is changed by none of them while the check lives.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "resdb/sqlite_wrapper.h"

namespace resdb {
class StoreCheck final : public IWriteGate {
 public:
  // What the check found wrong: SQLite's first complaint and how many more it made.
  using DamageListener = std::function<void(const std::string& finding)>;

  // Starts the check of the file at path; onDamaged is called once, on the check's thread, when the store
  // fails it, before MayWrite gives the verdict.
  StoreCheck(std::string path, DamageListener onDamaged);
  // Stops a check still running and waits for its thread.
  ~StoreCheck() override;
  StoreCheck(const StoreCheck&) = delete;
  StoreCheck& operator=(const StoreCheck&) = delete;

  // Waits for the verdict: whether the store passed. A check that could not run (a file that is no store,
  // which opening it reports, or one kept busy beyond the busy time-out) is no finding of damage.
  bool MayWrite() override;

 private:
  void Run();
  // SQLite's answer for the file: empty when it passed or could not be checked.
  std::string Findings();

  const std::string path_;
  const DamageListener onDamaged_;
  std::mutex mutex_;
  std::condition_variable decided_;
  bool done_ = false;
  bool sound_ = true;
  std::atomic<bool> stopping_{false};
  std::thread thread_;  // last: started once every other member is made
};
}  // namespace resdb
