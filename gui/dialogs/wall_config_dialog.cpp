/*
 * Takes a wall from form fields to stored records. The constructor creates the widgets, then loads
 * the stored wall or prepares a new one. Both save buttons first go through ValidateAndStoreWall,
 * which stores the wall with its units and leaves them in wall_ and units_. The channel step then
 * works on units_, and StoreUnits writes those units a second time. A failure before the first
 * write leaves the store as it was, while a failure after it leaves the wall stored and the dialog
 * open for another try.
 */
#include "gui/dialogs/wall_config_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/url_utils.h"
#include "core/vocabularies.h"
#include "gui/dialogs/channel_dialog.h"
#include "gui/dialogs/connection_string.h"
#include "gui/dialogs/default_channels.h"
#include "gui/dialogs/dialog_layout.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/wall_units.h"
#include "gui/resource_functions.h"

namespace {

enum WALL_CONTROL_ID { kWallNameId = 32793, kWallModelId = 32795, kRowsId = 1000, kColumnsId = 1001, kPortId = 1002,
                       kWallSettingId = 1003, kManualId = 1009 };

// Only the drop-down lists end at 15. A larger count can be typed and is accepted up to
// kMaxWallRows or kMaxWallColumns.
constexpr int kListedGridCounts = 15;
constexpr std::int32_t kNewWallRows = 3;
constexpr std::int32_t kNewWallColumns = 4;

constexpr UI_TEXT_PAIR kWallNameEmpty{"名称不能为空！", "Name can't be empty!"};
constexpr UI_TEXT_PAIR kRowsWrong{"拼墙行数有误！", "Number of rows is wrong!"};
constexpr UI_TEXT_PAIR kColumnsWrong{"拼墙列数有误！", "Number of columns is wrong!"};
constexpr UI_TEXT_PAIR kWallModelMissing{"请选择型号！", "Please select the model!"};
constexpr UI_TEXT_PAIR kPortInUse{"该串口已被其他拼墙使用！", "The serial port is used by another wall!"};
constexpr UI_TEXT_PAIR kWallConfigWrong{"拼墙配置出错！", "Wall configuration is wrong!"};
constexpr UI_TEXT_PAIR kWallSaveFailed{"保存拼墙配置出错！", "Save wall configuration failed!"};
constexpr UI_TEXT_PAIR kUnitsSaveFailed{"保存单元配置出错！", "Save wall configuration failed!"};
constexpr UI_TEXT_PAIR kReplaceConnections{"单元的输入已有连接，默认配置将替换这些连接。是否继续？",
                                           "The units' inputs have connections, which the default configuration "
                                           "replaces. Continue?"};
// The manual save asks only when a port change makes the units anew: they start in the channel dialog with none.
constexpr UI_TEXT_PAIR kPortChangeDropsConnections{
    "单元的输入已有连接。更换串口将删除这些连接，新的单元没有任何连接，需在随后的编辑设备通道中重新连接。是否继续？",
    "The units' inputs have connections. The new port deletes them and the new units have none: cable them again "
    "in the Edit Device Channel dialog that follows. Continue?"};

std::string QueryValueOf(const std::string& text, std::string_view key) {
  std::ptrdiff_t start = -1, end = -1;
  FindQueryValue(key, text, start, end);
  std::string value;
  SubstrSpan(text, start, end, value);
  return value;
}

// Selects the item of exactly that text (any case), or writes the text into the field and adds it.
void SelectWholeOrAdd(QComboBox* combo, const QString& text) {
  const int found = combo->findText(text, Qt::MatchFixedString);
  if (found >= 0) {
    combo->setCurrentIndex(found);
    return;
  }
  // Adding the text keeps a stored port or setting selected even when the choices of this machine
  // do not contain it, so saving again does not silently switch the wall to another one.
  combo->addItem(text);
  combo->setCurrentIndex(combo->count() - 1);
}

}  // namespace

CZEMBWallConfigDlg::CZEMBWallConfigDlg(const LORQ_RESOURCE_PTR& wall, const LORQ_RESOURCE_PTR& group,
                                       const CHANNEL_SERVICES& services, Qt::KeyboardModifiers modifiers,
                                       QWidget* parent)
    : QDialog(parent), services_(services), group_(group),
      manualOffered_(modifiers & (Qt::ShiftModifier | Qt::ControlModifier)),
      runDialog_([](QDialog& dialog) { return dialog.exec(); }) {
  if (wall) {
    wall_ = std::make_shared<WALL_RESOURCE>();  // read from the store at once
    // Only the identifier is taken from the caller's record. InitFields replaces this placeholder
    // with the record it reads from the store.
    wall_->oid = wall->oid;
  }
  // Build must run first, because InitFields fills the widgets that it creates.
  Build();
  InitFields();
}

void CZEMBWallConfigDlg::Build() {
  setWindowTitle(QString::fromUtf8("拼墙配置"));
  name_ = new QLineEdit(this);
  NameControl(name_, kWallNameId);
  model_ = MakeNamedCombo(this, kWallModelId, false);
  rows_ = MakeNamedCombo(this, kRowsId, true);
  columns_ = MakeNamedCombo(this, kColumnsId, true);
  port_ = MakeNamedCombo(this, kPortId, true);
  setting_ = MakeNamedCombo(this, kWallSettingId, true);
  auto* grid = new QGridLayout;
  const std::pair<const char*, QWidget*> rows[] = {{"拼墙名称", name_}, {"型号", model_},     {"行      数", rows_},
                                                   {"列      数", columns_}, {"串 口 号", port_}, {"串口设置", setting_}};
  // Both widgets of a line use the same row; the increment sits in the second call, after the
  // label has been placed.
  int row = 0;
  for (const auto& [label, field] : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    grid->addWidget(field, row++, 1);
  }
  manual_ = new QPushButton(QString::fromUtf8("手动配置并保存"), this);
  NameControl(manual_, kManualId);
  auto* save = new QPushButton(QString::fromUtf8("默认配置并保存"), this);
  NameControl(save, kIdOk);
  save->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  NameControl(cancel, kIdCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(manual_);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(buttons);
  setFixedSize(DialogUnitsX(200), DialogUnitsY(150));
  connect(manual_, &QPushButton::clicked, this, [this] { OnManualSave(); });
  connect(save, &QPushButton::clicked, this, [this] { OnDefaultSave(); });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
}

// Loads the fields in dependency order: the wall, then its first unit, then the choice lists, and
// last the selections that need those lists filled.
void CZEMBWallConfigDlg::InitFields() {
  std::string unitLink, unitModel;
  if (wall_) {
    // If the store yields no wall for the identifier, wall_ becomes null and the dialog continues
    // as for a new wall, with a new identifier.
    wall_ = RecordCast<WALL_RESOURCE>(services_.resources->GetResource(restype::kWall, wall_->oid));
    // Port, serial setting and model are read from the first unit. It can speak for the others
    // because PlanWallUnits gives every unit of a wall the same link and model.
    if (wall_ && !wall_->lsp.empty()) {
      if (const auto unit = RecordCast<CUBE_RESOURCE>(
              services_.resources->GetResource(restype::kUnit, wall_->lsp.front().oid))) {
        unitLink = unit->ctrlstring;
        unitModel = unit->model;
      }
    }
  }
  isNew_ = !wall_;
  if (isNew_) {
    // This record exists only in memory until a save succeeds; isNew_ later makes the store add it
    // instead of modifying it.
    wall_ = std::make_shared<WALL_RESOURCE>();
    wall_->oid = MakeResourceOid(restype::kWall);
    wall_->type = restype::kWall;
    wall_->row = kNewWallRows;
    wall_->column = kNewWallColumns;
  }
  ShowName(name_, wall_->name);

  services_.cubes->EnumCubeModels(models_);
  for (std::size_t i = 0; i < models_.size(); ++i) {
    // The item carries its index in models_, which ValidateAndStoreWall reads back to find the
    // model's size.
    model_->addItem(QString::fromStdString(models_[i].model), static_cast<int>(i));
  }
  // An existing wall whose model is not listed gets index -1, so nothing is selected and saving is
  // refused until the operator picks a model.
  model_->setCurrentIndex(isNew_ ? (models_.empty() ? -1 : 0)
                                 : model_->findText(QString::fromStdString(unitModel), Qt::MatchFixedString));
  for (int n = 1; n <= kListedGridCounts; ++n) {
    rows_->addItem(QString::number(n), n);
    columns_->addItem(QString::number(n), n);
  }
  for (const std::string& port : SerialPortChoices(services_.ports)) port_->addItem(QString::fromStdString(port));
  port_->setCurrentIndex(0);
  for (const std::string& setting : SerialSettingChoices()) setting_->addItem(QString::fromStdString(setting));
  setting_->setCurrentIndex(0);
  if (!isNew_) {
    // The link holds the port under the key COM without the prefix, so a value of 3 is shown as
    // "COM3". This runs after the lists are filled, as it searches them first.
    SelectWholeOrAdd(port_, QString::fromStdString("COM" + QueryValueOf(unitLink, "COM")));
    SelectWholeOrAdd(setting_, QString::fromStdString(QueryValueOf(unitLink, "SETTING")));
  }
  // The edit text is set directly, so a stored count outside the list, such as 20, still shows. A
  // negative count appears as a huge unsigned number, -1 as 4294967295, which ReadGridCount then
  // rejects as above the maximum.
  rows_->setEditText(QString::number(static_cast<std::uint32_t>(wall_->row)));
  columns_->setEditText(QString::number(static_cast<std::uint32_t>(wall_->column)));
  manual_->setVisible(manualOffered_);
}

// Returns false in every case, so that a check can report its message and leave with one return
// statement. Pass null for focus when no single field is to blame.
bool CZEMBWallConfigDlg::Fail(const UI_TEXT_PAIR& text, QWidget* focus) {
  services_.notifier->ShowMessage(this, PickUiText(text, services_.language));
  if (focus) focus->setFocus(Qt::OtherFocusReason);
  return false;
}

// Accepts a whole number from 1 to maximum, ignoring blanks around it. Text that is not a number
// also beeps; 0 or 100 parses without a beep but still returns false, and the caller shows the
// message.
bool CZEMBWallConfigDlg::ReadGridCount(QComboBox* field, std::uint32_t maximum, std::uint32_t& count) {
  const std::string text = field->currentText().trimmed().toStdString();
  count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    if (services_.beeper) services_.beeper->Beep();
    field->setFocus(Qt::OtherFocusReason);
    // Needed because parsing can succeed on part of the text: "12a" yields 12 and stops at the
    // letter. Without the reset the final test would accept 12.
    count = 0;
  }
  return count != 0 && count <= maximum;
}

// The checks run from cheap field tests to the search through all walls, and the first failure
// ends the save. wall_, units_ and isNew_ change only after the store has succeeded, so a refused
// or cancelled save can be repeated from the same state.
bool CZEMBWallConfigDlg::ValidateAndStoreWall(CABLING cabling) {
  const std::string name = NameIn(name_, wall_->name);
  if (name.empty()) return Fail(kWallNameEmpty, name_);
  std::uint32_t rows = 0, columns = 0;
  if (!ReadGridCount(rows_, kMaxWallRows, rows)) return Fail(kRowsWrong, rows_);
  if (!ReadGridCount(columns_, kMaxWallColumns, columns)) return Fail(kColumnsWrong, columns_);
  // Must come before the lookup below, since without a selection there is no valid index into
  // models_.
  if (model_->currentIndex() < 0) return Fail(kWallModelMissing, model_);
  const CUBE_MODEL_RECORD& model = models_[static_cast<std::size_t>(model_->currentData().toInt())];
  const std::optional<int> com = ParseComPortName(port_->currentText().toStdString());
  if (!com) return Fail(kComPortWrong, port_);
  const std::string setting = setting_->currentText().toStdString();
  if (!IsSerialSettingText(setting)) return Fail(kSettingWrong, setting_);
  // The wall's own identifier is passed so that its present units do not count as a conflict when
  // it keeps its port.
  if (!WallUsingPort(services_.resources->EnumAllResources(restype::kWall), wall_->oid, *com).empty()) {
    return Fail(kPortInUse, port_);
  }
  // Identifiers take the port as "COM<n>", whatever follows the number in the field.
  portText_ = "COM" + std::to_string(*com);
  linkAddress_ = SerialLinkAddress(*com, setting);
  // Unit sizes are multiplied into the wall's size later, so a model without a positive width and
  // height cannot be used.
  if (model.width <= 0 || model.height <= 0) return Fail(kWallConfigWrong, nullptr);

  // The wall changes only once it is stored; until then a copy takes the new values.
  auto wall = std::make_shared<WALL_RESOURCE>(*wall_);
  wall->name = name;
  wall->type = restype::kWall;
  wall->row = static_cast<std::int32_t>(rows);
  wall->column = static_cast<std::int32_t>(columns);
  // Collects the identifiers of the wall's present units, each once and in list order. They come
  // from wall_, the state before this save, because the plan refills the list of the copy.
  std::vector<std::string> presentOids;
  for (const WALL_LSP_ITEM& item : wall_->lsp) {
    if (std::find(presentOids.begin(), presentOids.end(), item.oid) == presentOids.end()) presentOids.push_back(item.oid);
  }
  const WALL_UNIT_PLAN plan = PlanWallUnits(*wall, services_.editor->QueryResources(restype::kUnit, presentOids),
                                            portText_, linkAddress_, {model.model, model.width, model.height});
  const bool byDefault = cabling == CABLING::kDefault;
  // The question is limited to units whose cabling this save would really drop. By hand, a wall
  // that keeps its port has no units made anew, so the list is empty.
  const LORQ_RESOURCE_LIST replaced = byDefault ? UnitsTheDefaultReplaces(plan, *wall) : UnitsMadeAnew(plan, *wall);
  if (HasConnections(replaced) &&
      !services_.notifier->Confirm(
          this, PickUiText(byDefault ? kReplaceConnections : kPortChangeDropsConnections, services_.language))) {
    return false;
  }
  switch (StoreWallPlan(*services_.editor, wall, isNew_, plan)) {
    case WALL_STORE_RESULT::kUnitsFailed: return Fail(kWallConfigWrong, nullptr);
    case WALL_STORE_RESULT::kWallFailed: return Fail(kWallSaveFailed, nullptr);
    case WALL_STORE_RESULT::kStored: break;
  }
  // From here on the wall exists in the store. With isNew_ cleared, another save after a failed
  // channel step modifies the wall instead of adding it twice.
  wall_ = wall;
  units_ = plan.units;
  isNew_ = false;
  return true;
}

bool CZEMBWallConfigDlg::StoreUnits() {
  return services_.editor->ModifyResources(units_).code == 0;  // stored by the generation
}

void CZEMBWallConfigDlg::OnDefaultSave() {
  if (!ValidateAndStoreWall(CABLING::kDefault)) return;
  // The order matters: the units are written only if the default channels could be applied. On
  // failure the dialog stays open with the wall already stored.
  if (!ApplyDefaultChannels(units_, wall_->oid, *services_.resources, *services_.cubes) || !StoreUnits()) {
    Fail(kUnitsSaveFailed, nullptr);
    return;
  }
  done(kIdOk);
}

void CZEMBWallConfigDlg::OnManualSave() {
  if (!ValidateAndStoreWall(CABLING::kByHand)) return;
  hide();
  // The channel dialog is given this dialog's parent, because this dialog is hidden while the
  // other runs.
  CZEMBChannelDlg channels(units_, wall_->oid, services_, parentWidget());
  // Any other result skips the channel step but still ends with kIdOk below, since the wall and
  // its units were stored before the channel dialog opened.
  if (runDialog_(channels) == kIdOk) {
    const bool configured =
        !channels.UseDefault() || ApplyDefaultChannels(units_, wall_->oid, *services_.resources, *services_.cubes);
    if (!configured || !StoreUnits()) {
      // Makes the dialog visible again before the message, so that the operator returns to the
      // form and can retry.
      show();
      Fail(kUnitsSaveFailed, nullptr);
      return;
    }
  }
  done(kIdOk);
}

// Escape and the window's close button arrive here; the override gives them the same result code
// as the cancel button.
void CZEMBWallConfigDlg::reject() { done(kIdCancel); }
