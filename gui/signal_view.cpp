/*
 * Joins a groups-only tree and a record list in a splitter and connects them through two handlers.
 * A click on a group goes from the tree to CZEMBSignalTreeUpdateResource, which gives the group
 * and its records to the list. Edits from either side end in CZEMBEdigSignal, which opens the
 * signal dialog, and a double click in the list goes through it to the view's listener. Init must
 * fill the tree before the list, which starts with the records the tree has read.
 */
#include "gui/signal_view.h"

#include <QHBoxLayout>
#include <QSplitter>

#include "core/type_codes.h"
#include "gui/dialogs/signal_dialog.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "platform/text.h"

namespace {

// Shows a clicked group's records in the list beside the tree; adds and edits signals.
class CZEMBSignalTreeUpdateResource : public IZEMBEditResource {
 public:
  explicit CZEMBSignalTreeUpdateResource(CZEMBResourceListView& list) : list_(list) {}
  // Does nothing until the list has a handler, which CZEMBSignalView::Init supplies after the
  // tree's own.
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override {
    // The list's handler edits signals the same way.
    if (IZEMBEditResource* listHandler = list_.Handler()) listHandler->EditResource(type, record, group, saved);
  }
  void OnGroupSelected(const LORQ_RESOURCE_PTR& group, const LORQ_RESOURCE_LIST& records) override {
    list_.SetCurrentGroup(group);
    list_.SetGroupTreeRecords(records);
  }

 private:
  CZEMBResourceListView& list_;
};

// The list's handler: adds and edits signals (no other type) in the signal dialog, and passes a double
// click to the view's listener.
class CZEMBEdigSignal : public IZEMBEditResource {
 public:
  explicit CZEMBEdigSignal(CZEMBSignalView& view) : view_(view) {}
  void EditResource(std::int32_t type, const LORQ_RESOURCE_PTR& record, const LORQ_RESOURCE_PTR& group,
                    LORQ_RESOURCE_LIST& saved) override {
    if (type != restype::kSignal) return;
    CZEMBSignalDlg dialog(view_.Services(), record, group, view_.window());
    RunModalDialog(view_.Services(), dialog);
    // Added() is a list and replaces what saved held; an edit appends its one signal.
    if (dialog.IsNew()) {
      saved = dialog.Added();
    } else {
      saved.push_back(dialog.Signal());
    }
  }
  void OnItemActivated(const LORQ_RESOURCE_PTR& record) override { view_.OnRecordActivated(record); }

 private:
  CZEMBSignalView& view_;
};

}  // namespace

// The splitter is created first because it is the parent of both panes; the tree, created next, is
// its pane 0 and the list pane 1, as the stretch factors expect.
CZEMBSignalView::CZEMBSignalView(const VIEW_SERVICES& services, bool halfSplit, QWidget* parent)
    : QWidget(parent),
      services_(services),
      halfSplit_(halfSplit),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      tree_(new CZEMBResourceTreeView(services, splitter_)),
      list_(new CZEMBResourceListView(services, false, splitter_)) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter_);
  tree_->setObjectName("signalGroupTree");
  list_->setObjectName("signalList");
  const int treeShare = halfSplit_ ? 50 : 18;
  splitter_->setStretchFactor(0, treeShare);
  splitter_->setStretchFactor(1, 100 - treeShare);
  splitter_->setSizes({treeShare, 100 - treeShare});
}

void CZEMBSignalView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Runs on the first show, when the splitter has a real width, and not again, so a split the user
  // has dragged survives hiding and showing.
  if (proportionSet_) return;
  proportionSet_ = true;
  const int treeShare = halfSplit_ ? 50 : 18;
  const int total = splitter_->width();
  // The list takes the remainder, so rounding loses no pixel: a width of 790 at 18 % gives 142 and
  // 648.
  splitter_->setSizes({total * treeShare / 100, total - total * treeShare / 100});
}

// The tree reads and sorts the root group; the list shows what the tree read instead of reading it again.
void CZEMBSignalView::Init(std::int32_t type, const std::set<std::int32_t>* filter) {
  // Relies on the default filling, at once, so GroupRecords has the root's records on the next
  // line. This first load does not call the tree's handler, so the list is not touched before its
  // own Init.
  tree_->Init(std::make_unique<CZEMBSignalTreeUpdateResource>(*list_), type, true);
  LORQ_RESOURCE_LIST records = tree_->GroupRecords(tree_->RootGroup()->oid);
  list_->Init(CZEMBResourceListView::kSignalListMenu, type, std::make_unique<CZEMBEdigSignal>(*this), filter,
              &records);
}

void CZEMBSignalView::OnResourceAdded(const MSG_RESOURCE& message) {
  // The list needs the message itself: the tree's redisplay does not pass records on to it.
  list_->OnResourceAdded(message);
  tree_->OnResourceAdded(message);
}

void CZEMBSignalView::OnResourceModified(const MSG_RESOURCE& message) {
  list_->OnResourceModified(message);
  tree_->OnResourceModified(message);
}

void CZEMBSignalView::OnResourceDeleted(const MSG_RESOURCE& message) {
  list_->OnResourceDeleted(message);
  tree_->OnResourceDeleted(message);
}

LORQ_RESOURCE_PTR CZEMBSignalView::SelectedSignal() {
  // Starts null and is returned so if the list sets nothing.
  LORQ_RESOURCE_PTR record;
  list_->GetFirstSelectedResource(record);
  return record;
}
