/*
 * Runs one wall's screen protection on a thread of its own and lets other threads cut it short.
 * Work goes from notice to wait to program to end notice, and its waits watch stopped_, which Stop
 * sets. StartScreenProtectWorker and StopScreenProtectWorker manage the worker held by the wall.
 * The first calls the second with the wall's lock held, so that lock must be recursive.
 */
#include "unitlib/screen_protect_worker.h"

#include "platform/thread_start.h"

namespace {

constexpr const char* kAntiAging = "LCD_ANTIAGING";
constexpr const char* kAntiAgingWorkMode = "LCD_ANTIAGING_WORKMODE";
constexpr const char* kAntiAgingInterval = "LCD_ANTIAGING_INTERVAL";
constexpr std::int32_t kAllUnitsAtOnce = 1;
constexpr std::int32_t kOsdWorkMode = 1;

}  // namespace

CScreenProtectWorker::CScreenProtectWorker(std::shared_ptr<IScreenProtectHost> host, CUBE_WALL& wall,
                                           AUTO_SCREEN_PROTECT plan, std::chrono::milliseconds second)
    : host_(std::move(host)), wall_(wall), plan_(std::move(plan)), second_(second) {
  platform::StartThread(thread_, [this] { Work(); }, platform::WORDS{"the screen protection of a wall", "拼接墙的屏幕保护"});
}

CScreenProtectWorker::~CScreenProtectWorker() { Stop(); }

void CScreenProtectWorker::Stop() {
  {
    std::lock_guard lock(stopLock_);
    stopped_ = true;
  }
  stopSignal_.notify_all();
  // The worker thread must not join itself. After the first join the thread is no longer joinable,
  // so the destructor can call Stop again.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool CScreenProtectWorker::WaitStopped(std::uint32_t seconds) {
  std::unique_lock lock(stopLock_);
  return stopSignal_.wait_for(lock, second_ * seconds, [this] { return stopped_; });
}

CUBE_TEXT_PAIR_LIST CScreenProtectWorker::AntiAgingOptions(bool open) const {
  // The interval is the run time in whole minutes, rounded down: 90 seconds give "1".
  return {{kAntiAging, open ? "LCD_ANTIAGING_OPEN" : "LCD_ANTIAGING_CLOSE"},
          {kAntiAgingWorkMode,
           plan_.runMode == kOsdWorkMode ? "LCD_ANTIAGING_WORKMODE_OSD" : "LCD_ANTIAGING_WORKMODE_SIGNAL"},
          {kAntiAgingInterval, open ? std::to_string(plan_.runTime / 60) : "0"}};
}

void CScreenProtectWorker::Work() {
  if (!WallHasLcdUnit(wall_, *host_)) {
    finished_ = true;
    return;
  }
  host_->NotifyHost(kAdvanceNotice);
  if (!WaitStopped(plan_.advanceNofiyTime)) {
    std::uint32_t position = 1;
    for (const CUBE_ENTRY& entry : wall_.entries) {
      if (!host_->IsLcdModel(entry.model)) continue;
      std::string target;
      if (plan_.protectMode != kAllUnitsAtOnce) {
        // Positions count LCD units only, as other models were skipped above. With cubeindex {2}
        // and three LCD units, only the second one runs.
        if (!plan_.cubeindex.empty() && !plan_.cubeindex.contains(position++)) continue;
        target = entry.name;
      }
      host_->ApplyUnitOptions(wall_, target, AntiAgingOptions(true));
      if (WaitStopped(plan_.runTime)) {
        // The empty target addresses the whole wall, so units opened earlier in the loop are
        // closed too.
        host_->ApplyUnitOptions(wall_, std::string(), AntiAgingOptions(false));
        break;
      }
      if (plan_.protectMode == kAllUnitsAtOnce) break;
    }
  }
  host_->NotifyHost(kEndNotice);
  finished_ = true;
}

bool WallHasLcdUnit(const CUBE_WALL& wall, const IScreenProtectHost& host) {
  for (const CUBE_ENTRY& entry : wall.entries) {
    if (host.IsLcdModel(entry.model)) return true;
  }
  return false;
}

void StartScreenProtectWorker(std::shared_ptr<IScreenProtectHost> host, CUBE_WALL& wall,
                              std::chrono::milliseconds second) {
  std::lock_guard lock(wall.lock);
  if (wall.protectWorker && !wall.protectWorker->Finished()) return;
  StopScreenProtectWorker(wall);
  if (wall.protectSchedule == nullptr) return;
  wall.protectWorker = std::make_unique<CScreenProtectWorker>(std::move(host), wall, *wall.protectSchedule, second);
}

void StopScreenProtectWorker(CUBE_WALL& wall) {
  std::lock_guard lock(wall.lock);
  if (!wall.protectWorker) return;
  // The wall's lock is held while the thread is joined, so the host calls made in Work must not
  // wait for that lock.
  wall.protectWorker->Stop();
  wall.protectWorker.reset();
}

void ApplyShowModeToWall(IScreenProtectHost& host, CUBE_WALL& wall, const std::string& showModeId) {
  if (!WallHasLcdUnit(wall, host)) return;
  host.ApplyUnitOptions(wall, std::string(), {{kShowModeLoadKey, showModeId}});
}
