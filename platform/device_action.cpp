#include "platform/device_action.h"

#include <algorithm>
#include <atomic>

#include "platform/stop_latch.h"

namespace platform {
namespace {
thread_local DeviceAction* currentAction = nullptr;
std::atomic<std::uint64_t> lastActionId{0};
}

DeviceAction::DeviceAction(Clock::duration time, const StopLatch* stop) : outer_(currentAction), root_(this) {
  if (outer_) {
    root_ = outer_->root_;
  } else {
    id_ = ++lastActionId;
    time_ = time;
    stop_ = stop ? stop : &ProgramStop();
  }
  currentAction = this;
}

DeviceAction::~DeviceAction() { currentAction = outer_; }

DeviceAction* DeviceAction::Current() { return currentAction ? currentAction->root_ : nullptr; }

DeviceAction::Clock::duration DeviceAction::Left() const {
  return std::max(Clock::duration::zero(), root_->time_ - root_->spent_);
}

bool DeviceAction::StopAsked() const { return root_->stop_->IsSet(); }

bool DeviceAction::Over() const { return StopAsked() || Left() <= Clock::duration::zero(); }

bool DeviceAction::IsLinkDown(std::string_view link) const { return root_->downLinks_.contains(link); }

void DeviceAction::SetLinkDown(std::string_view link) { root_->downLinks_.emplace(link); }

DeviceWait::DeviceWait(Clock::duration allowance)
    : action_(DeviceAction::Current()), start_(Clock::now()), end_(start_ + allowance) {
  if (action_ && action_->Left() < allowance) {
    end_ = start_ + action_->Left();
    cutByAction_ = true;
  }
}

DeviceWait::~DeviceWait() {
  if (action_) action_->Charge(Clock::now() - start_);
}

const StopLatch& DeviceStop() {
  const DeviceAction* action = DeviceAction::Current();
  return action ? action->Stop() : ProgramStop();
}

bool DevicePause(DeviceAction::Clock::duration duration) { return DeviceStop().Pause(duration); }

}  // namespace platform
