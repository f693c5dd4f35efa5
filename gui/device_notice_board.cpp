#include "gui/device_notice_board.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/shown_name.h"
#include "gui/ui_text.h"

namespace {

UI_TEXT_PAIR KindWord(platform::DeviceKind kind) {
  switch (kind) {
    case platform::DeviceKind::kWall: return {"拼接墙", "Wall"};
    case platform::DeviceKind::kMatrix: return {"矩阵", "Matrix"};
    case platform::DeviceKind::kScene: return {"场景", "Scene"};
    case platform::DeviceKind::kMatrixModel: return {"矩阵型号", "Matrix model"};
  }
  return {"", ""};
}

UI_TEXT_PAIR ReasonOf(platform::DeviceKind kind, platform::DeviceFault fault) {
  switch (fault) {
    case platform::DeviceFault::kNone:
      if (kind == platform::DeviceKind::kScene) return {"已全部应用", "applied in full"};
      if (kind == platform::DeviceKind::kMatrixModel) return {"切换脚本可用", "the switch script works"};
      return {"已恢复正常", "works again"};
    case platform::DeviceFault::kNoLongerDriven: break;  // Apply makes no line of it
    case platform::DeviceFault::kPortMissing: return {"串口不存在", "the serial port does not exist"};
    case platform::DeviceFault::kCannotOpen: return {"串口无法打开", "the serial port cannot be opened"};
    case platform::DeviceFault::kHungUp: return {"串口线路已断开", "the serial line hung up"};
    case platform::DeviceFault::kCannotConnect: return {"无法连接", "cannot connect"};
    case platform::DeviceFault::kWriteFailed: return {"发送失败", "sending failed"};
    case platform::DeviceFault::kNotApplied: return {"未能全部应用，有窗口未打开", "not applied in full: windows did not open"};
    case platform::DeviceFault::kScriptNotUsed: return {"切换脚本不可用", "the switch script cannot be used"};
    case platform::DeviceFault::kScriptFailed: return {"切换脚本运行失败", "the switch script failed"};
  }
  return {"", ""};
}

// A fault of the device's own link, the likeliest cause of the other lines: a scene's windows do not open
// while its wall's serial line is down.
bool IsLinkDown(platform::DeviceFault fault) {
  switch (fault) {
    case platform::DeviceFault::kPortMissing:
    case platform::DeviceFault::kCannotOpen:
    case platform::DeviceFault::kHungUp:
    case platform::DeviceFault::kCannotConnect:
    case platform::DeviceFault::kWriteFailed: return true;
    default: return false;
  }
}

}  // namespace

std::string DeviceNoticeLine(const platform::DEVICE_NOTICE& notice, const std::string& name,
                             const std::string& language) {
  std::string line = std::string(PickUiText(KindWord(notice.kind), language)) + " " + name;
  if (!notice.port.empty()) line += " (" + notice.port + ")";
  line += std::string(": ") + PickUiText(ReasonOf(notice.kind, notice.fault), language);
  if (!notice.detail.empty()) line += " (" + notice.detail + ")";
  if (notice.fault == platform::DeviceFault::kNone && notice.missedCommands) {
    line += PickUiText({"；故障期间打开的窗口可能仍显示原输入，请重新执行场景或重新拖放信号",
                        "; windows opened while it failed may still show the old input: recall the scene or drop "
                        "again"},
                       language);
  }
  return line;
}

CDeviceNoticeBoard::CDeviceNoticeBoard(std::string language, NameOf nameOf, QWidget* parent)
    : QLabel(parent), language_(std::move(language)), nameOf_(std::move(nameOf)) {
  setObjectName("deviceNotice");
  setTextFormat(Qt::PlainText);
  setStyleSheet("QLabel { color: #b00000; }");
  hide();
}

std::string CDeviceNoticeBoard::Apply(const platform::DEVICE_NOTICE& notice) {
  const DeviceKey key{notice.kind, notice.oid, notice.port};
  const auto shown = lines_.find(key);
  if (notice.fault == platform::DeviceFault::kNoLongerDriven) {
    if (shown != lines_.end()) lines_.erase(shown);
    ShowLines();
    return {};
  }
  std::string name = nameOf_ ? nameOf_(notice.kind, notice.oid) : std::string();
  // A device that works again just as the store closes (at shut-down) is still named as its fault was.
  if (name.empty() && shown != lines_.end()) name = shown->second.name;
  if (name.empty()) name = ShownName(notice.oid);
  std::string line = DeviceNoticeLine(notice, name, language_);
  if (notice.fault == platform::DeviceFault::kNone && !notice.missedCommands) {
    if (shown != lines_.end()) lines_.erase(shown);
  } else {
    // A matrix that works again after commands meant for it were lost keeps its line, saying what to do: the
    // windows opened meanwhile may still show the old input, and the window is where the operator looks.
    lines_[key] = {name, line, IsLinkDown(notice.fault)};
  }
  ShowLines();
  return line;
}

std::vector<const CDeviceNoticeBoard::SHOWN*> CDeviceNoticeBoard::InOrder() const {
  std::vector<const SHOWN*> shown;
  for (const auto& [key, device] : lines_) shown.push_back(&device);
  std::stable_partition(shown.begin(), shown.end(), [](const SHOWN* device) { return device->linkDown; });
  return shown;
}

std::vector<std::string> CDeviceNoticeBoard::Lines() const {
  std::vector<std::string> lines;
  for (const SHOWN* device : InOrder()) lines.push_back(device->line);
  return lines;
}

std::optional<int> CDeviceNoticeBoard::LineToKeepInView(const std::string& told) const {
  const std::vector<const SHOWN*> shown = InOrder();
  const auto at = std::find_if(shown.begin(), shown.end(), [&](const SHOWN* device) { return device->line == told; });
  if (at == shown.end()) return std::nullopt;
  if (!(*at)->linkDown && shown.front()->linkDown) return 0;
  return static_cast<int>(at - shown.begin());
}

void CDeviceNoticeBoard::ShowLines() {
  QStringList shown;
  for (const SHOWN* device : InOrder()) shown << QString::fromStdString(device->line);
  setText(shown.join('\n'));
  setVisible(!lines_.empty());
}
