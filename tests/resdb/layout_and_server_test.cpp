/*
 * Drives two resource tables through insert, list, update and delete on the fixture's store,
 * checking both the result codes and what is read back. Each test stores one record, then reuses
 * the same object with a changed OID or name to provoke refusals. The steps build on each other,
 * so the expected codes and row counts depend on their order.
 */
#include <gtest/gtest.h>

#include "resdb/db_result.h"
#include "resdb/layout_table.h"
#include "resdb/resource_server_table.h"
#include "store_fixture.h"

namespace {
using resdb::DbResult;

class LayoutAndServer : public StoreTest {
 protected:
  CMDeviceLayoutResourceTable layouts;
  C3RdResourceServerTable servers;
};

TEST_F(LayoutAndServer, LayoutRoundTripAlsoInBriefLists) {
  auto layout = std::make_shared<MDEVICE_LAYOUT_RESOURCE>();
  layout->oid = "ZEMB_MDEVICE_LAYOUT.1";
  layout->type = 0x100C;
  layout->name = "layout";
  layout->row = 2;
  layout->column = 4;
  // The third position repeats the first, so three entries go in and two come back, in the order
  // given.
  layout->device = {{"ZEMB_MDEVICE.a", {0, 0}, {1, 1}}, {"ZEMB_MDEVICE.gone", {2, 0}, {3, 1}},
                    {"ZEMB_MDEVICE.a", {0, 0}, {1, 1}}};
  ASSERT_EQ(layouts.Insert(db, kAdminOid, "ZEMB_MDEVICE_LAYOUT.ROOT.ID", layout), DbResult(0));
  LORQ_RESOURCE_LIST out;
  layouts.ListAll(db, kAdminOid, false, out);
  ASSERT_EQ(out.size(), 1u);
  auto read = RecordCast<MDEVICE_LAYOUT_RESOURCE>(out[0]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->column, 4);
  EXPECT_EQ(read->device, (std::vector<MDEVICE_POS_ITEM>{{"ZEMB_MDEVICE.a", {0, 0}, {1, 1}},
                                                         {"ZEMB_MDEVICE.gone", {2, 0}, {3, 1}}}));
  // One position is left in the record, and the update replaces the stored set: the count drops
  // from 2 to 1.
  read->device.pop_back();
  std::string group;
  ASSERT_EQ(layouts.Update(db, read, group), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM MDEVICE_POSITION"), 1);
  // No row has this OID, so the update gives 0x1001; the name is still taken, so the insert gives
  // 0x1002. Neither adds any of the three positions the object still carries.
  layout->oid = "ZEMB_MDEVICE_LAYOUT.2";
  EXPECT_EQ(layouts.Update(db, layout, group), DbResult(0x1001));
  EXPECT_EQ(layouts.Insert(db, kAdminOid, "", layout), DbResult(0x1002));
  EXPECT_EQ(Count("SELECT count(*) FROM MDEVICE_POSITION"), 1);
  ASSERT_EQ(layouts.Delete(db, kAdminOid, read, group, nullptr), DbResult(0));
  EXPECT_EQ(Count("SELECT count(*) FROM MDEVICE_POSITION"), 0);
}

TEST_F(LayoutAndServer, ServerRoundTrip) {
  auto server = std::make_shared<Z3RD_RESOURCE_SERVER>();
  server->oid = "ZEMB_THIRDRESOURCESERVER.1";
  server->type = 0x9001;
  server->name = "platform";
  server->model = "Kelto";
  server->extra = {{"HostIp", "127.0.0.1"}, {"port", "5800"}};
  ASSERT_EQ(servers.Insert(db, kAdminOid, "ZEMB_SIGNAL.ROOT.ID", server), DbResult(0));
  LORQ_RESOURCE_LIST full, brief;
  servers.ListAll(db, kAdminOid, true, full);
  servers.ListAll(db, kAdminOid, false, brief);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(RecordCast<Z3RD_RESOURCE_SERVER>(full[0])->extra, server->extra);
  // A brief list yields the base record without the extra pairs, so the cast to the full type
  // gives null.
  EXPECT_EQ(RecordCast<Z3RD_RESOURCE_SERVER>(brief[0]), nullptr);
  EXPECT_EQ(RecordCast<BASE_3RD_RESOURCE_SERVER>(brief[0])->model, "Kelto");
  std::string group;
  server->oid = "ZEMB_THIRDRESOURCESERVER.2";
  EXPECT_EQ(servers.Update(db, server, group), DbResult(0x1001));
  // The group is filled in even though the update failed.
  EXPECT_EQ(group, "ZEMB_THIRDRESOURCESERVER.ROOT.ID");
  EXPECT_EQ(servers.Insert(db, kAdminOid, "", server), DbResult(0x1002));
  // With a free name, only the OID clashes, and it does so although it differs in case.
  server->name = "other";
  server->oid = "zemb_thirdresourceserver.1";
  EXPECT_EQ(servers.Insert(db, kAdminOid, "", server), DbResult(0x1003));
}

}  // namespace
