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
  if (!toldPort_.empty() && toldPort_ != port) {
    platform::ReportDeviceNotice({platform::DeviceKind::kMatrix, deviceOid_, toldPort_, platform::DeviceFault::kNone, {}});
  }
  toldPort_ = fault == platform::DeviceFault::kNone ? std::string() : port;
  platform::ReportDeviceNotice({platform::DeviceKind::kMatrix, deviceOid_, port, fault, std::move(detail)});
}

void CCommBase::TakeBackFault() {
  std::lock_guard lock(toldMutex_);
  if (toldPort_.empty()) return;
  platform::ReportDeviceNotice({platform::DeviceKind::kMatrix, deviceOid_, toldPort_, platform::DeviceFault::kNone, {}});
  toldPort_.clear();
}
