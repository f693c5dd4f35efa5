#include <gtest/gtest.h>

#include "resdb/table_factory.h"
#include "store_fixture.h"

namespace {

class RightsDecision : public StoreTest {};

TEST_F(RightsDecision, WhoSeesEveryRowOfWhichTable) {
  AddUser("ZEMB_CLIENT.open", 0, 0, 0, 0, 1);
  AddUser("ZEMB_CLIENT.sig", 1);
  AddUser("ZEMB_CLIENT.scene", 0, 2);
  AddUser("ZEMB_CLIENT.all", 1, 1, 3, 1, 1);
  Exec("INSERT INTO ZEMB_CLIENT (OID, NAME) VALUES ('ZEMB_CLIENT.nulls', 'nulls')");  // NULL options read 0

  const std::string sigGroup = "ZEMB_SIGNAL.ROOT.ID", sceneGroup = "ZEMB_SCENE.ROOT.ID",
                    planGroup = "ZEMB_SCHEME.ROOT.ID", mdevGroup = "ZEMB_MDEVICE.ROOT.ID",
                    wallGroup = "ZEMB_VWALL.ROOT.ID";
  struct Case {
    const char* user;
    std::int32_t table;
    std::string group;
    bool unrestricted;
  };
  const std::vector<Case> cases = {
      // The administrator, in any case of his OID, sees everything.
      {"ZEMB_CLIENT.admin", 3, "", true},
      {"zemb_client.ADMIN", 1, wallGroup, true},
      // Walls, devices other than multi-devices and users are open to everyone, even to an unknown user.
      {"ZEMB_CLIENT.nobody", 7, "", true},
      {"ZEMB_CLIENT.all", 0x1001, "", true},
      {"ZEMB_CLIENT.all", 2, "", true},
      // An unknown user has no options at all: he is restricted, not unrestricted.
      {"ZEMB_CLIENT.nobody", 3, "", false},
      {"ZEMB_CLIENT.nobody", 4, "", false},
      {"ZEMB_CLIENT.nobody", 1, "", false},
      {"ZEMB_CLIENT.nobody", 1, sigGroup, false},
      {"", 5, "", false},
      // Option 0 opens its kind, on its table and on groups of that kind.
      {"ZEMB_CLIENT.open", 3, "", true},
      {"ZEMB_CLIENT.open", 4, "", true},
      {"ZEMB_CLIENT.open", 5, "", true},
      {"ZEMB_CLIENT.open", 0x1002, "", true},
      {"ZEMB_CLIENT.open", 1, "", true},
      {"ZEMB_CLIENT.open", 1, mdevGroup, true},
      {"ZEMB_CLIENT.nulls", 3, "", true},
      // Groups of walls or devices are granted group by group to everyone but the administrator.
      {"ZEMB_CLIENT.open", 1, wallGroup, false},
      // Any other option value restricts its kind only.
      {"ZEMB_CLIENT.sig", 3, "", false},
      {"ZEMB_CLIENT.sig", 4, "", true},
      {"ZEMB_CLIENT.sig", 1, sigGroup, false},
      {"ZEMB_CLIENT.sig", 1, sceneGroup, true},
      {"ZEMB_CLIENT.sig", 1, "", true},  // the group table without a group: open while any kind is
      {"ZEMB_CLIENT.scene", 4, "", false},
      {"ZEMB_CLIENT.scene", 1, sceneGroup, false},
      {"ZEMB_CLIENT.scene", 1, planGroup, true},
      {"ZEMB_CLIENT.all", 3, "", false},
      {"ZEMB_CLIENT.all", 4, "", false},
      {"ZEMB_CLIENT.all", 5, "", false},
      {"ZEMB_CLIENT.all", 0x1002, "", false},
      {"ZEMB_CLIENT.all", 1, "", false},
      {"ZEMB_CLIENT.all", 1, planGroup, false},
  };
  for (const Case& c : cases) {
    auto table = resdb::CreateResourceTable(c.table);
    EXPECT_EQ(table->IsUnrestricted(db, c.user, c.group), c.unrestricted)
        << c.user << " on " << table->TableName() << " group '" << c.group << "'";
  }
}

}  // namespace
