/*
 * Keeps one time budget and one stop for the outermost DeviceAction on a thread, in thread-local
 * state that nested scopes, waits and pauses find by themselves. A DeviceWait takes its deadline
 * from what the action has left and charges its real length when destroyed, while pauses charge
 * nothing. Scopes must end on their own thread in reverse order, since each destructor puts the
 * outer one back.
 */
#include "platform/device_action.h"

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

#include "platform/stop_latch.h"

namespace platform {
namespace {
thread_local DeviceAction* currentAction = nullptr;
// Counted up before use, so the first action gets 1; atomic because actions may begin on several
// threads.
std::atomic<std::uint64_t> lastActionId{0};
// The links with sends to look at, of the action under way on this thread.
thread_local std::vector<std::weak_ptr<DeviceSendWatch>> sendWatches;
thread_local const PacedCommand* currentPacing = nullptr;
// What hears the end of the action under way on this thread.
thread_local std::vector<std::function<void()>> endHearers;

// Looks at each watched link (watches may be added meanwhile); whether one sent something once more.
bool LookAtSends(bool actionEnds) {
  bool again = false;
  // Goes by index, since a look may add a watch and so move the vector's storage.
  for (std::size_t i = 0; i < sendWatches.size(); ++i) {
    // Look stands left of the ||, so it runs even when an earlier watch has already sent again.
    if (const auto watch = sendWatches[i].lock()) again = watch->Look(actionEnds) || again;
  }
  return again;
}
}  // namespace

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

DeviceAction::~DeviceAction() {
  if (!outer_) {
    // Set before the looks, so that the waits they make count their allowance from here;
    // currentAction still points to this action meanwhile.
    endBegan_ = Clock::now();
    LookAtSends(true);
    sendWatches.clear();
    // One may be added meanwhile.
    for (std::size_t i = 0; i < endHearers.size(); ++i) std::exchange(endHearers[i], {})();
    endHearers.clear();
  }
  currentAction = outer_;
}

DeviceAction* DeviceAction::Current() { return currentAction ? currentAction->root_ : nullptr; }

DeviceAction::Clock::duration DeviceAction::Left() const {
  // A wait may overrun its end, so spent_ can pass time_: 10200 ms spent of 10000 gives zero.
  return std::max(Clock::duration::zero(), root_->time_ - root_->spent_);
}

bool DeviceAction::StopAsked() const { return root_->stop_->IsSet(); }

bool DeviceAction::Over() const { return StopAsked() || Left() <= Clock::duration::zero(); }

bool DeviceAction::IsLinkDown(std::string_view link) const { return root_->downLinks_.contains(link); }

void DeviceAction::SetLinkDown(std::string_view link) { root_->downLinks_.emplace(link); }

DeviceWait::DeviceWait(Clock::duration allowance)
    : action_(DeviceAction::Current()), start_(Clock::now()), end_(start_ + allowance) {
  if (!action_) return;
  // With an allowance of 3 s, a wait that starts 2 s after the end began has 1 s left.
  if (const auto endBegan = action_->EndBegan()) end_ = *endBegan + allowance;
  CutToAction();
}

DeviceWait::DeviceWait(Clock::duration allowance, Clock::time_point began)
    : action_(DeviceAction::Current()), start_(Clock::now()), end_(began + allowance) {
  CutToAction();
}

void DeviceWait::CutToAction() {
  // With 2000 ms allowed and 1500 left, the wait ends after 1500 and counts as cut; when both are
  // equal it does not, and a timeout is then the link's own.
  if (action_ && start_ + action_->Left() < end_) {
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

bool DevicePause(DeviceAction::Clock::duration duration) {
  // What was sent again after the pause gets the pause too.
  do {
    if (!DeviceStop().Pause(duration)) return false;
  } while (currentAction && LookAtSends(false));
  return true;
}

bool DeviceCommandPause(DeviceAction::Clock::duration duration) {
  if (!DeviceStop().Pause(duration)) return false;
  // The stop is asked about again only after a repeated send, whose own pause it may have cut
  // short.
  return !currentAction || !LookAtSends(false) || !DeviceStop().IsSet();
}

PacedCommand::PacedCommand(COMMAND_PACING pacing) : outer_(currentPacing), pacing_(std::move(pacing)) {
  currentPacing = this;
}

PacedCommand::~PacedCommand() { currentPacing = outer_; }

// The copy still shares switchPausesLeft, so what is charged through it counts for the same
// switch.
COMMAND_PACING PacedCommand::Current() { return currentPacing ? currentPacing->pacing_ : COMMAND_PACING{}; }

FAILED_WAIT JudgeFailedWait(const LINK_RESULT& result, const DeviceWait& wait, std::string_view link) {
  switch (result.status) {
    case LINK_STATUS::kOk: return {};
    case LINK_STATUS::kStopped: return {result.count > 0, false};
    case LINK_STATUS::kTimeout:
      if (wait.CutByAction()) return {true, false};
      if (DeviceAction* action = DeviceAction::Current()) action->SetLinkDown(link);
      return {true, true};
    case LINK_STATUS::kClosed:
    case LINK_STATUS::kSystemError: break;
  }
  return {true, true};
}

void AtDeviceActionEnd(std::function<void()> ended) {
  if (currentAction && ended) endHearers.push_back(std::move(ended));
}

void WatchDeviceSends(const std::shared_ptr<DeviceSendWatch>& watch) {
  if (!currentAction || !watch) return;
  for (const auto& known : sendWatches) {
    // Neither ordered before the other means the same owner, which holds for an expired watch too,
    // where lock() would give null.
    if (!known.owner_before(watch) && !watch.owner_before(known)) return;
  }
  sendWatches.push_back(watch);
}

}  // namespace platform
