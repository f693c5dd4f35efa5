/*
 * Takes user records through insert, read, update and delete in CUserResourceTable, together with
 * its password check. The User helper builds a complete record, and a test changes just the fields
 * it is about. Records read back through the table show what callers get, while raw SQL shows the
 * stored password and the grants kept for a user in three other tables. An update or delete of a
 * user also reaches into those grant tables, which is why the later tests count rows for a second
 * user who must stay untouched.
 */
#include "resdb/user_table.h"

#include <gtest/gtest.h>

#include "platform/password.h"
#include "resdb/db_result.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

class UserTable : public StoreTest {
 protected:
  // The password is given in clear, as a caller would set a new one. The extra value holds an
  // ampersand and angle brackets, so it comes back intact only if such characters survive storage.
  // Signal, mode and wall options of 1 keep the user's grants, as the first row of the option
  // table below shows.
  static std::shared_ptr<USER_RESOURCE> User(const std::string& oid, const std::string& name) {
    auto u = std::make_shared<USER_RESOURCE>();
    u->oid = oid;
    u->type = 2;
    u->name = name;
    u->password = "secret";
    u->priority = 3;
    u->allowrepeat = true;
    u->permission = {"b", "a"};
    u->extra = {{"k", "v & <w>"}};
    u->walloption = 1;
    u->signaloption = 1;
    u->modeoption = 1;
    u->planoption = 1;
    u->mdeviceoption = 3;
    return u;
  }
  // Throws when the OID has no row, because at(0) finds an empty result. The OID is pasted into
  // the SQL text and so must not contain a quote.
  std::string StoredPassword(const std::string& oid) {
    return Strings("SELECT PASSWORD FROM ZEMB_CLIENT WHERE OID = '" + oid + "'").at(0);
  }
  CUserResourceTable users;
};

TEST_F(UserTable, RoundTripStoresOnlyAPasswordHash) {
  ASSERT_EQ(users.Insert(db, kAdminOid, "ZEMB_CLIENT.ROOT.ID", User("ZEMB_CLIENT.u", "Ann")), DbResult(0));
  const std::string stored = StoredPassword("ZEMB_CLIENT.u");
  EXPECT_TRUE(platform::IsPasswordHash(stored));
  EXPECT_TRUE(platform::VerifyPassword("secret", stored));

  LORQ_RESOURCE_LIST out;
  // The key differs from the stored OID in letter case and has an empty name: the lookup goes by
  // OID without regard to case, and the key list is empty once the user is found.
  LORQ_RESOURCE_LIST keys = {User("zemb_client.U", "")};
  ASSERT_EQ(users.ListByOids(db, true, keys, out), DbResult(0));
  EXPECT_TRUE(keys.empty());
  ASSERT_EQ(out.size(), 1u);
  auto user = RecordCast<USER_RESOURCE>(out[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, "Ann");
  EXPECT_EQ(user->password, stored);
  EXPECT_EQ(user->priority, 3);
  EXPECT_TRUE(user->allowrepeat);
  EXPECT_EQ(user->permission, (std::set<std::string>{"a", "b"}));
  EXPECT_EQ(user->extra, (TEXT_MAP{{"k", "v & <w>"}}));
  EXPECT_EQ(user->mdeviceoption, 3);

  // Written back as read, the hash is kept; a new clear password is hashed.
  std::string group;
  // The record now carries the hash it was read with. Hashing that again would store a value that
  // "secret" no longer matches, so Update has to tell a hash from clear text. It also hands back
  // the parent group that was given to Insert.
  ASSERT_EQ(users.Update(db, user, group), DbResult(0));
  EXPECT_EQ(group, "ZEMB_CLIENT.ROOT.ID");
  EXPECT_EQ(StoredPassword("ZEMB_CLIENT.u"), stored);
  user->password = "changed";
  ASSERT_EQ(users.Update(db, user, group), DbResult(0));
  EXPECT_TRUE(users.VerifyPassword(db, "ZEMB_CLIENT.u", "changed"));
  EXPECT_FALSE(users.VerifyPassword(db, "ZEMB_CLIENT.u", "secret"));

  out.clear();
  users.ListAll(db, kAdminOid, false, out);
  // The store starts with the administrator's row, so the user inserted here is the second record.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(RecordCast<USER_RESOURCE>(out[1]), nullptr) << "brief records carry no password";
  EXPECT_EQ(RecordCast<BASE_USER_RESOURCE>(out[1])->planoption, 1);
}

TEST_F(UserTable, LegacyClearPasswordIsAcceptedOnceAndRehashed) {
  Exec("INSERT INTO ZEMB_CLIENT (OID, NAME, PASSWORD) VALUES ('ZEMB_CLIENT.old', 'old', '1234')");
  EXPECT_FALSE(users.VerifyPassword(db, "ZEMB_CLIENT.old", "12345"));
  // A wrong password must leave the clear text as it is; the rewrite to a hash happens on the
  // first match.
  EXPECT_EQ(StoredPassword("ZEMB_CLIENT.old"), "1234");
  EXPECT_TRUE(users.VerifyPassword(db, "ZEMB_CLIENT.old", "1234"));
  EXPECT_TRUE(platform::IsPasswordHash(StoredPassword("ZEMB_CLIENT.old")));
  // The same password is now checked against the hash instead of the clear text, so the rewrite
  // has not locked the user out.
  EXPECT_TRUE(users.VerifyPassword(db, "ZEMB_CLIENT.old", "1234"));
  EXPECT_FALSE(users.VerifyPassword(db, "ZEMB_CLIENT.nobody", ""));
  EXPECT_TRUE(users.VerifyPassword(db, kAdminOid, "583920"));
}

TEST_F(UserTable, WritesRefuseWhatTheyCannotStore) {
  auto brief = std::make_shared<BASE_USER_RESOURCE>();
  brief->oid = "ZEMB_CLIENT.b";
  std::string group;
  // A BASE_USER_RESOURCE has no password to store, so both writes refuse it with the same code
  // that an update of an unknown OID gets.
  EXPECT_EQ(users.Insert(db, kAdminOid, "", brief), DbResult(0x1001));
  EXPECT_EQ(users.Update(db, brief, group), DbResult(0x1001));
  EXPECT_EQ(users.Update(db, User("ZEMB_CLIENT.missing", "m"), group), DbResult(0x1001));
  // The name, and in the next call the OID, clash with the administrator's in another letter case.
  // A taken name gives 0x1002 and a taken OID 0x1003.
  EXPECT_EQ(users.Insert(db, kAdminOid, "", User("ZEMB_CLIENT.x", "ADMIN")), DbResult(0x1002));
  EXPECT_EQ(users.Insert(db, kAdminOid, "", User("zemb_client.ADMIN", "y")), DbResult(0x1003));
  EXPECT_EQ(users.Delete(db, kAdminOid, User("zemb_client.Admin", "admin"), group, nullptr), DbResult(0x1000));
  EXPECT_EQ(Count("SELECT count(*) FROM ZEMB_CLIENT"), 1);

  // The administrator keeps the top priority whatever an update says.
  auto admin = User(kAdminOid, "admin");
  admin->priority = 5;
  ASSERT_EQ(users.Update(db, admin, group), DbResult(0));
  // No WHERE is needed, as the administrator's row is the only one. The 5 from the update is not
  // stored.
  EXPECT_EQ(Count("SELECT PRIORITY FROM ZEMB_CLIENT"), -1);
}

TEST_F(UserTable, OptionsZeroOrTwoDropTheGrantsOfTheirKind) {
  ASSERT_EQ(users.Insert(db, kAdminOid, "", User("ZEMB_CLIENT.u", "u")), DbResult(0));
  Exec("INSERT INTO ZEMB_GROUP VALUES ('gs', 'scenes', 'ZEMB_SCENE', 'ZEMB_SCENE.ROOT.ID')");
  Exec("INSERT INTO ZEMB_GROUP VALUES ('gi', 'signals', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL.ROOT.ID')");
  // Restores the full starting point, because each round removes rows: three resources, two groups
  // and one area for the user, one resource and one group for the other user. Without the deletes,
  // rows would add up from round to round.
  const auto grant = [&] {
    Exec("DELETE FROM CLIENT_OPERABLE_RES; DELETE FROM CLIENT_OPERABLE_GROUP; DELETE FROM CLIENT_VWALL_RES;");
    Exec("INSERT INTO CLIENT_OPERABLE_RES VALUES ('ZEMB_CLIENT.u', 's', 'ZEMB_SIGNAL'), ('ZEMB_CLIENT.u', 'm', "
         "'ZEMB_SCENE'), ('ZEMB_CLIENT.u', 'w', 'ZEMB_VWALL'), ('ZEMB_CLIENT.other', 's', 'ZEMB_SIGNAL')");
    Exec("INSERT INTO CLIENT_OPERABLE_GROUP VALUES ('ZEMB_CLIENT.u', 'gs'), ('ZEMB_CLIENT.u', 'gi'), "
         "('ZEMB_CLIENT.other', 'gs')");
    Exec("INSERT INTO CLIENT_VWALL_RES VALUES ('ZEMB_CLIENT.u', 'wall', '0', 0, 1, 1)");
  };
  struct Case {
    int signal, mode, wall;
    int resources, groups, areas;  // rows of the user left
  };
  // The last row combines the effects: the signal, scene and wall resources go (3 to 0), of the
  // groups just the scene group gs goes (2 to 1), and the area goes (1 to 0). Over the table each
  // option is tried with both 0 and 2.
  for (const Case& c : std::vector<Case>{{1, 1, 1, 3, 2, 1},
                                         {3, 1, 1, 3, 2, 1},
                                         {2, 1, 1, 2, 2, 1},  // signals go, signal groups stay
                                         {1, 0, 1, 2, 1, 1},  // scenes and scene groups go
                                         {1, 1, 0, 2, 2, 0},  // wall grants and all areas go
                                         {0, 2, 2, 0, 1, 0}}) {
    grant();
    auto user = User("ZEMB_CLIENT.u", "u");
    user->signaloption = c.signal;
    user->modeoption = c.mode;
    user->walloption = c.wall;
    std::string group;
    ASSERT_EQ(users.Update(db, user, group), DbResult(0));
    EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES WHERE USERID = 'ZEMB_CLIENT.u'"), c.resources);
    EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_GROUP WHERE USERID = 'ZEMB_CLIENT.u'"), c.groups);
    EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_VWALL_RES WHERE USERID = 'ZEMB_CLIENT.u'"), c.areas);
    EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES WHERE USERID = 'ZEMB_CLIENT.other'"), 1);
  }
  // Adds up counts from three tables; as none can be negative, a sum of 0 means that each is empty
  // for that user.
  const auto grantsOf = [&](const std::string& user) {
    return Count("SELECT count(*) FROM CLIENT_OPERABLE_RES WHERE USERID = '" + user + "'") +
           Count("SELECT count(*) FROM CLIENT_OPERABLE_GROUP WHERE USERID = '" + user + "'") +
           Count("SELECT count(*) FROM CLIENT_VWALL_RES WHERE USERID = '" + user + "'");
  };
  grant();
  std::string group;
  ASSERT_EQ(users.Delete(db, kAdminOid, User("ZEMB_CLIENT.u", "u"), group, nullptr), DbResult(0));
  EXPECT_EQ(grantsOf("ZEMB_CLIENT.u"), 0);
  // Grants left for a user whose row is gone go with the next delete of that OID, which still says so.
  grant();
  EXPECT_EQ(users.Delete(db, kAdminOid, User("ZEMB_CLIENT.u", "u"), group, nullptr), DbResult(0x1001));
  EXPECT_EQ(grantsOf("ZEMB_CLIENT.u"), 0);
  // One resource and one group: neither delete has touched the other user.
  EXPECT_EQ(grantsOf("ZEMB_CLIENT.other"), 2);
}

}  // namespace
