/*
 * Exercises the main frame's resource views and the picker dialog against records put into the
 * fixture's store. Records must be added before InitResourceViews for the first read to find them;
 * later changes reach the views as broadcast messages or when a group is clicked and read again.
 * Expected rows are compared in order, so the checks cover sorting as well as membership. The
 * picker tests build the dialog directly, with no main frame, and read the outcome from its result
 * code and its selected records.
 */
#include <algorithm>
#include <thread>

#include "gui/resource_list_view.h"
#include "gui/resource_picker.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "gui/view_ids.h"
#include "main_frame_fixture.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

constexpr const char* kSignalRootOid = "ZEMB_SIGNAL.ROOT.ID";

// Names are taken top to bottom as displayed, so a comparison fails on a wrong order too; an empty
// list gives an empty vector.
std::vector<std::string> ListNames(const CZEMBResourceListView& list) {
  std::vector<std::string> names;
  for (int row = 0; row < RowCount(list); ++row) names.push_back(RowText(list, row).toStdString());
  return names;
}

class SignalViewInFrame : public MainFrameTest {
 protected:
  // Names and insertion order are chosen to expose the sort: "Desk 10" is added before "Desk 9"
  // and also precedes it as plain text, so only an order that compares the numbers puts "Desk 9"
  // first.
  void SetUp() override {
    MainFrameTest::SetUp();
    resources.Add(MakeSignal("ZEMB_SIGNAL.r1", "Desk 10"), kSignalRootOid);
    resources.Add(MakeSignal("ZEMB_SIGNAL.r2", "Desk 9"), kSignalRootOid);
    resources.Add(MakeGroup("ZEMB_GROUP.cams", "摄像机", restype::kSignal), kSignalRootOid);
    resources.Add(MakeSignal("ZEMB_SIGNAL.c2", "Cam2"), "ZEMB_GROUP.cams");
    resources.Add(MakeSignal("ZEMB_SIGNAL.c10", "Cam10"), "ZEMB_GROUP.cams");
    resources.Add(MakeGroup("ZEMB_GROUP.mx", "机房", restype::kMatrix), "ZEMB_MATRIX.ROOT.ID");
    resources.Add(MakeMatrix("ZEMB_MATRIX.m1", "Matrix A", {}), "ZEMB_MATRIX.ROOT.ID");
  }
};

TEST_F(SignalViewInFrame, ClickingAGroupShowsItsSignalsInTheChosenOrder) {
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  CZEMBSignalView& view = *f.SignalView();
  // The group added under the same root has no row here; the first read lists its signals only.
  EXPECT_EQ(ListNames(view.List()), (std::vector<std::string>{"Desk 9", "Desk 10"}));
  // The order is chosen while the root group shows, then another group is opened, so the choice
  // has to outlast the change of group. Descending by number gives Cam10, Cam2; descending as text
  // would give Cam2, Cam10.
  view.List().OnCommand(cmd::kSortByNameDescending);
  view.Tree().ClickItem(view.Tree().FindItem("ZEMB_GROUP.cams"));
  EXPECT_EQ(view.List().CurrentGroup()->oid, "ZEMB_GROUP.cams");
  EXPECT_EQ(ListNames(view.List()), (std::vector<std::string>{"Cam10", "Cam2"}));
  // Row 1 counts displayed rows: under the descending order it is Cam2, whereas in insertion order
  // it would be Cam10.
  SetCurrentRow(view.List(), 1);
  EXPECT_EQ(view.SelectedSignal()->oid, "ZEMB_SIGNAL.c2");
}

// The list shows what the group tree read and sorted of the root group: the store is asked once.
TEST_F(SignalViewInFrame, TheTreeAndTheListReadTheRootGroupOnce) {
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  EXPECT_EQ(std::count(resources.groupQueries.begin(), resources.groupQueries.end(), kSignalRootOid), 1);
  // A single query would also be counted if the list stayed empty, so its rows and current group
  // are checked as well.
  EXPECT_EQ(ListNames(f.SignalView()->List()), (std::vector<std::string>{"Desk 9", "Desk 10"}));
  EXPECT_EQ(f.SignalView()->List().CurrentGroup()->oid, kSignalRootOid);
}

TEST_F(SignalViewInFrame, ResourceMessagesFromAWorkerThreadReachTheRightViewAndRespectTheGroup) {
  CMainFrame& f = MakeFrame();
  f.InitResourceViews();
  // The store holds what the messages report before they are sent.
  resources.Add(MakeGroup("ZEMB_GROUP.pcs", "PCs", restype::kSignal), kSignalRootOid);
  // Stored under a group that is not open, so Cam3 appears only after the click at the end of the
  // test.
  resources.Add(MakeSignal("ZEMB_SIGNAL.c3", "Cam3"), "ZEMB_GROUP.cams");
  resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.s", "早班"), "ZEMB_SCENE.ROOT.ID");
  resources.Add(MakeGroup("ZEMB_GROUP.plans", "夜间", restype::kScheme), "ZEMB_SCHEME.ROOT.ID");
  broadcaster.Start();
  // The join below blocks the GUI thread, so PostMsgList must return without waiting for the views
  // to handle the batch.
  std::thread worker([this] {
    VMSG_LIST messages;
    // This signal is never added to the store, so its row has to come from the record in the
    // message.
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.new", "Desk 11"), kSignalRootOid));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.c3", "Cam3"), "ZEMB_GROUP.cams"));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeGroup("ZEMB_GROUP.pcs", "PCs", restype::kSignal),
                                   kSignalRootOid));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.s", "早班"),
                                   "ZEMB_SCENE.ROOT.ID"));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeGroup("ZEMB_GROUP.plans", "夜间", restype::kScheme),
                                   "ZEMB_SCHEME.ROOT.ID"));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeMatrix("ZEMB_MATRIX.m2", "Matrix B", {}), "ZEMB_GROUP.mx"));
    // The group id is in lower case on purpose: Matrix C is expected in the list, so group ids
    // must match regardless of case.
    messages.push_back(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeMatrix("ZEMB_MATRIX.m3", "Matrix C", {}),
                                   "zemb_matrix.root.id"));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeSignal("ZEMB_SIGNAL.r2", "Desk 1"), kSignalRootOid));
    messages.push_back(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeSignal("ZEMB_SIGNAL.r1", "Desk 10"), kSignalRootOid));
    // A move that arrives after the deletion of the same signal must not bring Desk 10 back, even
    // though it names the group on show.
    messages.push_back(ResourceMsg(msgcode::MESSAGE_MOVE_RESOURCE, MakeSignal("ZEMB_SIGNAL.r1", "Desk 10"), kSignalRootOid));
    broadcaster.PostMsgList(messages);
  });
  worker.join();
  // The views change only as this thread processes events. Matrix A is there from the start, so
  // Matrix C makes two rows; Matrix B, if wrongly let in, would make three.
  ASSERT_TRUE(ProcessEventsUntil([&] { return RowCount(*f.MatrixList()) == 2 && f.SchemeTree()->FindItem("ZEMB_GROUP.plans"); }));
  EXPECT_EQ(ListNames(f.SignalView()->List()), (std::vector<std::string>{"Desk 1", "Desk 11", "PCs"}))
      << "the root group's additions, a rename in place and a deletion; Cam3 is in another group";
  EXPECT_NE(f.SignalView()->Tree().FindItem("ZEMB_GROUP.pcs"), nullptr) << "the new group shows in the tree";
  EXPECT_NE(f.SceneTree()->FindItem("ZEMB_SCENE.s"), nullptr);
  EXPECT_EQ(ListNames(*f.MatrixList()), (std::vector<std::string>{"Matrix A", "Matrix C"}))
      << "a matrix of a group not shown stays out";
  f.SignalView()->Tree().ClickItem(f.SignalView()->Tree().FindItem("ZEMB_GROUP.cams"));
  EXPECT_EQ(ListNames(f.SignalView()->List()), (std::vector<std::string>{"Cam2", "Cam3", "Cam10"}))
      << "the group is read from the store when clicked";
}

class ResourcePicker : public MainFrameTest {};

TEST_F(ResourcePicker, ADoubleClickEndsThePickerWithTheClickedRecordAndSingleSelectionHolds) {
  resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.a", "早班"), "ZEMB_SCENE.ROOT.ID");
  resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.b", "晚班"), "ZEMB_SCENE.ROOT.ID");
  const VIEW_SERVICES services = Services("chs").views;
  CZEMBDlgContanier picker(services, restype::kScene, nullptr, true);
  EXPECT_EQ(picker.windowTitle().toStdString(), "场景");
  EXPECT_TRUE(picker.findChild<QWidget*>("idc1032")->isHidden());
  CZEMBResourceListView& list = picker.View().List();
  EXPECT_EQ(list.selectionMode(), QAbstractItemView::SingleSelection);
  ASSERT_EQ(RowCount(list), 2);
  SetCurrentRow(list, 1);
  // The dialog is never executed, so Accepted can only come from the activation itself.
  list.ActivateRow(1);
  EXPECT_EQ(picker.result(), QDialog::Accepted);
  LORQ_RESOURCE_LIST chosen;
  ASSERT_TRUE(picker.GetSelectedResources(chosen));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0]->oid, "ZEMB_SCENE.b");
  // Add and modify act on signals only; in a scene picker they do nothing.
  list.OnCommand(cmd::kAddResource);
  list.OnCommand(cmd::kModifyResource);
  EXPECT_TRUE(resources.addCalls.empty());
  EXPECT_TRUE(resources.modifyCalls.empty());

  // The last argument chooses the selection mode: true above gave single selection, false gives
  // extended. No row is selected here, so asking for the selection returns false.
  CZEMBDlgContanier english(Services("en").views, restype::kSignal, nullptr, false);
  EXPECT_EQ(english.windowTitle().toStdString(), "Signal");
  EXPECT_EQ(english.View().List().selectionMode(), QAbstractItemView::ExtendedSelection);
  LORQ_RESOURCE_LIST none;
  EXPECT_FALSE(english.GetSelectedResources(none));
}

}  // namespace
