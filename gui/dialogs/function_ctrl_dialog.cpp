/*
 * Shows the system functions as rows of radio buttons built from kFunctionOptions and sends a
 * button's command at each click. The marks are not read from the units: they show what was
 * clicked for the current target, so a change of target clears them. groups_ follows the order of
 * the table, which lets OptionStates report choices by index. Clicks, target changes and the
 * factory reset share one sender, so a command goes to the units addressed last.
 */
#include "gui/dialogs/function_ctrl_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "gui/unit_commands.h"
#include "gui/unit_selector.h"

namespace {

// The id gives the radio button its object name (32880 becomes "idc32880"); the command is the
// name sent when it is clicked.
struct FUNCTION_CHOICE {
  int id;
  const char* text;
  const char* command;
};

// One row of choices that exclude each other. A choice's position is its button id and its grid
// column, so reordering the choices changes the values that OptionStates returns.
struct FUNCTION_OPTION {
  bool basic;  // in "基本功能", else in "测试功能"
  std::vector<FUNCTION_CHOICE> choices;
};

// In the order of the dialog's option states; a choice's index in its group is the state's value.
const FUNCTION_OPTION kFunctionOptions[CZEMBFunctionCtrlDlg::kOptionCount] = {
    {true,
     {{32880, "智能温控", "SYSSETTING_FANAUTOCTRL"},
      {32881, "风扇常开", "SYSSETTING_FANTURNON"},
      {32882, "风扇常关", "SYSSETTING_FANTURNOFF"}}},
    {true, {{32891, "开机LOGO开", "SYSSETTING_POWERIMAGESWITCHON"}, {32892, "开机LOGO关", "SYSSETTING_POWERIMAGESWITCHOFF"}}},
    {true, {{32893, "屏幕正显", "SYSSETTING_IMAGEUP"}, {32894, "屏幕倒显", "SYSSETTING_IMAGEDOWN"}}},
    {true, {{32895, "特殊显卡", "SYSSETTING_SPECIALCARD"}, {32896, "标准显卡", "SYSSETTING_STANDARDCARD"}}},
    {true,
     {{32887, "蓝屏模式", "SYSSETTING_BLUESCREENWITHNOSIGNAL"}, {32888, "黑屏模式", "SYSSETTING_BLACKSCREENWITHNOSIGNAL"}}},
    {false, {{32885, "TI 0", "SYSSETTING_TI0MODE"}, {32886, "TI 1", "SYSSETTING_TI1MODE"}}},
    {false, {{32889, "8 BIT", "SYSSETTING_EIGHTDIGITSCREEN"}, {32890, "10 BIT", "SYSSETTING_TENDIGITSCREEN"}}},
    {false, {{32883, "A组", "SYSSETTING_AGROUP"}, {32884, "B组", "SYSSETTING_BGROUP"}}},
    {false, {{32897, "LVDS正", "SYSSETTING_LVDSPLUS"}, {32898, "LVDS负", "SYSSETTING_LVDSMINUS"}}},
    // The library's command-name table spells the ageing-off command so.
    {false, {{32899, "老化模式开", "SYSCTRL_AGINGMODEON"}, {32900, "老化模式关", "YSCTRL_AGINGMODEOFF"}}},
    {false, {{32901, "软件版本", "SYSCTRL_SWVERSION"}, {32902, "软件升级", "SYSCTRL_SWUPDATE"}}},
};

// The placeholders are numbered because the languages order them differently: the Chinese text
// names the wall first, the English one the target.
constexpr UI_TEXT_PAIR kConfirmFactoryReset{"确定要将拼墙“%1”的%2恢复出厂设置吗？",
                                            "Restore the factory settings of %2 of wall \"%1\"?"};

}  // namespace

CZEMBFunctionCtrlDlg::CZEMBFunctionCtrlDlg(const UNIT_DIALOG_SERVICES& services,
                                           std::shared_ptr<const WALL_RESOURCE> wall, std::string initialUnit,
                                           QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(initialUnit), parent) {
  setWindowTitle(QStringLiteral("系统功能设置"));
  auto* layout = new QVBoxLayout(this);
  auto* boxes = new QHBoxLayout;
  auto* basic = new QGroupBox(QStringLiteral("基本功能"), this);
  auto* test = new QGroupBox(QStringLiteral("测试功能"), this);
  auto* basicGrid = new QGridLayout(basic);
  auto* testGrid = new QGridLayout(test);
  boxes->addWidget(basic, 0, Qt::AlignTop);
  boxes->addWidget(test, 0, Qt::AlignTop);
  layout->addLayout(boxes);

  for (const FUNCTION_OPTION& option : kFunctionOptions) {
    QGroupBox* box = option.basic ? basic : test;
    QGridLayout* grid = option.basic ? basicGrid : testGrid;
    // Radio buttons with the same parent exclude each other by default; a group per option keeps a
    // fan choice from unchecking the screen direction in the same box.
    auto* group = new QButtonGroup(this);
    // Read once before the buttons are added, so that one option's choices share a row. An empty
    // QGridLayout already counts one row, so the first option lands in row 1 and the next in row
    // 2.
    const int line = grid->rowCount();
    for (std::size_t index = 0; index < option.choices.size(); ++index) {
      const FUNCTION_CHOICE& choice = option.choices[index];
      auto* radio = new QRadioButton(QString::fromUtf8(choice.text), box);
      radio->setObjectName(ControlName(choice.id));
      group->addButton(radio, static_cast<int>(index));
      grid->addWidget(radio, line, static_cast<int>(index));
      // A click on the checked button sends its command again.
      const std::string command = choice.command;
      // The clicked signal does not fire on setChecked, so ClearOptions can uncheck buttons
      // without sending commands; toggled would fire there.
      connect(radio, &QRadioButton::clicked, this, [this, command] { Sender().SendOsdCommand(command); });
    }
    groups_.push_back(group);
  }

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(MakeUnitSelector(1013, 1014, QStringLiteral("所有单元")));
  QPushButton* reset = MakeButton(33000, QStringLiteral("工厂复位"));
  connect(reset, &QPushButton::clicked, this, [this] { FactoryReset(); });
  bottom->addWidget(reset);
  layout->addLayout(bottom);

  // Stays last: the handlers for a change of target use the selector and groups_, and both are
  // complete by now.
  StartAddressing();
}

// A group with nothing checked gives -1. After a click on the second fan choice, for example,
// states[0] is 1 while untouched options stay at -1.
std::array<int, CZEMBFunctionCtrlDlg::kOptionCount> CZEMBFunctionCtrlDlg::OptionStates() const {
  std::array<int, kOptionCount> states{};
  for (int i = 0; i < kOptionCount; ++i) states[i] = groups_[i]->checkedId();
  return states;
}

void CZEMBFunctionCtrlDlg::ClearOptions() {
  for (QButtonGroup* group : groups_) {
    // An exclusive group keeps one button checked; it lets go only while not exclusive.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons()) button->setChecked(false);
    // Restored so that later clicks again leave just one button of the group checked.
    group->setExclusive(true);
  }
}

void CZEMBFunctionCtrlDlg::OnUnitComboChanged() {
  // The index is -1 when the list has no selection; there is no unit to address then, and the
  // marks stay.
  if (UnitCombo()->currentIndex() < 0) return;
  SetTargetUnitFromCombo(*UnitCombo(), Sender());
  ClearOptions();
}

void CZEMBFunctionCtrlDlg::OnAllUnitsClicked() {
  ApplyAllUnitsCheck(*AllUnitsCheck(), *UnitCombo(), Sender());
  // Tested after the sender and the list have been updated. The marks go when all units are
  // addressed or a single unit is selected; with the box unchecked and no unit selected they stay.
  if (AllUnitsCheck()->isChecked() || UnitCombo()->currentIndex() >= 0) ClearOptions();
}

void CZEMBFunctionCtrlDlg::FactoryReset() {
  // The units' settings would be lost at once, possibly on every unit of the wall: the operator confirms.
  if (ConfirmForTarget(kConfirmFactoryReset)) Sender().SendOsdCommand("SYSCTRL_FACTORYRESET");
}
