#include "platform/device_action.h"

#include <algorithm>

#include "platform/stop_latch.h"

namespace platform {
namespace {
thread_local DeviceAction* currentAction = nullptr;
}

DeviceAction::DeviceAction(Clock::duration time, const StopLatch* stop) : outer_(currentAction), root_(this) {
  if (outer_) {
    root_ = outer_->root_;
  } else {
    time_ = time;
    end_ = Clock::now() + time;
    stop_ = stop ? stop : &ProgramStop();
  }
  currentAction = this;
}

DeviceAction::~DeviceAction() { currentAction = outer_; }

DeviceAction* DeviceAction::Current() { return currentAction ? currentAction->root_ : nullptr; }

bool DeviceAction::StopAsked() const { return root_->stop_->IsSet(); }

bool DeviceAction::Over() const { return StopAsked() || Clock::now() >= root_->end_; }

bool DeviceAction::IsLinkDown(std::string_view link) const { return root_->downLinks_.contains(link); }

void DeviceAction::SetLinkDown(std::string_view link) { root_->downLinks_.emplace(link); }

DeviceAction::Clock::time_point DeviceWaitEnd(DeviceAction::Clock::duration allowance) {
  const auto end = DeviceAction::Clock::now() + allowance;
  const DeviceAction* action = DeviceAction::Current();
  return action ? std::min(end, action->End()) : end;
}

const StopLatch& DeviceStop() {
  const DeviceAction* action = DeviceAction::Current();
  return action ? action->Stop() : ProgramStop();
}

bool DevicePause(DeviceAction::Clock::duration duration) {
  const auto left = DeviceWaitEnd(duration) - DeviceAction::Clock::now();
  if (left <= DeviceAction::Clock::duration::zero()) return !DeviceStop().IsSet();
  return DeviceStop().Pause(left);
}

}  // namespace platform
