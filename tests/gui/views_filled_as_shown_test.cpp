// Views that read the store as they are shown: the trees and lists over a store of many groups and records,
// what the operator sees once each group is opened and each list scrolled to its end, the panes of tab pages
// not chosen at the start, and what the operations of a list find in rows its view has not had yet.
#include <QMimeData>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "gui/drag_payload.h"
#include "gui/resource_list_view.h"
#include "gui/resource_tree_view.h"
#include "gui/signal_view.h"
#include "gui/view_ids.h"
#include "main_frame_fixture.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

constexpr const char* kSignalRoot = "ZEMB_SIGNAL.ROOT.ID";
constexpr const char* kSceneRoot = "ZEMB_SCENE.ROOT.ID";
constexpr const char* kSchemeRoot = "ZEMB_SCHEME.ROOT.ID";
constexpr const char* kMatrixRoot = "ZEMB_MATRIX.ROOT.ID";

// What one group of the store holds, in the order the views show it: its sub-groups' OIDs, and its records
// as "name/OID", each by name in natural order.
struct GROUP_CONTENT {
  std::vector<std::string> groups;
  std::vector<std::string> records;
};
using STORE_LAYOUT = std::map<std::string, GROUP_CONTENT>;

// "name/OID" of each row the list's view has: what it shows and the record the row holds.
std::vector<std::string> RowsOf(const CZEMBResourceListView& list) {
  std::vector<std::string> rows;
  for (int row = 0; row < RowCount(list); ++row) {
    rows.push_back(RowText(list, row).toStdString() + "/" + list.Items()[static_cast<std::size_t>(row)]->oid);
  }
  return rows;
}

// The OIDs of the records of an item's child items.
std::vector<std::string> ChildOids(CZEMBResourceTreeView& tree, const QTreeWidgetItem* item) {
  std::vector<std::string> oids;
  for (int i = 0; i < item->childCount(); ++i) oids.push_back(tree.RecordOf(item->child(i))->oid);
  return oids;
}

// Scrolls the list to its end, again as long as more rows come, as the operator does.
void ScrollToTheEnd(QListView& list) {
  ProcessPendingEvents();
  QScrollBar& bar = *list.verticalScrollBar();
  for (int scrolls = 0; scrolls < 1000 && list.model()->canFetchMore(QModelIndex()); ++scrolls) {
    const int rows = list.model()->rowCount();
    bar.setValue(bar.maximum());
    // The view takes more rows when it reaches its end, or once its layout has caught up (it lays its items
    // out a tenth of a second after its scroll bars came or went) while its last row shows.
    if (!ProcessEventsUntil([&] { return list.model()->rowCount() > rows || bar.value() < bar.maximum(); })) break;
  }
  EXPECT_FALSE(list.model()->canFetchMore(QModelIndex())) << "rows still to come after scrolling to the end";
}

// A store of many groups and records, added to in an order that is not the names' (the OIDs do not follow
// the names), with what each group must show.
class ManyRecords {
 public:
  explicit ManyRecords(FakeResources& store) : store_(store) {}

  // Adds count records of the type to the group, named "<stem> 1" to "<stem> <count>": their natural order is
  // their numbers'.
  void AddRecords(std::int32_t type, const std::string& group, const std::string& stem, int count) {
    std::vector<std::string>& rows = layout_[group].records;
    const std::size_t first = rows.size();
    rows.resize(first + static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      // 7919 is a prime above every count: i runs through the numbers in a scattered order.
      const int n = static_cast<int>(static_cast<long long>(i) * 7919 % count) + 1;
      const std::string oid = ResTypeToName(type) + "." + group + "-" + std::to_string(i);
      const std::string name = stem + " " + std::to_string(n);
      LORQ_RESOURCE_PTR record;
      if (type == restype::kSignal) {
        record = MakeSignal(oid, name);
      } else if (type == restype::kMatrix) {
        record = MakeMatrix(oid, name, {});
      } else {
        record = MakeRecord(type, oid, name);
      }
      store_.Add(record, group);
      rows[first + static_cast<std::size_t>(n) - 1] = name + "/" + oid;
    }
  }
  // Adds the groups "<stem> 1" to "<stem> <count>" of member type leaf to the parent, in reverse order; their
  // OIDs in natural order.
  std::vector<std::string> AddGroups(std::int32_t leaf, const std::string& parent, const std::string& stem, int count) {
    std::vector<std::string> oids;
    for (int n = 1; n <= count; ++n) oids.push_back("ZEMB_GROUP." + parent + "-" + std::to_string(n));
    for (int n = count; n >= 1; --n) {
      store_.Add(MakeGroup(oids[static_cast<std::size_t>(n) - 1], stem + " " + std::to_string(n), leaf), parent);
    }
    std::vector<std::string>& groups = layout_[parent].groups;
    groups.insert(groups.end(), oids.begin(), oids.end());
    for (const std::string& oid : oids) layout_[oid];
    return oids;
  }
  const STORE_LAYOUT& Layout() const { return layout_; }
  // A tree's children of a group: its sub-groups, then its records.
  std::vector<std::string> TreeChildren(const std::string& group) const {
    const GROUP_CONTENT& content = layout_.at(group);
    std::vector<std::string> oids = content.groups;
    for (const std::string& row : content.records) oids.push_back(row.substr(row.rfind('/') + 1));
    return oids;
  }

 private:
  FakeResources& store_;
  STORE_LAYOUT layout_;
};

class ViewsFilledAsShown : public MainFrameTest {
 protected:
  VIEW_SERVICES ViewServices() { return MakeViewServices(walls, resources, units, notifier, images); }
  int Queries(const std::string& group) const {
    return static_cast<int>(std::count(resources.groupQueries.begin(), resources.groupQueries.end(), group));
  }
  // The signal groups: 700 signals and 24 groups at the root; group n holds (53 n mod 400) signals, group 7
  // 1,500 and group 5 none; every third group also has two sub-groups of 150, and the first of group 3's a
  // sub-group of its own.
  void StoreSignalGroups() {
    store.AddRecords(restype::kSignal, kSignalRoot, "Sig", 700);
    const std::vector<std::string> groups = store.AddGroups(restype::kSignal, kSignalRoot, "组", 24);
    for (int n = 1; n <= 24; ++n) {
      const std::string& group = groups[static_cast<std::size_t>(n) - 1];
      store.AddRecords(restype::kSignal, group, "Cam", n == 7 ? 1500 : n == 5 ? 0 : n * 53 % 400);
      if (n % 3 != 0) continue;
      const std::vector<std::string> subGroups = store.AddGroups(restype::kSignal, group, "子组", 2);
      for (const std::string& subGroup : subGroups) store.AddRecords(restype::kSignal, subGroup, "PC", 150);
      if (n == 3) store.AddRecords(restype::kSignal, store.AddGroups(restype::kSignal, subGroups[0], "层", 1)[0], "Desk", 40);
    }
  }
  void StoreScenesSchemesAndMatrices() {
    store.AddGroups(restype::kScene, kSceneRoot, "白班", 3);
    store.AddRecords(restype::kScene, kSceneRoot, "场景", 600);
    store.AddGroups(restype::kScheme, kSchemeRoot, "夜间", 2);
    store.AddRecords(restype::kScheme, kSchemeRoot, "轮询", 250);
    store.AddGroups(restype::kMatrix, kMatrixRoot, "机房", 1);
    store.AddRecords(restype::kMatrix, kMatrixRoot, "矩阵", 400);
  }

  ManyRecords store{resources};
};

// Every group is opened (clicked) as it comes into the groups-only tree, and the list beside it scrolled to
// its end: the tree shows every sub-group and the list every record, each once, in the order of the store.
TEST_F(ViewsFilledAsShown, EveryGroupAndEveryRecordShowsOnceItsGroupIsOpenedAndItsListScrolledToTheEnd) {
  StoreSignalGroups();
  CZEMBSignalView view(ViewServices(), false);
  view.Init(restype::kSignal, nullptr);
  view.resize(700, 260);
  view.show();
  ProcessPendingEvents();
  CZEMBResourceTreeView& tree = view.Tree();
  CZEMBResourceListView& list = view.List();
  EXPECT_LT(list.ShownRows(), 700) << "the list starts with the rows it shows";
  EXPECT_EQ(list.Items().size(), 700u);

  std::deque<std::string> toOpen{kSignalRoot};
  std::size_t opened = 0;
  while (!toOpen.empty()) {
    const std::string group = toOpen.front();
    toOpen.pop_front();
    SCOPED_TRACE(group);
    QTreeWidgetItem* item = group == kSignalRoot ? tree.topLevelItem(0) : tree.FindItem(group);
    ASSERT_NE(item, nullptr) << "a group shows once the group above it is opened";
    tree.ClickItem(item);
    ++opened;
    const GROUP_CONTENT& content = store.Layout().at(group);
    EXPECT_EQ(ChildOids(tree, item), content.groups);
    ScrollToTheEnd(list);
    EXPECT_EQ(RowsOf(list), content.records);
    toOpen.insert(toOpen.end(), content.groups.begin(), content.groups.end());
  }
  EXPECT_EQ(opened, store.Layout().size());
  EXPECT_EQ(Queries("ZEMB_GROUP." + std::string(kSignalRoot) + "-7"), 1) << "an opened group is read once";
}

// The panes of the tab pages not chosen at the start read nothing until the operator first opens them; then
// they show all the store holds, as a pane filled at the start did.
TEST_F(ViewsFilledAsShown, PanesOfTabPagesNotChosenReadTheStoreWhenFirstOpened) {
  StoreScenesSchemesAndMatrices();
  const struct {
    const char* layout;
    bool scenesAtStart, schemesAtStart, matricesAtStart;
  } cases[] = {{kLayoutUi2, false, false, true}, {kLayoutUi1, true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout);
    resources.groupQueries.clear();
    MAIN_FRAME_SETTINGS settings;
    settings.layout = c.layout;
    CMainFrame& f = MakeFrame(settings);
    f.InitResourceViews();
    for (const char* root : {kSceneRoot, kSchemeRoot, kMatrixRoot}) EXPECT_EQ(Queries(root), 0) << root;
    EXPECT_TRUE(f.SceneTree()->FillPending());
    EXPECT_TRUE(f.MatrixList()->LoadPending());
    f.resize(1200, 800);
    f.show();
    ProcessPendingEvents();
    EXPECT_EQ(Queries(kSceneRoot), c.scenesAtStart ? 1 : 0);
    EXPECT_EQ(Queries(kSchemeRoot), c.schemesAtStart ? 1 : 0);
    EXPECT_EQ(Queries(kMatrixRoot), c.matricesAtStart ? 1 : 0);

    for (QWidget* pane : std::initializer_list<QWidget*>{f.SceneTree(), f.SchemeTree(), f.MatrixList()}) {
      for (QTabWidget* tabs : {f.LeftTabs(), f.BottomTabs()}) {
        if (tabs->indexOf(pane) >= 0) tabs->setCurrentWidget(pane);
      }
    }
    ProcessPendingEvents();
    for (const char* root : {kSceneRoot, kSchemeRoot, kMatrixRoot}) EXPECT_EQ(Queries(root), 1) << root;
    EXPECT_EQ(ChildOids(*f.SceneTree(), f.SceneTree()->topLevelItem(0)), store.TreeChildren(kSceneRoot));
    EXPECT_EQ(ChildOids(*f.SchemeTree(), f.SchemeTree()->topLevelItem(0)), store.TreeChildren(kSchemeRoot));
    EXPECT_TRUE(f.SceneTree()->topLevelItem(0)->isExpanded());
    EXPECT_EQ(f.SceneTree()->currentItem(), f.SceneTree()->topLevelItem(0)) << "the root group stays selected";
    ScrollToTheEnd(*f.MatrixList());
    EXPECT_EQ(RowsOf(*f.MatrixList()), store.Layout().at(kMatrixRoot).records);
    if (std::string(c.layout) == kLayoutUi2) {
      // The matrix list lays its items out a hundred at a time, in the event loop's turns.
      for (int turn = 0; turn < 20; ++turn) ProcessPendingEvents();
      f.MatrixList()->verticalScrollBar()->setValue(f.MatrixList()->verticalScrollBar()->maximum());
      ProcessPendingEvents();
      SavePicture(f.grab().toImage(), "frame_tabs_opened_late.png");
      SavePicture(f.MatrixList()->grab().toImage(), "matrix_list_scrolled_to_the_end.png");
    }
  }
}

// Change notices that come before a pane first shows: the tree reads its root group then and takes the
// notice as a tree filled at the start does (the new record selected); an addition the store held when the
// group was read shows once.
TEST_F(ViewsFilledAsShown, ChangeNoticesBeforeATreeShowsActAsOnATreeFilledAtTheStart) {
  resources.Add(MakeGroup("ZEMB_GROUP.day", "白班", restype::kScene), kSceneRoot);
  resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.a", "早"), kSceneRoot);
  resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.b", "晚"), kSceneRoot);
  CZEMBResourceTreeView atStart(ViewServices()), whenShown(ViewServices());
  atStart.Init(nullptr, restype::kScene, false);
  whenShown.Init(nullptr, restype::kScene, false, ViewFilling::kWhenShown);
  EXPECT_EQ(whenShown.topLevelItem(0)->childCount(), 0);
  const auto deliver = [&](std::int32_t code, const LORQ_RESOURCE_PTR& record, const std::string& group) {
    for (CZEMBResourceTreeView* tree : {&atStart, &whenShown}) {
      const VMSG_PTR message = ResourceMsg(code, record, group);
      const MSG_RESOURCE& notice = AsResourceMsg(message);
      if (code == msgcode::MESSAGE_ADD_RESOURCE) tree->OnResourceAdded(notice);
      if (code == msgcode::MESSAGE_MODIFY_RESOURCE) tree->OnResourceModified(notice);
      if (code == msgcode::MESSAGE_DELETE_RESOURCE) tree->OnResourceDeleted(notice);
    }
  };
  const auto currentOid = [](CZEMBResourceTreeView& tree) {
    const LORQ_RESOURCE_PTR record = tree.RecordOf(tree.currentItem());
    return record ? record->oid : std::string("-");
  };
  const auto expectAlike = [&](const char* step) {
    SCOPED_TRACE(step);
    EXPECT_EQ(ChildOids(whenShown, whenShown.topLevelItem(0)), ChildOids(atStart, atStart.topLevelItem(0)));
    EXPECT_EQ(currentOid(whenShown), currentOid(atStart));
  };

  // Two scenes stored before either notice comes.
  const LORQ_RESOURCE_PTR first = MakeRecord(restype::kScene, "ZEMB_SCENE.n1", "中"), second = MakeRecord(restype::kScene, "ZEMB_SCENE.n2", "夜");
  resources.Add(first, kSceneRoot);
  resources.Add(second, kSceneRoot);
  deliver(msgcode::MESSAGE_ADD_RESOURCE, first, kSceneRoot);
  EXPECT_FALSE(whenShown.FillPending()) << "the notice read the root group";
  deliver(msgcode::MESSAGE_ADD_RESOURCE, second, kSceneRoot);
  expectAlike("two additions");
  EXPECT_EQ(currentOid(whenShown), "ZEMB_SCENE.n2");

  const LORQ_RESOURCE_PTR renamed = MakeRecord(restype::kScene, "ZEMB_SCENE.a", "凌晨");
  resources.Add(renamed, kSceneRoot);
  deliver(msgcode::MESSAGE_MODIFY_RESOURCE, renamed, kSceneRoot);
  resources.records.erase("ZEMB_SCENE.b");
  deliver(msgcode::MESSAGE_DELETE_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.b", "晚"), kSceneRoot);
  deliver(msgcode::MESSAGE_ADD_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.q", "q"), "ZEMB_GROUP.day");
  expectAlike("a rename, a deletion and an addition to a group not opened");
  EXPECT_EQ(whenShown.FindItem("ZEMB_SCENE.q"), nullptr);
}

// A list whose load waits for it to show reads its group at the first notice for that group: a record the
// store held then shows once, where the store's order puts it; later notices act in place as on any list.
TEST_F(ViewsFilledAsShown, ChangeNoticesBeforeAListShowsShowEachRecordOnce) {
  resources.Add(MakeMatrix("ZEMB_MATRIX.m1", "矩阵 1", {}), kMatrixRoot);
  resources.Add(MakeMatrix("ZEMB_MATRIX.m2", "矩阵 2", {}), kMatrixRoot);
  CZEMBResourceListView list(ViewServices(), true);
  list.Init(CZEMBResourceListView::kMatrixListMenu, restype::kMatrix, nullptr, nullptr, nullptr, ViewFilling::kWhenShown);
  const auto notice = [](std::int32_t code, const LORQ_RESOURCE_PTR& record, const std::string& group) {
    return ResourceMsg(code, record, group);
  };
  list.OnResourceAdded(AsResourceMsg(notice(msgcode::MESSAGE_ADD_RESOURCE, MakeMatrix("ZEMB_MATRIX.x", "x", {}), "ZEMB_GROUP.other")));
  EXPECT_TRUE(list.LoadPending()) << "a notice for another group reads nothing";
  EXPECT_TRUE(resources.groupQueries.empty());

  const LORQ_RESOURCE_PTR zero = MakeMatrix("ZEMB_MATRIX.m0", "矩阵 0", {}), three = MakeMatrix("ZEMB_MATRIX.m3", "矩阵 3", {});
  resources.Add(zero, kMatrixRoot);
  resources.Add(three, kMatrixRoot);
  list.OnResourceAdded(AsResourceMsg(notice(msgcode::MESSAGE_ADD_RESOURCE, zero, kMatrixRoot)));
  list.OnResourceAdded(AsResourceMsg(notice(msgcode::MESSAGE_ADD_RESOURCE, three, kMatrixRoot)));
  EXPECT_FALSE(list.LoadPending());
  EXPECT_EQ(RowsOf(list), (std::vector<std::string>{"矩阵 0/ZEMB_MATRIX.m0", "矩阵 1/ZEMB_MATRIX.m1",
                                                    "矩阵 2/ZEMB_MATRIX.m2", "矩阵 3/ZEMB_MATRIX.m3"}));

  list.OnResourceModified(AsResourceMsg(notice(msgcode::MESSAGE_MODIFY_RESOURCE, MakeMatrix("ZEMB_MATRIX.m1", "主矩阵", {}), kMatrixRoot)));
  list.OnResourceDeleted(AsResourceMsg(notice(msgcode::MESSAGE_DELETE_RESOURCE, zero, kMatrixRoot)));
  list.OnResourceAdded(AsResourceMsg(notice(msgcode::MESSAGE_ADD_RESOURCE, MakeMatrix("ZEMB_MATRIX.a", "备用", {}), kMatrixRoot)));
  EXPECT_EQ(RowsOf(list), (std::vector<std::string>{"主矩阵/ZEMB_MATRIX.m1", "矩阵 2/ZEMB_MATRIX.m2", "矩阵 3/ZEMB_MATRIX.m3",
                                                    "备用/ZEMB_MATRIX.a"}))
      << "renamed in place, deleted, added at the end";
  EXPECT_EQ(resources.groupQueries, std::vector<std::string>{kMatrixRoot});
}

// The matrix list lays its items out a hundred at a time, in the event loop's turns: End still reaches its
// last record at once.
TEST_F(ViewsFilledAsShown, EndReachesTheLastRecordOfAListLaidOutInBatches) {
  store.AddRecords(restype::kMatrix, kMatrixRoot, "矩阵", 1000);
  CZEMBResourceListView list(ViewServices(), true);
  list.Init(CZEMBResourceListView::kMatrixListMenu, restype::kMatrix, nullptr, nullptr);
  list.resize(500, 200);
  list.show();
  ProcessPendingEvents();
  ASSERT_LT(list.ShownRows(), 1000);
  QTest::keyClick(&list, Qt::Key_End);
  ASSERT_TRUE(list.currentIndex().isValid());
  EXPECT_EQ(list.Items()[static_cast<std::size_t>(list.currentIndex().row())]->name, "矩阵 1000");
}

// A list of 1,000 signals in a small view: its view has only the first rows, and what the operator does
// with the keys, the sorting and the notices reaches the others.
class LongSignalList : public ViewsFilledAsShown {
 protected:
  static constexpr int kSignals = 1000;
  CZEMBResourceListView& MakeList() {
    list = std::make_unique<CZEMBResourceListView>(ViewServices(), false);
    list->Init(CZEMBResourceListView::kSignalListMenu, restype::kSignal, nullptr, nullptr);
    list->resize(300, 150);
    list->show();
    ProcessPendingEvents();
    return *list;
  }
  std::string CurrentName() const {
    const int row = list->currentIndex().row();
    return row < 0 ? "-" : list->Items()[static_cast<std::size_t>(row)]->name;
  }
  std::vector<std::string> SelectedNames() const {
    LORQ_RESOURCE_LIST selected;
    list->GetSelectedResources(selected);
    std::vector<std::string> names;
    for (const LORQ_RESOURCE_PTR& record : selected) names.push_back(record->name);
    return names;
  }
  void SetUp() override {
    ViewsFilledAsShown::SetUp();
    store.AddRecords(restype::kSignal, kSignalRoot, "Sig", kSignals);
  }

  std::unique_ptr<CZEMBResourceListView> list;
};

TEST_F(LongSignalList, TheKeysASearchAndSelectingAllReachRowsTheViewHasNotHadYet) {
  const struct {
    const char* what;
    std::function<void(CZEMBResourceListView&)> act;
    std::string current;
    std::size_t selected;
  } cases[] = {
      {"a search by the keys typed", [](CZEMBResourceListView& l) { l.keyboardSearch("Sig 987"); }, "Sig 987", 1},
      {"End", [](CZEMBResourceListView& l) { QTest::keyClick(&l, Qt::Key_End); }, "Sig 1000", 1},
      {"Shift+End from the first row",
       [](CZEMBResourceListView& l) {
         SetCurrentRow(l, 0);
         QTest::keyClick(&l, Qt::Key_End, Qt::ShiftModifier);
       },
       "Sig 1000", kSignals},
      {"Right on the last row the view has",
       [](CZEMBResourceListView& l) {
         SetCurrentRow(l, l.ShownRows() - 1);
         QTest::keyClick(&l, Qt::Key_Right);
       },
       "", 1},
      {"Ctrl+A", [](CZEMBResourceListView& l) { QTest::keyClick(&l, Qt::Key_A, Qt::ControlModifier); }, "-", kSignals},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeList();
    const int shownBefore = list->ShownRows();
    ASSERT_LT(shownBefore, kSignals);
    c.act(*list);
    ProcessPendingEvents();
    const std::string current = c.current.empty() ? "Sig " + std::to_string(shownBefore + 1) : c.current;
    if (current != "-") {
      EXPECT_EQ(CurrentName(), current);
    }
    EXPECT_EQ(SelectedNames().size(), c.selected);
    if (c.selected == kSignals) {
      const std::unique_ptr<QMimeData> dragged = list->SelectionDragData();
      ASSERT_NE(dragged, nullptr);
      const auto signals = ReadDragPayload(dragged->data(DragMimeType()));
      ASSERT_EQ(signals.size(), std::size_t{kSignals}) << "a drag of every row";
      EXPECT_EQ(signals.back()->name, "Sig 1000");
    }
  }
}

// A record selected among the first rows keeps its selection when a new order puts it on a row the view
// has not had; a drag then takes it.
TEST_F(LongSignalList, TheSelectionFollowsItsRecordToARowTheViewHadNotHad) {
  MakeList();
  SetCurrentRow(*list, 5);
  ASSERT_EQ(CurrentName(), "Sig 6");
  list->OnCommand(cmd::kSortByNameDescending);
  EXPECT_EQ(list->currentIndex().row(), kSignals - 6);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"Sig 6"});
  const std::unique_ptr<QMimeData> dragged = list->SelectionDragData();
  ASSERT_NE(dragged, nullptr);
  const auto signals = ReadDragPayload(dragged->data(DragMimeType()));
  ASSERT_EQ(signals.size(), 1u);
  EXPECT_EQ(signals.front()->oid, list->Items()[static_cast<std::size_t>(kSignals - 6)]->oid);
  ScrollToTheEnd(*list);
  EXPECT_EQ(RowText(*list, kSignals - 1).toStdString(), "Sig 1");
}

// Notices for records whose rows the view has not had: a rename shows when the operator scrolls to it, a
// deleted record never shows, an added one comes last.
TEST_F(LongSignalList, NoticesForRowsNotShownYetShowWhenScrolledTo) {
  MakeList();
  const auto oidOf = [&](int number) { return list->Items()[static_cast<std::size_t>(number - 1)]->oid; };
  const std::string renamed = oidOf(900), deleted = oidOf(901);
  list->OnResourceModified(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeSignal(renamed, "改名"), kSignalRoot)));
  list->OnResourceDeleted(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeSignal(deleted, "Sig 901"), kSignalRoot)));
  list->OnResourceAdded(AsResourceMsg(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeSignal("ZEMB_SIGNAL.new", "新"), kSignalRoot)));
  EXPECT_LT(list->ShownRows(), 900);
  ScrollToTheEnd(*list);
  ASSERT_EQ(RowCount(*list), kSignals);
  EXPECT_EQ(RowText(*list, 899).toStdString(), "改名");
  EXPECT_EQ(RowText(*list, 900).toStdString(), "Sig 902");
  EXPECT_EQ(RowText(*list, kSignals - 1).toStdString(), "新");
  list->doItemsLayout();
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  ProcessPendingEvents();
  SavePicture(list->grab().toImage(), "long_signal_list_scrolled_to_the_end.png");
}

}  // namespace
