#include "resdb/busy_wait.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <iterator>

#include "platform/stop_latch.h"

namespace resdb {
namespace {

// SQLite's own pacing: short pauses first, then 100 ms ones.
constexpr int kPauses[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};

// SQLite asks before each new try; tries counts those made. 0 gives up (the statement fails as busy).
int WaitOnce(void* bound, int tries) {
  const auto timeout = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(bound));
  const auto count = static_cast<std::int64_t>(std::size(kPauses));
  std::int64_t waited = 0;
  for (std::int64_t i = 0; i < tries && i < count; ++i) waited += kPauses[i];
  if (tries > count) waited += (tries - count) * kPauses[count - 1];
  std::int64_t pause = tries < count ? kPauses[tries] : kPauses[count - 1];
  if (waited + pause > timeout) pause = timeout - waited;
  if (pause <= 0) return 0;
  return platform::ProgramStop().Pause(std::chrono::milliseconds(pause)) ? 1 : 0;
}

}  // namespace

void WaitWhileBusy(sqlite3* db, int milliseconds) {
  if (milliseconds <= 0) {
    sqlite3_busy_handler(db, nullptr, nullptr);
    return;
  }
  sqlite3_busy_handler(db, WaitOnce, reinterpret_cast<void*>(static_cast<std::intptr_t>(milliseconds)));
}

}  // namespace resdb
