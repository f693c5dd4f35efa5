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
  ReportDeviceNotice(notice.kind, notice.oid, notice.port, notice.fault, notice.detail, notice.missedCommands,
                     notice.detailZh);
}

void ReportDeviceNotice(DeviceKind kind, std::string_view oid, std::string_view port, DeviceFault fault,
                        std::string_view detail, bool missedCommands, std::string_view detailZh) {
  DeviceNotices& notices = TheDeviceNotices();
  std::lock_guard lock(notices.mutex);
  const auto known = notices.faults.find(DeviceKeyView{kind, oid, port});
  const bool clears = fault == DeviceFault::kNone || fault == DeviceFault::kNoLongerDriven;
  if (clears && known == notices.faults.end()) return;
  // The key holds the kind, OID and port: the notice is the same when its fault and detail are.
  if (!clears && known != notices.faults.end() && known->second.fault == fault && known->second.detail == detail) {
    return;
  }
  // A matrix that works again after commands meant for it were lost keeps its line, which says what to do, until
  // its next fault or until it is no longer driven: working on says nothing new.
  const bool keepsLine = fault == DeviceFault::kNone && missedCommands;
  if (fault == DeviceFault::kNone && known->second.fault == DeviceFault::kNone) return;
  // Words that read alike in both languages (a path) are held once.
  DEVICE_NOTICE notice{kind, std::string(oid), std::string(port), fault, std::string(detail), missedCommands,
                       std::string(detailZh == detail ? std::string_view() : detailZh)};
  const DEVICE_NOTICE* told = &notice;
  if (clears && !keepsLine) {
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

const DEVICE_FAULT_WORDS& FaultWords(DeviceFault fault) {
  static const DEVICE_FAULT_WORDS kNothing;
  static const DEVICE_FAULT_WORDS kPortMissing{{"the serial port does not exist", "串口不存在"}, true, true};
  static const DEVICE_FAULT_WORDS kCannotOpen{{"the serial port cannot be opened", "串口无法打开"}, true, true};
  static const DEVICE_FAULT_WORDS kHungUp{{"the serial line hung up", "串口线路已断开"}, true, true};
  static const DEVICE_FAULT_WORDS kCannotConnect{{"no connection", "无法连接"}, true, true};
  static const DEVICE_FAULT_WORDS kWriteFailed{{"sending failed", "发送失败"}, true, false};
  static const DEVICE_FAULT_WORDS kNotApplied{
      {"not applied in full: windows did not open", "未能全部应用，有窗口未打开"}, false, false};
  static const DEVICE_FAULT_WORDS kScriptNotUsed{{"the switch script cannot be used", "切换脚本不可用"}, false, false};
  static const DEVICE_FAULT_WORDS kScriptFailed{{"the switch script failed", "切换脚本运行失败"}, false, false};
  switch (fault) {
    case DeviceFault::kNone:
    case DeviceFault::kNoLongerDriven: break;
    case DeviceFault::kPortMissing: return kPortMissing;
    case DeviceFault::kCannotOpen: return kCannotOpen;
    case DeviceFault::kHungUp: return kHungUp;
    case DeviceFault::kCannotConnect: return kCannotConnect;
    case DeviceFault::kWriteFailed: return kWriteFailed;
    case DeviceFault::kNotApplied: return kNotApplied;
    case DeviceFault::kScriptNotUsed: return kScriptNotUsed;
    case DeviceFault::kScriptFailed: return kScriptFailed;
  }
  return kNothing;
}

WORDS LossReason(DeviceFault fault, const WORDS& detail) {
  const DEVICE_FAULT_WORDS& words = FaultWords(fault);
  if (!words.namesLoss) return detail;
  if (detail.empty()) return words.words;
  return words.words + WORDS{" (" + detail.en + ")", "（" + detail.zh + "）"};
}

DeviceFault SerialOpenFault(int error) {
  const bool missing = error == ENOENT || error == ENODEV || error == ENXIO;
  return missing ? DeviceFault::kPortMissing : DeviceFault::kCannotOpen;
}

}  // namespace platform
