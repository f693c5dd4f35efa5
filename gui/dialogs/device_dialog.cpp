/*
 * Edits a device record, its connection and its channel counts in a modal form. Build makes the
 * controls, then InitFields fetches or creates the record and fills them from it. Saving checks
 * the fields in order, puts the values into a copy, stores that through the editor service and
 * finally writes it back into the record. The channel button takes the same path without the
 * storing, so that the channel dialog opens on a record that matches the form.
 */
#include "gui/dialogs/device_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <charconv>

#include "core/channel_counts.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/channel_text.h"
#include "gui/device_record_copy.h"
#include "gui/dialogs/channel_dialog.h"
#include "gui/dialogs/dialog_layout.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/resource_functions.h"
#include "platform/text.h"

namespace {

enum DEVICE_CONTROL_ID {
  kNameId = 32793, kFormatId = 32794, kModelId = 32795, kInputCountId = 1000, kOutputCountId = 1001,
  kComPortId = 1002, kSettingId = 1003, kSerialId = 1004, kNetworkId = 1005, kProtocolId = 1006, kIpId = 1007,
  kNetPortId = 1008, kChannelsId = 1009
};

// Both channel counts a new device starts with; the operator can change them before saving.
constexpr std::uint32_t kNewDeviceChannels = 32;

constexpr UI_TEXT_PAIR kNameEmpty{"名称不能为空！", "Name can't be empty!"};
constexpr UI_TEXT_PAIR kFormatMissing{"请选择信号类型！", "Please select matrix format!"};
constexpr UI_TEXT_PAIR kModelMissing{"请选择型号！", "Please select matrix model!"};
constexpr UI_TEXT_PAIR kInputCountWrong{"输入通道数有误！", "Input channel number is not correct!"};
constexpr UI_TEXT_PAIR kOutputCountWrong{"输出通道数有误！", "Output channel number is not correct!"};
constexpr UI_TEXT_PAIR kIpMissing{"请输入设备IP地址！", "Please input IP address!"};
constexpr UI_TEXT_PAIR kNetPortMissing{"请输入通讯网络端口！", "Please input Port!"};
constexpr UI_TEXT_PAIR kSaveFailed{"矩阵编辑出错！", "Save matrix failed!"};

// Ten digits can still exceed 32 bits, for example 9999999999, so the reader of a field has to
// check the range itself.
QLineEdit* DigitsField(QWidget* parent, int id) {
  auto* field = new QLineEdit(parent);
  field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
  field->setMaxLength(10);
  NameControl(field, id);
  return field;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// Build has to come first, since InitFields writes into the controls it makes. The channel dialog
// is run through the runDialog_ function, which by default is a plain exec.
CZEMBDeviceBaseDlg::CZEMBDeviceBaseDlg(std::int32_t type, const LORQ_RESOURCE_PTR& resource,
                                       const LORQ_RESOURCE_PTR& group, const CHANNEL_SERVICES& services,
                                       QWidget* parent)
    : QDialog(parent), type_(type), record_(resource), group_(group), services_(services),
      runDialog_([](QDialog& dialog) { return dialog.exec(); }) {
  Build();
  InitFields();
}

void CZEMBDeviceBaseDlg::Build() {
  setWindowTitle(QString::fromUtf8("编辑矩阵"));
  name_ = new QLineEdit(this);
  NameControl(name_, kNameId);
  format_ = MakeNamedCombo(this, kFormatId, false);
  model_ = MakeNamedCombo(this, kModelId, false);
  inputCount_ = DigitsField(this, kInputCountId);
  outputCount_ = DigitsField(this, kOutputCountId);

  auto* top = new QGridLayout;
  const std::pair<const char*, QWidget*> rows[] = {{"设备名称", name_}, {"设备类型", format_}, {"设备型号", model_},
                                                   {"输入通道数", inputCount_}, {"输出通道数", outputCount_}};
  int row = 0;
  for (const auto& [label, field] : rows) {
    top->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    top->addWidget(field, row++, 1);
  }

  serial_ = new QRadioButton(QString::fromUtf8("串口控制"), this);
  NameControl(serial_, kSerialId);
  network_ = new QRadioButton(QString::fromUtf8("网络控制"), this);
  NameControl(network_, kNetworkId);
  comPort_ = MakeNamedCombo(this, kComPortId, true);
  setting_ = MakeNamedCombo(this, kSettingId, true);
  protocol_ = MakeNamedCombo(this, kProtocolId, false);
  ip_ = new QLineEdit(this);
  // The pattern limits the characters, not the form: "1.2" can be typed. Whether the address will
  // do is settled by BuildConnectionString on saving.
  ip_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9.]*"), ip_));
  ip_->setMaxLength(15);
  NameControl(ip_, kIpId);
  netPort_ = DigitsField(this, kNetPortId);
  // Replaces the ten digits of DigitsField; five are enough for the highest port, 65535.
  netPort_->setMaxLength(5);

  // The two kinds sit in frames of their own: one group keeps them a single choice.
  auto* connectionKinds = new QButtonGroup(this);
  connectionKinds->addButton(serial_);
  connectionKinds->addButton(network_);
  auto* serialBox = new QGroupBox(this);
  auto* serialGrid = new QGridLayout(serialBox);
  serialGrid->addWidget(serial_, 0, 0, 1, 2);
  serialGrid->addWidget(new QLabel(QString::fromUtf8("串口号"), serialBox), 1, 0);
  serialGrid->addWidget(comPort_, 1, 1);
  serialGrid->addWidget(new QLabel(QString::fromUtf8("串口设置"), serialBox), 2, 0);
  serialGrid->addWidget(setting_, 2, 1);
  auto* networkBox = new QGroupBox(this);
  auto* networkGrid = new QGridLayout(networkBox);
  networkGrid->addWidget(network_, 0, 0, 1, 2);
  networkGrid->addWidget(new QLabel(QString::fromUtf8("协  议"), networkBox), 1, 0);
  networkGrid->addWidget(protocol_, 1, 1);
  networkGrid->addWidget(new QLabel(QString::fromUtf8("IP"), networkBox), 2, 0);
  networkGrid->addWidget(ip_, 2, 1);
  networkGrid->addWidget(new QLabel(QString::fromUtf8("端口"), networkBox), 3, 0);
  networkGrid->addWidget(netPort_, 3, 1);
  auto* links = new QHBoxLayout;
  links->addWidget(serialBox);
  links->addWidget(networkBox);

  channels_ = new QPushButton(QString::fromUtf8("通道配置"), this);
  NameControl(channels_, kChannelsId);
  auto* save = new QPushButton(QString::fromUtf8("保存"), this);
  NameControl(save, kIdOk);
  save->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("取消"), this);
  NameControl(cancel, kIdCancel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(channels_);
  buttons->addStretch(1);
  buttons->addWidget(save);
  buttons->addWidget(cancel);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(links);
  layout->addLayout(buttons);
  setFixedSize(DialogUnitsX(276), DialogUnitsY(197));

  // The clicked signal comes from the user and not from setChecked, which is why InitFields and
  // ParseCtrlString call EnableConnectionControls themselves.
  connect(serial_, &QRadioButton::clicked, this, [this] { EnableConnectionControls(); });
  connect(network_, &QRadioButton::clicked, this, [this] { EnableConnectionControls(); });
  connect(channels_, &QPushButton::clicked, this, [this] { OnChannelConfig(); });
  // A failed save leaves the dialog open with the entries as they are, so the operator can correct
  // them.
  connect(save, &QPushButton::clicked, this, [this] {
    if (SaveDevice(true)) done(kIdOk);
  });
  connect(cancel, &QPushButton::clicked, this, [this] { done(kIdCancel); });
}

void CZEMBDeviceBaseDlg::InitFields() {
  // The default for a new device, whose connection string is not parsed; for an existing one
  // ParseCtrlString sets the choice again.
  serial_->setChecked(true);
  if (record_) {
    // The form works on the record the service returns for this OID, not on the object passed in.
    record_ = services_.resources->GetResource(type_, record_->oid);
    isNew_ = false;
  }
  // Also reached when the lookup above finds nothing: a matrix then starts afresh under a new OID
  // and is added, not modified, on saving.
  if (!record_ && type_ == restype::kMatrix) {
    auto matrix = std::make_shared<MATRIX_RESOURCE>();
    matrix->oid = MakeResourceOid(type_);
    matrix->type = type_;
    record_ = matrix;
    isNew_ = true;
  }
  auto* device = RecordCast<LORQ_DEVICE_RESOURCE>(record_.get());
  if (record_) ShowName(name_, record_->name);

  std::int32_t currentFormat = device ? device->output : 0;
  // With 0xFF as output, the format to show is looked for among the typed input channels instead.
  if (currentFormat == 0xFF) {
    if (const auto* multi = RecordCast<MDEVICE_RESOURCE>(record_.get())) {
      FindFirstTypedChannel(std::span<const SPATH_INPUT_DYNAMIC>(multi->inport), currentFormat);
    }
  }
  for (const std::int32_t code : kChannelFormatChoices) format_->addItem(Text(SignalTypeToText(code)), code);
  // findData gives -1 for a format that is not offered. The list then shows no choice, and
  // SaveDevice asks for one.
  format_->setCurrentIndex(isNew_ ? 0 : format_->findData(currentFormat));

  for (const std::string& model : services_.editor->EnumXmlUiModels(type_)) model_->addItem(Text(model));
  if (isNew_) {
    model_->setCurrentIndex(model_->count() > 0 ? 0 : -1);
  } else {
    // The comparison ignores case. A model missing from the list leaves nothing selected, so the
    // device cannot be saved until a model is chosen.
    model_->setCurrentIndex(device ? model_->findText(Text(device->model), Qt::MatchFixedString) : -1);
  }

  // These lists must be filled before ParseCtrlString runs, because it selects entries in them by
  // their text.
  for (const std::string& protocol : NetworkProtocolChoices()) protocol_->addItem(Text(protocol));
  protocol_->setCurrentIndex(0);
  for (const std::string& port : SerialPortChoices(services_.ports)) comPort_->addItem(Text(port));
  comPort_->setCurrentIndex(0);
  for (const std::string& setting : SerialSettingChoices()) setting_->addItem(Text(setting));
  setting_->setCurrentIndex(0);

  if (isNew_ && device) {
    device->inportcount = kNewDeviceChannels;
    device->outportcount = kNewDeviceChannels;
  } else if (device) {
    ParseCtrlString(device->ctrlstring);
  }
  if (device) {
    inputCount_->setText(QString::number(device->inportcount));
    outputCount_->setText(QString::number(device->outportcount));
  }
  EnableConnectionControls();
}

// Makes sure the stored value is the one shown: a port or setting missing from the list is
// appended and selected, so an unchanged save keeps it. Case is ignored in the search, which
// avoids a second entry differing only in case.
void CZEMBDeviceBaseDlg::SelectOrAdd(QComboBox* combo, const QString& text) {
  const int found = combo->findText(text, Qt::MatchFixedString);
  if (found >= 0) {
    combo->setCurrentIndex(found);
    return;
  }
  combo->addItem(text);
  combo->setCurrentIndex(combo->count() - 1);
}

// Fills the fields of the kind the string describes; those of the other kind keep the defaults
// InitFields gave them.
void CZEMBDeviceBaseDlg::ParseCtrlString(const std::string& text) {
  const CONNECTION_FIELDS fields = ParseConnectionString(text);
  (fields.network ? network_ : serial_)->setChecked(true);
  if (fields.network) {
    const int found = protocol_->findText(Text(fields.protocol), Qt::MatchFixedString);
    if (found >= 0) {
      protocol_->setCurrentIndex(found);
    } else if (!fields.protocol.empty()) {
      protocol_->addItem(Text(fields.protocol));  // offered, not chosen
    }
    ip_->setText(Text(fields.ip));
    netPort_->setText(Text(fields.port));
  } else {
    SelectOrAdd(comPort_, Text(fields.comPort));
    SelectOrAdd(setting_, Text(fields.setting));
  }
  EnableConnectionControls();
}

// Disabling a field does not clear it, so switching back and forth between the kinds loses no
// entry.
void CZEMBDeviceBaseDlg::EnableConnectionControls() {
  const bool network = network_->isChecked();
  comPort_->setEnabled(!network);
  setting_->setEnabled(!network);
  protocol_->setEnabled(network);
  ip_->setEnabled(network);
  netPort_->setEnabled(network);
}

// Returns false in every case, so that a check can report, move the focus and leave in one return
// statement.
bool CZEMBDeviceBaseDlg::Fail(const UI_TEXT_PAIR& text, QWidget* focus) {
  services_.notifier->ShowMessage(this, PickUiText(text, services_.language));
  focus->setFocus(Qt::OtherFocusReason);
  return false;
}

bool CZEMBDeviceBaseDlg::BuildCtrlString(std::string& out) {
  // The fields of both kinds are read, including the disabled ones; the network flag tells which
  // kind is meant.
  CONNECTION_FIELDS fields;
  fields.network = network_->isChecked();
  fields.protocol = protocol_->currentText().toStdString();
  fields.ip = ip_->text().toStdString();
  fields.port = netPort_->text().toStdString();
  fields.comPort = comPort_->currentText().toStdString();
  fields.setting = setting_->currentText().toStdString();
  switch (BuildConnectionString(fields, out)) {
    case CONNECTION_ERROR::kNone: return true;
    case CONNECTION_ERROR::kIpAddress: return Fail(kIpMissing, ip_);
    case CONNECTION_ERROR::kNetPort: return Fail(kNetPortMissing, netPort_);
    case CONNECTION_ERROR::kSerialPort: return Fail(kComPortWrong, comPort_);
    case CONNECTION_ERROR::kSerialSetting: return Fail(kSettingWrong, setting_);
  }
  // Reached by an error value without a case above; the save then stops without a message.
  return false;
}

// Accepts 1 to kMaxDeviceChannels. Empty text, a number beyond 32 bits or stray characters beep
// and set the count to 0; a plain 0 or a number above the limit is refused without the beep.
bool CZEMBDeviceBaseDlg::ReadCount(QLineEdit* field, std::uint32_t& count) {
  const std::string text = field->text().toStdString();
  count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    if (services_.beeper) services_.beeper->Beep();
    count = 0;
  }
  return count != 0 && count <= kMaxDeviceChannels;
}

// With store false the checks and the update of the record in memory are the same, but the editor
// service is not called.
bool CZEMBDeviceBaseDlg::SaveDevice(bool store) {
  if (name_->text().isEmpty()) return Fail(kNameEmpty, name_);
  if (format_->currentIndex() < 0) return Fail(kFormatMissing, format_);
  if (model_->currentText().isEmpty()) return Fail(kModelMissing, model_);
  const std::int32_t format = format_->currentData().toInt();
  // A count is demanded only from a record that has such channels, so a device without outputs is
  // not held up by its output field.
  const bool multi = RecordCast<MDEVICE_RESOURCE>(record_.get()) != nullptr;
  const bool matrix = RecordCast<MATRIX_RESOURCE>(record_.get()) != nullptr;
  std::uint32_t inputs = 0, outputs = 0;
  if (multi && !ReadCount(inputCount_, inputs)) return Fail(kInputCountWrong, inputCount_);
  if (matrix && !ReadCount(outputCount_, outputs)) return Fail(kOutputCountWrong, outputCount_);
  std::string ctrlstring;
  if (!BuildCtrlString(ctrlstring)) return false;

  // Every field is right: the changes go into a copy, which replaces the record once it is where it belongs.
  const LORQ_RESOURCE_PTR copy = CopyDeviceRecord(record_);
  auto* device = RecordCast<LORQ_DEVICE_RESOURCE>(copy.get());
  if (!device) {
    services_.notifier->ShowMessage(this, PickUiText(kSaveFailed, services_.language));
    return false;
  }
  device->name = NameIn(name_, device->name);
  device->type = type_;
  device->model = model_->currentText().toStdString();
  device->output = format;
  if (auto* withInputs = RecordCast<MDEVICE_RESOURCE>(device)) {
    withInputs->inportcount = static_cast<std::int32_t>(inputs);
    // The channel list is adjusted together with the count, so that the two agree when the copy is
    // stored.
    SetInputChannelCount(withInputs->inport, inputs, format);
  }
  if (auto* withOutputs = RecordCast<MATRIX_RESOURCE>(device)) {
    withOutputs->outportcount = static_cast<std::int32_t>(outputs);
    SetOutputChannelCount(withOutputs->outport, outputs, format);
  }
  device->ctrlstring = ctrlstring;
  if (store) {
    // A device without a group goes under the root of its type. The group matters for new devices
    // only, as ModifyResources takes none.
    const std::string groupOid = group_ ? group_->oid : GetTypeRootIdName(type_);
    const RESULT_PAIR result =
        isNew_ ? services_.editor->AddResources(groupOid, {copy}) : services_.editor->ModifyResources({copy});
    // Leaving here discards the copy, so a refused store does not touch the record.
    if (result.code != 0) {
      services_.notifier->ShowMessage(this, PickUiText(kSaveFailed, services_.language));
      return false;
    }
  }
  // The contents are written into the existing object rather than the pointer replaced, so whoever
  // shares the record sees the new values.
  AssignDeviceRecord(*record_, *copy);
  return true;
}

// The form has to be valid and written to the record first, because the channel dialog reads that
// record: after changing 32 inputs to 16, it must find 16. A new device stays marked as new, so
// the later save still adds it.
void CZEMBDeviceBaseDlg::OnChannelConfig() {
  if (!SaveDevice(false)) return;
  CZEMBChannelDlg dialog(record_, services_, this);
  runDialog_(dialog);
}

// Escape and the window's close button arrive here, and so end with the same code as the cancel
// button.
void CZEMBDeviceBaseDlg::reject() { done(kIdCancel); }

void CZEMBEditDevice::EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                                   LORQ_RESOURCE_LIST&) {
  CZEMBDeviceBaseDlg dialog(type, record, group, services_, QApplication::activeWindow());
  // Blocks until the dialog closes. Its result is not needed, since the dialog stores the device
  // itself before it ends with OK.
  dialog.exec();
}
