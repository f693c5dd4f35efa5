#include "gui/resource_list_view.h"

#include <QAbstractListModel>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHelpEvent>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

#include <algorithm>
#include <numeric>
#include <utility>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/shown_name.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/drag_payload.h"
#include "gui/remembered_size_delegate.h"
#include "gui/resource_functions.h"
#include "gui/resource_images.h"
#include "gui/ui_text.h"
#include "gui/uniform_item_delegate.h"
#include "gui/view_ids.h"
#include "platform/text.h"

namespace {

constexpr UI_TEXT_PAIR kConfirmDelete{"确定删除选中的资源吗？", "Delete the selected resources?"};
constexpr UI_TEXT_PAIR kDeleteFailed{"删除资源出错！", "Delete resources failed!"};
constexpr int kLargeIconSize = 32;
// How many of the likely widest names are measured exactly to size the items.
constexpr std::size_t kMeasuredNames = 16;

int RunListMenu(QMenu& menu, const QPoint& globalPosition) {
  const QAction* chosen = menu.exec(globalPosition);
  return chosen ? chosen->data().toInt() : 0;
}

void AddMenuCommand(QMenu& menu, const char* text, int command) {
  QAction* action = menu.addAction(QString::fromUtf8(text));
  action->setData(command);
  action->setObjectName(QString("cmd%1").arg(command));
}

std::int32_t SignalTypeOf(const LORQ_RESOURCE& record) {
  const auto* signal = RecordCast<BASE_SIGNAL_RESOURCE>(&record);
  return signal ? signal->output : 0;
}

}  // namespace

// The view's rows: row i shows the view's record i, with nothing kept per row, so that a list of a million
// records holds no million items and sorting reorders the records alone. It hands the view the first records'
// rows, and more as the view asks for them (when it scrolls to the last row it has, or the view's operations
// reach past it). The view tells it of each change.
class CRecordListModel final : public QAbstractListModel {
 public:
  explicit CRecordListModel(const CZEMBResourceListView& view) : view_(view) {}

  int rowCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows_; }
  QVariant data(const QModelIndex& index, int role) const override {
    return index.isValid() ? view_.RowData(index.row(), role) : QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled : Qt::NoItemFlags;
  }
  bool canFetchMore(const QModelIndex& parent) const override { return !parent.isValid() && rows_ < Records(); }
  void fetchMore(const QModelIndex& parent) override {
    if (!parent.isValid()) ShowRows(rows_ + view_.RowsPerFetch());
  }

  int ShownRows() const { return rows_; }
  // Hands the view rows up to count (at most every record); the rows it has stay.
  void ShowRows(int count) {
    count = std::min(count, Records());
    if (count <= rows_) return;
    beginInsertRows(QModelIndex(), rows_, count - 1);
    rows_ = count;
    endInsertRows();
  }
  // An index of any record's row, handed to the view or not: for measuring what the row will show.
  QModelIndex MeasuringIndex(int row) const { return createIndex(row, 0); }

  // Around a change of every record, after which the view has the first rows rows.
  void BeginReset() { beginResetModel(); }
  void EndReset(int rows) {
    rows_ = std::min(rows, Records());
    endResetModel();
  }
  // Around a record appended: the view gets its row when it has every row before it.
  void BeginAppend() {
    appending_ = rows_ == Records();
    if (appending_) beginInsertRows(QModelIndex(), rows_, rows_);
  }
  void EndAppend() {
    if (!appending_) return;
    ++rows_;
    endInsertRows();
  }
  // Around the record of row removed: its row goes when the view has it.
  void BeginRemove(int row) {
    removing_ = row < rows_;
    if (removing_) beginRemoveRows(QModelIndex(), row, row);
  }
  void EndRemove() {
    if (!removing_) return;
    --rows_;
    endRemoveRows();
  }
  // What rows first to last show changed (of those the view has).
  void Changed(int first, int last) {
    last = std::min(last, rows_ - 1);
    if (first <= last) Q_EMIT dataChanged(index(first), index(last), {Qt::DisplayRole, Qt::DecorationRole});
  }

 private:
  int Records() const { return static_cast<int>(view_.Items().size()); }

  const CZEMBResourceListView& view_;
  int rows_ = 0;
  bool appending_ = false, removing_ = false;
};

namespace {

CZEMBResourceListView::SORT_FIELDS SortFieldsOf(const LORQ_RESOURCE_PTR& record, std::uint32_t place) {
  CZEMBResourceListView::SORT_FIELDS fields{{}, true, record, record->type, SignalTypeOf(*record), place};
  fields.nameKeyWhole = platform::AppendLogicalKeyPrefix(fields.nameKey, record->name);
  return fields;
}

bool ChannelsCarryAny(const SPATH_OUTPUT_LIST& channels, const std::set<std::int32_t>& filter) {
  return std::any_of(channels.begin(), channels.end(), [&](const SPATH_OUTPUT_STATIC& channel) {
    return std::any_of(channel.support.begin(), channel.support.end(),
                       [&](std::int32_t code) { return filter.count(code) != 0; });
  });
}

}  // namespace

CZEMBResourceListView::CZEMBResourceListView(const VIEW_SERVICES& services, bool largeIcons, QWidget* parent)
    : QListView(parent), services_(services), model_(new CRecordListModel(*this)), menuRunner_(RunListMenu) {
  model_->setParent(this);
  setModel(model_);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  if (largeIcons) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kLargeIconSize, kLargeIconSize));
    setGridSize(QSize(96, 72));
    setWordWrap(true);
    setItemDelegate(new CRememberedSizeDelegate(this));
    // Each word-wrapped name is laid out to be measured: the first rows, more than the pane shows, are
    // measured at once and the rest in the event loop's next turns, so that the window does not wait for
    // names out of sight.
    setLayoutMode(QListView::Batched);
  } else {
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setIconSize(QSize(CResourceImageList::kImageSize, CResourceImageList::kImageSize));
    setSpacing(2);
  }
  // After the view mode and the movement, which both switch dragging off for items that do not move.
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  if (!largeIcons) {
    uniformSizes_ = new CUniformItemDelegate(this);
    setItemDelegate(uniformSizes_);
    setUniformItemSizes(true);
  }
}

CZEMBResourceListView::~CZEMBResourceListView() = default;

void CZEMBResourceListView::Init(int menuId, std::int32_t type, std::unique_ptr<IZEMBEditResource> handler,
                                 const std::set<std::int32_t>* filter, LORQ_RESOURCE_LIST* rootRecords,
                                 ViewFilling filling) {
  menuId_ = menuId;
  resourceType_ = type;
  if (filter) signalTypeFilter_ = *filter;
  auto root = std::make_shared<GROUP_RESOURCE>();
  root->oid = GetTypeRootIdName(type);
  root->type = restype::kGroup;
  root->leaf = type;
  if (handler.get() != handler_.get()) handler_ = std::move(handler);
  if (rootRecords) {
    currentGroup_ = root;
    SetGroupTreeRecords(std::move(*rootRecords));
  } else if (filling == ViewFilling::kWhenShown) {
    currentGroup_ = root;
    loadPending_ = true;
  } else {
    LoadGroup(root);
  }
}

void CZEMBResourceListView::Load() {
  if (loadPending_) LoadGroup(currentGroup_);
}

void CZEMBResourceListView::showEvent(QShowEvent* event) {
  Load();
  QListView::showEvent(event);
}

void CZEMBResourceListView::LoadGroup(const LORQ_RESOURCE_PTR& group) {
  loadPending_ = false;
  currentGroup_ = group;
  LORQ_RESOURCE_LIST members, groups;
  if (group) services_.resources->EnumResourcesByGroup(group->oid, members, groups);
  SetResources(std::move(members));
}

void CZEMBResourceListView::SetResources(LORQ_RESOURCE_LIST records) {
  loadPending_ = false;
  std::erase_if(records, [this](const LORQ_RESOURCE_PTR& record) { return !record || !PassesFilter(record); });
  items_ = std::move(records);
  SortAndShow();
}

void CZEMBResourceListView::SetGroupTreeRecords(LORQ_RESOURCE_LIST records) {
  loadPending_ = false;
  std::erase_if(records, [this](const LORQ_RESOURCE_PTR& record) { return !record || !PassesFilter(record); });
  const bool oneType = std::all_of(records.begin(), records.end(), [&](const LORQ_RESOURCE_PTR& record) {
    return record->type == records.front()->type;
  });
  items_ = std::move(records);
  SortAndShow(oneType);
}

void CZEMBResourceListView::SetSortMode(SortMode mode) {
  sortMode_ = mode;
  Reorder(true);
}

void CZEMBResourceListView::SortAndShow(bool namesAscending) {
  // The rows change as a whole: the view starts afresh from them.
  model_->BeginReset();
  fields_.clear();
  // Natural order by name is the order of the name keys (equal names keep their rows).
  if (!namesAscending || sortMode_ != kNameAscending) Reorder(false);
  model_->EndReset(RowsPerFetch());
  UpdateItemSize();
  model_->ShowRows(RowsPerFetch());
}

int CZEMBResourceListView::ShownRows() const { return model_->ShownRows(); }

int CZEMBResourceListView::RowsPerFetch() const {
  QSize item = viewMode() == IconMode ? gridSize() : (uniformSizes_ ? uniformSizes_->ItemSize() : QSize());
  if (item.isEmpty()) return kRowsFetchedAtLeast;
  item += QSize(2 * spacing(), 2 * spacing());
  const QSize area = viewport()->size();
  const int columns = area.width() / item.width() + 1;
  const int lines = area.height() / item.height() + 1;
  return std::max(kRowsFetchedAtLeast, 2 * columns * lines);
}

void CZEMBResourceListView::ShowRowsNow(int count) {
  if (count <= model_->ShownRows()) return;
  model_->ShowRows(count);
  // The cursor's and the selection's moves look for the new rows where the layout put them: all of them now,
  // also in a list that lays its items out a batch at a time.
  const LayoutMode mode = layoutMode();
  setLayoutMode(SinglePass);
  executeDelayedItemsLayout();
  setLayoutMode(mode);
}

// Rows handed over here are laid out with the others in this pass: handed over in a resize that the
// layout's own scroll bars caused, they would lose the layout they ask for to the pass under way.
void CZEMBResourceListView::doItemsLayout() {
  model_->ShowRows(RowsPerFetch());
  QListView::doItemsLayout();
}

void CZEMBResourceListView::selectAll() {
  ShowRowsNow(static_cast<int>(items_.size()));
  QListView::selectAll();
}

void CZEMBResourceListView::keyboardSearch(const QString& search) {
  ShowRowsNow(static_cast<int>(items_.size()));
  QListView::keyboardSearch(search);
}

QModelIndex CZEMBResourceListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  switch (action) {
    case MoveEnd: ShowRowsNow(static_cast<int>(items_.size())); break;
    case MoveDown:
    case MoveRight:
    case MoveNext:
    case MovePageDown:
      // A step within a fetch of the last row the view has: the rows after it come first.
      if (currentIndex().row() + RowsPerFetch() / 2 >= model_->ShownRows()) {
        ShowRowsNow(model_->ShownRows() + RowsPerFetch());
      }
      break;
    default: break;
  }
  return QListView::moveCursor(action, modifiers);
}

namespace {
// Puts items[order[i]] at i.
template <class Item>
void PermuteRows(std::vector<Item>& items, const std::vector<std::uint32_t>& order) {
  std::vector<Item> permuted;
  permuted.reserve(items.size());
  for (const std::uint32_t from : order) permuted.push_back(std::move(items[from]));
  items = std::move(permuted);
}
}  // namespace

bool CZEMBResourceListView::SortsBefore(SortMode mode, const SORT_FIELDS& a, const SORT_FIELDS& b) {
  if (mode == kByType) {
    if (a.type != b.type) return a.type < b.type;
    if (a.type == restype::kSignal && a.signalType != b.signalType) return a.signalType < b.signalType;
  }
  const int names = platform::CompareLogicalKeyed({a.nameKey, a.nameKeyWhole, a.record->name},
                                                  {b.nameKey, b.nameKeyWhole, b.record->name});
  if (names != 0) return mode == kNameDescending ? names > 0 : names < 0;
  return a.place < b.place;
}

bool CZEMBResourceListView::InSortOrder() const {
  const SortMode mode = sortMode_;
  if (SortFieldsKept()) {
    return std::is_sorted(fields_.begin(), fields_.end(),
                          [mode](const SORT_FIELDS& a, const SORT_FIELDS& b) { return SortsBefore(mode, a, b); });
  }
  if (items_.empty()) return true;
  SORT_FIELDS previous = SortFieldsOf(items_.front(), 0);
  for (std::uint32_t row = 1; row < items_.size(); ++row) {
    SORT_FIELDS next = SortFieldsOf(items_[row], row);
    if (SortsBefore(mode, next, previous)) return false;
    previous = std::move(next);
  }
  return true;
}

void CZEMBResourceListView::Reorder(bool shown) {
  if (InSortOrder()) return;
  if (!SortFieldsKept()) {
    // Places by row: the rows' places rise with their rows, whatever sorts and changes came before.
    fields_.reserve(items_.size());
    for (std::uint32_t row = 0; row < items_.size(); ++row) fields_.push_back(SortFieldsOf(items_[row], row));
  }
  std::vector<std::uint32_t> order(fields_.size());
  std::iota(order.begin(), order.end(), 0u);
  const SortMode mode = sortMode_;
  const auto before = [&](std::uint32_t a, std::uint32_t b) { return SortsBefore(mode, fields_[a], fields_[b]); };
  std::sort(order.begin(), order.end(), before);
  // The rows selected and current before, by their place then.
  std::vector<std::uint32_t> selected;
  int current = -1;
  if (shown) {
    for (const QModelIndex& index : selectionModel()->selectedIndexes()) selected.push_back(static_cast<std::uint32_t>(index.row()));
    current = currentIndex().row();
  }
  PermuteRows(items_, order);
  PermuteRows(fields_, order);
  for (std::uint32_t row = 0; row < fields_.size(); ++row) fields_[row].place = row;
  if (!shown || items_.empty()) return;
  // The items stay; what they show moved, and the selection follows the records (the view gets the rows
  // they moved to).
  std::vector<std::uint32_t> newRowOf(order.size());
  for (std::uint32_t row = 0; row < order.size(); ++row) newRowOf[order[row]] = row;
  std::uint32_t lastFollowed = 0;
  for (const std::uint32_t row : selected) lastFollowed = std::max(lastFollowed, newRowOf[row] + 1);
  if (current >= 0) lastFollowed = std::max(lastFollowed, newRowOf[static_cast<std::size_t>(current)] + 1);
  model_->ShowRows(static_cast<int>(lastFollowed));
  QItemSelection selection;
  for (const std::uint32_t row : selected) {
    const QModelIndex index = model()->index(static_cast<int>(newRowOf[row]), 0);
    selection.select(index, index);
  }
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  if (current >= 0) {
    selectionModel()->setCurrentIndex(model()->index(static_cast<int>(newRowOf[static_cast<std::size_t>(current)]), 0),
                                      QItemSelectionModel::NoUpdate);
  }
  model_->Changed(0, static_cast<int>(items_.size()) - 1);
}

QVariant CZEMBResourceListView::RowData(int row, int role) const {
  if (row < 0 || static_cast<std::size_t>(row) >= items_.size()) return {};
  const LORQ_RESOURCE& record = *items_[static_cast<std::size_t>(row)];
  if (role == Qt::DisplayRole) return QString::fromStdString(ShownName(record.name));
  if (role == Qt::DecorationRole && services_.images) {
    // One shared icon per image and size.
    const QIcon icon = services_.images->Icon(ResourceIconIndex(&record), iconSize().width());
    if (!icon.isNull()) return icon;
  }
  return {};
}

void CZEMBResourceListView::UpdateItemSize() {
  if (!uniformSizes_) return;
  QSize size;
  if (!items_.empty()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    size = QSize(0, 0);
    const auto nameAt = [this](std::size_t row) { return ShownPart(items_[row]->name); };
    for (const std::size_t row : LikelyWidestTexts(option.fontMetrics, items_.size(), nameAt, kMeasuredNames)) {
      size = size.expandedTo(uniformSizes_->WholeSize(option, model_->MeasuringIndex(static_cast<int>(row))));
    }
    size.setWidth(std::min(size.width(), kMaxItemWidth));
  }
  if (size == uniformSizes_->ItemSize()) return;
  uniformSizes_->SetItemSize(size);
  scheduleDelayedItemsLayout();
}

void CZEMBResourceListView::WidenFor(int row) {
  if (!uniformSizes_) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  QSize size = uniformSizes_->WholeSize(option, model_->MeasuringIndex(row));
  size.setWidth(std::min(size.width(), kMaxItemWidth));
  size = size.expandedTo(uniformSizes_->ItemSize());
  if (size == uniformSizes_->ItemSize()) return;
  uniformSizes_->SetItemSize(size);
  scheduleDelayedItemsLayout();
}

QString CZEMBResourceListView::ElidedNameOf(int row) const {
  const QModelIndex shown = model_->index(row);
  if (!shown.isValid() || !uniformSizes_ || !uniformSizes_->ItemSize().isValid()) return {};
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const bool whole = uniformSizes_->WholeSize(option, shown).width() <= uniformSizes_->ItemSize().width();
  return whole ? QString() : shown.data(Qt::DisplayRole).toString();
}

bool CZEMBResourceListView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QListView::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex hovered = indexAt(help->pos());
  const QString name = hovered.isValid() ? ElidedNameOf(hovered.row()) : QString();
  if (name.isEmpty()) {
    QToolTip::hideText();
  } else {
    QToolTip::showText(help->globalPos(), name, viewport(), visualRect(hovered));
  }
  return true;
}

bool CZEMBResourceListView::PassesFilter(const LORQ_RESOURCE_PTR& record) const {
  if (signalTypeFilter_.empty()) return true;
  switch (record->type) {
    case restype::kGroup:
    case restype::kUser:
    case restype::kScene:
    case restype::kScheme:
    case restype::kSignalPool:
    case restype::kWall:
    case restype::kMDevice:
    case restype::kPreview: return true;
    case restype::kSignal: return signalTypeFilter_.count(SignalTypeOf(*record)) != 0;
    default: break;
  }
  const LORQ_RESOURCE_PTR full = services_.resources->GetResource(record->type, record->oid);
  if (record->type == restype::kUnit) {
    const auto* unit = RecordCast<CUBE_RESOURCE>(full.get());
    return unit && ChannelsCarryAny(unit->outport, signalTypeFilter_);
  }
  const auto* matrix = RecordCast<MATRIX_RESOURCE>(full.get());
  return matrix && ChannelsCarryAny(matrix->outport, signalTypeFilter_);
}

bool CZEMBResourceListView::IsCurrentGroup(const std::string& groupOid) const {
  return currentGroup_ && platform::EqualsNoCase(groupOid, currentGroup_->oid);
}

int CZEMBResourceListView::IndexOfOid(const std::string& oid) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (platform::EqualsNoCase(items_[i]->oid, oid)) return static_cast<int>(i);
  }
  return -1;
}

void CZEMBResourceListView::OnResourceAdded(const MSG_RESOURCE& message) {
  if (!message.resource || !IsCurrentGroup(message.group)) return;
  Load();
  // A record the list read already (its load came after the addition) is taken in place.
  if (IndexOfOid(message.resource->oid) >= 0) {
    OnResourceModified(message);
    return;
  }
  if (!PassesFilter(message.resource)) return;
  const int row = static_cast<int>(items_.size());
  model_->BeginAppend();
  if (SortFieldsKept()) fields_.push_back(SortFieldsOf(message.resource, fields_.empty() ? 0 : fields_.back().place + 1));
  items_.push_back(message.resource);
  model_->EndAppend();
  WidenFor(row);
}

void CZEMBResourceListView::OnResourceModified(const MSG_RESOURCE& message) {
  if (!message.resource || !IsCurrentGroup(message.group)) return;
  Load();
  const int index = IndexOfOid(message.resource->oid);
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  items_[at] = message.resource;
  if (SortFieldsKept()) fields_[at] = SortFieldsOf(message.resource, fields_[at].place);
  model_->Changed(index, index);
  WidenFor(index);
}

void CZEMBResourceListView::OnResourceDeleted(const MSG_RESOURCE& message) {
  if (!message.resource || !IsCurrentGroup(message.group)) return;
  Load();
  const int index = IndexOfOid(message.resource->oid);
  if (index < 0) return;
  model_->BeginRemove(index);
  if (SortFieldsKept()) fields_.erase(fields_.begin() + index);
  items_.erase(items_.begin() + index);
  model_->EndRemove();
}

bool CZEMBResourceListView::GetSelectedResources(LORQ_RESOURCE_LIST& out) const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const std::size_t before = out.size();
  for (const int row : rows) {
    if (row >= 0 && static_cast<std::size_t>(row) < items_.size()) out.push_back(items_[static_cast<std::size_t>(row)]);
  }
  return out.size() > before;
}

bool CZEMBResourceListView::GetFirstSelectedResource(LORQ_RESOURCE_PTR& out) const {
  LORQ_RESOURCE_LIST selected;
  if (!GetSelectedResources(selected)) return false;
  out = selected.front();
  return true;
}

std::unique_ptr<QMenu> CZEMBResourceListView::BuildContextMenu(Qt::KeyboardModifiers modifiers) const {
  if (menuId_ == 0) return nullptr;
  auto menu = std::make_unique<QMenu>();
  // On the matrix list adding and deleting need Shift or Ctrl held, so that they are not chosen by mistake.
  const bool guarded = resourceType_ == restype::kMatrix &&
                       !(modifiers & (Qt::ShiftModifier | Qt::ControlModifier));
  if (!guarded) AddMenuCommand(*menu, "添加", cmd::kAddResource);
  AddMenuCommand(*menu, "修改", cmd::kModifyResource);
  if (!guarded) AddMenuCommand(*menu, "删除", cmd::kDeleteResource);
  if (menuId_ == kSignalListMenu) {
    menu->addSeparator();
    AddMenuCommand(*menu, "添加分组", cmd::kAddGroup);
    menu->addSeparator();
    QMenu* sort = menu->addMenu("排序");
    AddMenuCommand(*sort, "按名称升序", cmd::kSortByNameAscending);
    AddMenuCommand(*sort, "按名称降序", cmd::kSortByNameDescending);
    AddMenuCommand(*sort, "按信号类型", cmd::kSortBySignalType);
  }
  return menu;
}

void CZEMBResourceListView::contextMenuEvent(QContextMenuEvent* event) {
  std::unique_ptr<QMenu> menu = BuildContextMenu(event->modifiers());
  if (!menu) return;
  if (const int command = menuRunner_(*menu, event->globalPos())) OnCommand(command);
}

void CZEMBResourceListView::OnCommand(int command) {
  switch (command) {
    case cmd::kAddResource: AddRecord(); break;
    case cmd::kModifyResource: ModifySelected(); break;
    case cmd::kDeleteResource: DeleteSelected(); break;
    case cmd::kSortByNameAscending: SetSortMode(kNameAscending); break;
    case cmd::kSortByNameDescending: SetSortMode(kNameDescending); break;
    case cmd::kSortBySignalType: SetSortMode(kByType); break;
    case cmd::kAddGroup: AddGroup(); break;
    default: break;
  }
}

void CZEMBResourceListView::AddRecord() {
  if (!handler_) return;
  LORQ_RESOURCE_LIST saved;
  handler_->EditResource(resourceType_, nullptr, currentGroup_, saved);
}

void CZEMBResourceListView::ModifySelected() {
  LORQ_RESOURCE_PTR record;
  if (!handler_ || !GetFirstSelectedResource(record)) return;
  LORQ_RESOURCE_LIST saved;
  handler_->EditResource(resourceType_, record, currentGroup_, saved);
}

// The records leave the list when the store's delete messages come back.
void CZEMBResourceListView::DeleteSelected() {
  LORQ_RESOURCE_LIST selected;
  if (!GetSelectedResources(selected)) return;
  if (!services_.notifier->Confirm(this, PickUiText(kConfirmDelete, services_.language))) return;
  RESOURCE_OPRESULT_LIST results;
  const RESULT_PAIR result = services_.resources->DeleteResources(selected, results);
  if (result.code != 0) services_.notifier->ShowMessage(this, PickUiText(kDeleteFailed, services_.language));
}

void CZEMBResourceListView::AddGroup() {
  CZEMBGroupDlg dialog(services_, currentGroup_, resourceType_, this);
  RunModalDialog(services_, dialog);
}

void CZEMBResourceListView::ActivateRow(int row) {
  if (row < 0 || row >= static_cast<int>(items_.size())) return;
  const LORQ_RESOURCE_PTR record = items_[static_cast<std::size_t>(row)];
  if (handler_) handler_->OnItemActivated(record);
}

void CZEMBResourceListView::mouseDoubleClickEvent(QMouseEvent* event) {
  QListView::mouseDoubleClickEvent(event);
  if (const QModelIndex clicked = indexAt(event->position().toPoint()); clicked.isValid()) ActivateRow(clicked.row());
}

std::unique_ptr<QMimeData> CZEMBResourceListView::SelectionDragData() {
  remembered_.clear();
  GetSelectedResources(remembered_);
  const std::string payload = BuildDragPayload(remembered_);
  if (payload.empty()) return nullptr;
  return MakeDragMimeData(payload);
}

void CZEMBResourceListView::startDrag(Qt::DropActions) {
  std::unique_ptr<QMimeData> data = SelectionDragData();
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data.release());
  const QIcon icon = RowData(currentIndex().row(), Qt::DecorationRole).value<QIcon>();
  if (!icon.isNull()) drag->setPixmap(icon.pixmap(iconSize()));
  drag->exec(Qt::CopyAction);
  remembered_.clear();
}
