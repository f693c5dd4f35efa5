#pragma once
// The records of one group of one resource type as icons: the signal list (the one drag source of signals
// onto the wall), the list in the resource picker and the matrix list. The view hands add, modify and
// activation to its edit handler, deletes through the resource manager, and follows the resource messages
// so that it never reloads after an edit. In rows of small icons every item takes one size, wide enough for
// the names up to a limit; a longer name is elided and shows whole as the item's tool tip. The items hold
// nothing of their own (the rows are a model over the records, with no item per row): each shows the name and
// image of its row's record, so a new sort order reorders the records and the rows show them anew. Each row's
// natural-order sort key is made once, by the first sort that has to move rows (records handed over in order,
// as the group tree gives them, need none). The model hands the view the rows as it needs them: enough to fill
// it twice over, more as it scrolls to its end, and all before an operation that reaches past them (select
// all, the End key, a search by the keys typed).
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QListView>
#include <QString>

#include "core/lorq_resource.h"
#include "core/type_codes.h"
#include "gui/edit_resource.h"
#include "gui/view_filling.h"
#include "gui/view_services.h"
#include "server/messages.h"

class CRecordListModel;
class CUniformItemDelegate;
class QMenu;
class QMimeData;

class CZEMBResourceListView : public QListView {
 public:
  // The context menus: 201 the signal list's (with add group and sorting), 202 the matrix list's.
  static constexpr int kSignalListMenu = 201;
  static constexpr int kMatrixListMenu = 202;
  enum SortMode { kNameAscending = 0, kNameDescending = 1, kByType = 2 };
  // Runs a popup at a screen position and returns the command chosen, 0 for none.
  using MenuRunner = std::function<int(QMenu& menu, const QPoint& globalPosition)>;
  // What the sort orders look at, made once per item: the natural-order key of the name's first bytes (the
  // record's name decides where two keys cannot), the record's type and signal kind, and the item's place
  // before the sort (which keeps equal names where they were).
  struct SORT_FIELDS {
    std::string nameKey;
    bool nameKeyWhole = true;
    LORQ_RESOURCE_PTR record;
    std::int32_t type = 0;
    std::int32_t signalType = 0;
    std::uint32_t place = 0;
  };
  static bool SortsBefore(SortMode mode, const SORT_FIELDS& a, const SORT_FIELDS& b);
  // The widest item of the rows of small icons, in pixels: longer names are elided.
  static constexpr int kMaxItemWidth = 280;
  // The fewest rows the model hands the view at a time.
  static constexpr int kRowsFetchedAtLeast = 128;

  // largeIcons: the matrix list's big icons; else small icons in rows.
  CZEMBResourceListView(const VIEW_SERVICES& services, bool largeIcons, QWidget* parent = nullptr);
  ~CZEMBResourceListView() override;

  // menuId 0: no context menu. filter: signal-type codes a record must carry; null or empty for all. Shows
  // the records of the type's root group: rootRecords when given (read already, in a group tree's order;
  // taken, left empty), else read from the store as filling says: at once, or when the list first shows or
  // a resource message for the group first comes (which then acts as it would on a list filled at once).
  void Init(int menuId, std::int32_t type, std::unique_ptr<IZEMBEditResource> handler,
            const std::set<std::int32_t>* filter, LORQ_RESOURCE_LIST* rootRecords = nullptr,
            ViewFilling filling = ViewFilling::kAtOnce);
  std::int32_t ResourceType() const { return resourceType_; }
  IZEMBEditResource* Handler() const { return handler_.get(); }

  // Shows the group's records (its sub-groups are not shown); the group becomes the current one.
  void LoadGroup(const LORQ_RESOURCE_PTR& group);
  void SetCurrentGroup(LORQ_RESOURCE_PTR group) { currentGroup_ = std::move(group); }
  const LORQ_RESOURCE_PTR& CurrentGroup() const { return currentGroup_; }
  // Shows the records that pass the filter, sorted (records given in the list's order are not sorted again).
  void SetResources(LORQ_RESOURCE_LIST records);
  // The same for records in a group tree's order (by type, then by name in natural order): records of one
  // type are then in the order by name ascending, and the list sorted so takes them unchecked.
  void SetGroupTreeRecords(LORQ_RESOURCE_LIST records);
  void SetSortMode(SortMode mode);
  SortMode GetSortMode() const { return sortMode_; }
  // Every record of the list in its order, those of rows not handed to the view yet included; none while
  // the load waits for the list to show.
  const LORQ_RESOURCE_LIST& Items() const { return items_; }
  bool LoadPending() const { return loadPending_; }
  // The rows the view has been handed (the records Items() holds from the first on).
  int ShownRows() const;
  // How many rows the model hands the view at a time: two views full, at least kRowsFetchedAtLeast.
  int RowsPerFetch() const;

  // One resource message each, for a record of the current group (others change nothing).
  void OnResourceAdded(const MSG_RESOURCE& message);
  void OnResourceModified(const MSG_RESOURCE& message);
  void OnResourceDeleted(const MSG_RESOURCE& message);

  // The selected records in list order; true when there are any.
  bool GetSelectedResources(LORQ_RESOURCE_LIST& out) const;
  bool GetFirstSelectedResource(LORQ_RESOURCE_PTR& out) const;
  bool PassesFilter(const LORQ_RESOURCE_PTR& record) const;
  // The full name of the record at row when its item shows it elided; empty when it shows whole.
  QString ElidedNameOf(int row) const;
  // What the item at row shows: its name (Qt::DisplayRole) and icon (Qt::DecorationRole).
  QVariant RowData(int row, int role) const;

  // The context menu as it is shown with these keys held; null without a menu.
  std::unique_ptr<QMenu> BuildContextMenu(Qt::KeyboardModifiers modifiers) const;
  void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
  void OnCommand(int command);
  // The double click on the record at a row.
  void ActivateRow(int row);
  // The data a drag of the selected records carries; null when no signal is selected (nothing to drag).
  std::unique_ptr<QMimeData> SelectionDragData();

  // Every row, those not handed to the view yet first.
  void selectAll() override;
  void keyboardSearch(const QString& search) override;
  // With the rows that fill the view as it stands.
  void doItemsLayout() override;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void showEvent(QShowEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  // Reads the current group's records when the load waits for them.
  void Load();
  // Hands the view rows up to count (at most every record), laid out at once.
  void ShowRowsNow(int count);
  // Sorts items_ (unless in order already, or known to be in name order: namesAscending) and shows them.
  void SortAndShow(bool namesAscending = false);
  // Puts the rows in the sort order (unless they are in it); shown: the items show them already, so the
  // selection follows its records and the items are told that what they show changed.
  void Reorder(bool shown);
  // Whether the rows are in the sort order; without the kept sort fields it makes each row's fields in turn
  // and keeps none.
  bool InSortOrder() const;
  // fields_ follows items_ row by row once a sort has made it.
  bool SortFieldsKept() const { return fields_.size() == items_.size(); }
  // Sets the one size of the items of the rows of small icons after the names shown have changed.
  void UpdateItemSize();
  // Widens the items, up to the limit, when the name at row needs more room (a record added or renamed).
  void WidenFor(int row);
  void AddRecord();
  void ModifySelected();
  void DeleteSelected();
  void AddGroup();
  // The index in items_ of the record with that OID (without case), or -1.
  int IndexOfOid(const std::string& oid) const;
  bool IsCurrentGroup(const std::string& groupOid) const;

  VIEW_SERVICES services_;
  int menuId_ = 0;
  std::int32_t resourceType_ = 0;
  CRecordListModel* model_;          // its rows, owned as a child
  LORQ_RESOURCE_LIST items_;         // row i shows items_[i]
  std::vector<SORT_FIELDS> fields_;  // and sorts by fields_[i]; empty until a sort moves rows
  CUniformItemDelegate* uniformSizes_ = nullptr;  // the rows of small icons only
  LORQ_RESOURCE_PTR currentGroup_;
  std::unique_ptr<IZEMBEditResource> handler_;
  SortMode sortMode_ = kNameAscending;
  bool loadPending_ = false;
  LORQ_RESOURCE_LIST remembered_;  // the records of the drag in progress
  std::set<std::int32_t> signalTypeFilter_;
  MenuRunner menuRunner_;
};
