#pragma once
// The group hierarchy of one resource type, optionally with each group's records as leaves: the scene and
// scheme trees of the main frame and the signal view's group tree. A group's children are read from the
// store the first time the group is clicked (the root group's when the tree is filled: at once, or when it
// first shows) and then kept in a cache that the resource messages keep current.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <QTreeWidget>

#include "core/lorq_resource.h"
#include "gui/edit_resource.h"
#include "gui/view_filling.h"
#include "gui/view_services.h"
#include "server/messages.h"

class QMenu;

class CZEMBResourceTreeView : public QTreeWidget {
 public:
  static constexpr int kTreeMenu = 203;
  using MenuRunner = std::function<int(QMenu& menu, const QPoint& globalPosition)>;

  explicit CZEMBResourceTreeView(const VIEW_SERVICES& services, QWidget* parent = nullptr);
  ~CZEMBResourceTreeView() override;

  // Shows the type's root group selected and expanded, with its children read as filling says: at once, or
  // when the tree first shows or an operation below first needs them (a resource message included, which
  // then acts as it would on a tree filled at once).
  void Init(std::unique_ptr<IZEMBEditResource> handler, std::int32_t type, bool groupsOnly,
            ViewFilling filling = ViewFilling::kAtOnce);
  std::int32_t ResourceType() const { return resourceType_; }
  const LORQ_RESOURCE_PTR& RootGroup() const { return rootGroup_; }

  void OnResourceAdded(const MSG_RESOURCE& message);
  void OnResourceModified(const MSG_RESOURCE& message);
  void OnResourceDeleted(const MSG_RESOURCE& message);

  // The nearest group at (or, fromParent, above) the selected item; the root group when none.
  LORQ_RESOURCE_PTR GroupOfSelection(bool fromParent) const;
  // The record an item shows; null for an item without one.
  LORQ_RESOURCE_PTR RecordOf(const QTreeWidgetItem* item) const;
  // The item that shows the record of that OID (without case) among the loaded items, or null.
  QTreeWidgetItem* FindItem(const std::string& oid);
  // Whether the group's children have been read (a group read empty counts as not loaded).
  bool IsLoaded(const std::string& groupOid);
  // The records of a loaded group without its sub-groups, in the tree's order (by name in natural order
  // within each type); empty for a group not loaded.
  LORQ_RESOURCE_LIST GroupRecords(const std::string& groupOid);
  // Whether the root group's children wait for the tree to show.
  bool FillPending() const { return fillPending_; }

  std::unique_ptr<QMenu> BuildContextMenu() const;
  void SetMenuRunner(MenuRunner runner) { menuRunner_ = std::move(runner); }
  void OnCommand(int command);
  // A click on an item: a group loads its children (once) and is handed to the handler.
  void ClickItem(QTreeWidgetItem* item);
  // A double click on the selected item.
  void ActivateSelection();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct GROUP_ENTRY {
    QTreeWidgetItem* item = nullptr;
    LORQ_RESOURCE_LIST children;  // direct records and sub-groups in display order; empty = not loaded
    LORQ_RESOURCE_PTR group;      // the group record as last known
  };

  // The record's item, not yet in the tree; null for a record the tree does not show.
  QTreeWidgetItem* MakeResourceItem(const LORQ_RESOURCE_PTR& record);
  // Adds the items of the records under parent and selects that of selectOid.
  void InsertResourceItems(const LORQ_RESOURCE_LIST& records, QTreeWidgetItem* parent, const std::string& selectOid);
  void LoadGroupChildren(const LORQ_RESOURCE_PTR& group, QTreeWidgetItem* item, LORQ_RESOURCE_LIST* collected);
  // Reads and shows the root group's children when they wait for it.
  void Fill();
  void RedisplayGroup(GROUP_ENTRY& entry, const LORQ_RESOURCE_LIST* updates);
  void FetchChildren(GROUP_ENTRY& entry);
  GROUP_ENTRY* FindEntry(const std::string& groupOid);
  const GROUP_ENTRY* FindEntry(const std::string& groupOid) const;
  // The entry whose item is this one, or null.
  GROUP_ENTRY* EntryOfItem(const QTreeWidgetItem* item);
  // Lets the group entries of the item and those below it forget their items (which are about to go).
  void ForgetItems(QTreeWidgetItem* item);
  void DeleteSelection();
  void EditSelection();
  void AddGroup();

  VIEW_SERVICES services_;
  std::int32_t resourceType_ = 0;
  bool groupsOnly_ = false;
  bool fillPending_ = false;
  LORQ_RESOURCE_PTR rootGroup_;
  std::map<std::string, GROUP_ENTRY> groupCache_;  // by the group's OID, exact text order
  std::unique_ptr<IZEMBEditResource> handler_;
  MenuRunner menuRunner_;
};
