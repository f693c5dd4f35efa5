#include "devctrl/comm_base.h"

#include <utility>

CCommBase::~CCommBase() { TakeBackFault(); }

void CCommBase::SetDeviceOid(std::string oid) {
  TakeBackFault();
  std::lock_guard lock(toldMutex_);
  deviceOid_ = std::move(oid);
}

void CCommBase::TellDevice(const std::string& port, platform::DeviceFault fault, std::string detail) {
  std::lock_guard lock(toldMutex_);
  if (deviceOid_.empty()) return;
  if (!toldPort_.empty() && toldPort_ != port) Tell(toldPort_, platform::DeviceFault::kNoLongerDriven, {});
  toldPort_ = fault == platform::DeviceFault::kNone ? std::string() : port;
  if (fault != platform::DeviceFault::kNone) ++faultsTold_;
  Tell(port, fault, std::move(detail));
}

std::uint64_t CCommBase::FaultsTold() {
  std::lock_guard lock(toldMutex_);
  return faultsTold_;
}

void CCommBase::TakeBackFault() {
  std::lock_guard lock(toldMutex_);
  if (toldPort_.empty()) return;
  // Nothing is known of the device now: its fault goes without a word of its working.
  Tell(toldPort_, platform::DeviceFault::kNoLongerDriven, {});
  toldPort_.clear();
}

void CCommBase::Tell(const std::string& port, platform::DeviceFault fault, std::string detail) const {
  platform::ReportDeviceNotice({platform::DeviceKind::kMatrix, deviceOid_, port, fault, std::move(detail)});
}
