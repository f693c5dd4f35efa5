// The wall configuration's store on the real resource manager and Resource.db: the new units, the wall and
// the deletion of the units no longer on it are one transaction, so that a failure (or a kill) anywhere
// leaves the old configuration whole, and the engines hear of the new one only once it is all stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/service_adapters.h"
#include "core/device_records.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "gui/dialogs/wall_units.h"
#include "resdb/sqlite_wrapper.h"
#include "managed_store.h"

namespace {

const WALL_UNIT_MODEL kWallStoreModel{"T-707", 1920, 1080};

class WallChangeObserver : public IRESOURCEDELEGATE {
 public:
  explicit WallChangeObserver(std::function<void()> onChange) : onChange_(std::move(onChange)) {}
  void Invoke(const LORQ_RESOURCE_LIST&) override { onChange_(); }

 private:
  std::function<void()> onChange_;
};

class WallStoreAtomicity : public ::testing::Test, protected ManagedStore {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_TRUE(raw.Open(path));
  }

  // Plans the wall for rows x columns on the port from what the store holds, and stores it.
  WALL_STORE_RESULT Save(const std::string& port, int rows, int columns) {
    LORQ_RESOURCE_LIST present;
    std::vector<std::string> oids;
    for (const WALL_LSP_ITEM& item : wall->lsp) oids.push_back(item.oid);
    if (!oids.empty()) present = editor.QueryResources(restype::kUnit, oids);
    auto changed = std::make_shared<WALL_RESOURCE>(*wall);
    changed->row = rows;
    changed->column = columns;
    const WALL_UNIT_PLAN plan = PlanWallUnits(*changed, present, port, "Kelto://127.0.0.1/" + port, kWallStoreModel);
    const WALL_STORE_RESULT result = StoreWallPlan(editor, changed, isNew, plan);
    if (result == WALL_STORE_RESULT::kStored) {
      wall = changed;
      isNew = false;
    }
    return result;
  }
  std::vector<std::string> StoredUnits() {
    std::vector<std::string> oids;
    for (auto q = raw.ExecQuery("SELECT OID FROM ZEMB_UNIT ORDER BY OID"); q.HasStatement() && !q.Eof(); q.NextRow()) {
      oids.push_back(q.GetStringField(0));
    }
    return oids;
  }
  std::shared_ptr<WALL_RESOURCE> StoredWall() {
    return RecordCast<WALL_RESOURCE>(manager.GetResource(restype::kWall, wall->oid));
  }
  static std::vector<std::string> UnitsOf(const WALL_RESOURCE& stored) {
    std::vector<std::string> oids;
    for (const WALL_LSP_ITEM& item : stored.lsp) oids.push_back(item.oid);
    std::sort(oids.begin(), oids.end());
    return oids;
  }

  CResourceManagerService editor{manager};
  CppSQLite3DB raw;
  std::shared_ptr<WALL_RESOURCE> wall = [] {
    auto made = std::make_shared<WALL_RESOURCE>();
    made->oid = "ZEMB_VWALL.w";
    made->type = restype::kWall;
    made->name = "w";
    return made;
  }();
  bool isNew = true;
};

// A failure injected between the statements of the store, at each of its parts: the store keeps the old
// wall with exactly its units, nothing is announced, and the save says which part failed.
TEST_F(WallStoreAtomicity, AFailureAnywhereLeavesTheOldConfigurationWhole) {
  ASSERT_EQ(Save("COM3", 3, 4), WALL_STORE_RESULT::kStored);
  const std::vector<std::string> oldUnits = StoredUnits();
  ASSERT_EQ(oldUnits.size(), 12u);
  ASSERT_EQ(UnitsOf(*StoredWall()), oldUnits);

  struct CASE {
    const char* part;
    const char* trigger;
    WALL_STORE_RESULT expected;
  } cases[] = {
      {"the deletion of the units no longer on the wall", "BEFORE DELETE ON ZEMB_UNIT",
       WALL_STORE_RESULT::kUnitsFailed},
      {"the wall", "BEFORE UPDATE ON ZEMB_VWALL", WALL_STORE_RESULT::kWallFailed},
      {"the last new unit", "BEFORE INSERT ON ZEMB_UNIT WHEN NEW.OID = 'ZEMB.COM4_01x01'",
       WALL_STORE_RESULT::kUnitsFailed},
  };
  for (const CASE& test : cases) {
    SCOPED_TRACE(test.part);
    ASSERT_EQ(raw.ExecDML(std::string("CREATE TRIGGER fail_here ") + test.trigger +
                          " BEGIN SELECT RAISE(ABORT, 'injected'); END;"),
              0)
        << raw.LastError();
    const std::size_t posts = poster.taken.size();
    EXPECT_EQ(Save("COM4", 2, 2), test.expected);
    EXPECT_EQ(StoredUnits(), oldUnits);
    const auto stored = StoredWall();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->column, 4);
    EXPECT_EQ(UnitsOf(*stored), oldUnits);
    EXPECT_EQ(poster.taken.size(), posts) << "nothing is announced of a store that did not take place";
    ASSERT_EQ(raw.ExecDML("DROP TRIGGER fail_here;"), 0);
  }
}

// The engines rebuild the wall from the store: when they hear of the wall, the store already holds the
// whole new configuration, the units gone deleted.
TEST_F(WallStoreAtomicity, ObserversHearOfTheWallOnceTheWholeConfigurationIsCommitted) {
  ASSERT_EQ(Save("COM3", 3, 4), WALL_STORE_RESULT::kStored);
  std::vector<std::vector<std::string>> seen;
  manager.AddModifyObserver(restype::kWall, std::make_unique<WallChangeObserver>([&] { seen.push_back(StoredUnits()); }));
  ASSERT_EQ(Save("COM4", 2, 2), WALL_STORE_RESULT::kStored);
  const std::vector<std::string> newUnits{"ZEMB.COM4_00x00", "ZEMB.COM4_00x01", "ZEMB.COM4_01x00", "ZEMB.COM4_01x01"};
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen.front(), newUnits);
  EXPECT_EQ(StoredUnits(), newUnits);
  EXPECT_EQ(UnitsOf(*StoredWall()), newUnits);
}

}  // namespace
