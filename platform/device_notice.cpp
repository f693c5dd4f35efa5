#include "platform/device_notice.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <system_error>
#include <tuple>

namespace platform {
namespace {

using DeviceKey = std::tuple<DeviceKind, std::string, std::string>;

struct DeviceNotices {
  std::mutex mutex;
  std::map<DeviceKey, DEVICE_NOTICE> faults;
  DeviceNoticeListener listener;
};

DeviceNotices& TheDeviceNotices() {
  static DeviceNotices notices;
  return notices;
}

}  // namespace

void ReportDeviceNotice(const DEVICE_NOTICE& notice) {
  DeviceNotices& notices = TheDeviceNotices();
  std::lock_guard lock(notices.mutex);
  const DeviceKey key{notice.kind, notice.oid, notice.port};
  const auto known = notices.faults.find(key);
  if (notice.fault == DeviceFault::kNone || notice.fault == DeviceFault::kNoLongerDriven) {
    if (known == notices.faults.end()) return;
    notices.faults.erase(known);
  } else {
    if (known != notices.faults.end() && known->second == notice) return;
    notices.faults[key] = notice;
  }
  if (notices.listener) notices.listener(notice);
}

void SetDeviceNoticeListener(DeviceNoticeListener listener) {
  DeviceNotices& notices = TheDeviceNotices();
  std::lock_guard lock(notices.mutex);
  notices.listener = std::move(listener);
  if (!notices.listener) return;
  for (const auto& [key, fault] : notices.faults) notices.listener(fault);
}

std::string ErrorText(int error) { return std::error_code(error, std::generic_category()).message(); }

DeviceFault SerialOpenFault(int error) {
  const bool missing = error == ENOENT || error == ENODEV || error == ENXIO;
  return missing ? DeviceFault::kPortMissing : DeviceFault::kCannotOpen;
}

}  // namespace platform
