/*
 * Writes rights for one user with SetRights and checks what GetRights then returns for a kind and
 * a parent. SetRights takes the grants as its first list and the revokes as its second, and both
 * may mix resource rights with wall rights. Resource grants are rows of CLIENT_OPERABLE_RES, wall
 * areas are rows of CLIENT_VWALL_RES, and raw SQL looks at them where a read would not show how
 * they are stored. Steps within a test build on each other, since the grants stay in the store
 * between calls.
 */
#include "resdb/user_right_table.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace {
// The success result of both SetRights and GetRights. A failed write differs in the first half,
// which becomes 0xFFFFFFFF.
constexpr RESULT_PAIR kDone{0, 0x10001};

std::shared_ptr<RESOURCE_RIGHT> Resources(std::int32_t type, std::set<std::string> oids) {
  auto right = std::make_shared<RESOURCE_RIGHT>();
  right->type = type;
  right->list = std::move(oids);
  return right;
}

std::shared_ptr<WALL_RIGHT> Walls(std::vector<WALL_AREA> areas) {
  auto right = std::make_shared<WALL_RIGHT>();
  right->type = 7;
  right->list = std::move(areas);
  return right;
}

class UserRightTable : public StoreTest {
 protected:
  // A result that is not a RESOURCE_RIGHT becomes a marker entry, so a comparison with the empty
  // set passes only for a real record with an empty list.
  std::set<std::string> Get(std::int32_t type, const std::string& parent) {
    std::shared_ptr<USER_RIGHT> out;
    EXPECT_EQ(rights.GetRights(db, "ZEMB_CLIENT.u", type, parent, out), kDone);
    auto resources = RecordCast<RESOURCE_RIGHT>(out);
    return resources ? resources->list : std::set<std::string>{"<no resource right>"};
  }
  std::vector<WALL_AREA> Areas() {
    std::shared_ptr<USER_RIGHT> out;
    EXPECT_EQ(rights.GetRights(db, "ZEMB_CLIENT.u", 7, "", out), kDone);
    auto walls = RecordCast<WALL_RIGHT>(out);
    return walls ? walls->list : std::vector<WALL_AREA>{};
  }
  CUserRightTable rights;
};

TEST_F(UserRightTable, GrantsAndRevokesByKind) {
  Exec("INSERT INTO ZEMB_GROUP VALUES ('g1', 'g1', 'ZEMB_SIGNAL', 'ZEMB_SIGNAL.ROOT.ID'), "
       "('g2', 'g2', 'ZEMB_SIGNAL', 'g1')");
  Exec("INSERT INTO ZEMB_SIGNAL (OID, NAME, GROUPID) VALUES ('s1', 's1', 'g1'), ('s2', 's2', 'g1'), "
       "('s3', 's3', 'g2')");
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Resources(3, {"s1", "s3", "g2"}), Resources(1, {"g1", "g2"})}, {}),
            kDone);
  EXPECT_EQ(Get(3, "g1"), (std::set<std::string>{"g2", "s1"}));  // signals in g1 and granted groups below it
  EXPECT_EQ(Get(3, "g2"), (std::set<std::string>{"s3"}));
  // g2 is granted too, but its parent is g1, so a read below the root gives g1 alone.
  EXPECT_EQ(Get(1, "ZEMB_SIGNAL.ROOT.ID"), (std::set<std::string>{"g1"}));
  EXPECT_EQ(Strings("SELECT RESOURCETYPE FROM CLIENT_OPERABLE_RES WHERE RESOURCEID = 'g2'"),
            std::vector<std::string>{"ZEMB_SIGNAL"});

  // Grants come before revokes: an OID in both ends revoked.
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Resources(3, {"s2"})}, {Resources(3, {"s1", "s2"})}), kDone);
  // s1 came from the first call and s2 from the grant list of this one; g2 was not revoked and
  // stays.
  EXPECT_EQ(Get(3, "g1"), (std::set<std::string>{"g2"}));
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {}, {Resources(1, {"g1"})}), kDone);
  EXPECT_EQ(Get(1, "ZEMB_SIGNAL.ROOT.ID"), (std::set<std::string>{}));

  // Kind 0 succeeds without touching the output, so the record passed in must still hold x.
  std::shared_ptr<USER_RIGHT> untouched = Resources(3, {"x"});
  EXPECT_EQ(rights.GetRights(db, "ZEMB_CLIENT.u", 0, "", untouched), kDone);
  EXPECT_EQ(RecordCast<RESOURCE_RIGHT>(untouched)->list, (std::set<std::string>{"x"}));
  EXPECT_EQ(Get(0xF001, "g1"), (std::set<std::string>{}));  // a kind without a table has no grants
}

TEST_F(UserRightTable, WallAreasAreReplacedAndRevoked) {
  const WALL_AREA a{"W1", 0, 0, 1, 1}, b{"W1", 2, 0, 3, 1}, c{"W2", 0, 0, 0, 0}, partial{"W2", 0, -1, 1, 1};
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Walls({a, b, partial})}, {}), kDone);
  EXPECT_EQ(Areas(), (std::vector<WALL_AREA>{a, b}));
  // The new grant names just W2, yet a and b on W1 go as well: a wall right replaces the user's
  // whole set of areas.
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Walls({c})}, {}), kDone);
  EXPECT_EQ(Areas(), (std::vector<WALL_AREA>{c}));
  // The last areas can be revoked too.
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {}, {Walls({c})}), kDone);
  EXPECT_TRUE(Areas().empty());
  // An area with a -1 corner is never written, so such a grant leaves no areas.
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Walls({a})}, {}), kDone);
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Walls({partial})}, {}), kDone);
  EXPECT_TRUE(Areas().empty());
}

TEST_F(UserRightTable, EachEntryIsHandledByItsOwnClass) {
  // A wall right next to resource rights, and a resource right that says type 7: neither is read as the
  // other's class.
  ASSERT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Resources(4, {"m"}), Walls({{"W", 0, 0, 1, 1}}), Resources(7, {"wg"}),
                                                   nullptr},
                             {}),
            kDone);
  // Two entries say type 7. The RESOURCE_RIGHT gives the ZEMB_VWALL row, the WALL_RIGHT gives the
  // single area, and the null entry is passed over without an error.
  EXPECT_EQ(Strings("SELECT RESOURCEID || ':' || RESOURCETYPE FROM CLIENT_OPERABLE_RES ORDER BY RESOURCEID"),
            (std::vector<std::string>{"m:ZEMB_SCENE", "wg:ZEMB_VWALL"}));
  EXPECT_EQ(Areas().size(), 1u);
}

TEST_F(UserRightTable, AFailedWriteLeavesNoGrantBehind) {
  Poison("CLIENT_OPERABLE_RES", "RESOURCEID", "bad");
  // The set iterates as a, bad, c, so a precedes the failing value. Zero rows in both tables means
  // that nothing of the call is kept, including the wall areas listed after it.
  EXPECT_EQ(rights.SetRights(db, "ZEMB_CLIENT.u", {Resources(3, {"a", "bad", "c"}), Walls({{"W", 0, 0, 1, 1}})}, {}),
            (RESULT_PAIR{0xFFFFFFFF, 0x10001}));
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_OPERABLE_RES"), 0);
  EXPECT_EQ(Count("SELECT count(*) FROM CLIENT_VWALL_RES"), 0);
}

}  // namespace
