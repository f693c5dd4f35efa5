#pragma once
// SQLite's quick check of the store, run on a thread of its own: it reads every page and row, which on a
// large store costs as much as a good part of the start, so the program starts it once its window is up
// and has settled. Until its verdict is in, a statement that would change the store waits for it (the
// check is the write gate of every connection of the store), and a wait starts the check if nothing has;
// a store that fails it is changed by none of them while the check lives. It also counts the write
// transactions they commit: what was read of the store before holds while the count stays.
#include <atomic>
#include <condition_variable>
#include <cstdint>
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

  // The check of the file at path, not started yet; onDamaged is called once, on the check's thread, when
  // the store fails it, before MayWrite gives the verdict.
  StoreCheck(std::string path, DamageListener onDamaged);
  // Starts the check, once.
  void Start();
  // Stops a check still running and waits for its thread.
  ~StoreCheck() override;
  StoreCheck(const StoreCheck&) = delete;
  StoreCheck& operator=(const StoreCheck&) = delete;

  // Starts the check when nothing has and waits for the verdict: whether the store passed. A check that could not run (a file that is no store,
  // which opening it reports, or one kept busy beyond the busy time-out) is no finding of damage.
  bool MayWrite() override;
  void Committed() override { ++commits_; }
  // How many write transactions the store's connections have committed so far.
  std::uint64_t Commits() const { return commits_; }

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
  std::atomic<std::uint64_t> commits_{0};
  std::once_flag started_;
  std::thread thread_;
};
}  // namespace resdb
