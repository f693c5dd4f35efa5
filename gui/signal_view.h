#pragma once
// The groups of one resource type in a tree beside the records of the group last clicked: the main frame's
// signal pane, and the view inside the resource picker.
#include <cstdint>
#include <functional>
#include <set>

#include <QWidget>

#include "gui/view_services.h"
#include "server/messages.h"

class CZEMBResourceListView;
class CZEMBResourceTreeView;
class QSplitter;

class CZEMBSignalView : public QWidget, public ISelectedSignalSource {
 public:
  // halfSplit: tree and list share the width half and half (the narrow left pane), else the tree takes 18 %.
  CZEMBSignalView(const VIEW_SERVICES& services, bool halfSplit, QWidget* parent = nullptr);

  // Fills the tree with the type's groups and the list with the root group's records.
  void Init(std::int32_t type, const std::set<std::int32_t>* filter);

  // An addition reaches the list when it is in the group shown, and always the tree.
  void OnResourceAdded(const MSG_RESOURCE& message);
  void OnResourceModified(const MSG_RESOURCE& message);
  void OnResourceDeleted(const MSG_RESOURCE& message);

  CZEMBResourceListView& List() const { return *list_; }
  CZEMBResourceTreeView& Tree() const { return *tree_; }
  QSplitter& Splitter() const { return *splitter_; }
  bool HalfSplit() const { return halfSplit_; }

  // The first record selected in the list.
  LORQ_RESOURCE_PTR SelectedSignal() override;

  // Told of a record double-clicked in the list (the picker that hosts the view ends with it); without a
  // listener a double click does nothing.
  void SetActivationListener(std::function<void(const LORQ_RESOURCE_PTR&)> listener) {
    activationListener_ = std::move(listener);
  }
  void OnRecordActivated(const LORQ_RESOURCE_PTR& record) {
    if (activationListener_) activationListener_(record);
  }
  const VIEW_SERVICES& Services() const { return services_; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  VIEW_SERVICES services_;
  bool halfSplit_;
  bool proportionSet_ = false;  // the split is set once the view first shows
  QSplitter* splitter_;
  CZEMBResourceTreeView* tree_;
  CZEMBResourceListView* list_;
  std::function<void(const LORQ_RESOURCE_PTR&)> activationListener_;
};
