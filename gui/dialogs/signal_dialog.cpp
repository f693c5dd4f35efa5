/*
 * Edits one signal, or adds a numbered series of new ones, and closes only after the store
 * accepted them. The constructor settles whether the signal is stored, since Build picks the type
 * entry and enables the batch controls by that. Save then either modifies the record or adds a
 * list, which MakeBatch builds from the name and the two numbers. Records the store did take are
 * remembered in added_, so a repeated save continues where the last one stopped.
 */
#include "gui/dialogs/signal_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <charconv>

#include "core/type_codes.h"
#include "gui/dialogs/dialog_parts.h"
#include "gui/dialogs/edit_dialog_buttons.h"
#include "core/vocabularies.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/resource_functions.h"
#include "gui/ui_text.h"

namespace {

constexpr UI_TEXT_PAIR kSignalNameEmpty{"名称不能为空！", "Name can't be empty!"};
constexpr UI_TEXT_PAIR kSaveSignalFailed{"信号源编辑出错！", "Save signal failed!"};
constexpr UI_TEXT_PAIR kNotANumber{"请输入名称序号！", "Please input the numbers of the names!"};
constexpr UI_TEXT_PAIR kNumbersReversed{"结束序号不能小于起始序号！", "The last number can't be smaller than the first!"};
constexpr UI_TEXT_PAIR kTooMany{"一次最多添加1000个信号源！", "At most 1000 signals can be added at once!"};

struct SIGNAL_TYPE_ENTRY {
  std::int32_t code;
  const char* text;
};
// The first entry is what a new signal shows when its type matches none of them.
constexpr SIGNAL_TYPE_ENTRY kSignalTypes[] = {
    {sigtype::kVideo, "VIDEO"}, {sigtype::kDrgb, "DRGB"}, {sigtype::kHdmi, "HDMI"}, {sigtype::kArgb, "ARGB"}};

// ASCII digits only, at most the range of 32 bits.
bool ParseNumber(const QString& text, std::uint32_t& value) {
  const std::string digits = text.toStdString();
  if (digits.empty()) return false;
  // Parsing must succeed and also use up the whole text: "12a" stops before the letter and fails,
  // and 4294967296 is out of range for the 32-bit value.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

CZEMBSignalDlg::CZEMBSignalDlg(const VIEW_SERVICES& services, const LORQ_RESOURCE_PTR& signal,
                               const LORQ_RESOURCE_PTR& group, QWidget* parent)
    : QDialog(parent), services_(services), group_(group) {
  // Later code reads group_->oid without a null check; an absent group is thus an empty record
  // with an empty OID.
  if (!group_) group_ = std::make_shared<LORQ_RESOURCE>();
  if (signal) {
    // The stored record, fresh: the dialog edits its own copy.
    if (auto stored = RecordCast<SIGNAL_RESOURCE>(services_.resources->GetResource(restype::kSignal, signal->oid))) {
      signal_ = std::make_shared<SIGNAL_RESOURCE>(*stored);
      isNew_ = false;
      // Keeps the type as it was stored, which Build needs to select or add the matching combo
      // entry.
      storedOutput_ = signal_->output;
    }
  }
  if (!signal_) {
    // A signal that is no longer stored is added again as a new one.
    signal_ = std::make_shared<SIGNAL_RESOURCE>();
    signal_->oid = MakeResourceOid(restype::kSignal);
    signal_->type = restype::kSignal;
    isNew_ = true;
  }
  Build();
}

void CZEMBSignalDlg::Build() {
  setWindowTitle("编辑信号源");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  nameEdit_ = new QLineEdit(this);
  ShowName(nameEdit_, signal_->name);
  nameEdit_->setObjectName("idc32793");
  form->addRow("名称", nameEdit_);
  auto* groupEdit = new QLineEdit(QString::fromStdString(GroupLabelText(group_, restype::kSignal, services_.language)), this);
  groupEdit->setObjectName("idc32790");
  groupEdit->setReadOnly(true);
  form->addRow("分组", groupEdit);
  typeCombo_ = new QComboBox(this);
  typeCombo_->setObjectName("idc32794");
  for (const SIGNAL_TYPE_ENTRY& entry : kSignalTypes) typeCombo_->addItem(entry.text, entry.code);
  // Returns -1 when no entry carries the code as its data.
  int selected = typeCombo_->findData(storedOutput_);
  if (selected < 0 && !isNew_ && storedOutput_ != 0) {
    // A type the four entries do not name stays what it is unless the operator picks another.
    const std::string& text = SignalTypeToText(storedOutput_);
    // The extra entry carries the original code as its data, so Save writes the same value back; a
    // code without a text is shown as its number.
    typeCombo_->addItem(QString::fromStdString(text.empty() ? std::to_string(storedOutput_) : text), storedOutput_);
    selected = typeCombo_->count() - 1;
  }
  typeCombo_->setCurrentIndex(selected < 0 ? 0 : selected);
  form->addRow("类型", typeCombo_);
  batchCheck_ = new QCheckBox(this);
  batchCheck_->setObjectName("idc32796");
  // A stored signal is a single record to modify, so a series is offered for new ones only.
  batchCheck_->setEnabled(isNew_);
  auto* batchRow = new QHBoxLayout;
  batchRow->addWidget(batchCheck_);
  auto* line = new QFrame(this);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  batchRow->addWidget(line, 1);
  form->addRow("批量添加", batchRow);
  const auto* digits = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), this);
  firstNumber_ = new QLineEdit(this);
  firstNumber_->setObjectName("idc32797");
  lastNumber_ = new QLineEdit(this);
  lastNumber_->setObjectName("idc32798");
  auto* numbers = new QHBoxLayout;
  for (QLineEdit* edit : {firstNumber_, lastNumber_}) {
    edit->setValidator(digits);
    // Ten digits suffice for 4294967295, the largest 32-bit number; larger ten-digit entries still
    // fit the field and are refused by ParseNumber.
    edit->setMaxLength(10);
    edit->setEnabled(false);
  }
  numbers->addWidget(firstNumber_);
  numbers->addWidget(new QLabel("——", this));
  numbers->addWidget(lastNumber_);
  form->addRow("名称序号", numbers);
  layout->addLayout(form);
  // Connected after the fields exist, because the handler reads and changes both.
  connect(batchCheck_, &QCheckBox::toggled, this, [this] { ToggleNumbers(); });

  QPushButton* ok = AddEditDialogButtons(*this, *layout);
  connect(ok, &QPushButton::clicked, this, &CZEMBSignalDlg::Save);
  resize(380, sizeHint().height());
}

void CZEMBSignalDlg::ToggleNumbers() {
  // Flips the present state instead of reading the check box. The two agree because the box starts
  // unchecked, the fields start disabled, and each toggle calls this once; a further caller would
  // put them out of step.
  const bool enable = !firstNumber_->isEnabled();
  firstNumber_->setEnabled(enable);
  lastNumber_->setEnabled(enable);
}

// Looks only at what this dialog has added, not at the whole store, so a signal of the same name
// from elsewhere does not stop a new one.
bool CZEMBSignalDlg::IsStoredName(const std::string& name) const {
  for (const LORQ_RESOURCE_PTR& record : added_) {
    if (record->name == name) return true;
  }
  return false;
}

// Returns false once a message has been shown and the field to correct has the focus. True with an
// empty batch is possible too, when each name in the range was already added.
bool CZEMBSignalDlg::MakeBatch(const std::string& name, LORQ_RESOURCE_LIST& batch) {
  std::uint32_t first = 0, last = 0;
  for (auto [edit, value] : {std::pair{firstNumber_, &first}, std::pair{lastNumber_, &last}}) {
    if (!ParseNumber(edit->text(), *value)) {
      services_.notifier->ShowMessage(this, PickUiText(kNotANumber, services_.language));
      edit->setFocus();
      return false;
    }
  }
  // Must precede the subtraction below: the numbers are unsigned, so 3 - 5 would wrap to
  // 4294967294.
  if (last < first) {
    services_.notifier->ShowMessage(this, PickUiText(kNumbersReversed, services_.language));
    lastNumber_->setFocus();
    return false;
  }
  // The difference is one less than the count, hence >=: 1 to 1000 has a difference of 999 and
  // holds 1000 names.
  if (last - first >= kMaxBatchCount) {
    services_.notifier->ShowMessage(this, PickUiText(kTooMany, services_.language));
    lastNumber_->setFocus();
    return false;
  }
  // Counts in 64 bits: with last at 4294967295 a 32-bit counter would wrap to 0 and the loop would
  // not end.
  for (std::uint64_t n = first; n <= last; ++n) {
    // Leading zeros typed in the fields are lost: the name "cam" with 08 to 10 gives cam8, cam9
    // and cam10.
    const std::string numbered = name + std::to_string(n);
    // A retry after a partly failed save adds only what was not stored.
    if (IsStoredName(numbered)) continue;
    // Each signal is a full copy with the chosen type and other fields, but needs its own OID to
    // be a separate record.
    auto copy = std::make_shared<SIGNAL_RESOURCE>(*signal_);
    copy->oid = MakeResourceOid(restype::kSignal);
    copy->name = numbered;
    batch.push_back(std::move(copy));
  }
  return true;
}

void CZEMBSignalDlg::Save() {
  const std::string name = NameIn(nameEdit_, signal_->name);
  if (name.empty()) {
    services_.notifier->ShowMessage(this, PickUiText(kSignalNameEmpty, services_.language));
    return;
  }
  // Written before the batch is made, because MakeBatch copies signal_ and so picks up the chosen
  // type.
  signal_->name = name;
  signal_->type = restype::kSignal;
  signal_->output = typeCombo_->currentData().toInt();
  RESULT_PAIR result;
  if (isNew_) {
    LORQ_RESOURCE_LIST batch;
    // The fields' enabled state serves as the batch flag, in step with the check box.
    if (firstNumber_->isEnabled()) {
      if (!MakeBatch(name, batch)) return;
    } else {
      batch.push_back(signal_);
    }
    // The whole list is checked before anything is sent, so a missing OID leaves the store
    // unchanged.
    for (const LORQ_RESOURCE_PTR& record : batch) {
      if (record->oid.empty()) {
        // No identifier could be made; such records would all share one.
        services_.notifier->ShowMessage(this, PickUiText(kSaveSignalFailed, services_.language));
        return;
      }
    }
    // After a retry finds nothing left to add, the store is not called and result keeps its
    // default value.
    if (!batch.empty()) {
      RESOURCE_OPRESULT_LIST results;
      result = services_.resources->AddResources(group_->oid, batch, results);
      // Read before the overall result is judged, since a failed call may still have stored some
      // records; their names are what the next MakeBatch skips.
      for (const RESOURCE_OPRESULT& item : results) {
        if (item.result.code == 0 && item.resource) added_.push_back(item.resource);
      }
    }
  } else {
    result = services_.resources->ModifyResource(signal_);
  }
  if (result.code != 0) {
    services_.notifier->ShowMessage(this, PickUiText(kSaveSignalFailed, services_.language));
    return;
  }
  accept();
}

void CZEMBSignalDlg::reject() {
  // After a cancel isNew_ is true even if a stored signal was open, so from then on it does not
  // tell whether the signal is stored.
  isNew_ = true;
  QDialog::reject();
}
