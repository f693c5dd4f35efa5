/*
 * Turns the library's pauses into calls of a replaceable hook: the setter stores it under a lock
 * and installs or removes the forwarding function, which looks the hook up at each pause.
 */
#include "main_road_unit_pauses.h"

#include <mutex>

#include "unitlib/cube_library.h"

namespace {

// The library takes a plain function; it reaches the hook through this one slot.
std::mutex& MainRoadHookLock() {
  static std::mutex lock;
  return lock;
}
std::function<void(std::chrono::milliseconds)>& MainRoadHook() {
  static std::function<void(std::chrono::milliseconds)> hook;
  return hook;
}

void MainRoadHookedPause(std::chrono::milliseconds duration) {
  // Copied under the lock but called after its release, so the hook may replace itself without
  // deadlock.
  std::function<void(std::chrono::milliseconds)> hook;
  {
    std::lock_guard lock(MainRoadHookLock());
    hook = MainRoadHook();
  }
  if (hook) hook(duration);
}

}  // namespace

void MainRoadSetUnitPauseHook(std::function<void(std::chrono::milliseconds)> hook) {
  // Read before the move below empties the parameter.
  const bool hooked = static_cast<bool>(hook);
  {
    std::lock_guard lock(MainRoadHookLock());
    MainRoadHook() = std::move(hook);
  }
  CCubeLibrary::Instance().SetPauseRoutine(hooked ? MainRoadHookedPause : nullptr);
}
