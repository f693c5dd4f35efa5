#include "gui/resource_list_view.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

#include <algorithm>

#include "core/device_records.h"
#include "core/group_record.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/drag_payload.h"
#include "gui/resource_functions.h"
#include "gui/resource_images.h"
#include "gui/ui_text.h"
#include "gui/view_ids.h"
#include "platform/text.h"

namespace {

constexpr UI_TEXT_PAIR kConfirmDelete{"确定删除选中的资源吗？", "Delete the selected resources?"};
constexpr UI_TEXT_PAIR kDeleteFailed{"删除资源出错！", "Delete resources failed!"};
constexpr int kLargeIconSize = 32;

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

bool ChannelsCarryAny(const SPATH_OUTPUT_LIST& channels, const std::set<std::int32_t>& filter) {
  return std::any_of(channels.begin(), channels.end(), [&](const SPATH_OUTPUT_STATIC& channel) {
    return std::any_of(channel.support.begin(), channel.support.end(),
                       [&](std::int32_t code) { return filter.count(code) != 0; });
  });
}

}  // namespace

CZEMBResourceListView::CZEMBResourceListView(const VIEW_SERVICES& services, bool largeIcons, QWidget* parent)
    : QListWidget(parent), services_(services), menuRunner_(RunListMenu) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setMovement(QListView::Static);
  setResizeMode(QListView::Adjust);
  if (largeIcons) {
    setViewMode(QListView::IconMode);
    setIconSize(QSize(kLargeIconSize, kLargeIconSize));
    setGridSize(QSize(96, 72));
    setWordWrap(true);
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
}

CZEMBResourceListView::~CZEMBResourceListView() = default;

void CZEMBResourceListView::Init(int menuId, std::int32_t type, std::unique_ptr<IZEMBEditResource> handler,
                                 const std::set<std::int32_t>* filter) {
  menuId_ = menuId;
  resourceType_ = type;
  if (filter) signalTypeFilter_ = *filter;
  auto root = std::make_shared<GROUP_RESOURCE>();
  root->oid = GetTypeRootIdName(type);
  root->type = restype::kGroup;
  root->leaf = type;
  if (handler.get() != handler_.get()) handler_ = std::move(handler);
  LoadGroup(root);
}

void CZEMBResourceListView::LoadGroup(const LORQ_RESOURCE_PTR& group) {
  currentGroup_ = group;
  LORQ_RESOURCE_LIST members, groups;
  if (group) services_.resources->EnumResourcesByGroup(group->oid, members, groups);
  SetResources(members);
}

void CZEMBResourceListView::SetResources(const LORQ_RESOURCE_LIST& records) {
  items_.clear();
  for (const LORQ_RESOURCE_PTR& record : records) {
    if (record && PassesFilter(record)) items_.push_back(record);
  }
  SortAndShow();
}

void CZEMBResourceListView::SetSortMode(SortMode mode) {
  sortMode_ = mode;
  SortAndShow();
}

void CZEMBResourceListView::SortAndShow() {
  const auto byName = [](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) {
    return platform::CompareLogical(a->name, b->name) < 0;
  };
  switch (sortMode_) {
    case kNameAscending: std::stable_sort(items_.begin(), items_.end(), byName); break;
    case kNameDescending:
      std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) { return byName(b, a); });
      break;
    case kByType:
      std::stable_sort(items_.begin(), items_.end(), [&](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) {
        if (a->type != b->type) return a->type < b->type;
        if (a->type == restype::kSignal && SignalTypeOf(*a) != SignalTypeOf(*b)) {
          return SignalTypeOf(*a) < SignalTypeOf(*b);
        }
        return byName(a, b);
      });
      break;
  }
  clear();
  for (const LORQ_RESOURCE_PTR& record : items_) {
    auto* item = new QListWidgetItem(this);
    ShowRecord(*item, record);
  }
}

void CZEMBResourceListView::ShowRecord(QListWidgetItem& item, const LORQ_RESOURCE_PTR& record) const {
  item.setText(QString::fromStdString(record->name));
  if (!services_.images) return;
  const QPixmap picture = services_.images->Image(ResourceIconIndex(record));
  item.setIcon(QIcon(iconSize().width() > picture.width()
                         ? picture.scaled(iconSize(), Qt::KeepAspectRatio, Qt::SmoothTransformation)
                         : picture));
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
  if (!message.resource || !IsCurrentGroup(message.group) || !PassesFilter(message.resource)) return;
  items_.push_back(message.resource);
  auto* item = new QListWidgetItem(this);
  ShowRecord(*item, message.resource);
}

void CZEMBResourceListView::OnResourceModified(const MSG_RESOURCE& message) {
  if (!message.resource || !IsCurrentGroup(message.group)) return;
  const int index = IndexOfOid(message.resource->oid);
  if (index < 0) return;
  items_[static_cast<std::size_t>(index)] = message.resource;
  if (QListWidgetItem* shown = item(index)) ShowRecord(*shown, message.resource);
}

void CZEMBResourceListView::OnResourceDeleted(const MSG_RESOURCE& message) {
  if (!message.resource || !IsCurrentGroup(message.group)) return;
  const int index = IndexOfOid(message.resource->oid);
  if (index < 0) return;
  items_.erase(items_.begin() + index);
  delete takeItem(index);
}

bool CZEMBResourceListView::GetSelectedResources(LORQ_RESOURCE_LIST& out) const {
  for (int row = 0; row < count() && row < static_cast<int>(items_.size()); ++row) {
    if (item(row)->isSelected()) out.push_back(items_[static_cast<std::size_t>(row)]);
  }
  return !out.empty();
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
  QListWidget::mouseDoubleClickEvent(event);
  if (QListWidgetItem* clicked = itemAt(event->position().toPoint())) ActivateRow(row(clicked));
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
  if (QListWidgetItem* current = currentItem()) drag->setPixmap(current->icon().pixmap(iconSize()));
  drag->exec(Qt::CopyAction);
  remembered_.clear();
}
