/*
 * Shows resource groups as a tree over a cache that maps each group's OID to its record, its
 * children and the item now showing it. A click runs ClickItem, which loads the children through
 * LoadGroupChildren, from the store or the cache, and hands the group's records to the handler.
 * Resource messages change the cached list first, and RedisplayGroup then rebuilds the items under
 * that group from it. Menu commands act on the current item and open a dialog, call the handler or
 * ask the store. Items are replaceable views of the cache, so entry pointers to them must be
 * cleared before the items are deleted.
 */
#include "gui/resource_tree_view.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <iterator>

#include "core/group_record.h"
#include "core/shown_name.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "gui/dialogs/group_dialog.h"
#include "gui/resource_functions.h"
#include "gui/resource_images.h"
#include "gui/ui_text.h"
#include "gui/view_ids.h"
#include "platform/text.h"

namespace {

constexpr UI_TEXT_PAIR kConfirmTreeDelete{"确定删除“%1”吗？", "Delete \"%1\"?"};
constexpr UI_TEXT_PAIR kTreeDeleteFailed{"删除资源出错！", "Delete resources failed!"};

// Returns the command stored in the chosen action's data, or 0 when the menu is dismissed;
// contextMenuEvent takes 0 as nothing to do, so a command code must not be 0.
int RunTreeMenu(QMenu& menu, const QPoint& globalPosition) {
  const QAction* chosen = menu.exec(globalPosition);
  return chosen ? chosen->data().toInt() : 0;
}

// Accepts null, so the result of RecordOf can be passed straight in.
bool IsGroupRecord(const LORQ_RESOURCE_PTR& record) { return record && record->type == restype::kGroup; }

// An item that holds the record it shows.
class CRecordTreeItem : public QTreeWidgetItem {
 public:
  // The tag RecordOf checks before it casts an item to this class; an item of another type counts
  // as having no record.
  static constexpr int kItemType = QTreeWidgetItem::UserType + 46;
  explicit CRecordTreeItem(LORQ_RESOURCE_PTR record) : QTreeWidgetItem(kItemType), record_(std::move(record)) {}
  const LORQ_RESOURCE_PTR& Record() const { return record_; }

 private:
  LORQ_RESOURCE_PTR record_;
};

// Groups (the smaller type code) first, then by name in natural order.
bool ChildBefore(const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) {
  if (a->type != b->type) return a->type < b->type;
  return platform::CompareLogical(a->name, b->name) < 0;
}

void SortEachPart(LORQ_RESOURCE_LIST& part) {
  // The check is one linear pass, which spares the sort when the part arrives in order.
  if (!std::is_sorted(part.begin(), part.end(), ChildBefore)) std::stable_sort(part.begin(), part.end(), ChildBefore);
}

// Whether every record of first has a smaller type code than every record of second (true when one is empty).
bool AllTypesBefore(const LORQ_RESOURCE_LIST& first, const LORQ_RESOURCE_LIST& second) {
  if (first.empty() || second.empty()) return true;
  // Comparing the largest code of first with the smallest of second is enough: codes {1, 2}
  // against {3, 5} give 2 < 3, true, while {1, 4} against {3, 5} give 4 < 3, false.
  const auto byType = [](const LORQ_RESOURCE_PTR& a, const LORQ_RESOURCE_PTR& b) { return a->type < b->type; };
  return (*std::max_element(first.begin(), first.end(), byType))->type <
         (*std::min_element(second.begin(), second.end(), byType))->type;
}

}  // namespace

CZEMBResourceTreeView::CZEMBResourceTreeView(const VIEW_SERVICES& services, QWidget* parent)
    : QTreeWidget(parent), services_(services), menuRunner_(RunTreeMenu) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setIconSize(QSize(CResourceImageList::kImageSize, CResourceImageList::kImageSize));
  // A single click already expands an item in ClickItem; a double click is left to
  // ActivateSelection.
  setExpandsOnDoubleClick(false);
}

CZEMBResourceTreeView::~CZEMBResourceTreeView() = default;

// Can be called again: items, cache and handler of the previous type are replaced. The root group
// is a record made here, not read from the store, and its OID is the key under which its children
// are requested.
void CZEMBResourceTreeView::Init(std::unique_ptr<IZEMBEditResource> handler, std::int32_t type, bool groupsOnly,
                                 ViewFilling filling) {
  resourceType_ = type;
  groupsOnly_ = groupsOnly;
  if (handler.get() != handler_.get()) handler_ = std::move(handler);
  auto root = std::make_shared<GROUP_RESOURCE>();
  root->oid = GetTypeRootIdName(type);
  root->type = restype::kGroup;
  root->name = ResourceTypeCaption(type, services_.language);
  root->leaf = type;
  rootGroup_ = root;
  clear();
  groupCache_.clear();
  // MakeResourceItem finds this entry and just puts the new item into it.
  groupCache_[rootGroup_->oid].group = rootGroup_;
  QTreeWidgetItem* rootItem = MakeResourceItem(rootGroup_);
  addTopLevelItem(rootItem);
  // Set once the root has both its cache entry and its item, since Fill needs the two of them.
  fillPending_ = true;
  if (filling == ViewFilling::kAtOnce) Fill();
  setCurrentItem(rootItem);
  rootItem->setExpanded(true);
}

void CZEMBResourceTreeView::Fill() {
  if (!fillPending_) return;
  // Cleared before the load, so a nested call returns at once and a root group that reads empty is
  // not read again by each later Fill.
  fillPending_ = false;
  if (const GROUP_ENTRY* root = FindEntry(rootGroup_->oid); root && root->item) {
    LoadGroupChildren(rootGroup_, root->item, nullptr);
  }
}

void CZEMBResourceTreeView::showEvent(QShowEvent* event) {
  Fill();
  QTreeWidget::showEvent(event);
}

// The pointer stays valid while other groups are added, because std::map does not move its
// elements; it ends with the erasure of its own entry or a new Init. The key must match in case,
// unlike the OID comparisons among children.
CZEMBResourceTreeView::GROUP_ENTRY* CZEMBResourceTreeView::FindEntry(const std::string& groupOid) {
  const auto found = groupCache_.find(groupOid);
  return found == groupCache_.end() ? nullptr : &found->second;
}

const CZEMBResourceTreeView::GROUP_ENTRY* CZEMBResourceTreeView::FindEntry(const std::string& groupOid) const {
  const auto found = groupCache_.find(groupOid);
  return found == groupCache_.end() ? nullptr : &found->second;
}

CZEMBResourceTreeView::GROUP_ENTRY* CZEMBResourceTreeView::EntryOfItem(const QTreeWidgetItem* item) {
  const LORQ_RESOURCE_PTR record = RecordOf(item);
  return IsGroupRecord(record) ? FindEntry(record->oid) : nullptr;
}

bool CZEMBResourceTreeView::IsLoaded(const std::string& groupOid) {
  Fill();
  const GROUP_ENTRY* entry = FindEntry(groupOid);
  return entry && !entry->children.empty();
}

LORQ_RESOURCE_LIST CZEMBResourceTreeView::GroupRecords(const std::string& groupOid) {
  Fill();
  LORQ_RESOURCE_LIST records;
  if (const GROUP_ENTRY* entry = FindEntry(groupOid)) {
    records.reserve(entry->children.size());
    for (const LORQ_RESOURCE_PTR& child : entry->children) {
      if (!IsGroupRecord(child)) records.push_back(child);
    }
  }
  return records;
}

LORQ_RESOURCE_PTR CZEMBResourceTreeView::RecordOf(const QTreeWidgetItem* item) const {
  if (!item || item->type() != CRecordTreeItem::kItemType) return nullptr;
  return static_cast<const CRecordTreeItem*>(item)->Record();
}

QTreeWidgetItem* CZEMBResourceTreeView::FindItem(const std::string& oid) {
  Fill();
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    const LORQ_RESOURCE_PTR record = RecordOf(*it);
    if (record && platform::EqualsNoCase(record->oid, oid)) return *it;
  }
  return nullptr;
}

// The returned item has no parent yet, so the caller must insert it. For a group it also registers
// the item in the cache, which lets a message find a group that has not been clicked yet.
QTreeWidgetItem* CZEMBResourceTreeView::MakeResourceItem(const LORQ_RESOURCE_PTR& record) {
  if (groupsOnly_ && !IsGroupRecord(record)) return nullptr;
  auto* item = new CRecordTreeItem(record);
  item->setText(0, QString::fromStdString(ShownName(record->name)));
  if (services_.images) item->setIcon(0, services_.images->Icon(ResourceIconIndex(record)));
  if (IsGroupRecord(record)) {
    if (GROUP_ENTRY* entry = FindEntry(record->oid)) {
      // Children already read stay in the entry, so a rebuilt item can be refilled without asking
      // the store.
      entry->item = item;
    } else {
      groupCache_[record->oid] = GROUP_ENTRY{item, {}, record};
    }
  }
  return item;
}

// The items go in together: the model announces one insertion, not one per item.
void CZEMBResourceTreeView::InsertResourceItems(const LORQ_RESOURCE_LIST& records, QTreeWidgetItem* parent,
                                                const std::string& selectOid) {
  QList<QTreeWidgetItem*> items;
  QTreeWidgetItem* selected = nullptr;
  for (const LORQ_RESOURCE_PTR& record : records) {
    QTreeWidgetItem* item = MakeResourceItem(record);
    if (!item) continue;
    items.push_back(item);
    if (!selectOid.empty() && platform::EqualsNoCase(selectOid, record->oid)) selected = item;
  }
  parent->addChildren(items);
  // Has to follow addChildren: an item outside the tree cannot become the current one.
  if (selected) setCurrentItem(selected);
}

void CZEMBResourceTreeView::FetchChildren(GROUP_ENTRY& entry) {
  LORQ_RESOURCE_LIST members, groups;
  services_.resources->EnumResourcesByGroup(entry.group->oid, members, groups);
  // The store lists members and groups each in natural order already: sorting each part where it is not,
  // then merging them, orders them as one stable sort of the whole would.
  SortEachPart(members);
  SortEachPart(groups);
  LORQ_RESOURCE_LIST& children = entry.children;
  if (AllTypesBefore(groups, members)) {
    // Every group has a smaller type code than every member: the merge puts the groups first.
    children = std::move(groups);
    children.insert(children.end(), std::make_move_iterator(members.begin()), std::make_move_iterator(members.end()));
    return;
  }
  // Reached when some member has a type code no larger than some group's. With members of types 1
  // and 3 and a group of type 2, the two sorted runs 1, 3 and 2 merge into 1, 2, 3.
  children = std::move(members);
  const std::size_t memberCount = children.size();
  children.insert(children.end(), std::make_move_iterator(groups.begin()), std::make_move_iterator(groups.end()));
  // Computed after the insertion, which may reallocate the vector and invalidate earlier
  // iterators.
  const auto middle = children.begin() + static_cast<std::ptrdiff_t>(memberCount);
  std::inplace_merge(children.begin(), middle, children.end(), ChildBefore);
}

// Appends the group's own records to collected, even those a groups-only tree does not show: with
// 2 sub-groups and 3 records, the item gets 2 children and collected gets 3 records.
void CZEMBResourceTreeView::LoadGroupChildren(const LORQ_RESOURCE_PTR& group, QTreeWidgetItem* item,
                                              LORQ_RESOURCE_LIST* collected) {
  GROUP_ENTRY& entry = groupCache_[group->oid];
  if (!entry.group) entry.group = group;
  entry.item = item;
  // On a first click the children are read and inserted; on a second one neither happens. An item
  // rebuilt by RedisplayGroup has no children while its entry does, so they are inserted from the
  // cache. A group that read empty is read again on each click.
  const bool insert = entry.children.empty() || item->childCount() == 0;
  if (entry.children.empty()) FetchChildren(entry);
  // Inserting a sub-group's item may add its cache entry, which leaves this one and its list where they are.
  if (insert) InsertResourceItems(entry.children, item, std::string());
  if (!collected) return;
  collected->reserve(collected->size() + entry.children.size());
  for (const LORQ_RESOURCE_PTR& child : entry.children) {
    if (!IsGroupRecord(child)) collected->push_back(child);
  }
}

// Must run before an item is deleted, otherwise the entries of the groups below would keep
// dangling pointers that a later RedisplayGroup would use.
void CZEMBResourceTreeView::ForgetItems(QTreeWidgetItem* item) {
  for (int i = 0; i < item->childCount(); ++i) ForgetItems(item->child(i));
  // An entry that already points to another item is left alone.
  if (GROUP_ENTRY* entry = EntryOfItem(item); entry && entry->item == item) entry->item = nullptr;
}

// Brings the entry's list up to date, restores its order and rebuilds the items below the group.
// Sub-groups come back without their children, which the next click inserts again from the cache.
void CZEMBResourceTreeView::RedisplayGroup(GROUP_ENTRY& entry, const LORQ_RESOURCE_LIST* updates) {
  if (entry.children.empty()) {
    // An empty list counts as not loaded, so the store's answer is taken as it is and the updates
    // are not merged into it; they then serve just to choose the selection.
    FetchChildren(entry);
  } else if (updates) {
    // An update replaces the child with its OID or is appended: B applied to A, B still leaves two
    // children, C makes three.
    for (const LORQ_RESOURCE_PTR& update : *updates) {
      const auto same = std::find_if(entry.children.begin(), entry.children.end(), [&](const LORQ_RESOURCE_PTR& child) {
        return platform::EqualsNoCase(child->oid, update->oid);
      });
      if (same != entry.children.end()) {
        *same = update;
      } else {
        entry.children.push_back(update);
      }
    }
  }
  // A new name or an appended record can break the order that InsertResourceItems relies on for
  // display.
  std::stable_sort(entry.children.begin(), entry.children.end(), ChildBefore);
  QTreeWidgetItem* item = entry.item;
  // The group has no item at present; the corrected list is shown when its next item is clicked.
  if (!item) return;
  const std::string selectOid = updates && !updates->empty() ? updates->front()->oid : std::string();
  // Deleting an item also takes it out of its parent, so child(0) is a different item on each turn
  // and the loop ends.
  while (item->childCount() > 0) {
    QTreeWidgetItem* child = item->child(0);
    ForgetItems(child);
    delete child;
  }
  InsertResourceItems(entry.children, item, selectOid);
}

// Walks up from the current item to the first group. For a selected sub-group directly below the
// root, false gives the sub-group and true gives the root; with the root itself selected, true
// runs out of parents and falls back to rootGroup_.
LORQ_RESOURCE_PTR CZEMBResourceTreeView::GroupOfSelection(bool fromParent) const {
  const QTreeWidgetItem* item = currentItem();
  if (item && fromParent) item = item->parent();
  for (; item; item = item->parent()) {
    const LORQ_RESOURCE_PTR record = RecordOf(item);
    if (IsGroupRecord(record)) return record;
  }
  return rootGroup_;
}

// A group without a cache entry is skipped, since its children will come from the store when it is
// first loaded. A group that is shown but was not clicked yet is read and filled here. The added
// record's item becomes current if the tree shows it, yet the handler is not told, because that
// happens in ClickItem.
void CZEMBResourceTreeView::OnResourceAdded(const MSG_RESOURCE& message) {
  if (!message.resource) return;
  Fill();
  GROUP_ENTRY* entry = FindEntry(message.group);
  if (!entry) return;
  const LORQ_RESOURCE_LIST updates{message.resource};
  RedisplayGroup(*entry, &updates);
}

void CZEMBResourceTreeView::OnResourceModified(const MSG_RESOURCE& message) {
  if (!message.resource) return;
  Fill();
  if (IsGroupRecord(message.resource)) {
    // A group's record is held twice, in its own entry and in its parent's child list; both copies
    // need the new one.
    if (GROUP_ENTRY* own = FindEntry(message.resource->oid)) own->group = message.resource;
  }
  GROUP_ENTRY* entry = FindEntry(message.group);
  if (!entry) return;
  const auto same = std::find_if(entry->children.begin(), entry->children.end(), [&](const LORQ_RESOURCE_PTR& child) {
    return platform::EqualsNoCase(child->oid, message.resource->oid);
  });
  // Also the way out for a group whose children were not read yet: there is nothing old to
  // correct.
  if (same == entry->children.end()) return;
  *same = message.resource;
  RedisplayGroup(*entry, nullptr);
}

void CZEMBResourceTreeView::OnResourceDeleted(const MSG_RESOURCE& message) {
  if (!message.resource) return;
  Fill();
  if (GROUP_ENTRY* entry = FindEntry(message.group)) {
    const auto same = std::find_if(entry->children.begin(), entry->children.end(),
                                   [&](const LORQ_RESOURCE_PTR& child) {
                                     return platform::EqualsNoCase(child->oid, message.resource->oid);
                                   });
    if (same != entry->children.end()) {
      entry->children.erase(same);
      // If the erased child was the last one, the list is now empty and RedisplayGroup reads the
      // group from the store again.
      RedisplayGroup(*entry, nullptr);
    }
  }
  if (IsGroupRecord(message.resource)) groupCache_.erase(message.resource->oid);
}

// The menu is the same for every selection; EditSelection and DeleteSelection themselves ignore
// the root group. Each action carries its command in its data, where RunTreeMenu looks for it.
std::unique_ptr<QMenu> CZEMBResourceTreeView::BuildContextMenu() const {
  auto menu = std::make_unique<QMenu>();
  const auto add = [&](const char* text, int command) {
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(command);
    action->setObjectName(QString("cmd%1").arg(command));
  };
  add("添加", cmd::kAddResource);
  add("修改", cmd::kModifyResource);
  add("删除", cmd::kDeleteResource);
  menu->addSeparator();
  add("添加分组", cmd::kAddGroup);
  return menu;
}

void CZEMBResourceTreeView::contextMenuEvent(QContextMenuEvent* event) {
  if (QTreeWidgetItem* item = itemAt(event->pos())) {
    // The commands work on the current item, so it has to move before the menu runs. A click on
    // empty space keeps the former selection.
    setCurrentItem(item);
    item->setExpanded(true);
  }
  std::unique_ptr<QMenu> menu = BuildContextMenu();
  if (const int command = menuRunner_(*menu, event->globalPos())) OnCommand(command);
}

void CZEMBResourceTreeView::mousePressEvent(QMouseEvent* event) {
  QTreeWidget::mousePressEvent(event);
  // itemAt gives null beside the items, which ClickItem ignores.
  if (event->button() == Qt::LeftButton) ClickItem(itemAt(event->position().toPoint()));
}

void CZEMBResourceTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeWidget::mouseDoubleClickEvent(event);
  // The first press of the double click has already made the item current through ClickItem.
  if (event->button() == Qt::LeftButton) ActivateSelection();
}

// Groups reach the handler on each click, also when their children come from the cache, so a list
// beside the tree can follow the selection. An item without a record is removed.
void CZEMBResourceTreeView::ClickItem(QTreeWidgetItem* item) {
  if (!item) return;
  Fill();
  const LORQ_RESOURCE_PTR record = RecordOf(item);
  if (!record) {
    delete item;
    return;
  }
  if (IsGroupRecord(record)) {
    if (handler_) {
      LORQ_RESOURCE_LIST records;
      LoadGroupChildren(record, item, &records);
      handler_->OnGroupSelected(record, records);
    } else {
      LoadGroupChildren(record, item, nullptr);
    }
  }
  // Needed for calls that do not come from a mouse press, where nothing has moved the selection
  // yet.
  setCurrentItem(item);
  item->setExpanded(true);
}

void CZEMBResourceTreeView::ActivateSelection() {
  QTreeWidgetItem* item = currentItem();
  if (!item) return;
  const LORQ_RESOURCE_PTR record = RecordOf(item);
  if (!record) {
    delete item;
    return;
  }
  // Groups are passed on as well as records; the handler has to tell them apart.
  if (handler_) handler_->OnItemActivated(record);
}

void CZEMBResourceTreeView::OnCommand(int command) {
  switch (command) {
    case cmd::kAddResource:
      if (handler_) {
        LORQ_RESOURCE_LIST saved;
        // A null record asks for a new one. The saved list is dropped, since the tree takes
        // additions in through OnResourceAdded.
        handler_->EditResource(resourceType_, nullptr, GroupOfSelection(false), saved);
      }
      break;
    case cmd::kModifyResource: EditSelection(); break;
    case cmd::kDeleteResource: DeleteSelection(); break;
    case cmd::kAddGroup: AddGroup(); break;
    default: break;
  }
}

void CZEMBResourceTreeView::EditSelection() {
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->parent()) return;  // nothing, or the root group, selected
  const LORQ_RESOURCE_PTR record = RecordOf(item);
  if (!record) return;
  // Starts above the item: for a selected group, starting at the item would return the group
  // itself as its own parent.
  const LORQ_RESOURCE_PTR group = GroupOfSelection(true);
  if (IsGroupRecord(record)) {
    CZEMBGroupDlg dialog(services_, record, group, resourceType_, this);
    RunModalDialog(services_, dialog);
  } else if (handler_) {
    LORQ_RESOURCE_LIST saved;
    handler_->EditResource(resourceType_, record, group, saved);
  }
}

// The item stays until the store's delete message comes back, so a refused deletion leaves it shown.
void CZEMBResourceTreeView::DeleteSelection() {
  QTreeWidgetItem* item = currentItem();
  if (!item || !item->parent()) return;
  const LORQ_RESOURCE_PTR record = RecordOf(item);
  if (!record) return;
  // A record shown as Lamp gives the English question Delete "Lamp"?
  const QString question = QString::fromUtf8(PickUiText(kConfirmTreeDelete, services_.language))
                               .arg(QString::fromStdString(ShownName(record->name)));
  if (!services_.notifier->Confirm(this, question.toStdString())) return;
  RESOURCE_OPRESULT_LIST results;
  if (services_.resources->DeleteResources({record}, results).code != 0) {
    services_.notifier->ShowMessage(this, PickUiText(kTreeDeleteFailed, services_.language));
  }
}

void CZEMBResourceTreeView::AddGroup() {
  // With a record selected, the dialog gets the group that holds it; with nothing selected, the
  // root group.
  CZEMBGroupDlg dialog(services_, GroupOfSelection(false), resourceType_, this);
  RunModalDialog(services_, dialog);
}
