#pragma once
// Plays a plan on the walls in an endless cycle on a thread of its own: each scene step applies its scene
// to the scene's wall, each other step waits its milliseconds. Execute and Pause gate the steps (a step
// that has begun, its delay included, runs to its end); Exit ends any wait at once, a step's waits for its
// devices included (as the program's stop ends them), and joins the thread.
// The runner reads the plan only; it reports the index of each step about to run through a callback on
// its own thread.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/scene_records.h"
#include "platform/stop_latch.h"

class IResourceService;
class ISceneService;
class INotifier;

struct PLAN_RUNNER_TIMING {
  // Every wait is multiplied by this; tests play plans faster than the operator would.
  double scale = 1.0;
  // What a scene step takes after its scene is applied.
  std::uint32_t sceneStepMs = 5;
  // A cycle through the plan takes at least this long, so that a plan of scenes without delays does not
  // send the devices a scene every few milliseconds.
  std::uint32_t minCycleMs = 1000;
  // A scene look-up the store could not answer (it was busy, or is not up) is asked again this often, this
  // long apart, before its step is skipped.
  int lookUpRetries = 3;
  std::uint32_t lookUpRetryMs = 200;
};

// A step whose wait is this long waits until the plan stops.
inline constexpr std::uint32_t kEndlessDelayMs = 0xFFFFFFFFu;

class CPlanRunner {
 public:
  using STEP_CALLBACK = std::function<void(std::size_t stepIndex)>;

  // Every reference outlives the runner. Scenes that are not stored or cannot be read (with the store's
  // answer) and failed applications go to the notifier's debug output.
  CPlanRunner(std::shared_ptr<const PLAN_RESOURCE> plan, IResourceService& resources, ISceneService& scenes,
              INotifier& notifier, STEP_CALLBACK onStep, PLAN_RUNNER_TIMING timing = {});
  ~CPlanRunner();  // exits
  CPlanRunner(const CPlanRunner&) = delete;
  CPlanRunner& operator=(const CPlanRunner&) = delete;

  // Execute (true) or Pause (false). The first Execute starts the thread; a start that fails leaves the
  // runner without a thread, and the next Execute tries again. False when the thread could not start.
  bool SetRunning(bool run);
  bool IsRunning() const;
  bool HasThread() const;
  // Stops any wait, joins the thread; the runner cannot run again.
  void Exit();

 private:
  void Run();
  // Waits until run or stop is set; true when the runner should go on.
  bool WaitForRun();
  // Waits on the stop flag; true when stopped. kEndlessDelayMs waits for the stop alone.
  bool WaitStopped(std::uint32_t milliseconds);
  bool WaitStoppedUntil(std::chrono::steady_clock::time_point until);
  void ApplySceneStep(const PLAN_STEP& step);

  const std::shared_ptr<const PLAN_RESOURCE> plan_;
  IResourceService& resources_;
  ISceneService& scenes_;
  INotifier& notifier_;
  const STEP_CALLBACK onStep_;
  const PLAN_RUNNER_TIMING timing_;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool run_ = false;
  bool stop_ = false;
  // What a scene step's devices wait on: set by Exit, and with the program's stop.
  platform::StopLatch devicesStop_{&platform::ProgramStop()};
  std::thread thread_;
};
