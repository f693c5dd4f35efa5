#include "resdb/store_check.h"

#include <sqlite3.h>

#include <chrono>
#include <string_view>
#include <utility>

#include "platform/debug_output.h"
#include "platform/thread_start.h"

namespace resdb {
namespace {
constexpr int kBusyPauseMs = 10;
}  // namespace

StoreCheck::StoreCheck(std::string path, DamageListener onDamaged)
    : path_(std::move(path)), onDamaged_(std::move(onDamaged)) {}

StoreCheck::~StoreCheck() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void StoreCheck::Start() {
  std::call_once(started_, [this] {
    if (platform::StartThread(thread_, [this] { Run(); }, platform::WORDS{"the quick check of the store", "资源库的快速检查"})) return;
    // A check that cannot run finds no damage.
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    decided_.notify_all();
  });
}

bool StoreCheck::MayWrite() {
  Start();
  std::unique_lock lock(mutex_);
  decided_.wait(lock, [this] { return done_; });
  return sound_;
}

void StoreCheck::Run() {
  const std::string findings = Findings();
  // Told before the verdict is given, so that whoever waited for the verdict has heard of the damage.
  if (!findings.empty() && onDamaged_) onDamaged_(findings);
  {
    std::lock_guard lock(mutex_);
    sound_ = findings.empty();
    done_ = true;
  }
  decided_.notify_all();
}

std::string StoreCheck::Findings() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    return {};
  }
  // A store another connection keeps locked is waited for as long as the program's connections wait; both
  // waits, and the check itself every thousand steps of SQLite's machine, end when the check is stopped.
  sqlite3_busy_handler(
      db,
      [](void* check, int tries) {
        if (static_cast<StoreCheck*>(check)->stopping_ || tries >= CppSQLite3DB::kDefaultBusyTimeoutMs / kBusyPauseMs)
          return 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(kBusyPauseMs));
        return 1;
      },
      this);
  sqlite3_progress_handler(
      db, 1000, [](void* check) { return static_cast<StoreCheck*>(check)->stopping_.load() ? 1 : 0; }, this);
  // The check reads each page about once: a small cache of its own does.
  sqlite3_exec(db, "PRAGMA cache_size = -256;", nullptr, nullptr, nullptr);
  std::string first;
  int more = 0;
  sqlite3_stmt* stmt = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check;", -1, &stmt, nullptr);
  if (rc == SQLITE_OK) {
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      // A row may hold several lines, the first naming the database ("*** in database main ***").
      for (std::string_view rest = text ? text : ""; !rest.empty();) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.empty() || line == "ok" || line.starts_with("*** ")) continue;
        if (first.empty()) {
          first = line;
        } else {
          ++more;
        }
      }
    }
  }
  // SQLite's own word for a file it cannot make sense of is damage too; being stopped, kept busy or any
  // other failure to read is not.
  const int code = rc & 0xff;
  if (first.empty() && code == SQLITE_CORRUPT) first = sqlite3_errmsg(db);
  if (first.empty() && rc != SQLITE_DONE && code != SQLITE_INTERRUPT) {
    platform::DebugOutput("the quick check of " + path_ + " did not run: " + sqlite3_errmsg(db));
  }
  sqlite3_finalize(stmt);
  sqlite3_close_v2(db);
  if (first.empty()) return {};
  return more ? first + " (and " + std::to_string(more) + " more)" : first;
}
}  // namespace resdb
