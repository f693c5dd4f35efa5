// A write of a row and its child rows is stored whole or not at all, also inside a caller's transaction.
#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "resdb/table_factory.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

// One resource kind with what the test needs to make its write fail halfway and to see what is
// left in the store.
struct Case {
  const char* label;
  std::int32_t type;
  const char* poisonTable;  // an insert of the value "bad" into this column fails
  const char* poisonColumn;
  // Both variants share the OID x. The plain one is named old and can be stored; the poisoned one
  // is named new and has the value bad in a child row.
  std::function<LORQ_RESOURCE_PTR(bool poisoned)> make;
  // Joins the resource name and its child values into one string, such as "old|a,b" for the pool.
  // A half-done update would change it, for instance to "new|a".
  const char* probe;  // rows of the resource and its children
};

std::vector<Case> Cases() {
  return {
      {"pool", 6, "SIGNALCIRCLELIST", "SIGNAL_ID",
       [](bool poisoned) {
         auto p = std::make_shared<SIGNALPOOL_RESOURCE>();
         p->oid = "x";
         p->type = 6;
         p->name = poisoned ? "new" : "old";
         // The bad value follows a good one, so a child row can already be written when the
         // failure comes.
         p->signal = {"a", poisoned ? "bad" : "b"};
         return p;
       },
       "SELECT (SELECT group_concat(NAME) FROM ZEMB_SIGNALPOOL) || '|' || "
       "(SELECT group_concat(SIGNAL_ID) FROM SIGNALCIRCLELIST)"},
      {"scheme", 5, "SCHEME_EVENT", "RESOURCE_ID",
       [](bool poisoned) {
         auto s = std::make_shared<PLAN_RESOURCE>();
         s->oid = "x";
         s->type = 5;
         s->name = poisoned ? "new" : "old";
         s->sequence = {{1, 0, "w"}, {2, 0, poisoned ? "bad" : "v"}};
         return s;
       },
       "SELECT (SELECT group_concat(NAME) FROM ZEMB_SCHEME) || '|' || "
       "(SELECT group_concat(RESOURCE_ID) FROM SCHEME_EVENT)"},
      {"wall", 7, "VWALL_SIGBORADS", "IP",
       [](bool poisoned) {
         auto w = std::make_shared<WALL_RESOURCE>();
         w->oid = "x";
         w->type = 7;
         w->name = poisoned ? "new" : "old";
         // The unit changes along with the board, so the probe also notices units replaced before
         // the board insert fails.
         w->lsp = {{poisoned ? "u2" : "u1", {0, 0}}};
         w->pro = {{"p", {0, 0}, {1, 1}, {{poisoned ? "bad" : "ip", {0, 0}, 1, 1}}}};
         return w;
       },
       "SELECT (SELECT group_concat(NAME) FROM ZEMB_VWALL) || '|' || (SELECT group_concat(CUBE_ID) FROM "
       "VWALL_UNIT_INFO) || (SELECT group_concat(IP) FROM VWALL_SIGBORADS)"},
      {"layout", 0x100C, "MDEVICE_POSITION", "DEV_ID",
       [](bool poisoned) {
         auto l = std::make_shared<MDEVICE_LAYOUT_RESOURCE>();
         l->oid = "x";
         l->type = 0x100C;
         l->name = poisoned ? "new" : "old";
         l->device = {{"d", {0, 0}, {0, 0}}, {poisoned ? "bad" : "e", {1, 1}, {1, 1}}};
         return l;
       },
       "SELECT (SELECT group_concat(NAME) FROM ZEMB_MDEVICE_LAYOUT) || '|' || "
       "(SELECT group_concat(DEV_ID) FROM MDEVICE_POSITION)"},
  };
}

class WriteAtomicity : public StoreTest {};

TEST_F(WriteAtomicity, AFailingChildRowUndoesTheWholeWrite) {
  for (const Case& c : Cases()) {
    auto table = resdb::CreateResourceTable(c.type);
    Poison(c.poisonTable, c.poisonColumn, "bad");
    std::string group;
    // The trigger is already in place, but the plain record holds no bad value and passes it.
    ASSERT_EQ(table->Insert(db, kAdminOid, "", c.make(false)), DbResult(0)) << c.label;
    const std::string stored = Strings(c.probe).at(0);

    EXPECT_EQ(table->Update(db, c.make(true), group), DbResult(0xFFFFFFFF)) << c.label;
    EXPECT_EQ(Strings(c.probe).at(0), stored) << c.label;

    // Inside a transaction of the caller only the failed write is undone.
    ASSERT_EQ(db.BeginTransaction(), 0);
    // This row belongs to the caller. Rolling back the whole transaction on failure would lose it
    // and end the transaction, which the checks after the update would catch.
    Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME) VALUES ('before', 'before')");
    EXPECT_EQ(table->Update(db, c.make(true), group), DbResult(0xFFFFFFFF)) << c.label;
    EXPECT_TRUE(db.InTransaction());
    ASSERT_EQ(db.CommitTransaction(), 0);
    EXPECT_EQ(Strings(c.probe).at(0), stored) << c.label;
    EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_SIGNAL WHERE OID = 'before'"), 1);

    auto fresh = c.make(true);
    // With a new OID and the name new, the record clashes with nothing stored, so the failure can
    // come only from the poisoned child row.
    fresh->oid = "y";
    EXPECT_EQ(table->Insert(db, kAdminOid, "", fresh), DbResult(0xFFFFFFFF)) << c.label;
    EXPECT_EQ(Strings(c.probe).at(0), stored) << c.label;

    ASSERT_EQ(table->Delete(db, kAdminOid, c.make(false), group, nullptr), DbResult(0)) << c.label;
    // The rounds share one database: the trigger has to go, and the signal row before must be gone
    // so that the next round can insert it again and count exactly one.
    Exec(std::string("DROP TRIGGER poison_") + c.poisonTable + "; DELETE FROM ZEMB_SIGNAL;");
  }
}

}  // namespace
