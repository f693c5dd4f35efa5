/*
 * Plays a plan's steps in turn on a worker thread, which other threads steer through two flags,
 * run_ and stop_, guarded by mutex_ and announced through changed_. The loop looks at run_ just
 * before a step begins, so a pause takes hold between steps, while stop_ ends the waits
 * themselves. Once set, stop_ is never cleared. The callback and the scene's application run
 * without mutex_ held, so SetRunning and Exit can take it meanwhile.
 */
#include "gui/dialogs/plan_runner.h"

#include <cstdio>

#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/dialogs/dialog_services.h"
#include "gui/dialogs/scene_apply.h"
#include "platform/device_action.h"
#include "platform/thread_start.h"

namespace {

using PlanClock = std::chrono::steady_clock;

// The product is a double, so fractions of a millisecond survive until the cast to clock ticks: 5
// ms at a scale of 0.1 gives 0.5 ms, not 0.
PlanClock::duration ScaledWait(std::uint32_t milliseconds, double scale) {
  return std::chrono::duration_cast<PlanClock::duration>(std::chrono::duration<double, std::milli>(milliseconds * scale));
}

}  // namespace

CPlanRunner::CPlanRunner(std::shared_ptr<const PLAN_RESOURCE> plan, IResourceService& resources,
                         ISceneService& scenes, INotifier& notifier, STEP_CALLBACK onStep, PLAN_RUNNER_TIMING timing)
    : plan_(std::move(plan)),
      resources_(resources),
      scenes_(scenes),
      notifier_(notifier),
      onStep_(std::move(onStep)),
      timing_(timing) {}

CPlanRunner::~CPlanRunner() { Exit(); }

bool CPlanRunner::SetRunning(bool run) {
  std::unique_lock lock(mutex_);
  if (stop_) return false;
  run_ = run;
  changed_.notify_all();
  if (!run || thread_.joinable()) return true;
  return platform::StartThread(thread_, [this] { Run(); }, platform::WORDS{"the plan's runner", "预案的执行"});
}

bool CPlanRunner::IsRunning() const {
  std::lock_guard lock(mutex_);
  return run_;
}

bool CPlanRunner::HasThread() const {
  std::lock_guard lock(mutex_);
  return thread_.joinable();
}

// The thread is moved out under the lock but joined after it is released: the worker needs mutex_
// to see stop_, so joining with it held would deadlock. A second call, such as the destructor's,
// finds nothing to join. Must not be called from the step callback, where the thread would join
// itself.
void CPlanRunner::Exit() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    run_ = false;
    stop_ = true;
    devicesStop_.Set();
    changed_.notify_all();
    thread = std::move(thread_);
  }
  if (thread.joinable()) thread.join();
}

bool CPlanRunner::WaitForRun() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return run_ || stop_; });
  return !stop_;
}

bool CPlanRunner::WaitStopped(std::uint32_t milliseconds) {
  // Tested before scaling, which would turn the endless value into a long but finite wait.
  if (milliseconds == kEndlessDelayMs) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stop_; });
    return true;
  }
  return WaitStoppedUntil(PlanClock::now() + ScaledWait(milliseconds, timing_.scale));
}

bool CPlanRunner::WaitStoppedUntil(PlanClock::time_point until) {
  std::unique_lock lock(mutex_);
  // Returns the value of stop_ even on a timeout; a deadline already past returns without
  // sleeping.
  return changed_.wait_until(lock, until, [this] { return stop_; });
}

void CPlanRunner::ApplySceneStep(const PLAN_STEP& step) {
  LORQ_RESOURCE_PTR found;
  RESULT_PAIR result = resources_.LookUpResource(restype::kScene, step.target, found);
  // "Not stored" is a final answer and is not asked again. With the default timing, other failures
  // lead to at most four look-ups, 200 ms apart.
  for (int retry = 0; result.Failed() && result != kLookUpNotStored && retry < timing_.lookUpRetries; ++retry) {
    if (WaitStopped(timing_.lookUpRetryMs)) return;
    result = resources_.LookUpResource(restype::kScene, step.target, found);
  }
  const auto scene = RecordCast<MODE_RESOURCE>(found);
  if (result.Failed() && result != kLookUpNotStored) {
    char answer[40];
    std::snprintf(answer, sizeof answer, "{0x%X, 0x%X}", result.code, result.module);
    notifier_.DebugOutput("\nPlan \"" + ShownName(plan_->name) + "\": scene " + ShownName(step.target) + " could not be read, the store answered " +
                          answer + "; skipped.\n");
    return;
  }
  if (!scene) {
    notifier_.DebugOutput("\nPlan \"" + ShownName(plan_->name) + "\": scene " + ShownName(step.target) + " is not stored; skipped.\n");
    return;
  }
  // The step is one operator action, which Exit ends as the program's stop does.
  const platform::DeviceAction action(platform::kDeviceActionTime, &devicesStop_);
  ApplySceneAndReport(scenes_, notifier_, *scene);
}

void CPlanRunner::Run() {
  const std::vector<PLAN_STEP>& steps = plan_->sequence;
  // The ended thread stays joinable, so a later SetRunning does not start another for an empty
  // plan.
  if (steps.empty()) return;
  std::size_t index = 0;
  PlanClock::time_point cycleStart = PlanClock::now();
  for (;;) {
    if (!WaitForRun()) return;
    // Taken after the wait for run_, so a pause before the first step does not count towards the
    // cycle's minimum time; a pause later in the cycle does.
    if (index == 0) cycleStart = PlanClock::now();
    if (onStep_) onStep_(index);
    const PLAN_STEP& step = steps[index];
    std::uint32_t wait = static_cast<std::uint32_t>(step.milliseconds);
    if (step.action == planaction::kApplyMode) {
      ApplySceneStep(step);
      wait = timing_.sceneStepMs;
    }
    if (WaitStopped(wait)) return;
    if (++index == steps.size()) {
      index = 0;
      // Waits only for what is left of the minimum: a cycle that took 300 ms of 1000 waits 700
      // more, a longer one goes on at once.
      if (WaitStoppedUntil(cycleStart + ScaledWait(timing_.minCycleMs, timing_.scale))) return;
    }
  }
}
