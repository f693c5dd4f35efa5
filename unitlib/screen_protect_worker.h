#pragma once
// The screen-protection worker of one wall: a thread that warns the host, waits for the start, runs the
// anti-aging program of the wall's LCD units for the plan's run time (all at once, or one unit after another),
// and reports the end. A stop ends any wait at once; a run that is stopped closes the program on every unit
// first. The worker reads a copy of the plan taken when it starts, and takes no library lock.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "unitlib/cube_wall.h"
#include "unitlib/screen_protect_plans.h"

// What the worker and the show mode need of the library.
class IScreenProtectHost {
 public:
  virtual ~IScreenProtectHost() = default;
  // Applies the options to the unit, or to every unit of the wall when unit is empty; the outcome is not used.
  virtual void ApplyUnitOptions(CUBE_WALL& wall, const std::string& unit, const CUBE_TEXT_PAIR_LIST& options) = 0;
  // Sends a notice text to the host as an event of a display unit.
  virtual void NotifyHost(const std::string& notice) = 0;
  // An LCD unit's model: a QEB-LCD model or an 08LCD model.
  virtual bool IsLcdModel(std::string_view model) const = 0;
};

inline constexpr const char* kAdvanceNotice = "AutoScreenProtect_AdvanceNotify";
inline constexpr const char* kEndNotice = "AutoScreenProtect_End";
inline constexpr const char* kShowModeLoadKey = "LCD_PARAM_GROUP_LOAD";

class CScreenProtectWorker {
 public:
  // Starts the thread. second: how long one second of the plan lasts (tests shorten it).
  CScreenProtectWorker(std::shared_ptr<IScreenProtectHost> host, CUBE_WALL& wall, AUTO_SCREEN_PROTECT plan,
                       std::chrono::milliseconds second);
  // Stops the worker and waits for it to end.
  ~CScreenProtectWorker();
  CScreenProtectWorker(const CScreenProtectWorker&) = delete;
  CScreenProtectWorker& operator=(const CScreenProtectWorker&) = delete;

  // Ends the current wait (and every later one) and waits for the thread to end, its close and end notice sent.
  void Stop();
  bool Finished() const { return finished_; }

 private:
  void Work();
  // True when stopped before the time ran out.
  bool WaitStopped(std::uint32_t seconds);
  CUBE_TEXT_PAIR_LIST AntiAgingOptions(bool open) const;

  std::shared_ptr<IScreenProtectHost> host_;
  CUBE_WALL& wall_;
  const AUTO_SCREEN_PROTECT plan_;
  const std::chrono::milliseconds second_;
  std::mutex stopLock_;
  std::condition_variable stopSignal_;
  bool stopped_ = false;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

// At least one unit of the wall is an LCD unit.
bool WallHasLcdUnit(const CUBE_WALL& wall, const IScreenProtectHost& host);
// Under the wall's lock: nothing while the wall's worker still runs; otherwise the finished one is reaped and a
// new worker starts on a copy of the wall's plan (none: nothing starts).
void StartScreenProtectWorker(std::shared_ptr<IScreenProtectHost> host, CUBE_WALL& wall,
                              std::chrono::milliseconds second = std::chrono::seconds(1));
// Under the wall's lock: stops the wall's worker and waits for it to end.
void StopScreenProtectWorker(CUBE_WALL& wall);
// Loads the show mode's parameter group on every unit of a wall that has LCD units.
void ApplyShowModeToWall(IScreenProtectHost& host, CUBE_WALL& wall, const std::string& showModeId);
