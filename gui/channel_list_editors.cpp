/*
 * Puts a line edit or a combo box over one cell of a channel list and turns what the user enters
 * into a change of the row's record. The list calls BeginEdit and later EndEdit; between them row_
 * and column_ name the cell, and a column of -1 means that no edit is open. EndEdit writes the
 * cell first and then calls ApplyValue, which stores the value and may correct the cell. The
 * editors for the connected type, device and channel share the input's headwater entry and build
 * on each other: the type creates it, the device needs it, and the channel needs a device.
 */
#include "gui/channel_list_editors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include <set>

#include "core/device_records.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/channel_text.h"
#include "gui/resource_functions.h"

namespace {

// Ten digits hold every channel number; the parse refuses what lies above the range.
constexpr int kChannelTextDigits = 10;

// Null for a null record and for one that is not an input, so the callers need a single check for
// both.
SPATH_INPUT_DYNAMIC* AsInput(SPATH_BASE_CHANNEL* record) { return dynamic_cast<SPATH_INPUT_DYNAMIC*>(record); }
const SPATH_INPUT_DYNAMIC* AsInput(const SPATH_BASE_CHANNEL* record) {
  return dynamic_cast<const SPATH_INPUT_DYNAMIC*>(record);
}

}  // namespace

// ---- text editor ----

void IZEMBListViewTextEdit::BeginEdit(int row, int column, const QString& text, const QRect& rect,
                                      CZEMBChannelListView& list) {
  // A refused edit leaves column_ at -1. The list has already made this editor its current one,
  // and its later EndEdit call then does nothing.
  if (!CanEdit(list.RecordAt(row))) return;
  if (!control_) {
    control_ = new QLineEdit(list.viewport());
    control_->setObjectName("cellTextEditor");
    control_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), control_));
    control_->setMaxLength(kChannelTextDigits);
    control_->setFont(list.font());
    control_->setFrame(false);
  }
  control_->setGeometry(rect);
  row_ = row;
  column_ = column;
  control_->setText(text);
  control_->show();
  control_->selectAll();
  control_->setFocus(Qt::OtherFocusReason);
}

// The raw text goes into the cell before ApplyValue runs, so that ApplyValue has the last word on
// what the cell shows. row_ and column_ must stay set until it returns, because it uses them to
// write the cell.
void IZEMBListViewTextEdit::EndEdit(CZEMBChannelListView& list) {
  if (column_ < 0 || !control_) return;
  // isVisible() is also false when a parent is hidden; the text is then dropped and the record
  // keeps its value.
  if (control_->isVisible()) {
    const QString text = control_->text();
    list.SetCellText(row_, column_, text);
    ApplyValue(list.RecordAt(row_), list, text, 0);
  }
  row_ = -1;
  column_ = -1;
  control_->clear();
  control_->hide();
  // Hiding the control and focusing the list both move the focus. The list cleared its current
  // editor before this call, so these moves do not end the edit again.
  list.setFocus(Qt::OtherFocusReason);
}

// ---- combo editor ----

void IZEMBListViewTextCombo::BeginEdit(int row, int column, const QString& text, const QRect& rect,
                                       CZEMBChannelListView& list) {
  const SPATH_BASE_CHANNEL* record = list.RecordAt(row);
  if (!CanEdit(record)) return;
  if (!control_) {
    control_ = new QComboBox(list.viewport());
    control_->setObjectName("cellComboEditor");
    control_->setEditable(false);
    control_->setFont(list.font());
  }
  control_->setGeometry(rect);
  control_->setCurrentIndex(-1);
  // The items are built anew for each edit, since they can depend on the record and the language.
  control_->clear();
  FillItems(record, list, *control_);
  row_ = row;
  column_ = column;
  // Qt selects the first item added to an empty combo box. Without the explicit -1 for an empty
  // cell, an edit that ends with no choice made would store that first item.
  control_->setCurrentIndex(text.isEmpty() ? -1 : control_->findText(text, Qt::MatchStartsWith));
  control_->show();
}

void IZEMBListViewTextCombo::EndEdit(CZEMBChannelListView& list) {
  if (column_ < 0 || !control_) return;
  if (control_->isVisible() && control_->currentIndex() >= 0) {
    const QString text = control_->currentText();
    list.SetCellText(row_, column_, text);
    // The item's integer goes along with its text, so ApplyValue need not interpret a translated
    // caption.
    ApplyValue(list.RecordAt(row_), list, text, control_->currentData().toInt());
  }
  row_ = -1;
  column_ = -1;
  control_->hidePopup();
  control_->hide();
}

// ---- the editors ----

void CZEMBLogicChannelEdit::ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString& text,
                                       int) {
  if (!record) return;
  const std::optional<std::int32_t> number = ParseChannelNumber(text.toStdString());
  if (!number) {
    // Out of range: the record keeps its number, and the cell shows it again.
    list.SetCellText(row_, column_, QString::number(record->logicno));
    if (list.Services().beeper) list.Services().beeper->Beep();
    return;
  }
  record->logicno = *number;
  // The cell shows the number as stored, without any leading zeros that were typed.
  list.SetCellText(row_, column_, QString::number(*number));
}

void CZEMBSignalTypeTextCombo::FillItems(const SPATH_BASE_CHANNEL*, CZEMBChannelListView&, QComboBox& combo) {
  for (const std::int32_t code : kChannelFormatChoices) {
    combo.addItem(QString::fromStdString(SignalTypeToText(code)), code);
  }
}

void CZEMBSignalTypeTextCombo::ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView&, const QString&,
                                          int data) {
  if (!record) return;
  // Replaces the whole set: a channel with three kinds keeps just the chosen one. For an input
  // this also changes which matrix outputs the channel editor offers.
  record->support = {data};
}

void CZEMBResourceTypeTextCombo::FillItems(const SPATH_BASE_CHANNEL*, CZEMBChannelListView& list, QComboBox& combo) {
  for (const std::int32_t type : {restype::kSignal, restype::kMatrix, restype::kUnit}) {
    combo.addItem(QString::fromUtf8(ResourceTypeCaption(type, list.Services().language)), type);
  }
}

void CZEMBResourceTypeTextCombo::ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list, const QString&,
                                            int data) {
  SPATH_INPUT_DYNAMIC* input = AsInput(record);
  if (!input) return;
  // Creates the entry for an input that has none and drops all but the first. This happens even
  // when the type stays the same.
  input->headwater.resize(1);
  SPATH_HEADWATER& entry = input->headwater.front();
  // Ending the edit on the unchanged type must not erase the device and channel already chosen.
  if (entry.type == data) return;
  // Relies on the column order type, device, channel: with the type in column 3, columns 4 and 5
  // are emptied.
  list.SetCellText(row_, column_ + 1, QString());
  list.SetCellText(row_, column_ + 2, QString());
  // Channel -1 means none chosen; the list leaves the channel cell empty for it.
  entry = SPATH_HEADWATER{std::string(), data, -1};
}

bool CZEMBHeadwaterChannelEdit::CanEdit(const SPATH_BASE_CHANNEL* record) const {
  const SPATH_INPUT_DYNAMIC* input = AsInput(record);
  if (!input || input->headwater.empty()) return false;
  const SPATH_HEADWATER& entry = input->headwater.back();
  return !entry.oid.empty() && entry.type != restype::kSignal && entry.type != restype::kMDevice;
}

void CZEMBHeadwaterChannelEdit::FillItems(const SPATH_BASE_CHANNEL* record, CZEMBChannelListView& list,
                                          QComboBox& combo) {
  const SPATH_INPUT_DYNAMIC* input = AsInput(record);
  if (!input || input->headwater.empty()) return;
  const SPATH_HEADWATER& entry = input->headwater.back();
  // A device that is neither a matrix nor a unit yields no items; the edit then ends without a
  // selection and changes nothing.
  const LORQ_RESOURCE_PTR device = list.Services().resources->GetResource(entry.type, entry.oid);
  // The set offers each number once and in ascending order, even when several outputs carry the
  // same one.
  std::set<std::int32_t> numbers;
  if (const auto matrix = RecordCast<MATRIX_RESOURCE>(device)) {
    for (const SPATH_OUTPUT_STATIC& output : matrix->outport) {
      // One common kind is enough: an output with HDMI and DRGB is offered to an input that has
      // only HDMI.
      const bool shares = std::any_of(output.support.begin(), output.support.end(),
                                      [&](std::int32_t kind) { return input->support.count(kind) != 0; });
      if (shares) numbers.insert(output.logicno);
    }
  } else if (const auto unit = RecordCast<CUBE_RESOURCE>(device)) {
    for (const SPATH_OUTPUT_STATIC& output : unit->outport) numbers.insert(output.logicno);
  }
  for (const std::int32_t number : numbers) combo.addItem(QString::number(number), number);
}

void CZEMBHeadwaterChannelEdit::ApplyValue(SPATH_BASE_CHANNEL* record, CZEMBChannelListView&, const QString&,
                                           int data) {
  SPATH_INPUT_DYNAMIC* input = AsInput(record);
  if (!input || input->headwater.empty()) return;
  input->headwater.back().channel = data;
}

// The whole edit happens inside this call while the picker is open, which is why EndEdit has
// nothing to do. Without a headwater entry it returns at once, so a type has to be chosen first.
void CZEMBHeadwaterDeviceEdit::BeginEdit(int row, int column, const QString&, const QRect&,
                                         CZEMBChannelListView& list) {
  SPATH_INPUT_DYNAMIC* input = AsInput(list.RecordAt(row));
  if (!input || input->headwater.empty() || !list.Services().picker) return;
  SPATH_HEADWATER& entry = input->headwater.back();
  const LORQ_RESOURCE_LIST chosen =
      list.Services().picker->PickResources(list.window(), entry.type, {input->support.begin(), input->support.end()}, true);
  // An empty choice leaves the record and the cell as they were.
  if (chosen.empty() || !chosen.front()) return;
  entry.oid = chosen.front()->oid;
  if (entry.type == restype::kUnit) entry.channel = 0;
  list.SetCellText(row, column, QString::fromStdString(ShownName(chosen.front()->name)));
}
