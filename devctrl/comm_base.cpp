#include "devctrl/comm_base.h"

#include <utility>

#include "platform/device_action.h"

namespace {

std::string Commands(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " command" : " commands");
}

// The operator action under way on this thread; 0 outside any.
std::uint64_t ActionNow() {
  const platform::DeviceAction* action = platform::DeviceAction::Current();
  return action ? action->Id() : 0;
}

}  // namespace

CCommBase::~CCommBase() { TakeBackFault(); }

void CCommBase::SetDeviceOid(std::string oid) {
  TakeBackFault();
  std::lock_guard lock(toldMutex_);
  deviceOid_ = std::move(oid);
}

void CCommBase::TellNotSent(const std::string& text) {
  std::lock_guard lock(toldMutex_);
  Missed(ActionNow());
  const std::string port = LinkName();
  if (Noted(port, platform::DeviceFault::kWriteFailed)) Tell(port, platform::DeviceFault::kWriteFailed, text);
}

void CCommBase::TellCommandsNotSent(std::size_t count, const std::string& why) {
  std::lock_guard lock(toldMutex_);
  const std::uint64_t action = ActionNow();
  Missed(action);
  const std::string port = LinkName();
  if (!Noted(port, platform::DeviceFault::kWriteFailed)) return;
  if (action == 0 || counted_.action != action || counted_.commands == 0) {
    Tell(port, platform::DeviceFault::kWriteFailed, Commands(count) + " not sent: " + why);
    return;
  }
  // Told once counted: the commands' tellers may hear of their loss only after this (at the end of their switch's
  // pauses), and a command of which a later copy went is not lost.
  counted_.why = why;
  TellCount();
}

void CCommBase::CountCommands(std::uint64_t action, std::size_t count) {
  std::lock_guard lock(toldMutex_);
  if (counted_.action != action) counted_ = {action};
  counted_.commands += count;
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

void CCommBase::TellCount() {
  if (counted_.why.empty() || counted_.notSent == 0) return;
  Tell(LinkName(), platform::DeviceFault::kWriteFailed,
       std::to_string(counted_.notSent) + " of " + Commands(counted_.commands) + " not sent: " + counted_.why);
}

void CCommBase::TellDevice(const std::string& port, platform::DeviceFault fault, std::string detail) {
  std::lock_guard lock(toldMutex_);
  if (!Noted(port, fault)) return;
  Tell(port, fault, std::move(detail));
  if (fault == platform::DeviceFault::kNone) missed_ = false;
}

bool CCommBase::Noted(const std::string& port, platform::DeviceFault fault) {
  if (deviceOid_.empty()) return false;
  if (fault == platform::DeviceFault::kNone) {
    // What the action lost stays told until it is over, for the operator to see.
    if (lostIn_ != 0 && lostIn_ == ActionNow()) return false;
  } else {
    // A fault told now is newer than the count's line.
    counted_.why.clear();
    ++faultsTold_;
  }
  if (!toldPort_.empty() && toldPort_ != port) Tell(toldPort_, platform::DeviceFault::kNoLongerDriven, {});
  toldPort_ = fault == platform::DeviceFault::kNone ? std::string() : port;
  return true;
}

std::uint64_t CCommBase::FaultsTold() {
  std::lock_guard lock(toldMutex_);
  return faultsTold_;
}

void CCommBase::TakeBackFault() {
  std::lock_guard lock(toldMutex_);
  counted_.why.clear();
  if (toldPort_.empty()) return;
  // Nothing is known of the device now: its fault goes without a word of its working.
  Tell(toldPort_, platform::DeviceFault::kNoLongerDriven, {});
  toldPort_.clear();
}

void CCommBase::Tell(const std::string& port, platform::DeviceFault fault, std::string detail) const {
  const bool missed = fault == platform::DeviceFault::kNone && missed_;
  platform::ReportDeviceNotice(
      {platform::DeviceKind::kMatrix, deviceOid_, port, fault, std::move(detail), missed});
}
