/*
 * Stores schemes with their steps through CPlanResourceTable and checks the records read back as
 * well as the rows in ZEMB_SCHEME and SCHEME_EVENT. Scheme() builds a sample with three steps, and
 * Read() fetches the full record by OID. The tests cover the order of the steps, failed updates
 * and the grant of a restricted creator.
 */
#include "resdb/scheme_table.h"

#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

std::shared_ptr<PLAN_RESOURCE> Scheme(const std::string& oid, const std::string& name) {
  auto s = std::make_shared<PLAN_RESOURCE>();
  s->oid = oid;
  s->type = 5;
  s->name = name;
  s->manual = true;
  s->week = {1, 3};
  s->schedule = "08:00";
  s->wallid = "ZEMB_VWALL.w";
  s->sequence = {{4, 0, "ZEMB_SCENE.s"}, {3, 5000, ""}, {2, 0, "ZEMB_VWALL.w"}};
  return s;
}

class SchemeTable : public StoreTest {
 protected:
  std::shared_ptr<PLAN_RESOURCE> Read(const std::string& oid) {
    LORQ_RESOURCE_LIST keys = {Scheme(oid, "")}, out;
    schemes.ListByOids(db, true, keys, out);
    return out.empty() ? nullptr : RecordCast<PLAN_RESOURCE>(out[0]);
  }
  CPlanResourceTable schemes;
};

TEST_F(SchemeTable, RoundTripWithStepsInOrder) {
  ASSERT_EQ(schemes.Insert(db, kAdminOid, "ZEMB_SCHEME.ROOT.ID", Scheme("p", "plan")), DbResult(0));
  // Days 1 and 3 become Mon/Wed/ with a closing slash, and the two flags are stored as the texts
  // true and false.
  EXPECT_EQ(Strings("SELECT WEEK || MANUAL || REPEAT FROM ZEMB_SCHEME"), std::vector<std::string>{"Mon/Wed/truefalse"});
  EXPECT_EQ(Strings("SELECT TYPE || ':' || MILLISECONDS || ':' || RESOURCE_ID FROM SCHEME_EVENT ORDER BY rowid"),
            (std::vector<std::string>{"ApplyMode:0:ZEMB_SCENE.s", "Delay:5000:", "PowerOff:0:ZEMB_VWALL.w"}));
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES"), 0) << "the administrator needs no grant";
  auto read = Read("p");
  ASSERT_TRUE(read);
  EXPECT_EQ(read->sequence, Scheme("p", "")->sequence);
  EXPECT_EQ(read->week, (std::set<std::int32_t>{1, 3}));
  EXPECT_TRUE(read->manual);
  EXPECT_FALSE(read->repeat);
  EXPECT_EQ(read->schedule, "08:00");
  EXPECT_EQ(read->wallid, "ZEMB_VWALL.w");

  // The name Jump reads as step type 0; the Delay row with a NULL resource is not read, so Jump is
  // the last step although it was not inserted last.
  Exec("INSERT INTO SCHEME_EVENT VALUES ('p', 'Jump', 1, 'x'), ('p', 'Delay', 1, NULL)");
  EXPECT_EQ(Read("p")->sequence.back(), (PLAN_STEP{0, 1, "x"}));
  LORQ_RESOURCE_LIST brief;
  schemes.ListAll(db, kAdminOid, false, brief);
  auto briefScheme = RecordCast<BASE_PLAN_RESOURCE>(brief.at(0));
  EXPECT_TRUE(briefScheme->manual);
  EXPECT_EQ(RecordCast<PLAN_RESOURCE>(brief[0]), nullptr);

  read->sequence.clear();
  std::string group;
  ASSERT_EQ(schemes.Update(db, read, group), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM SCHEME_EVENT"), 0);
}

TEST_F(SchemeTable, FailedUpdateKeepsTheOldSteps) {
  ASSERT_EQ(schemes.Insert(db, kAdminOid, "", Scheme("p1", "one")), DbResult(0));
  ASSERT_EQ(schemes.Insert(db, kAdminOid, "", Scheme("p2", "two")), DbResult(0));
  auto changed = Scheme("p2", "one");  // the name is taken
  // One step in place of three: had the old steps been replaced although the name was refused, one
  // would be read back.
  changed->sequence = {{1, 0, "w"}};
  std::string group;
  EXPECT_EQ(schemes.Update(db, changed, group), DbResult(0x1002));
  EXPECT_EQ(Read("p2")->sequence.size(), 3u);
  EXPECT_EQ(schemes.Update(db, Scheme("p3", "three"), group), DbResult(0x1001));
  EXPECT_EQ(Count("SELECT count(*) FROM SCHEME_EVENT WHERE OID = 'p3'"), 0);
}

TEST_F(SchemeTable, RestrictedCreatorOwnsHisScheme) {
  // Scheme option 1 restricts the user, so his insert has to bring him a grant, and his list shows
  // plan without the administrator's other.
  AddUser("ZEMB_CLIENT.u", 0, 0, 1);
  ASSERT_EQ(schemes.Insert(db, "ZEMB_CLIENT.u", "", Scheme("p", "plan")), DbResult(0));
  ASSERT_EQ(schemes.Insert(db, kAdminOid, "", Scheme("q", "other")), DbResult(0));
  LORQ_RESOURCE_LIST out;
  schemes.ListAll(db, "ZEMB_CLIENT.u", false, out);
  EXPECT_EQ(Names(out), std::vector<std::string>{"plan"});
  std::string group;
  ASSERT_EQ(schemes.Delete(db, "ZEMB_CLIENT.u", Scheme("p", ""), group, nullptr), DbResult(0));
  // Counts cannot be negative, so a sum of 0 means both are 0. The steps are counted for p alone
  // because q keeps its own.
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES") + Count("SELECT count(*) FROM SCHEME_EVENT WHERE OID = 'p'"), 0);
}

}  // namespace
