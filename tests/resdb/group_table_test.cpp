/*
 * Tests the table of groups, which form a tree through the parent OID in GROUPID. The tests
 * insert, list, rename, move, replace and delete groups through the fixture's one table object and
 * compare result codes and raw rows. Unusual rows, such as a stored cycle, are put in by SQL.
 * Among the rules checked are unique names between siblings, root groups that cannot be renamed,
 * moved or deleted, and deletes that take a whole subtree or nothing.
 */
#include "resdb/group_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

std::shared_ptr<GROUP_RESOURCE> Group(const std::string& oid, const std::string& name, std::int32_t leaf = 0) {
  auto g = std::make_shared<GROUP_RESOURCE>();
  g->oid = oid;
  g->type = 1;
  g->name = name;
  g->leaf = leaf;
  return g;
}

class GroupTable : public StoreTest {
 protected:
  // Inserts a plain LORQ_RESOURCE, which brings no leaf, so the table must take the kind from the
  // parent. The OID serves as the name too, so different OIDs also give different sibling names.
  RESULT_PAIR Add(const std::string& oid, const std::string& parent, const std::string& user = kAdminOid) {
    return groups.Insert(db, user, parent, std::make_shared<LORQ_RESOURCE>(oid, 1, oid));
  }
  int Groups() { return Count("SELECT count(*) FROM ZEMB_GROUP"); }
  CGroupResourceTable groups;
};

TEST_F(GroupTable, NewGroupsTakeTheirParentsKind) {
  ASSERT_EQ(Add("g1", "ZEMB_SCENE.ROOT.ID"), DbResult(0));
  ASSERT_EQ(Add("g2", "g1"), DbResult(0));
  EXPECT_EQ(Strings("SELECT LEAF FROM ZEMB_GROUP WHERE OID = 'g2'"), std::vector<std::string>{"ZEMB_SCENE"});
  EXPECT_EQ(Add("g3", "missing"), DbResult(0x1001));
  // The parent exists, but its kind text is unknown, so there is nothing to hand down and the
  // insert gets the same code as for a missing parent.
  Exec("INSERT INTO ZEMB_GROUP VALUES ('odd', 'odd', 'NOT_A_KIND', '')");
  EXPECT_EQ(Add("g4", "odd"), DbResult(0x1001));
  // A GROUP_RESOURCE brings its own leaf, and even 0 is stored, as RT_NOTSUPPORTED, instead of
  // being replaced by the parent's kind.
  ASSERT_EQ(groups.Insert(db, kAdminOid, "g1", Group("g5", "five", 0)), DbResult(0));
  EXPECT_EQ(Strings("SELECT LEAF FROM ZEMB_GROUP WHERE OID = 'g5'"), std::vector<std::string>{"RT_NOTSUPPORTED"});

  // Sibling names are unique (with case); the same name under another parent is fine.
  EXPECT_EQ(groups.Insert(db, kAdminOid, "g1", Group("g6", "five", 4)), DbResult(0x1002));
  EXPECT_EQ(groups.Insert(db, kAdminOid, "g1", Group("g6", "Five", 4)), DbResult(0));
  EXPECT_EQ(groups.Insert(db, kAdminOid, "g2", Group("g7", "five", 4)), DbResult(0));
  // The name seven is free, so the refusal comes from the OID, where G7 equals g7.
  EXPECT_EQ(groups.Insert(db, kAdminOid, "g2", Group("G7", "seven", 4)), DbResult(0x1003));

  LORQ_RESOURCE_LIST out;
  groups.ListByGroup(db, kAdminOid, "g1", true, out);
  // Names decide the order, upper case first, although g2 was stored before the others.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"Five", "five", "g2"}));
  EXPECT_EQ(RecordCast<GROUP_RESOURCE>(out[2])->leaf, 4);
}

// The user's insert also writes a grant for the new group into both grant tables; g2, added by the
// administrator, gets none and so stays out of the user's lists.
TEST_F(GroupTable, RestrictedCreatorIsGrantedHisGroupOnce) {
  AddUser("ZEMB_CLIENT.u", 1, 1, 1, 1);
  ASSERT_EQ(Add("g1", "ZEMB_SIGNAL.ROOT.ID", "ZEMB_CLIENT.u"), DbResult(0));
  EXPECT_EQ(Strings("SELECT GROUPID FROM CLIENT_OPERABLE_GROUP"), std::vector<std::string>{"g1"});
  EXPECT_EQ(Strings("SELECT RESOURCEID || RESOURCETYPE FROM CLIENT_OPERABLE_RES"), std::vector<std::string>{"g1ZEMB_SIGNAL"});
  ASSERT_EQ(Add("g2", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  LORQ_RESOURCE_LIST out;
  groups.ListAll(db, "ZEMB_CLIENT.u", false, out);  // granted both ways, listed once
  EXPECT_EQ(Names(out), std::vector<std::string>{"g1"});
  out.clear();
  groups.ListPage(db, "ZEMB_CLIENT.u", "", false, 5, false, out);
  EXPECT_EQ(Names(out), std::vector<std::string>{"g1"});
}

TEST_F(GroupTable, RenameKeepsKindAndParent) {
  ASSERT_EQ(Add("g1", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  ASSERT_EQ(Add("g2", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  std::string parent;
  // The leaf 7 in this record must have no effect: the row keeps the kind ZEMB_SIGNAL and its
  // parent.
  auto renamed = Group("g1", "new", 7);
  EXPECT_EQ(groups.Update(db, renamed, parent), DbResult(0));
  EXPECT_EQ(parent, "ZEMB_SIGNAL.ROOT.ID");
  EXPECT_EQ(Strings("SELECT NAME || LEAF || GROUPID FROM ZEMB_GROUP WHERE OID = 'g1'"),
            std::vector<std::string>{"newZEMB_SIGNALZEMB_SIGNAL.ROOT.ID"});
  EXPECT_EQ(groups.Update(db, Group("g2", "new"), parent), DbResult(0x1002));
  EXPECT_EQ(groups.Update(db, Group("none", "x"), parent), DbResult(0x1001));
  EXPECT_EQ(groups.Update(db, std::make_shared<LORQ_RESOURCE>("g2", 3, "x"), parent), DbResult(0x1001));
}

TEST_F(GroupTable, RootGroupsStayWhereTheyAre) {
  ASSERT_EQ(Add("g1", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  std::string parent;
  // The second OID is in lower case, so root groups must be recognised without regard to case.
  for (const char* root : {"ZEMB_SIGNAL.ROOT.ID", "zemb_scene.root.id", "RT_NOTSUPPORTED"}) {
    auto group = Group(root, "renamed");
    EXPECT_EQ(groups.Delete(db, kAdminOid, group, parent, nullptr), DbResult(0x1000)) << root;
    EXPECT_EQ(groups.Update(db, group, parent), DbResult(0x1000)) << root;
    EXPECT_EQ(groups.Move(db, "g1", group, parent), DbResult(0x1000)) << root;
  }
  // 25 groups exist at the start and g1 makes 26, so no root was lost.
  EXPECT_EQ(Groups(), 26);
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_GROUP WHERE NAME = 'renamed'"), 0);
}

TEST_F(GroupTable, MovesNeverMakeACycleAndAlwaysEnd) {
  ASSERT_EQ(Add("a", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  ASSERT_EQ(Add("b", "a"), DbResult(0));
  ASSERT_EQ(Add("c", "b"), DbResult(0));
  ASSERT_EQ(Add("d", "ZEMB_SIGNAL.ROOT.ID"), DbResult(0));
  Exec("INSERT INTO ZEMB_GROUP VALUES ('x', 'x', 'ZEMB_SIGNAL', 'y'), ('y', 'y', 'ZEMB_SIGNAL', 'x')");  // stored cycle
  Exec("INSERT INTO ZEMB_GROUP VALUES ('n', 'n', 'ZEMB_SIGNAL', NULL)");
  struct Case {
    const char* group;
    const char* target;
    std::uint32_t code;
  };
  // The cases run in order on one store. From target c the parents lead over b to a, so a cannot
  // go there (0x1007). From x they lead to y and back to x, and the walk must end with an error.
  // The NULL parent of n ends the walk and the move succeeds. The last case shows that a group may
  // go under a root of another kind.
  for (const Case& c : std::vector<Case>{{"a", "a", 0x1007},
                                         {"a", "c", 0x1007},
                                         {"A", "b", 0x1007},
                                         {"a", "missing", 0x1001},
                                         {"a", "x", 0xFFFFFFFF},
                                         {"a", "n", 0},
                                         {"c", "d", 0},
                                         {"a", "ZEMB_SCENE.ROOT.ID", 0}}) {
    std::string left;
    EXPECT_EQ(groups.Move(db, c.target, Group(c.group, ""), left), DbResult(c.code)) << c.group << " -> " << c.target;
  }
  EXPECT_EQ(Strings("SELECT GROUPID FROM ZEMB_GROUP WHERE OID = 'c'"), std::vector<std::string>{"d"});
}

TEST_F(GroupTable, DeleteTakesTheWholeSubtreeWithMembersAndTheirChildRows) {
  AddUser("ZEMB_CLIENT.u", 1);
  ASSERT_EQ(Add("top", "ZEMB_SIGNALPOOL.ROOT.ID", "ZEMB_CLIENT.u"), DbResult(0));
  ASSERT_EQ(Add("sub", "top", "ZEMB_CLIENT.u"), DbResult(0));
  ASSERT_EQ(Add("keep", "ZEMB_SIGNALPOOL.ROOT.ID"), DbResult(0));
  // p1 and p2 lie in the tree to be deleted, p3 beside it, so the rows left behind show whether
  // too much or too little was removed.
  Exec("INSERT INTO ZEMB_SIGNALPOOL (OID, NAME, GROUPID) VALUES ('p1', 'p1', 'top'), ('p2', 'p2', 'sub'), "
       "('p3', 'p3', 'keep')");
  Exec("INSERT INTO SIGNALCIRCLELIST VALUES ('p1', 's'), ('p2', 's'), ('p3', 's')");
  Exec("INSERT INTO CLIENT_OPERABLE_RES VALUES ('ZEMB_CLIENT.u', 'p2', 'ZEMB_SIGNALPOOL')");
  // A group of another kind below: its members go with it too.
  Exec("INSERT INTO ZEMB_GROUP VALUES ('schemes', 'schemes', 'ZEMB_SCHEME', 'sub')");
  Exec("INSERT INTO ZEMB_SCHEME (OID, NAME, GROUPID) VALUES ('plan', 'plan', 'schemes')");
  Exec("INSERT INTO SCHEME_EVENT VALUES ('plan', 'Delay', 5, '')");

  std::string parent;
  LORQ_RESOURCE_LIST removed;
  // The record's name is empty, so the OID alone must find the group. The list reports the removed
  // members, not the groups.
  ASSERT_EQ(groups.Delete(db, "ZEMB_CLIENT.u", Group("top", ""), parent, &removed), DbResult(0));
  EXPECT_EQ(parent, "ZEMB_SIGNALPOOL.ROOT.ID");
  auto oids = Oids(removed);
  std::sort(oids.begin(), oids.end());
  EXPECT_EQ(oids, (std::vector<std::string>{"p1", "p2", "plan"}));
  EXPECT_EQ(Strings("SELECT OID FROM ZEMB_SIGNALPOOL"), std::vector<std::string>{"p3"});
  EXPECT_EQ(Strings("SELECT OID FROM SIGNALCIRCLELIST"), std::vector<std::string>{"p3"});
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_SCHEME") + Count("SELECT count(*) FROM SCHEME_EVENT"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_GROUP WHERE OID IN ('top', 'sub', 'schemes')"), 0);
  // Grants were written for top and sub at their creation and for p2 by SQL; keep was added by the
  // administrator, so both tables must end empty.
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES") + Count("SELECT count(*) FROM CLIENT_OPERABLE_GROUP"), 0);
  EXPECT_EQ(groups.Delete(db, kAdminOid, Group("top", ""), parent, &removed), DbResult(0x1001));
}

TEST_F(GroupTable, DeleteOfAWideAndDeepTreeIsAllOrNothing) {
  // One transaction spans the setup, so the thousands of inserts are not committed one by one.
  ASSERT_EQ(db.BeginTransaction(), 0);
  ASSERT_EQ(Add("root", "ZEMB_CLIENT.ROOT.ID"), DbResult(0));
  std::string parent = "root";
  for (int i = 0; i < 600; ++i) {  // 600 deep ...
    const std::string oid = "deep" + std::to_string(i);
    ASSERT_EQ(Add(oid, parent), DbResult(0));
    parent = oid;
  }
  for (int i = 0; i < 1200; ++i) ASSERT_EQ(Add("wide" + std::to_string(i), "root"), DbResult(0));  // ... and 1,200 wide
  // Odd members go to the deepest group, deep599, and even ones to the wide groups, 750 on each
  // side.
  for (int i = 0; i < 1500; ++i)
    Exec("INSERT INTO ZEMB_CLIENT (OID, NAME, GROUPID) VALUES ('ZEMB_CLIENT.m" + std::to_string(i) + "', 'm" +
         std::to_string(i) + "', '" + (i % 2 ? "deep599" : "wide" + std::to_string(i % 1200)) + "')");
  ASSERT_EQ(db.CommitTransaction(), 0);
  // 25 roots, the group named root, 600 deep and 1,200 wide groups make 1,826.
  const int before = Groups();

  // The administrator lies in the tree too: he cannot be deleted, so nothing is.
  Exec("UPDATE ZEMB_CLIENT SET GROUPID = 'deep300' WHERE OID = 'ZEMB_CLIENT.admin'");
  std::string left;
  LORQ_RESOURCE_LIST removed;
  EXPECT_TRUE(groups.Delete(db, kAdminOid, Group("root", ""), left, &removed).Failed());
  EXPECT_TRUE(removed.empty());
  EXPECT_EQ(Groups(), before);
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_CLIENT"), 1501);

  Exec("UPDATE ZEMB_CLIENT SET GROUPID = '' WHERE OID = 'ZEMB_CLIENT.admin'");
  EXPECT_EQ(groups.Delete(db, kAdminOid, Group("root", ""), left, &removed), DbResult(0));
  EXPECT_EQ(removed.size(), 1500u);
  EXPECT_EQ(Groups(), 25);
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_CLIENT"), 1);
}

TEST_F(GroupTable, ReplaceRewritesItsOwnRowOnly) {
  // Rewriting a root in place must not add a row: the count stays at 25.
  ASSERT_EQ(groups.Replace(db, "", Group("ZEMB_SIGNAL.ROOT.ID", "ZEMB_SIGNAL", 3)), DbResult(0));
  EXPECT_EQ(Groups(), 25);
  ASSERT_EQ(Add("mine", "ZEMB_VWALL.ROOT.ID"), DbResult(0));
  EXPECT_EQ(groups.Replace(db, "", Group("ZEMB_SCENE.ROOT.ID", "ZEMB_SCENE", 4)), DbResult(0));
  // Rewriting a root whose name and parent another group holds fails instead of removing that group.
  Exec("DELETE FROM ZEMB_GROUP WHERE OID = 'ZEMB_SCENE.ROOT.ID'");
  // The group mine now has the name and the empty parent of the missing root, the pair that must
  // be unique.
  Exec("UPDATE ZEMB_GROUP SET NAME = 'ZEMB_SCENE', GROUPID = '' WHERE OID = 'mine'");
  EXPECT_EQ(groups.Replace(db, "", Group("ZEMB_SCENE.ROOT.ID", "ZEMB_SCENE", 4)), DbResult(0x1002));
  EXPECT_EQ(Strings("SELECT OID FROM ZEMB_GROUP WHERE NAME = 'ZEMB_SCENE'"), std::vector<std::string>{"mine"});
}

}  // namespace
