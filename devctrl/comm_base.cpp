#include "devctrl/comm_base.h"

#include <utility>

#include "platform/device_action.h"

namespace {

using platform::DeviceFault;
using platform::WORDS;

// The operator action under way on this thread; 0 outside any.
std::uint64_t ActionNow() {
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  return action ? action->Id() : 0;
}

}  // namespace

CCommBase::CCommBase() : actionEnd_(std::make_shared<ACTION_END>()) { actionEnd_->port = this; }

CCommBase::~CCommBase() {
  {
    std::lock_guard lock(actionEnd_->mutex);
    actionEnd_->port = nullptr;
  }
  TakeBackFault();
  // The device is no longer driven through the port: its line that says it works again goes too.
  std::lock_guard lock(toldMutex_);
  if (!worksPort_.empty()) Report(std::exchange(worksPort_, {}), DeviceFault::kNoLongerDriven, {});
}

void CCommBase::WithdrawOtherLinks() {
  std::lock_guard lock(toldMutex_);
  if (!worksPort_.empty() && worksPort_ != LinkName()) Report(std::exchange(worksPort_, {}), DeviceFault::kNoLongerDriven, {});
}

void CCommBase::SetDeviceOid(std::string oid) {
  {
    std::lock_guard lock(toldMutex_);
    // The same device, its record changed: what the action under way lost of its commands is still its own.
    if (held_ && oid == deviceOid_) return;
  }
  TakeBackFault();
  std::lock_guard lock(toldMutex_);
  deviceOid_ = std::move(oid);
}

void CCommBase::TellSwitchNotSent(const WORDS& what, const WORDS& why) {
  std::lock_guard lock(toldMutex_);
  if (!Noted(LinkName(), DeviceFault::kWriteFailed)) return;
  Lose(ActionNow(), {.switchesNotSent = 1, .switchWord = what, .why = why});
}

void CCommBase::TellCommandsNotSent(std::size_t count, const WORDS& why) {
  std::lock_guard lock(toldMutex_);
  if (!Noted(LinkName(), DeviceFault::kWriteFailed)) return;
  // An action that counts its commands hears of their loss from their tellers, which may hear only after this (at
  // the end of their switch's pauses); a command of which a later copy went is not lost.
  const std::uint64_t action = ActionNow();
  Lose(action, {.notSent = loss_.Counts(action) ? 0 : count, .why = why});
}

void CCommBase::CountCommands(std::uint64_t action, std::size_t count) {
  std::lock_guard lock(toldMutex_);
  Lose(action, {.commands = count});
}

void CCommBase::CountNotSent(std::uint64_t action, std::size_t count) {
  std::lock_guard lock(toldMutex_);
  if (count == 0 || loss_.Action() != action) return;
  Lose(action, {.notSent = count});
}

bool CCommBase::Lose(std::uint64_t action, const LOSS_NOTE& note) {
  loss_.Note(action, note);
  const WORDS line = loss_.Line();
  if (deviceOid_.empty() || line.empty()) return false;
  // Whatever was lost, commands or whole switches, the windows opened meanwhile may show their old input: the
  // device's working again says what to do.
  missed_ = true;
  lostIn_ = action;
  const std::string port = LinkName();
  MoveLine(port, true);
  Tell(port, DeviceFault::kWriteFailed, line);
  return true;
}

void CCommBase::TellDevice(const std::string& port, DeviceFault fault, const WORDS& detail) {
  std::lock_guard lock(toldMutex_);
  if (!Noted(port, fault)) return;
  if (fault == DeviceFault::kNone) {
    Tell(port, fault, detail);
    missed_ = false;
    return;
  }
  // The newest reason for what the action lost, before and after.
  if (const std::uint64_t action = ActionNow(); action != 0 && Lose(action, {.why = platform::LossReason(fault, detail)})) {
    return;
  }
  Tell(port, fault, detail);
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
  loss_.ForgetReason();
  held_.reset();
  if (toldPort_.empty()) return;
  // Nothing is known of the device now: its fault goes without a word of its working.
  Report(toldPort_, DeviceFault::kNoLongerDriven, {});
  toldPort_.clear();
}

void CCommBase::Tell(const std::string& port, DeviceFault fault, WORDS detail) {
  const bool ends = fault == DeviceFault::kNone || fault == DeviceFault::kNoLongerDriven;
  const std::uint64_t action = ends ? 0 : ActionNow();
  if (action == 0) {
    held_.reset();
    Report(port, fault, detail);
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
  Report(notice.port, notice.fault, notice.detail);
}

void CCommBase::Report(const std::string& port, DeviceFault fault, const WORDS& detail) {
  const bool missed = fault == DeviceFault::kNone && missed_;
  if (missed) worksPort_ = port;
  platform::ReportDeviceNotice(platform::DeviceKind::kMatrix, deviceOid_, port, fault, detail.en, missed, detail.zh);
}
