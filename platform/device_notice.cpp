#include "platform/device_notice.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <string_view>
#include <system_error>
#include <tuple>

namespace platform {
namespace {

using DeviceKey = std::tuple<DeviceKind, std::string, std::string>;
using DeviceKeyView = std::tuple<DeviceKind, std::string_view, std::string_view>;

// Compares keys and views of keys alike, as views: one tuple type on both sides.
struct DeviceKeyLess {
  using is_transparent = void;
  template <typename Left, typename Right>
  bool operator()(const Left& left, const Right& right) const {
    return View(left) < View(right);
  }
  template <typename Key>
  static DeviceKeyView View(const Key& key) {
    return {std::get<0>(key), std::get<1>(key), std::get<2>(key)};
  }
};

struct DeviceNotices {
  std::mutex mutex;
  // Looked up by views of a notice's texts: an OID or model may hold megabytes, and most notices change
  // nothing.
  std::map<DeviceKey, DEVICE_NOTICE, DeviceKeyLess> faults;
  DeviceNoticeListener listener;
};

DeviceNotices& TheDeviceNotices() {
  static DeviceNotices notices;
  return notices;
}

}  // namespace

void ReportDeviceNotice(const DEVICE_NOTICE& notice) {
  ReportDeviceNotice(notice.kind, notice.oid, notice.port, notice.fault, notice.detail, notice.missedCommands);
}

void ReportDeviceNotice(DeviceKind kind, std::string_view oid, std::string_view port, DeviceFault fault,
                        std::string_view detail, bool missedCommands) {
  DeviceNotices& notices = TheDeviceNotices();
  std::lock_guard lock(notices.mutex);
  const auto known = notices.faults.find(DeviceKeyView{kind, oid, port});
  const bool clears = fault == DeviceFault::kNone || fault == DeviceFault::kNoLongerDriven;
  if (clears && known == notices.faults.end()) return;
  // The key holds the kind, OID and port: the notice is the same when its fault and detail are.
  if (!clears && known != notices.faults.end() && known->second.fault == fault && known->second.detail == detail) {
    return;
  }
  DEVICE_NOTICE notice{kind, std::string(oid), std::string(port), fault, std::string(detail), missedCommands};
  const DEVICE_NOTICE* told = &notice;
  if (clears) {
    notices.faults.erase(known);
  } else if (known == notices.faults.end()) {
    DeviceKey key{kind, notice.oid, notice.port};
    told = &notices.faults.emplace(std::move(key), std::move(notice)).first->second;
  } else {
    known->second = std::move(notice);
    told = &known->second;
  }
  if (notices.listener) notices.listener(*told);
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
