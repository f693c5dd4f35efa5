#pragma once
// The records of one group of one resource type as icons: the signal list (the one drag source of signals
// onto the wall), the list in the resource picker and the matrix list. The view hands add, modify and
// activation to its edit handler, deletes through the resource manager, and follows the resource messages
// so that it never reloads after an edit.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <QListWidget>

#include "core/lorq_resource.h"
#include "gui/edit_resource.h"
#include "gui/view_services.h"
#include "server/messages.h"

class QMenu;
class QMimeData;

class CZEMBResourceListView : public QListWidget {
 public:
  // The context menus: 201 the signal list's (with add group and sorting), 202 the matrix list's.
  static constexpr int kSignalListMenu = 201;
  static constexpr int kMatrixListMenu = 202;
  enum SortMode { kNameAscending = 0, kNameDescending = 1, kByType = 2 };
  // Runs a popup at a screen position and returns the command chosen, 0 for none.
  using MenuRunner = std::function<int(QMenu& menu, const QPoint& globalPosition)>;

  // largeIcons: the matrix list's big icons; else small icons in rows.
  CZEMBResourceListView(const VIEW_SERVICES& services, bool largeIcons, QWidget* parent = nullptr);
  ~CZEMBResourceListView() override;

  // menuId 0: no context menu. filter: signal-type codes a record must carry; null or empty for all. Shows
  // the records of the type's root group.
  void Init(int menuId, std::int32_t type, std::unique_ptr<IZEMBEditResource> handler,
            const std::set<std::int32_t>* filter);
  std::int32_t ResourceType() const { return resourceType_; }
  IZEMBEditResource* Handler() const { return handler_.get(); }

  // Shows the group's records (its sub-groups are not shown); the group becomes the current one.
  void LoadGroup(const LORQ_RESOURCE_PTR& group);
  void SetCurrentGroup(LORQ_RESOURCE_PTR group) { currentGroup_ = std::move(group); }
  const LORQ_RESOURCE_PTR& CurrentGroup() const { return currentGroup_; }
  // Shows the records that pass the filter, sorted.
  void SetResources(const LORQ_RESOURCE_LIST& records);
  void SetSortMode(SortMode mode);
  SortMode GetSortMode() const { return sortMode_; }
  const LORQ_RESOURCE_LIST& Items() const { return items_; }

  // One resource message each, for a record of the current group (others change nothing).
  void OnResourceAdded(const MSG_RESOURCE& message);
  void OnResourceModified(const MSG_RESOURCE& message);
  void OnResourceDeleted(const MSG_RESOURCE& message);

  // The selected records in list order; true when there are any.
  bool GetSelectedResources(LORQ_RESOURCE_LIST& out) const;
  bool GetFirstSelectedResource(LORQ_RESOURCE_PTR& out) const;
  bool PassesFilter(const LORQ_RESOURCE_PTR& record) const;

  // The context menu as it is shown with these keys held; null without a menu.
  std::unique_ptr<QMenu> BuildContextMenu(Qt::KeyboardModifiers modifiers) const;
  void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
  void OnCommand(int command);
  // The double click on the record at a row.
  void ActivateRow(int row);
  // The data a drag of the selected records carries; null when no signal is selected (nothing to drag).
  std::unique_ptr<QMimeData> SelectionDragData();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;

 private:
  void SortAndShow();
  void ShowRecord(QListWidgetItem& item, const LORQ_RESOURCE_PTR& record) const;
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
  LORQ_RESOURCE_LIST items_;  // row i shows items_[i]
  LORQ_RESOURCE_PTR currentGroup_;
  std::unique_ptr<IZEMBEditResource> handler_;
  SortMode sortMode_ = kNameAscending;
  LORQ_RESOURCE_LIST remembered_;  // the records of the drag in progress
  std::set<std::int32_t> signalTypeFilter_;
  MenuRunner menuRunner_;
};
