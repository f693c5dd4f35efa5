#include "devctrl/comm_base.h"

#include <utility>

#include "platform/device_action.h"

namespace {

using platform::DeviceFault;

std::string Commands(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " command" : " commands");
}

// The operator action under way on this thread; 0 outside any.
std::uint64_t ActionNow() {
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  return action ? action->Id() : 0;
}

// A link's fault as the reason of the commands it lost: "no connection (Connection refused)".
std::string LossReason(DeviceFault fault, const std::string& detail) {
  const char* what = "";
  switch (fault) {
    case DeviceFault::kCannotConnect: what = "no connection"; break;
    case DeviceFault::kPortMissing: what = "the serial port does not exist"; break;
    case DeviceFault::kCannotOpen: what = "the serial port cannot be opened"; break;
    case DeviceFault::kHungUp: what = "the serial line hung up"; break;
    default: return detail;
  }
  return detail.empty() ? std::string(what) : what + (" (" + detail + ")");
}

}  // namespace

CCommBase::CCommBase() : actionEnd_(std::make_shared<ACTION_END>()) { actionEnd_->port = this; }

CCommBase::~CCommBase() {
  {
    std::lock_guard lock(actionEnd_->mutex);
    actionEnd_->port = nullptr;
  }
  TakeBackFault();
}

void CCommBase::SetDeviceOid(std::string oid) {
  TakeBackFault();
  std::lock_guard lock(toldMutex_);
  deviceOid_ = std::move(oid);
}

void CCommBase::TellSwitchNotSent(const std::string& what, const std::string& why) {
  std::lock_guard lock(toldMutex_);
  const std::uint64_t action = ActionNow();
  const std::string port = LinkName();
  if (!Noted(port, DeviceFault::kWriteFailed)) return;
  if (action == 0) {
    Missed(0);
    Tell(port, DeviceFault::kWriteFailed, what + " was not sent: " + why);
    return;
  }
  ACTION_COUNT& count = CountFor(action);
  ++count.switchesNotSent;
  count.switchWord = what;
  count.why = why;
  TellCount();
}

void CCommBase::TellCommandsNotSent(std::size_t count, const std::string& why) {
  std::lock_guard lock(toldMutex_);
  const std::uint64_t action = ActionNow();
  const std::string port = LinkName();
  if (!Noted(port, DeviceFault::kWriteFailed)) return;
  if (action == 0 || counted_.action != action || counted_.commands == 0) {
    Missed(action);
    Tell(port, DeviceFault::kWriteFailed, Commands(count) + " not sent: " + why);
    return;
  }
  // Told once counted: the commands' tellers may hear of their loss only after this (at the end of their switch's
  // pauses), and a command of which a later copy went is not lost.
  counted_.why = why;
  TellCount();
}

void CCommBase::CountCommands(std::uint64_t action, std::size_t count) {
  std::lock_guard lock(toldMutex_);
  CountFor(action).commands += count;
  TellCount();
}

void CCommBase::CountNotSent(std::uint64_t action, std::size_t count) {
  std::lock_guard lock(toldMutex_);
  if (count == 0 || counted_.action != action) return;
  counted_.notSent += count;
  TellCount();
}

void CCommBase::Missed(std::uint64_t action) {
  missed_ = true;
  lostIn_ = action;
}

CCommBase::ACTION_COUNT& CCommBase::CountFor(std::uint64_t action) {
  if (counted_.action != action) counted_ = {action};
  return counted_;
}

bool CCommBase::TellCount() {
  const ACTION_COUNT& count = counted_;
  if (deviceOid_.empty() || count.why.empty() || (count.notSent == 0 && count.switchesNotSent == 0)) return false;
  std::string lost;
  if (count.notSent > 0) lost = std::to_string(count.notSent) + " of " + Commands(count.commands);
  if (count.switchesNotSent > 0) {
    if (!lost.empty()) lost += " and ";
    lost += count.switchesNotSent == 1 ? count.switchWord : std::to_string(count.switchesNotSent) + " switches";
  }
  if (count.notSent == 0) lost += count.switchesNotSent == 1 ? " was" : " were";
  // Whatever was lost, commands or whole switches, the windows opened meanwhile may show their old input.
  Missed(count.action);
  const std::string port = LinkName();
  MoveLine(port, true);
  Tell(port, DeviceFault::kWriteFailed, lost + " not sent: " + count.why);
  return true;
}

void CCommBase::TellDevice(const std::string& port, DeviceFault fault, std::string detail) {
  std::lock_guard lock(toldMutex_);
  if (!Noted(port, fault)) return;
  if (fault == DeviceFault::kNone) {
    Tell(port, fault, std::move(detail));
    missed_ = false;
    return;
  }
  // The newest reason for what the action lost, before and after.
  if (const std::uint64_t action = ActionNow(); action != 0) {
    CountFor(action).why = LossReason(fault, detail);
    if (TellCount()) return;
  }
  Tell(port, fault, std::move(detail));
}

bool CCommBase::Noted(const std::string& port, DeviceFault fault) {
  if (deviceOid_.empty()) return false;
  if (fault == DeviceFault::kNone) {
    // What the action lost stays told until it is over, for the operator to see.
    if (lostIn_ != 0 && lostIn_ == ActionNow()) return false;
  } else {
    ++faultsTold_;
  }
  MoveLine(port, fault != DeviceFault::kNone);
  return true;
}

void CCommBase::MoveLine(const std::string& port, bool fault) {
  if (!toldPort_.empty() && toldPort_ != port) Tell(toldPort_, DeviceFault::kNoLongerDriven, {});
  toldPort_ = fault ? port : std::string();
}

std::uint64_t CCommBase::FaultsTold() {
  std::lock_guard lock(toldMutex_);
  return faultsTold_;
}

void CCommBase::TakeBackFault() {
  std::lock_guard lock(toldMutex_);
  counted_.why.clear();
  held_.reset();
  if (toldPort_.empty()) return;
  // Nothing is known of the device now: its fault goes without a word of its working.
  Report(toldPort_, DeviceFault::kNoLongerDriven, {});
  toldPort_.clear();
}

void CCommBase::Tell(const std::string& port, DeviceFault fault, std::string detail) {
  const bool ends = fault == DeviceFault::kNone || fault == DeviceFault::kNoLongerDriven;
  const std::uint64_t action = ends ? 0 : ActionNow();
  if (action == 0) {
    held_.reset();
    Report(port, fault, std::move(detail));
    return;
  }
  // The action may count more, or find another reason: what it left is told once, at its end.
  held_ = HELD_NOTICE{action, port, fault, std::move(detail)};
  if (std::exchange(endHeardFor_, action) == action) return;
  platform::AtDeviceActionEnd([end = std::weak_ptr(actionEnd_), action] {
    const auto reached = end.lock();
    if (!reached) return;
    std::lock_guard lock(reached->mutex);
    if (reached->port) reached->port->ActionEnded(action);
  });
}

void CCommBase::ActionEnded(std::uint64_t action) {
  std::lock_guard lock(toldMutex_);
  if (!held_ || held_->action != action) return;
  HELD_NOTICE notice = std::move(*held_);
  held_.reset();
  Report(notice.port, notice.fault, std::move(notice.detail));
}

void CCommBase::Report(const std::string& port, DeviceFault fault, std::string detail) const {
  const bool missed = fault == DeviceFault::kNone && missed_;
  platform::ReportDeviceNotice({platform::DeviceKind::kMatrix, deviceOid_, port, fault, std::move(detail), missed});
}
