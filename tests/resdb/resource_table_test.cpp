// The operations every table shares, exercised on signals (and on the generic table where a type has no
// reader of its own).
#include "resdb/resource_table.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resdb/db_result.h"
#include "resdb/signal_table.h"
#include "resdb/table_factory.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

// Each test fills a store through this fixture, calls one or two list, search or change operations
// on a resource table, and compares the names, row counts and result codes with fixed
// expectations. Most go through the shared signals table; units, groups and types without a reader
// come from the factory or are built directly. AddSignal writes rows by plain SQL, so a test can
// store states such as a NULL group without depending on the Insert it may be testing. Grant adds
// the rows that decide what a restricted user sees.
class ResourceTable : public StoreTest {
 protected:
  void AddSignal(const std::string& oid, const std::string& name, const std::string& group = "ZEMB_SIGNAL.ROOT.ID",
                 const std::string& output = "VIDEO") {
    auto stmt = db.CompileStatement("INSERT INTO ZEMB_SIGNAL (OID, NAME, GROUPID, OUTPUT) VALUES (?, ?, ?, ?)");
    stmt.Bind(1, oid);
    stmt.Bind(2, name);
    // The text "<null>" is a marker for SQL NULL, which keeps a missing group distinct from an
    // empty one; several tests expect different answers for the two.
    if (group == "<null>")
      stmt.BindNull(3);
    else
      stmt.Bind(3, group);
    stmt.Bind(4, output);
    stmt.ExecDML();
  }
  // The arguments are joined into the SQL text, so they must hold no single quote.
  void Grant(const std::string& user, const std::string& oid) {
    Exec("INSERT INTO CLIENT_OPERABLE_RES VALUES ('" + user + "', '" + oid + "', 'ZEMB_SIGNAL')");
  }
  CSignalResourceTable signals;
};

TEST_F(ResourceTable, RootGroupAlsoHoldsTheUngrouped) {
  AddSignal("s1", "in root");
  AddSignal("s2", "empty group", "");
  AddSignal("s3", "null group", "<null>");
  AddSignal("s4", "in g", "g");
  struct Case {
    const char* group;
    std::vector<std::string> names;
  };
  // The root id is recognised in any case, but the stored GROUPID is compared with case. So
  // "zemb_signal.root.id" still brings the empty and NULL groups yet loses "in root", whose
  // GROUPID is in capitals. An empty group id asks for the ungrouped rows as well. Results come in
  // name order, not in the order of insertion.
  for (const Case& c : std::vector<Case>{{"ZEMB_SIGNAL.ROOT.ID", {"empty group", "in root", "null group"}},
                                        {"zemb_signal.root.id", {"empty group", "null group"}},
                                        {"", {"empty group", "null group"}},
                                        {"g", {"in g"}},
                                        {"missing", {}}}) {
    LORQ_RESOURCE_LIST out;
    EXPECT_EQ(signals.ListByGroup(db, kAdminOid, c.group, false, out), DbResult(0));
    EXPECT_EQ(Names(out), c.names) << c.group;
  }
  // A restricted user sees his grants only, and in the root group the ungrouped ones among them too.
  AddUser("ZEMB_CLIENT.u", 1);
  Grant("ZEMB_CLIENT.u", "s3");
  Grant("ZEMB_CLIENT.u", "s4");
  LORQ_RESOURCE_LIST out;
  signals.ListByGroup(db, "ZEMB_CLIENT.u", "ZEMB_SIGNAL.ROOT.ID", false, out);
  // Of the two grants only s3 is ungrouped; s4 lies in "g", so it appears in ListAll below but not
  // here.
  EXPECT_EQ(Names(out), std::vector<std::string>{"null group"});
  out.clear();
  signals.ListAll(db, "ZEMB_CLIENT.u", true, out);
  EXPECT_EQ(Names(out), (std::vector<std::string>{"in g", "null group"}));
}

TEST_F(ResourceTable, PagesFollowNaturalOrderBothWays) {
  // Inserted out of order, so a right answer has to come from sorting. Digits count as numbers,
  // which puts Signal3 before Signal10, and case is ignored, which puts abc before B.
  for (const char* name : {"Signal10", "Signal1", "signal2", "abc", "Signal3", "x1", "Signal20", "B"})
    AddSignal(std::string("ZEMB_SIGNAL.") + name, name);
  // Natural order: abc, B, Signal1, signal2, Signal3, Signal10, Signal20, x1
  struct Case {
    const char* anchor;
    bool before;
    int limit;
    std::vector<std::string> names;
  };
  // The anchor itself is never part of the page, and it need not exist: before "Signal5" comes
  // Signal3. A page before an anchor holds the nearest rows, still in ascending order: five names
  // precede Signal10, and a limit of 3 gives the last three of them, not abc, B, Signal1. An empty
  // anchor starts at the top.
  for (const Case& c : std::vector<Case>{
           {"", false, 3, {"abc", "B", "Signal1"}},
           {"Signal1", false, 3, {"signal2", "Signal3", "Signal10"}},
           {"Signal3", false, 10, {"Signal10", "Signal20", "x1"}},
           {"Signal10", true, 3, {"Signal1", "signal2", "Signal3"}},
           {"Signal3", true, 2, {"Signal1", "signal2"}},
           {"Signal20", true, 2, {"Signal3", "Signal10"}},
           {"signal2", true, 5, {"abc", "B", "Signal1"}},
           {"x1", false, 5, {}},
           {"Signal5", true, 1, {"Signal3"}},
           {"Signal1", false, 0, {}},
       }) {
    LORQ_RESOURCE_LIST out;
    EXPECT_EQ(signals.ListPage(db, kAdminOid, c.anchor, c.before, c.limit, false, out), DbResult(0));
    EXPECT_EQ(Names(out), c.names) << c.anchor << (c.before ? " before" : " after");
  }
}

TEST_F(ResourceTable, ListByOutputFiltersSignalsOnly) {
  AddSignal("a", "app", "", "APP");
  AddSignal("q", "qunda", "", "qunda");
  AddSignal("i", "ip", "", "IPVIDEO");
  AddSignal("v", "video", "", "VIDEO");
  struct Case {
    int flags;
    std::vector<std::string> names;
  };
  // Flags are bits that add up: 6 is 2 + 4 and brings both ip and qunda, 7 adds app. Zero means no
  // filter, which is why the plain video signal shows up only there.
  for (const Case& c : std::vector<Case>{{0, {"app", "ip", "qunda", "video"}},
                                         {1, {"app"}},
                                         {6, {"ip", "qunda"}},
                                         {7, {"app", "ip", "qunda"}}}) {
    LORQ_RESOURCE_LIST out;
    EXPECT_EQ(signals.ListByOutput(db, c.flags, out), DbResult(0));
    EXPECT_EQ(Names(out), c.names) << c.flags;
  }
  LORQ_RESOURCE_LIST groups;
  // The same flag must not narrow a table of another type: all 25 rows here were in the store
  // before this test added its signals.
  resdb::CreateResourceTable(1)->ListByOutput(db, 1, groups);
  EXPECT_EQ(groups.size(), 25u);
}

TEST_F(ResourceTable, ListsByThousandsOfKeys) {
  // One transaction around the loop spares a separate commit for each of the 3000 inserts.
  ASSERT_EQ(db.BeginTransaction(), 0);
  for (int i = 0; i < 3000; ++i) AddSignal("ZEMB_SIGNAL." + std::to_string(i), "n" + std::to_string(i));
  ASSERT_EQ(db.CommitTransaction(), 0);
  LORQ_RESOURCE_LIST byOid, byName;
  for (int i = 0; i < 2500; ++i) {
    // Keys run over the even numbers 0 to 4998 while rows end at 2999, so 1500 keys match and 1000
    // do not.
    byOid.push_back(Signal("zemb_signal." + std::to_string(i * 2), ""));  // OIDs match without case
    byName.push_back(Signal("", "n" + std::to_string(i * 2)));
  }
  byName.push_back(Signal("", "N2"));  // names of signals compare with case
  LORQ_RESOURCE_LIST out;
  // The key list is both input and output: matched keys are taken out, and those left over keep
  // their order.
  EXPECT_EQ(signals.ListByOids(db, true, byOid, out), DbResult(0));
  EXPECT_EQ(out.size(), 1500u);
  // This must stop the test on failure, because front() on an empty list is undefined.
  ASSERT_EQ(byOid.size(), 1000u);  // the keys 3000 .. 4998 matched nothing
  EXPECT_EQ(byOid.front()->oid, "zemb_signal.3000");
  out.clear();
  EXPECT_EQ(signals.ListByNames(db, false, byName, out), DbResult(0));
  EXPECT_EQ(out.size(), 1500u);
  // The 1000 unmatched numbers plus "N2", which stays although a row named "n2" exists.
  EXPECT_EQ(byName.size(), 1001u);
  EXPECT_EQ(byName.back()->name, "N2");
}

TEST_F(ResourceTable, OutsideTextIsOnlyEverAValue) {
  const std::vector<std::string> names = {"it's", "50%", "5_0", "a -- b", "\"q\"", "x'); DROP TABLE ZEMB_SIGNAL;--",
                                          "back\\slash", "%", "_"};
  for (std::size_t i = 0; i < names.size(); ++i)
    ASSERT_EQ(signals.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", Signal("ZEMB_SIGNAL.q" + std::to_string(i), names[i])),
              DbResult(0))
        << names[i];
  // These two are decoys: "5x0" would match "5_0" if the underscore acted as a wildcard, and "500"
  // would match "50%" if the percent sign did.
  AddSignal("ZEMB_SIGNAL.other", "5x0");
  AddSignal("ZEMB_SIGNAL.other2", "500");

  for (const auto& name : names) {
    LORQ_RESOURCE_LIST out;
    // Mode 1 compares the whole name. If "%" were taken as a wildcard, all eleven rows would come
    // back instead of one.
    signals.Search(db, kAdminOid, 1, false, {name}, out);
    EXPECT_EQ(Names(out), std::vector<std::string>{name}) << "whole name " << name;
    out.clear();
    LORQ_RESOURCE_LIST keys = {Signal("", name)};
    signals.ListByNames(db, false, keys, out);
    EXPECT_EQ(Names(out), std::vector<std::string>{name});
  }
  struct Case {
    int mode;
    const char* pattern;
    std::vector<std::string> names;
  };
  // Mode 2 matches the beginning, 3 any part and 4 the end of a name. Case is ignored, so "IT'S"
  // finds "it's", unlike in ListByNames. The long name turns up for "_" because of the underscore
  // in ZEMB_SIGNAL.
  for (const Case& c : std::vector<Case>{{2, "5", {"5_0", "50%", "500", "5x0"}},
                                         {2, "50", {"50%", "500"}},
                                         {3, "%", {"%", "50%"}},
                                         {3, "_", {"_", "5_0", "x'); DROP TABLE ZEMB_SIGNAL;--"}},
                                         {4, "0", {"500", "5_0", "5x0"}},
                                         {3, "--", {"a -- b", "x'); DROP TABLE ZEMB_SIGNAL;--"}},
                                         {3, "\\", {"back\\slash"}},
                                         {3, "IT'S", {"it's"}}}) {
    LORQ_RESOURCE_LIST out;
    EXPECT_EQ(signals.Search(db, kAdminOid, c.mode, false, {c.pattern}, out), DbResult(0));
    auto found = Names(out);
    // Both sides are sorted, so this checks which rows are found and not their order.
    std::sort(found.begin(), found.end());
    auto expected = c.names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected) << c.mode << " " << c.pattern;
  }
  std::string group;
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(signals.Delete(db, kAdminOid, Signal("ZEMB_SIGNAL.q" + std::to_string(i), names[i]), group, nullptr),
              DbResult(0));
  }
  // Only the decoys remain, so the deletes took no row beyond their own and the table itself is
  // still there.
  EXPECT_EQ(Strings("SELECT NAME FROM ZEMB_SIGNAL ORDER BY NAME"), (std::vector<std::string>{"500", "5x0"}));
}

TEST_F(ResourceTable, SearchOfManyPatternsKeepsRightsAndNamesEachRowOnce) {
  AddUser("ZEMB_CLIENT.u", 1);
  ASSERT_EQ(db.BeginTransaction(), 0);
  for (int i = 0; i < 1500; ++i) {
    AddSignal("ZEMB_SIGNAL." + std::to_string(i), "sig" + std::to_string(i));
    if (i % 3 == 0) Grant("ZEMB_CLIENT.u", "ZEMB_SIGNAL." + std::to_string(i));
  }
  ASSERT_EQ(db.CommitTransaction(), 0);
  std::vector<std::string> patterns;
  for (int i = 0; i < 1500; ++i) patterns.push_back("sig" + std::to_string(i));
  LORQ_RESOURCE_LIST out;
  EXPECT_EQ(signals.Search(db, "ZEMB_CLIENT.u", 1, false, patterns, out), DbResult(0));
  // Every third signal is granted, from 0 to 1497, which makes 500. The rights must hold for the
  // whole pattern list, however long it is.
  EXPECT_EQ(out.size(), 500u);
  out.clear();
  // "sig1" begins sig1, sig10..sig19, sig100..; later patterns find the same rows again.
  EXPECT_EQ(signals.Search(db, kAdminOid, 2, false, patterns, out), DbResult(0));
  // "sig1" alone finds 1 + 10 + 100 + 500 = 611 rows, and "sig10" finds 111 of them again; without
  // removal of repeats the count would exceed 1500.
  EXPECT_EQ(out.size(), 1500u);
}

TEST_F(ResourceTable, DeleteAndMoveTouchOnlyTheRowOfThatOid) {
  auto units = resdb::CreateResourceTable(0x1007);  // units may share a name
  Exec("INSERT INTO ZEMB_UNIT (OID, NAME) VALUES ('ZEMB_UNIT.1', 'cube'), ('ZEMB_UNIT.2', 'cube')");
  // A preset value shows that Delete really writes the group it reports.
  std::string group = "unchanged";
  auto first = std::make_shared<LORQ_RESOURCE>("zemb_unit.1", 0x1007, "cube");
  EXPECT_EQ(units->Delete(db, kAdminOid, first, group, nullptr), DbResult(0));
  EXPECT_EQ(group, "ZEMB_UNIT.ROOT.ID");  // no GROUPID stored: the root group
  EXPECT_EQ(Strings("SELECT OID FROM ZEMB_UNIT"), std::vector<std::string>{"ZEMB_UNIT.2"});
  // The row is gone by now, and a delete that finds nothing reports 0x1001 rather than success.
  EXPECT_EQ(units->Delete(db, kAdminOid, first, group, nullptr), DbResult(0x1001));

  // The record carries the name "x" while the row is called "cube": the OID alone picks the row.
  EXPECT_EQ(units->Move(db, "g", std::make_shared<LORQ_RESOURCE>("ZEMB_UNIT.2", 0x1007, "x"), group), DbResult(0));
  EXPECT_EQ(Strings("SELECT GROUPID FROM ZEMB_UNIT"), std::vector<std::string>{"g"});
  EXPECT_EQ(units->Move(db, "g", first, group), DbResult(0x1001));
}

TEST_F(ResourceTable, GroupIdAndLeafAndFindFirst) {
  AddSignal("a", "A", "<null>");
  AddSignal("b", "B", "");
  AddSignal("c", "C", "grp");
  struct Case {
    const char* oid;
    const char* group;
  };
  // NULL and an unknown OID both give the root id, but a stored empty group comes back empty.
  // Callers must therefore treat "" as root themselves, as ListByGroup does. "C" finds the row
  // "c", since OIDs match without case.
  for (const Case& c : std::vector<Case>{{"a", "ZEMB_SIGNAL.ROOT.ID"}, {"b", ""}, {"C", "grp"}, {"none", "ZEMB_SIGNAL.ROOT.ID"}}) {
    std::string group = "preset";
    signals.GetGroupId(db, c.oid, group);
    EXPECT_EQ(group, c.group) << c.oid;
  }
  // The signal table answers for group ids of other types too, again without regard to case; an
  // unknown group gives 0.
  EXPECT_EQ(signals.GetGroupLeaf(db, "ZEMB_SCENE.ROOT.ID"), 4);
  EXPECT_EQ(signals.GetGroupLeaf(db, "zemb_vwall.root.id"), 7);
  EXPECT_EQ(signals.GetGroupLeaf(db, "missing"), 0);

  LORQ_RESOURCE_PTR found;
  EXPECT_TRUE(signals.FindFirst(db, [](const LORQ_RESOURCE_PTR& r) { return r->name == "B"; }, found));
  ASSERT_TRUE(found);
  EXPECT_EQ(found->oid, "b");
  // The record found is a full signal, not just the base record.
  EXPECT_NE(RecordCast<SIGNAL_RESOURCE>(found), nullptr);
  // The variable still holds "b" from the search above, so this also proves that a failed search
  // clears it.
  EXPECT_FALSE(signals.FindFirst(db, [](const LORQ_RESOURCE_PTR&) { return false; }, found));
  EXPECT_FALSE(found);
}

TEST_F(ResourceTable, TypesWithoutATableListNothingInFull) {
  auto generic = resdb::CreateResourceTable(0xF001);
  LORQ_RESOURCE_LIST out;
  EXPECT_EQ(generic->ListAll(db, kAdminOid, true, out), DbResult(0xFFFFFFFF));  // there is no such table
  EXPECT_TRUE(out.empty());
  // A type with a table but without a reader of its own lists brief records, and no empty entries.
  Exec("INSERT INTO ZEMB_MATRIX (OID, NAME) VALUES ('ZEMB_MATRIX.1', 'm')");
  auto matrices = CLORQResourceTable(0x1001);
  // Asking for full records succeeds with an empty list here, whereas the type with no table at
  // all fails.
  EXPECT_EQ(matrices.ListAll(db, kAdminOid, true, out), DbResult(0));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(matrices.ListAll(db, kAdminOid, false, out), DbResult(0));
  EXPECT_EQ(Names(out), std::vector<std::string>{"m"});
  std::string group;
  // The row exists, yet the generic table answers 0x1000, a different code from the 0x1001 for a
  // row not found.
  EXPECT_EQ(matrices.Update(db, out[0], group), DbResult(0x1000));
  auto dvr = resdb::CreateResourceTable(0x100A);
  // This type lists as an empty success but refuses an insert with the same 0x1000.
  EXPECT_EQ(dvr->ListAll(db, kAdminOid, false, out), (RESULT_PAIR{0, 0}));
  EXPECT_EQ(dvr->Insert(db, kAdminOid, "", out[0]), DbResult(0x1000));
}

}  // namespace
