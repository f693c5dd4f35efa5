/*
 * Sends the caption text, its switches and its display choices to the units as separate
 * parameters. The combos are built from one table, and a choice is sent as soon as the operator
 * makes it; the text goes only through the load button. Loading, switching on and synchronising
 * first send the infrared address and pause, while switching off and the combos send their
 * parameter alone. The constructor addresses the target last, through StartAddressing, which takes
 * the given unit directly because no unit selector is made here.
 */
#include "gui/dialogs/subtitle_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

#include "gui/unit_commands.h"
#include "platform/device_action.h"

namespace {

struct CAPTION_CHOICE_LIST {
  int id;
  const char* label;
  const char* key;
  std::vector<UI_TEXT_PAIR> items;  // an item's index is the value sent
  int start;
  bool enabled;
};

// Reordering the items of an entry changes what the units receive, because the position is the
// value: "Big" is third in its list and goes out as 2. The number of entries must match the size
// of combos_.
const CAPTION_CHOICE_LIST kCaptionChoices[6] = {
    {33005, "字体大小", "SubtitleFontSize", {{"小", "Small"}, {"中", "Medium"}, {"大", "Big"}, {"特大", "Large"}}, 0, true},
    {33006, "字体颜色", "SubtitleFontColor",
     {{"红色", "Red"}, {"绿色", "Green"}, {"蓝色", "Blue"}, {"黑色", "Black"}, {"白色", "White"}, {"灰色", "Gray"}},
     0, true},
    {33007, "滚动速度", "SubtitleRollRate", {{"静止", "Static"}, {"慢", "Slow"}, {"中", "Medium"}, {"快", "Rapid"}}, 0, true},
    {33008, "背景颜色", "SubtitleBkColor", {{"灰色", "Gray"}, {"白色", "White"}, {"黑色", "Black"}}, 0, false},
    {33009, "背景开关", "SubtitleBkSwitch", {{"关", "Off"}, {"开", "On"}}, 1, false},
    {33010, "字幕位置", "SubtitlePostion", {{"顶部", "Top"}, {"底部", "Bottom"}}, 0, true},
};

constexpr UI_TEXT_PAIR kCaptionTooLong{"字幕长度不能超过64个字符", "Subtitle lenght can't be more than 64!"};

}  // namespace

CZEMBSubtitleDlg::CZEMBSubtitleDlg(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                                   std::string unit, QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(unit), parent) {
  setWindowTitle(QStringLiteral("飞行字幕"));
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  caption_ = new QPlainTextEdit(QStringLiteral("Welcome!"), this);
  caption_->setObjectName(ControlName(33011));
  caption_->setMinimumWidth(260);
  left->addWidget(caption_);
  auto* buttons = new QHBoxLayout;
  QPushButton* load = MakeButton(33012, QStringLiteral("加载"));
  connect(load, &QPushButton::clicked, this, [this] { LoadCaption(); });
  QPushButton* on = MakeButton(33002, QStringLiteral("字幕开"));
  connect(on, &QPushButton::clicked, this, [this] {
    SendInfraredAddress();
    Sender().SendUnitParam("SubtitleSwitch", "1");
  });
  QPushButton* off = MakeButton(33003, QStringLiteral("字幕关"));
  connect(off, &QPushButton::clicked, this, [this] { Sender().SendUnitParam("SubtitleSwitch", "0"); });
  QPushButton* sync = MakeButton(33004, QStringLiteral("字幕同步"));
  connect(sync, &QPushButton::clicked, this, [this] {
    SendInfraredAddress();
    Sender().SendUnitParam("SubtitleSynchronize", "1");
  });
  for (QPushButton* button : {load, on, off, sync}) buttons->addWidget(button);
  left->addLayout(buttons);
  layout->addLayout(left, 1);

  auto* grid = new QGridLayout;
  for (std::size_t i = 0; i < std::size(kCaptionChoices); ++i) {
    const CAPTION_CHOICE_LIST& choices = kCaptionChoices[i];
    auto* combo = new QComboBox(this);
    combo->setObjectName(ControlName(choices.id));
    for (std::size_t item = 0; item < choices.items.size(); ++item) {
      combo->addItem(QString::fromUtf8(Text(choices.items[item])), static_cast<int>(item));
    }
    // This does not emit activated, so the start choice is only displayed and the units are not
    // told of it.
    combo->setCurrentIndex(choices.start);
    // A disabled combo cannot be activated by the operator, so the two background entries show
    // their start choice and send nothing.
    combo->setEnabled(choices.enabled);
    // The handler runs long after this loop, so it keeps its own copy of the key.
    const std::string key = choices.key;
    // Only the operator's choice sends, not the filling above.
    connect(combo, &QComboBox::activated, this, [this, combo, key] {
      // Without a current item the data would be invalid and read as 0, which is the value of the
      // first choice.
      if (combo->currentIndex() < 0) return;
      Sender().SendUnitParam(key, DecimalText(combo->currentData().toInt()));
    });
    combos_[i] = combo;
    const int line = static_cast<int>(i);
    grid->addWidget(new QLabel(QString::fromUtf8(choices.label), this), line, 0);
    grid->addWidget(combo, line, 1);
  }
  layout->addLayout(grid);
  StartAddressing();
}

void CZEMBSubtitleDlg::SendInfraredAddress() {
  Sender().SendOsdCommand("SYSSETTING_IRADDR");
  Sender().Pause(CUnitCommandSender::kInfraredPauseMs);
}

void CZEMBSubtitleDlg::LoadCaption() {
  // Line breaks go to the units as the operator's edit has always written them, CR LF.
  QString text = caption_->toPlainText();
  // This comes before the length check, so each line break counts as two: 60 characters spread
  // over five lines make 60 + 4 * 2 = 68 and are refused.
  text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  // Counted as the units count it, in UTF-16 code units; a longer text is refused whole, never cut.
  if (text.size() > kMaximumCaptionUnits) {
    Message(kCaptionTooLong);
    return;
  }
  // The address and the caption are one command of the operator's.
  const platform::DeviceAction action;
  // The action object above lives until the function returns, so the address, its pause and the
  // caption all fall within it.
  SendInfraredAddress();
  // The text leaves as UTF-8, so the limit of 64 is not one of bytes: a Chinese character usually
  // counts as one unit above but takes three bytes here.
  Sender().SendUnitParam("SubtitleDetails", text.toStdString());
}
