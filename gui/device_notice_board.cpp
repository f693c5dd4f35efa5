/*
 * Turns device notices into lines of text and keeps the current ones on a label. Apply is the
 * entry point: it updates lines_, redraws the label and returns the line for the caller to pass
 * on. The label, Lines and LineToKeepInView all take their order from InOrder, so a line's index
 * means the same in each of them.
 */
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

// The reason a line gives: the fault's own words, or for kNone what it means for each kind of device.
std::string ReasonOf(platform::DeviceKind kind, platform::DeviceFault fault, const std::string& language) {
  if (fault != platform::DeviceFault::kNone) {
    const platform::WORDS& words = platform::FaultWords(fault).words;
    return IsChineseInterface(language) ? words.zh : words.en;
  }
  // The default wording serves walls and matrices; scenes and matrix models replace it below.
  UI_TEXT_PAIR works{"已恢复正常", "works again"};
  if (kind == platform::DeviceKind::kScene) works = {"已全部应用", "applied in full"};
  if (kind == platform::DeviceKind::kMatrixModel) works = {"切换脚本可用", "the switch script works"};
  return PickUiText(works, language);
}

}  // namespace

// A wall "main" on port COM3 that recovers gives "Wall main (COM3): works again" in English. An
// empty port or detail drops its brackets too.
std::string DeviceNoticeLine(const platform::DEVICE_NOTICE& notice, const std::string& name,
                             const std::string& language) {
  std::string line = std::string(PickUiText(KindWord(notice.kind), language)) + " " + name;
  if (!notice.port.empty()) line += " (" + notice.port + ")";
  line += ": " + ReasonOf(notice.kind, notice.fault, language);
  // The Chinese detail merely replaces the wording; whether a detail appears at all depends on
  // notice.detail.
  const bool chinese = IsChineseInterface(language) && !notice.detailZh.empty();
  if (!notice.detail.empty()) line += " (" + (chinese ? notice.detailZh : notice.detail) + ")";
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
  // Names and details come from outside, so characters that look like markup must be shown as they
  // are.
  setTextFormat(Qt::PlainText);
  setStyleSheet("QLabel { color: #b00000; }");
  hide();
}

std::string CDeviceNoticeBoard::Apply(const platform::DEVICE_NOTICE& notice) {
  // The port is part of the key, so one device with faults on two ports has two lines, and a
  // recovery has to name the same port to clear its line.
  const DeviceKey key{notice.kind, notice.oid, notice.port};
  const auto shown = lines_.find(key);
  // Handled before the name is looked up, since no line is made for it.
  if (notice.fault == platform::DeviceFault::kNoLongerDriven) {
    if (shown != lines_.end()) lines_.erase(shown);
    ShowLines();
    return {};
  }
  std::string name = nameOf_ ? nameOf_(notice.kind, notice.oid) : std::string();
  // A device that works again just as the store closes (at shut-down) is still named as its fault was.
  if (name.empty() && shown != lines_.end()) name = shown->second.name;
  // Last resort when there is neither a record nor an earlier line: the OID stands in for the
  // name.
  if (name.empty()) name = ShownName(notice.oid);
  std::string line = DeviceNoticeLine(notice, name, language_);
  if (notice.fault == platform::DeviceFault::kNone && !notice.missedCommands) {
    if (shown != lines_.end()) lines_.erase(shown);
  } else {
    // A matrix that works again after commands meant for it were lost keeps its line, saying what to do: the
    // windows opened meanwhile may still show the old input, and the window is where the operator looks.
    lines_[key] = {name, line, platform::FaultWords(notice.fault).linkDown};
  }
  ShowLines();
  return line;
}

// The pointers lead into lines_ and hold only until an entry is erased. The map yields kind, OID,
// port order, and the stable partition keeps it within both groups: with links down at B and D, A
// B C D becomes B D A C.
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
  // The partition puts links that are down first, so looking at the front is enough to know
  // whether there is one. With two such lines and then a scene, telling the scene gives 0, while
  // telling the second link gives 1.
  if (!(*at)->linkDown && shown.front()->linkDown) return 0;
  return static_cast<int>(at - shown.begin());
}

void CDeviceNoticeBoard::ShowLines() {
  QStringList shown;
  for (const SHOWN* device : InOrder()) shown << QString::fromStdString(device->line);
  setText(shown.join('\n'));
  // Without lines the label is hidden, so it takes no room in a layout.
  setVisible(!lines_.empty());
}
