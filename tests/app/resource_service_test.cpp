// The views' resource service on the real resource manager and Resource.db.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/service_adapters.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/dialogs/wall_units.h"
#include "managed_store.h"

namespace {

class ResourceServiceOnStore : public ::testing::Test, protected ManagedStore {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open()); }

  // A wall of rows x columns units on its own port, stored as the wall configuration stores it.
  void StoreWall(const std::string& name, const std::string& port, int rows, int columns) {
    auto wall = std::make_shared<WALL_RESOURCE>();
    wall->oid = "ZEMB_VWALL." + port;
    wall->type = restype::kWall;
    wall->name = name;
    wall->row = rows;
    wall->column = columns;
    const WALL_UNIT_PLAN plan = PlanWallUnits(*wall, {}, port, "Kelto://127.0.0.1/" + port, {"T-707", 1920, 1080});
    ASSERT_EQ(StoreWallPlan(service, wall, true, plan), WALL_STORE_RESULT::kStored) << name;
  }

  CResourceManagerService service{manager};
};

std::vector<std::string> UnitOidsOf(const WALL_RESOURCE& wall) {
  std::vector<std::string> oids;
  for (const WALL_LSP_ITEM& item : wall.lsp) oids.push_back(item.oid);
  return oids;
}

// The wall view shows the first wall: read brief and then whole, it is the record the whole listing puts
// first (natural order of the names, not the order stored), with all its units.
TEST_F(ResourceServiceOnStore, TheFirstRecordIsTheWholeFirstRecordOfTheListing) {
  EXPECT_EQ(service.FirstResource(restype::kWall), nullptr) << "no wall stored";
  EXPECT_EQ(service.FirstResourceOid(restype::kWall), "");
  StoreWall("Wall 10", "COM3", 2, 3);
  StoreWall("wall 9", "COM4", 1, 2);
  StoreWall("Wall 2", "COM5", 3, 2);
  const LORQ_RESOURCE_LIST all = service.EnumAllResources(restype::kWall);
  ASSERT_EQ(all.size(), 3u);
  const auto listed = RecordCast<WALL_RESOURCE>(all.front());
  const auto first = RecordCast<WALL_RESOURCE>(service.FirstResource(restype::kWall));
  ASSERT_TRUE(listed);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->name, "Wall 2");
  EXPECT_EQ(first->oid, listed->oid);
  EXPECT_EQ(first->row, listed->row);
  EXPECT_EQ(first->column, listed->column);
  EXPECT_EQ(UnitOidsOf(*first), UnitOidsOf(*listed));
  EXPECT_EQ(first->lsp.size(), 6u);
  EXPECT_EQ(first->pro.size(), listed->pro.size());
  EXPECT_EQ(service.FirstResourceOid(restype::kWall), listed->oid);
}

}  // namespace
