/*
 * Drives the resource tree against fake stores and compares its items with short text shapes. The
 * fixture files a small scene hierarchy, builds a tree over it and passes change messages to the
 * tree by hand, so a test decides when the tree learns of a change. Clicks and commands reach a
 * recording handler, whose journal shows what the tree asked for, while the fake store's query
 * list shows what it read. The tests cover loading on demand, ordering, redraws after messages,
 * the records behind the items, and commands on the selection.
 */
#include <algorithm>

#include "gui/resource_tree_view.h"
#include "gui/view_ids.h"
#include "resource_views_fixture.h"

namespace {

using namespace gui_test;

constexpr const char* kSceneRoot = "ZEMB_SCENE.ROOT.ID";

class ResourceTreeView : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    // Root: groups "Floor 10", "Floor 2" and scenes "s10", "S2"; "Floor 2" holds "Hall" (a group) and "a".
    resources.Add(MakeGroup("ZEMB_GROUP.f10", "Floor 10", restype::kScene), kSceneRoot);
    // "Floor 10" is filed before "Floor 2" and "s10" before "S2", so neither the filing order nor
    // a character comparison without case gives the expected result, where 2 comes before 10.
    resources.Add(MakeGroup("ZEMB_GROUP.f2", "Floor 2", restype::kScene), kSceneRoot);
    resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.s10", "s10"), kSceneRoot);
    resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.s2", "S2"), kSceneRoot);
    resources.Add(MakeGroup("ZEMB_GROUP.hall", "Hall", restype::kScene), "ZEMB_GROUP.f2");
    resources.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.a", "a"), "ZEMB_GROUP.f2");
  }
  // Replaces any earlier tree, so a reference returned by a previous call is no longer valid. The
  // new tree's handler writes to the fixture's journal, which is not cleared here.
  CZEMBResourceTreeView& MakeTree(bool groupsOnly = false, std::int32_t type = restype::kScene) {
    tree = std::make_unique<CZEMBResourceTreeView>(MakeViewServices(walls, resources, units, notifier, images));
    tree->Init(std::make_unique<RecordingHandler>(journal), type, groupsOnly);
    return *tree;
  }
  // "name(child, child)" of the items below an item; a child without children is its name alone.
  static std::string Shape(const QTreeWidgetItem* item) {
    std::string text = item->text(0).toStdString();
    if (item->childCount() == 0) return text;
    text += "(";
    // Each child is written by the same function, so "Floor 2" holding "Hall" and "a" gives "Floor
    // 2(Hall, a)". A group that was read but is empty looks the same as one not yet read.
    for (int i = 0; i < item->childCount(); ++i) text += (i ? ", " : "") + Shape(item->child(i));
    return text + ")";
  }
  std::string Shape() const { return Shape(tree->topLevelItem(0)); }
  QTreeWidgetItem* Item(const std::string& oid) const { return tree->FindItem(oid); }
  // Counts the store's reads of one group, which reveals a repeated read even where the items stay
  // the same.
  int Queries(const std::string& group) const {
    return static_cast<int>(std::count(resources.groupQueries.begin(), resources.groupQueries.end(), group));
  }
  // Takes the message over and so keeps it alive for the whole call, since resource refers into
  // it. A code other than add or modify is handled as a deletion.
  void Deliver(VMSG_PTR message) {
    const auto& resource = AsResourceMsg(message);
    switch (message->code) {
      case msgcode::MESSAGE_ADD_RESOURCE: tree->OnResourceAdded(resource); break;
      case msgcode::MESSAGE_MODIFY_RESOURCE: tree->OnResourceModified(resource); break;
      default: tree->OnResourceDeleted(resource); break;
    }
  }

  // Members are initialised in declaration order, before SetUp runs, so this must stay above
  // images; the call in SetUp would come too late for them.
  QApplication& application = App();  // before any picture is made
  FakeWalls walls;
  FakeResources resources;
  FakeUnits units;
  FakeNotifier notifier;
  CResourceImageList images;
  // The handler inside the tree keeps a reference to this vector. Declared above tree, it is
  // destroyed after it.
  std::vector<std::string> journal;
  std::unique_ptr<CZEMBResourceTreeView> tree;
  // Messages a test has held back, to be delivered at a moment of its choosing.
  std::vector<VMSG_PTR> pending;
};

TEST_F(ResourceTreeView, ShowsTheRootWithGroupsFirstInNaturalOrderAndLoadsEachGroupOnce) {
  MakeTree();
  EXPECT_EQ(Shape(), "场景(Floor 2, Floor 10, S2, s10)");
  EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
  EXPECT_EQ(resources.groupQueries, std::vector<std::string>{kSceneRoot}) << "nothing below a sub-group yet";

  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  EXPECT_EQ(Queries("ZEMB_GROUP.f2"), 1) << "a loaded group is not read again";
  EXPECT_EQ(Shape(), "场景(Floor 2(Hall, a), Floor 10, S2, s10)");
  // This group has no records, so no child item shows that it was read. Both clicks ask the store
  // again and still report the group, with no names after the colon.
  tree->ClickItem(Item("ZEMB_GROUP.f10"));
  tree->ClickItem(Item("ZEMB_GROUP.f10"));
  EXPECT_EQ(Queries("ZEMB_GROUP.f10"), 2) << "an empty group counts as not loaded";
  EXPECT_EQ(journal, (std::vector<std::string>{"group ZEMB_GROUP.f2: a", "group ZEMB_GROUP.f2: a",
                                               "group ZEMB_GROUP.f10:", "group ZEMB_GROUP.f10:"}));
}

// The filter applies to the items alone: scene "a" is absent from the shape, yet the journal shows
// it handed over with its group.
TEST_F(ResourceTreeView, AGroupsOnlyTreeStillHandsTheGroupsRecordsToTheHandler) {
  MakeTree(true);
  EXPECT_EQ(Shape(), "场景(Floor 2, Floor 10)");
  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  EXPECT_EQ(Shape(), "场景(Floor 2(Hall), Floor 10)");
  EXPECT_EQ(journal, std::vector<std::string>{"group ZEMB_GROUP.f2: a"});
}

// The store lists a resource server filed in a group with the group's sub-groups; by its type it still
// shows after the group's members, as it does after any record of a smaller type code.
TEST_F(ResourceTreeView, AResourceServerListedWithTheGroupsShowsAfterTheMembers) {
  class ServersListedWithGroups : public FakeResources {
   public:
    RESULT_PAIR EnumResourcesByGroup(const std::string& groupOid, LORQ_RESOURCE_LIST& members,
                                     LORQ_RESOURCE_LIST& groups) override {
      const RESULT_PAIR result = FakeResources::EnumResourcesByGroup(groupOid, members, groups);
      // erase returns the position after the removed record, so the loop advances by itself just
      // for the records it keeps; advancing after an erase as well would skip one.
      for (auto record = members.begin(); record != members.end();) {
        if ((*record)->type != restype::kResourceServer) {
          ++record;
          continue;
        }
        groups.push_back(*record);
        record = members.erase(record);
      }
      return result;
    }
  };
  // With scenes, the server must come after "s10" although the store lists it among the groups.
  // The second round has no scenes, so it follows the groups directly.
  for (const bool withMembers : {true, false}) {
    SCOPED_TRACE(withMembers);
    ServersListedWithGroups store;
    store.Add(MakeRecord(restype::kResourceServer, "ZEMB_THIRDRESOURCESERVER.a", "Archive"), kSceneRoot);
    store.Add(MakeGroup("ZEMB_GROUP.f2", "Floor 2", restype::kScene), kSceneRoot);
    store.Add(MakeGroup("ZEMB_GROUP.f10", "Floor 10", restype::kScene), kSceneRoot);
    if (withMembers) {
      store.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.s10", "s10"), kSceneRoot);
      store.Add(MakeRecord(restype::kScene, "ZEMB_SCENE.s2", "S2"), kSceneRoot);
    }
    tree = std::make_unique<CZEMBResourceTreeView>(MakeViewServices(walls, store, units, notifier, images));
    tree->Init(nullptr, restype::kScene, false);
    EXPECT_EQ(Shape(), withMembers ? "场景(Floor 2, Floor 10, S2, s10, Archive)" : "场景(Floor 2, Floor 10, Archive)");
    // The tree's services point to store, which ends with this round, so the tree has to go first.
    tree.reset();
  }
}

TEST_F(ResourceTreeView, AdditionsRedrawTheirLoadedGroupAndSelectTheNewRecord) {
  MakeTree();
  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  tree->ClickItem(Item("ZEMB_GROUP.hall"));
  // The new record is in the message but not in the fake store, so its appearance shows that the
  // tree takes it from the message and does not depend on reading the group again.
  Deliver(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.new", "b"), "ZEMB_GROUP.f2"));
  EXPECT_EQ(Shape(), "场景(Floor 2(Hall, a, b), Floor 10, S2, s10)") << "the sub-group's children come back on a click";
  EXPECT_EQ(tree->currentItem(), Item("ZEMB_SCENE.new"));
  // A group never loaded ignores additions: they come from the store when it is first clicked.
  Deliver(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.q", "q"), "ZEMB_GROUP.unknown"));
  EXPECT_EQ(Item("ZEMB_SCENE.q"), nullptr);
  // A new top-level group lands among the groups.
  resources.Add(MakeGroup("ZEMB_GROUP.f3", "Floor 3", restype::kScene), kSceneRoot);
  // Redrawing the root makes new items, so "Floor 2" loses the children it showed a moment ago.
  // "Floor 3" falls between 2 and 10 by number.
  Deliver(ResourceMsg(msgcode::MESSAGE_ADD_RESOURCE, resources.records["ZEMB_GROUP.f3"], kSceneRoot));
  EXPECT_EQ(Shape(), "场景(Floor 2, Floor 3, Floor 10, S2, s10)");
}

TEST_F(ResourceTreeView, RenamesAndDeletionsFollowTheMessages) {
  MakeTree();
  // The OID differs in case from the one filed and must still match. Since 99 sorts after 10, the
  // renamed group also changes places.
  Deliver(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeGroup("zemb_group.f2", "Floor 99", restype::kScene), kSceneRoot));
  EXPECT_EQ(Shape(), "场景(Floor 10, Floor 99, S2, s10)");
  Deliver(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.s2", "S2"), kSceneRoot));
  // A deletion for an OID without an item leaves the tree as it is; of these two messages, just
  // the one for "S2" has an effect.
  Deliver(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.zz", "zz"), kSceneRoot));
  EXPECT_EQ(Shape(), "场景(Floor 10, Floor 99, s10)");
  Deliver(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeGroup("ZEMB_GROUP.f10", "Floor 10", restype::kScene), kSceneRoot));
  EXPECT_EQ(Shape(), "场景(Floor 99, s10)");
  EXPECT_FALSE(tree->IsLoaded("ZEMB_GROUP.f10"));
}

// Each item holds the record it shows: a redraw after a message hands the new record to the new items, an
// item the tree did not make has none (a click on it removes it), and a deleted record's item is not found.
TEST_F(ResourceTreeView, ItemsHoldTheRecordsTheyShowThroughRedraws) {
  MakeTree();
  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  ASSERT_NE(Item("zemb_scene.A"), nullptr) << "found without case, below a loaded sub-group";
  EXPECT_EQ(tree->RecordOf(Item("ZEMB_SCENE.a"))->name, "a");
  Deliver(ResourceMsg(msgcode::MESSAGE_MODIFY_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.s2", "S3"), kSceneRoot));
  ASSERT_NE(Item("ZEMB_SCENE.s2"), nullptr);
  EXPECT_EQ(Item("ZEMB_SCENE.s2")->text(0), "S3");
  EXPECT_EQ(tree->RecordOf(Item("ZEMB_SCENE.s2"))->name, "S3");
  EXPECT_EQ(tree->RecordOf(Item("ZEMB_GROUP.f2"))->name, "Floor 2") << "the group item made anew holds its group";
  Deliver(ResourceMsg(msgcode::MESSAGE_DELETE_RESOURCE, MakeRecord(restype::kScene, "ZEMB_SCENE.s10", "s10"), kSceneRoot));
  EXPECT_EQ(Item("ZEMB_SCENE.s10"), nullptr);

  // addChild gives the root item ownership, so the test does not delete this item, nor does it use
  // the pointer after the click that removes it.
  auto* foreign = new QTreeWidgetItem(QStringList{"foreign"});
  tree->topLevelItem(0)->addChild(foreign);
  EXPECT_EQ(tree->RecordOf(foreign), nullptr);
  EXPECT_EQ(tree->RecordOf(nullptr), nullptr);
  tree->ClickItem(foreign);
  EXPECT_EQ(Shape(), "场景(Floor 2, Floor 10, S3)") << "the foreign item went; a redrawn group shows its children again when clicked";
}

TEST_F(ResourceTreeView, ADeletedItemGoesOnlyOnceTheStoreHasDeletedItAndDeletingAsksFirst) {
  MakeTree();
  // Messages are queued instead of delivered, which lets the test look at the tree between the
  // store's deletion and the tree's reaction to it.
  resources.post = [this](VMSG_PTR message) { pending.push_back(std::move(message)); };
  tree->setCurrentItem(Item("ZEMB_SCENE.s10"));
  // Answering no must end the command before the store is called.
  notifier.answer = false;
  tree->OnCommand(cmd::kDeleteResource);
  EXPECT_EQ(notifier.questions, std::vector<std::string>{"确定删除“s10”吗？"});
  EXPECT_TRUE(resources.deleteCalls.empty());

  notifier.answer = true;
  resources.changeCode = 0x2006;  // the store refuses
  tree->OnCommand(cmd::kDeleteResource);
  EXPECT_EQ(notifier.messages, std::vector<std::string>{"删除资源出错！"});
  EXPECT_NE(Item("ZEMB_SCENE.s10"), nullptr) << "a refused deletion leaves the item";

  resources.changeCode = 0;
  tree->OnCommand(cmd::kDeleteResource);
  EXPECT_NE(Item("ZEMB_SCENE.s10"), nullptr) << "still there until the message comes";
  // The declined and the refused attempts posted nothing, so exactly one message is waiting.
  ASSERT_EQ(pending.size(), 1u);
  Deliver(std::move(pending.front()));
  EXPECT_EQ(Item("ZEMB_SCENE.s10"), nullptr);
  EXPECT_EQ(Shape(), "场景(Floor 2, Floor 10, S2)");
}

TEST_F(ResourceTreeView, CommandsActOnTheSelectionAndNeverOnTheRootGroup) {
  MakeTree();
  tree->setCurrentItem(tree->topLevelItem(0));
  // With the root selected, modify and delete end before a question or the handler is reached.
  // Adding is allowed there and names the root as the group.
  tree->OnCommand(cmd::kModifyResource);
  tree->OnCommand(cmd::kDeleteResource);
  EXPECT_TRUE(journal.empty());
  EXPECT_TRUE(notifier.questions.empty());
  tree->OnCommand(cmd::kAddResource);
  // This click loads the group and so creates the item for scene "a"; without it there would be no
  // item to select on the next line.
  tree->ClickItem(Item("ZEMB_GROUP.f2"));
  tree->setCurrentItem(Item("ZEMB_SCENE.a"));
  tree->OnCommand(cmd::kAddResource);
  tree->OnCommand(cmd::kModifyResource);
  tree->ActivateSelection();
  EXPECT_EQ(journal, (std::vector<std::string>{"edit 4 - in ZEMB_SCENE.ROOT.ID", "group ZEMB_GROUP.f2: a",
                                               "edit 4 - in ZEMB_GROUP.f2", "edit 4 ZEMB_SCENE.a in ZEMB_GROUP.f2",
                                               "activate ZEMB_SCENE.a"}));
  EXPECT_EQ(tree->GroupOfSelection(false)->oid, "ZEMB_GROUP.f2");
  // The flag makes a difference for a selected group: false gives the group itself, true the group
  // that holds it. For the record selected before, false gave the holding group.
  tree->setCurrentItem(Item("ZEMB_GROUP.f2"));
  EXPECT_EQ(tree->GroupOfSelection(false)->oid, "ZEMB_GROUP.f2");
  EXPECT_EQ(tree->GroupOfSelection(true)->oid, kSceneRoot);
  EXPECT_EQ(MenuTexts(*tree->BuildContextMenu()), (std::vector<std::string>{"添加", "修改", "删除", "添加分组"}));
}

}  // namespace
