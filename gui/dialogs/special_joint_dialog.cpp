/*
 * Builds a form of four pixel values from one table and sends each value as two unit parameters,
 * high byte first. A row's index ties together its table entry, its edit in edits_ and the Apply
 * call behind its button. Apply reads all four edits before it checks and sends its own row, so an
 * unreadable number in another row stops it too. The switch and the all-units box read the edits
 * as well but carry on whatever the result.
 */
#include "gui/dialogs/special_joint_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/unit_commands.h"

namespace {

struct SPLICING_VALUE {
  int editId;
  const char* label;
  int applyId;
  const char* applyText;
  const char* highKey;
  const char* lowKey;
  UI_TEXT_PAIR negative;
  UI_TEXT_PAIR tooLarge;
};

// The order here fixes both the grid line and the slot in edits_, so this table and that array
// must keep the same length.
const SPLICING_VALUE kSplicingValues[4] = {
    {32957, "水平起始位置(像素)", 32961, "应用", "AbnormaljointHStartposH8", "AbnormaljointHStartposL8",
     {"水平起始位置值不能为负！", "H Zero position can't be minus!"},
     {"水平起始位置值不能大于65535！", "H Zero position can't be more than 65535!"}},
    {32958, "水平大小(像素)", 32962, "应用", "AbnormaljointHSizeH8", "AbnormaljointHSizeL8",
     {"水平大小值不能为负！", "H Size can't be minus!"},
     {"水平大小值不能大于65535！", "H Size can't be more than 65535!"}},
    {32959, "垂直起始位置(像素)", 32963, " 应用", "AbnormaljointVStartposH8", "AbnormaljointVStartposL8",
     {"垂直起始位置值不能为负！", "V Zero position can't be minus!"},
     {"垂直起始位置值不能大于65535！", "V Zero position can't be more than 65535!"}},
    {32960, "垂直大小(像素)", 32964, "应用", "AbnormaljointVSizeH8", "AbnormaljointVSizeL8",
     {"垂直大小值不能为负！", "V Size can't be minus!"},
     {"垂直大小值不能大于65535！", "V Size can't be more than 65535!"}},
};

}  // namespace

// 1920 is 0x0780 and gives {7, 128}, since 7 * 256 + 128 = 1920. Bits above 15 are masked away
// without notice, so the range has to be checked before the call.
std::array<std::int32_t, 2> SplitSplicingValue(std::int32_t value) { return {(value >> 8) & 0xFF, value & 0xFF}; }

CZEMBSpecialJointDlg::CZEMBSpecialJointDlg(const UNIT_DIALOG_SERVICES& services,
                                           std::shared_ptr<const WALL_RESOURCE> wall, std::string initialUnit,
                                           QWidget* parent)
    : CUnitDialog(services, std::move(wall), std::move(initialUnit), parent) {
  setWindowTitle(QStringLiteral("异型拼接"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MakeUnitSelector(1030, 1029, QStringLiteral("全部单元")));
  auto* box = new QGroupBox(QStringLiteral("异型拼接"), this);
  auto* grid = new QGridLayout(box);
  switch_ = new QCheckBox(QStringLiteral("启用异型拼接"), box);
  switch_->setObjectName(ControlName(32956));
  connect(switch_, &QCheckBox::clicked, this, [this] { OnSwitchClicked(); });
  grid->addWidget(switch_, 0, 0, 1, 3);
  for (std::size_t i = 0; i < std::size(kSplicingValues); ++i) {
    const SPLICING_VALUE& value = kSplicingValues[i];
    const int line = static_cast<int>(i) + 1;
    grid->addWidget(new QLabel(QString::fromUtf8(value.label), box), line, 0);
    edits_[i] = MakeNumberEdit(value.editId, QStringLiteral("0"));
    grid->addWidget(edits_[i], line, 1);
    QPushButton* apply = MakeButton(value.applyId, QString::fromUtf8(value.applyText));
    connect(apply, &QPushButton::clicked, this, [this, i] { Apply(i); });
    grid->addWidget(apply, line, 2);
  }
  layout->addWidget(box);
  // Comes last because it fills the combo that MakeUnitSelector created.
  StartAddressing();
}

void CZEMBSpecialJointDlg::Apply(std::size_t index) {
  const auto values = ReadSignedEdits(edits_);
  // The unreadable edit has already beeped and taken the focus, so no message follows.
  if (!values) return;
  const SPLICING_VALUE& row = kSplicingValues[index];
  const std::int32_t value = (*values)[index];
  if (value < 0) {
    Message(row.negative);
    return;
  }
  // 65535 still passes and splits into {255, 255}; 65536 would split into {0, 0}.
  if (value > kMaximumValue) {
    Message(row.tooLarge);
    return;
  }
  const auto bytes = SplitSplicingValue(value);
  Sender().SendUnitParams({{row.highKey, DecimalText(bytes[0])}, {row.lowKey, DecimalText(bytes[1])}});
}

void CZEMBSpecialJointDlg::OnSwitchClicked() {
  // The edits are read (and an unreadable one signalled) as with every exchange; the switch goes all the same.
  ReadSignedEdits(edits_);
  Sender().SendOsdCommand(switch_->isChecked() ? "SPECIALJOINT_SWITCHON" : "SPECIALJOINT_SWITCHOFF");
}

void CZEMBSpecialJointDlg::OnAllUnitsClicked() {
  // The result is dropped: an unreadable edit is signalled, yet the units are still addressed.
  ReadSignedEdits(edits_);
  CUnitDialog::OnAllUnitsClicked();
}
