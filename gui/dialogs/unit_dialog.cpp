/*
 * Gives the unit dialogs their common controls, number reading and addressing, all working through
 * one command sender and one prompt service. A derived dialog builds its controls first and then
 * calls StartAddressing, which sets the wall and the unit in the sender. From then on the
 * selector's handlers change that target, and a command button sends to whatever target is set
 * when it is clicked. The readers return no value for bad input after signalling it, so callers
 * only have to stop.
 */
#include "gui/dialogs/unit_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/shown_name.h"
#include "core/wall_records.h"
#include "gui/dialogs/dialog_prompts.h"
#include "gui/dialogs/number_text.h"
#include "gui/unit_commands.h"
#include "gui/unit_selector.h"

namespace {

constexpr UI_TEXT_PAIR kAllUnitsName{"所有单元", "all units"};
constexpr UI_TEXT_PAIR kOneUnitName{"单元 %1", "unit %1"};

}  // namespace


QPushButton* MakeIdButton(int id, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(ControlName(id));
  // Otherwise Enter pressed in one of the dialog's edits could click a button and send its
  // command.
  button->setAutoDefault(false);
  return button;
}

std::string DecimalText(std::int32_t value) {
  std::string text;
  IntToWString(text, value);
  return text;
}

CUnitDialog::CUnitDialog(const UNIT_DIALOG_SERVICES& services, std::shared_ptr<const WALL_RESOURCE> wall,
                         std::string initialUnit, QWidget* parent)
    : QDialog(parent), services_(services), wall_(std::move(wall)), initialUnit_(std::move(initialUnit)) {
  // Wall() and the methods below dereference wall_ unchecked, so a null wall is replaced by an
  // empty one.
  if (!wall_) wall_ = std::make_shared<const WALL_RESOURCE>();
}

QPushButton* CUnitDialog::MakeButton(int id, const QString& text) { return MakeIdButton(id, text, this); }

QPushButton* CUnitDialog::MakeCommandButton(int id, const QString& text, const std::string& command) {
  QPushButton* button = MakeButton(id, text);
  connect(button, &QPushButton::clicked, this, [this, command] { Sender().SendOsdCommand(command); });
  return button;
}

QWidget* CUnitDialog::MakeStepGroups(std::span<const UNIT_STEP_ROW> rows) {
  auto* groups = new QWidget(this);
  auto* layout = new QHBoxLayout(groups);
  QGroupBox* box = nullptr;
  QGridLayout* grid = nullptr;
  for (const UNIT_STEP_ROW& row : rows) {
    // Only the preceding row's group is compared, so rows of one group must be adjacent: groups A,
    // A, B, A would make three boxes.
    if (!box || box->title() != QString::fromUtf8(row.group)) {
      box = new QGroupBox(QString::fromUtf8(row.group), groups);
      grid = new QGridLayout(box);
      layout->addWidget(box, 0, Qt::AlignTop);
    }
    const int line = grid->rowCount();
    grid->addWidget(new QLabel(QString::fromUtf8(row.label), box), line, 0);
    QPushButton* add = MakeCommandButton(row.addId, QStringLiteral("+"), row.addCommand);
    QPushButton* sub = MakeCommandButton(row.subId, QStringLiteral("-"), row.subCommand);
    for (QPushButton* button : {add, sub}) {
      // MakeCommandButton made the button a child of the dialog; it moves into the box that lays
      // it out.
      button->setParent(box);
      button->setFixedWidth(36);
    }
    grid->addWidget(add, line, 1);
    grid->addWidget(sub, line, 2);
  }
  return groups;
}

QWidget* CUnitDialog::MakeUnitSelector(int comboId, int checkId, const QString& checkText) {
  auto* row = new QWidget(this);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new QLabel(QStringLiteral("单元列表"), row));
  unitCombo_ = new QComboBox(row);
  unitCombo_->setObjectName(ControlName(comboId));
  unitCombo_->setEditable(true);
  // The combo is editable, and this keeps typed text from being added to the list of units.
  unitCombo_->setInsertPolicy(QComboBox::NoInsert);
  unitCombo_->setMinimumContentsLength(6);
  layout->addWidget(unitCombo_, 1);
  allUnits_ = new QCheckBox(checkText, row);
  allUnits_->setObjectName(ControlName(checkId));
  layout->addWidget(allUnits_);
  // Both handlers are virtual and called through this, so a derived dialog's override runs, as
  // with the all-units box of the splicing dialog.
  connect(unitCombo_, &QComboBox::activated, this, [this] { OnUnitComboChanged(); });
  connect(allUnits_, &QCheckBox::clicked, this, [this] { OnAllUnitsClicked(); });
  return row;
}

void CUnitDialog::StartAddressing() {
  Sender().SetTargetWall(wall_->oid);
  // Dialogs that never called MakeUnitSelector have no combo and address the unit they were given.
  if (unitCombo_) {
    FillUnitCombo(*unitCombo_, *wall_, initialUnit_, Sender());
  } else {
    Sender().SetTargetUnit(initialUnit_);
  }
}

void CUnitDialog::OnUnitComboChanged() { SetTargetUnitFromCombo(*unitCombo_, Sender()); }

void CUnitDialog::OnAllUnitsClicked() { ApplyAllUnitsCheck(*allUnits_, *unitCombo_, Sender()); }

QLineEdit* CUnitDialog::MakeNumberEdit(int id, const QString& text) {
  auto* edit = new QLineEdit(text, this);
  edit->setObjectName(ControlName(id));
  edit->setMaximumWidth(100);
  return edit;
}

std::optional<std::int32_t> CUnitDialog::ReadSignedEdit(QLineEdit& edit) {
  const auto value = ParseSignedDecimal(edit.text().toStdString());
  if (!value) {
    Prompts().Beep();
    edit.setFocus();
  }
  return value;
}

std::optional<std::vector<std::int32_t>> CUnitDialog::ReadSignedEdits(std::span<QLineEdit* const> edits) {
  std::vector<std::int32_t> values;
  for (QLineEdit* edit : edits) {
    const auto value = ReadSignedEdit(*edit);
    // Stopping here means at most one beep, with the focus on the first bad edit; the values
    // already read are dropped.
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::optional<std::uint32_t> CUnitDialog::ReadUnsignedEdit(QLineEdit& edit, std::uint32_t minimum,
                                                           std::uint32_t maximum) {
  const auto value = ParseUnsignedDecimal(edit.text().toStdString(), minimum, maximum);
  if (!value) {
    Prompts().Beep();
    edit.setFocus();
  }
  return value;
}

QString CUnitDialog::TargetUnitName() const {
  const auto& target = Sender().TargetUnit();
  // The target has three states: set but empty means all units, set to an OID means that unit, and
  // not set at all falls back to the unit the dialog was opened with.
  if (target && target->empty()) return QString::fromUtf8(Text(kAllUnitsName));
  const std::string oid = target ? *target : initialUnit_;
  for (const WALL_LSP_ITEM& unit : wall_->lsp) {
    if (unit.oid == oid) {
      return QString::fromUtf8(Text(kOneUnitName)).arg(QString::fromStdString(UnitItemText(unit.index.y, unit.index.x)));
    }
  }
  // A unit that the wall does not list is named by its bare OID.
  return QString::fromUtf8(Text(kOneUnitName)).arg(QString::fromStdString(oid));
}

QString CUnitDialog::WallName() const {
  // A wall without a name is shown by its OID.
  return QString::fromStdString(ShownName(wall_->name.empty() ? wall_->oid : wall_->name));
}

void CUnitDialog::Message(const UI_TEXT_PAIR& pair) { Prompts().ShowMessage(this, Text(pair)); }

bool CUnitDialog::ConfirmForTarget(const UI_TEXT_PAIR& text) {
  // Both names go into one arg call, which replaces the markers in a single pass; with two chained
  // calls a wall name containing "%2" would itself be filled in.
  const QString question = QString::fromUtf8(Text(text)).arg(WallName(), TargetUnitName());
  return Prompts().Confirm(this, question.toStdString());
}
