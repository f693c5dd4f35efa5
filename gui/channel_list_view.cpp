/*
 * Shows channel records as table rows and lets the user edit them in place. A mouse press or
 * double click looks up the editor registered for its column, and at most one editor is current at
 * a time. A further click, a scroll, a reload of the rows or a loss of focus ends the edit, which
 * writes the value into the record. Rows reach their records through an index kept in the first
 * cell, and the record lists themselves belong to the caller. InitColumns must run before
 * SetChannels, because rows get cells just for the columns that exist.
 */
#include "gui/channel_list_view.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

#include "core/device_records.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "gui/channel_list_editors.h"
#include "gui/channel_text.h"
#include "gui/resource_functions.h"
#include "gui/ui_text.h"

namespace {

// Where the first cell of a row keeps the index of its record.
constexpr int kRecordIndexRole = Qt::UserRole + 1;
// The device column never gets narrower than this, however narrow the list.
constexpr int kMinDeviceColumnWidth = 60;

QTableWidgetItem* NewCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  return item;
}

// Whether the widget is the list's own: one of its editors, also in the window of its own that an editor
// opens (a combo box's drop-down list, whose parent is the combo box).
bool HoldsWidget(const QWidget* list, const QWidget* widget) {
  // Walks the parents by hand because QWidget::isAncestorOf stops at a window's border and would
  // miss the drop-down list. The list itself counts as held too.
  for (const QWidget* w = widget; w; w = w->parentWidget()) {
    if (w == list) return true;
  }
  return false;
}

// Records the unit reports for its own internal channels: not shown.
bool IsHiddenUnitChannel(const SPATH_INPUT_DYNAMIC& record) {
  // Both conditions must hold and the range includes its ends: with this description, numbers 5
  // and 9 are hidden while 4 and 10 are shown.
  return record.desc == "CubeChann" && record.logicno >= 5 && record.logicno <= 9;
}

}  // namespace

CZEMBChannelListView::CZEMBChannelListView(const CHANNEL_SERVICES& services, QWidget* parent)
    : QTableWidget(parent), services_(services) {
  // Qt's own item editing stays off; edits go through the registered IChannelListEdit objects
  // alone.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  verticalHeader()->hide();
  horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  horizontalHeader()->setHighlightSections(false);
  // Listens to the whole application, since an editor can lose the focus to a widget anywhere in
  // it. The connection is kept so that the destructor can cut it.
  focusWatch_ =
      connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CZEMBChannelListView::~CZEMBChannelListView() {
  // The widget's own destruction moves the focus: this object must not hear of it any more.
  disconnect(focusWatch_);
  // The edit is dropped here, not ended: ending it would look up the record through RecordOfIndex,
  // whose override went with the derived part. The derived destructors therefore end it
  // themselves.
  current_ = nullptr;
}

void CZEMBChannelListView::SetClickEditor(int column, std::unique_ptr<IChannelListEdit> editor) {
  // The assignment below destroys the column's previous editor, so an edit it still runs has to
  // end first; otherwise current_ would point to a deleted object.
  if (current_ && clickEditors_.count(column) && clickEditors_[column].get() == current_) EndCellEdit();
  clickEditors_[column] = std::move(editor);
}

void CZEMBChannelListView::SetDoubleClickEditor(int column, std::unique_ptr<IChannelListEdit> editor) {
  if (current_ && doubleClickEditors_.count(column) && doubleClickEditors_[column].get() == current_) EndCellEdit();
  doubleClickEditors_[column] = std::move(editor);
}

void CZEMBChannelListView::BeginCellEdit(IChannelListEdit* editor, int row, int column) {
  // Ends the previous edit before the text is read, because that edit may still change this very
  // cell.
  EndCellEdit();
  if (!editor || row < 0 || column < 0) return;
  const QString text = CellText(row, column);
  // Set before BeginEdit, since the editor may move the focus in there and OnFocusChanged looks at
  // current_.
  current_ = editor;
  editor->BeginEdit(row, column, text, CellRect(row, column), *this);
}

void CZEMBChannelListView::EndCellEdit() {
  if (!current_) return;
  IChannelListEdit* editor = current_;
  current_ = nullptr;  // before the edit ends: giving the focus back must not end it twice
  editor->EndEdit(*this);
}

// Null when the row does not exist, its first cell has no index, or the index lies outside the
// record list. Editors have to expect that.
SPATH_BASE_CHANNEL* CZEMBChannelListView::RecordAt(int row) const {
  const QTableWidgetItem* first = item(row, 0);
  if (!first) return nullptr;
  const QVariant index = first->data(kRecordIndexRole);
  return index.isValid() ? RecordOfIndex(index.toInt()) : nullptr;
}

QString CZEMBChannelListView::CellText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell ? cell->text() : QString();
}

// A cell outside the table is ignored, so an editor can clear neighbouring columns without
// checking that they exist.
void CZEMBChannelListView::SetCellText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
  } else {
    setItem(row, column, NewCell(text));
  }
}

// The rectangle is in viewport coordinates, which fits the editors' controls because they are
// children of the viewport.
QRect CZEMBChannelListView::CellRect(int row, int column) const {
  return visualRect(model()->index(row, column));
}

// Takes the record's index, which differs from the row once a record before it is hidden. With
// records 0, 1 and 2 and record 1 hidden, record 2 lands in row 1, shows the serial number 3 and
// is still found by its index 2. The other cells start empty, and callers fill in what they know.
int CZEMBChannelListView::AppendRow(int index) {
  const int row = rowCount();
  insertRow(row);
  QTableWidgetItem* first = NewCell(QString::number(index + 1));
  first->setData(kRecordIndexRole, index);
  setItem(row, 0, first);
  for (int column = 1; column < columnCount(); ++column) setItem(row, column, NewCell(QString()));
  return row;
}

void CZEMBChannelListView::ClearRows() {
  // The open edit needs its row to find the record, so it ends before the rows go.
  EndCellEdit();
  setRowCount(0);
}

void CZEMBChannelListView::SetHeaders(const std::vector<std::pair<const char*, int>>& columns) {
  setColumnCount(static_cast<int>(columns.size()));
  QStringList labels;
  for (const auto& [text, width] : columns) labels << QString::fromUtf8(text);
  setHorizontalHeaderLabels(labels);
  for (int column = 0; column < static_cast<int>(columns.size()); ++column) setColumnWidth(column, columns[column].second);
}

void CZEMBChannelListView::OpenEditorAt(const std::map<int, std::unique_ptr<IChannelListEdit>>& editors,
                                        QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  const int row = rowAt(point.y());
  if (row < 0) return;
  const int column = columnAt(point.x());
  if (column < 0) return;
  // Clicks with Shift or Ctrl are left to the selection and open no editor.
  if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) return;
  // The base class has handled the event by now and normally made the clicked row current. If it
  // did not, no editor opens on a row that is not the selected one.
  if (currentRow() != row) return;
  const auto found = editors.find(column);
  if (found != editors.end()) BeginCellEdit(found->second.get(), row, column);
}

// The old edit ends first, so its value is stored before the selection moves. The base class comes
// next because OpenEditorAt compares the clicked row with the current one.
void CZEMBChannelListView::mousePressEvent(QMouseEvent* event) {
  EndCellEdit();
  QTableWidget::mousePressEvent(event);
  if (event->button() == Qt::LeftButton) OpenEditorAt(clickEditors_, event);
}

void CZEMBChannelListView::mouseDoubleClickEvent(QMouseEvent* event) {
  EndCellEdit();
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) OpenEditorAt(doubleClickEditors_, event);
}

// An editor's rectangle is computed once, when the edit begins, and would no longer match its cell
// after scrolling.
void CZEMBChannelListView::scrollContentsBy(int dx, int dy) {
  EndCellEdit();
  QTableWidget::scrollContentsBy(dx, dy);
}

// Qt reports a null widget when nothing in the program has the focus, for instance after a switch
// to another program; that ends the edit too.
void CZEMBChannelListView::OnFocusChanged(QWidget* now) {
  if (!current_) return;
  // The list itself taking the focus ends the edit as well; its editors are its descendants, and a drop-down
  // list an editor opens is that editor's.
  if (now == this || now == viewport() || !now || !HoldsWidget(this, now)) EndCellEdit();
}

// ---- input list ----

CZEMBInputChannelListView::CZEMBInputChannelListView(const CHANNEL_SERVICES& services, QWidget* parent)
    : CZEMBChannelListView(services, parent) {
  setShowGrid(true);
}

// Ends the edit while RecordOfIndex still works, so a value being edited can reach its record. The
// record list must therefore outlive this widget or be detached with SetChannels(nullptr) before.
CZEMBInputChannelListView::~CZEMBInputChannelListView() { EndCellEdit(); }

void CZEMBInputChannelListView::InitColumns(bool readOnly) {
  const std::string& language = Services().language;
  static constexpr UI_TEXT_PAIR kSn{"序号", "SN"}, kChannel{"通道号", "Channel ID"},
      kFormat{"信号类型", "Channel format"}, kType{"设备类型", "Connected type"},
      kDevice{"设备名称", "Connected Device"}, kOutput{"输出通道", "Connected Channel"};
  // The order has to match the input_column constants, and the type editor counts on the device
  // and channel columns following its own.
  SetHeaders({{PickUiText(kSn, language), 40},
              {PickUiText(kChannel, language), 80},
              {PickUiText(kFormat, language), 120},
              {PickUiText(kType, language), 120},
              {PickUiText(kDevice, language), kMinDeviceColumnWidth},
              {PickUiText(kOutput, language), 80}});
  FitDeviceColumn();
  // Read-only protects the input's own number and format; its connection to a device stays
  // editable.
  if (!readOnly) {
    SetClickEditor(input_column::kChannel, std::make_unique<CZEMBLogicChannelEdit>());
    SetClickEditor(input_column::kFormat, std::make_unique<CZEMBSignalTypeTextCombo>());
  }
  SetClickEditor(input_column::kConnectedType, std::make_unique<CZEMBResourceTypeTextCombo>());
  SetDoubleClickEditor(input_column::kConnectedDevice, std::make_unique<CZEMBHeadwaterDeviceEdit>());
  SetClickEditor(input_column::kConnectedChannel, std::make_unique<CZEMBHeadwaterChannelEdit>());
}

void CZEMBInputChannelListView::FitDeviceColumn() {
  // A resize can arrive before InitColumns, when there is no device column yet.
  if (columnCount() <= input_column::kConnectedDevice) return;
  const int width = viewport()->width() - kInputFixedColumnsWidth;
  // The device column takes what the fixed columns leave. When that is under 60 pixels or even
  // negative, it gets 60 and the columns may run past the visible width.
  setColumnWidth(input_column::kConnectedDevice, std::max(width, kMinDeviceColumnWidth));
}

void CZEMBInputChannelListView::resizeEvent(QResizeEvent* event) {
  CZEMBChannelListView::resizeEvent(event);
  FitDeviceColumn();
}

// Rows keep an index and the address is worked out at each call, so a list that has moved its
// elements in memory does not leave rows with stale pointers.
SPATH_BASE_CHANNEL* CZEMBInputChannelListView::RecordOfIndex(int index) const {
  if (!records_ || index < 0 || index >= static_cast<int>(records_->size())) return nullptr;
  return &(*records_)[index];
}

void CZEMBInputChannelListView::SetChannels(SPATH_INPUT_LIST* records) {
  // Must come before records_ changes: an edit still open writes its value into the old list,
  // which has to exist until then.
  ClearRows();
  records_ = records;
  if (!records) return;
  for (int i = 0; i < static_cast<int>(records->size()); ++i) {
    const SPATH_INPUT_DYNAMIC& record = (*records)[i];
    if (IsHiddenUnitChannel(record)) continue;
    const int row = AppendRow(i);
    SetCellText(row, input_column::kChannel, QString::number(record.logicno));
    SetCellText(row, input_column::kFormat, QString::fromStdString(FormatChannelKinds(record.support)));
    if (!record.headwater.empty()) ShowHeadwater(row, record);
  }
}

void CZEMBInputChannelListView::ShowHeadwater(int row, const SPATH_INPUT_DYNAMIC& record) {
  const SPATH_HEADWATER& entry = record.headwater.front();
  const std::string& language = Services().language;
  // An entry without an oid has no device to look up; its type may still be shown below.
  const LORQ_RESOURCE_PTR source =
      entry.oid.empty() ? nullptr : Services().resources->GetResource(entry.type, entry.oid);
  if (source) {
    SetCellText(row, input_column::kConnectedType, QString::fromUtf8(ResourceTypeCaption(source->type, language)));
    SetCellText(row, input_column::kConnectedDevice, QString::fromStdString(ShownName(source->name)));
    // A stored -1 means that no channel was chosen, so the cell stays empty; 0 is a real channel
    // and is shown.
    if (entry.channel != -1) SetCellText(row, input_column::kConnectedChannel, QString::number(entry.channel));
  } else if (entry.type != 0) {
    // Without a device record just the stored type appears, and the device and channel cells stay
    // empty. Type 0 shows nothing.
    SetCellText(row, input_column::kConnectedType, QString::fromUtf8(ResourceTypeCaption(entry.type, language)));
  }
}

// ---- output list ----

CZEMBOutputChannelListView::CZEMBOutputChannelListView(const CHANNEL_SERVICES& services, QWidget* parent)
    : CZEMBChannelListView(services, parent) {
  setShowGrid(false);
}

CZEMBOutputChannelListView::~CZEMBOutputChannelListView() { EndCellEdit(); }

void CZEMBOutputChannelListView::InitColumns() {
  const std::string& language = Services().language;
  static constexpr UI_TEXT_PAIR kSn{"序号", "SN"}, kChannel{"通道号", "Chanel ID"},
      kFormat{"信号类型", "Channel format"};
  SetHeaders({{PickUiText(kSn, language), 40},
              {PickUiText(kChannel, language), 80},
              {PickUiText(kFormat, language), 120}});
  // Both editors work on the base channel record, so the input list's classes serve outputs
  // unchanged.
  SetClickEditor(1, std::make_unique<CZEMBLogicChannelEdit>());
  SetClickEditor(2, std::make_unique<CZEMBSignalTypeTextCombo>());
}

SPATH_BASE_CHANNEL* CZEMBOutputChannelListView::RecordOfIndex(int index) const {
  if (!records_ || index < 0 || index >= static_cast<int>(records_->size())) return nullptr;
  return &(*records_)[index];
}

// Follows the same order as the input list: the open edit ends against the old records before the
// pointer changes. No output is hidden, so here the row and the record index are equal.
void CZEMBOutputChannelListView::SetChannels(SPATH_OUTPUT_LIST* records) {
  ClearRows();
  records_ = records;
  if (!records) return;
  for (int i = 0; i < static_cast<int>(records->size()); ++i) {
    const SPATH_OUTPUT_STATIC& record = (*records)[i];
    const int row = AppendRow(i);
    SetCellText(row, 1, QString::number(record.logicno));
    SetCellText(row, 2, QString::fromStdString(FormatChannelKinds(record.support)));
  }
}
