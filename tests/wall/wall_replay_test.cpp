// Walls replayed from a real Resource.db at start: each engine reads its unit records through the resource
// manager from inside the replay's observer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "recording_services.h"
#include "resdb/lorq_db.h"
#include "resdb/schema.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "server/resource_mgr_step.h"
#include "test_support.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

namespace {

// Used by both the setup and the checks, so the number of walls written and the number expected
// stay equal.
constexpr int kWalls = 3;

// Runs the step on a thread of its own and waits for it; a step that never ends fails the test loudly
// instead of hanging the suite.
RESULT_PAIR RunWithWatchdog(IServerComponent& step) {
  std::packaged_task<RESULT_PAIR()> task([&step] { return step.Init(); });
  // The future has to be taken before the task is moved into the thread, since a moved-from task
  // has no result to give.
  auto done = task.get_future();
  std::thread worker(std::move(task));
  if (done.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
    ADD_FAILURE() << "the start replay did not end";
    // A stuck worker cannot be joined, and it still uses the caller's step, so returning is not
    // possible; the process ends here after the failure is recorded.
    std::abort();
  }
  worker.join();
  // An exception thrown inside Init is kept in the future and comes out here, on the test's own
  // thread.
  return done.get();
}

class WallReplayTest : public ::testing::Test {
 protected:
  // Fills the database through a manager that lives only as long as this method. The test then
  // opens the same file with a manager of its own, so what it sees comes from the stored records.
  void SetUp() override {
    path = folder.File("Resource.db");
    ASSERT_EQ(resdb::CreateResourceDatabase(path, "123456").outcome, resdb::SchemaCreation::kCreated);
    CLORQDB::Instance().SetNoticeLink(nullptr);
    CLORQResourceMgr writer([this] { return CResDB::CreateBuiltIn(&path); }, poster);
    writer.LoadProviders();
    for (int w = 0; w < kWalls; ++w) {
      auto wall = std::make_shared<WALL_RESOURCE>();
      wall->type = restype::kWall;
      wall->oid = "ZEMB_VWALL.w" + std::to_string(w);
      wall->name = "w" + std::to_string(w);
      wall->row = 2;
      wall->column = 2;
      wall->unitwidth = 100;
      wall->unitheight = 100;
      LORQ_RESOURCE_LIST units;
      for (int i = 0; i < 4; ++i) {
        auto unit = std::make_shared<CUBE_RESOURCE>();
        unit->type = restype::kUnit;
        unit->oid = "ZEMB_UNIT.w" + std::to_string(w) + "u" + std::to_string(i);
        // Cuts off the ten characters of "ZEMB_UNIT.", which leaves names such as "w0u3".
        unit->name = unit->oid.substr(10);
        unit->model = "LCD";
        unit->row = 2;
        unit->column = 2;
        unit->unitwidth = 100;
        unit->unitheight = 100;
        // Column first, then row: unit 2 gets {0, 1} and unit 3 gets {1, 1}.
        unit->index = {i % 2, i / 2};
        units.push_back(unit);
        wall->lsp.push_back({unit->oid, unit->index});
      }
      // A processor whose two outputs feed the wall's second row; on the processor they are its first row.
      auto processor = std::make_shared<PROCESSOR_RESOURCE>();
      processor->type = restype::kProcessor;
      processor->oid = "ZEMB_PROCESSOR.w" + std::to_string(w) + "p";
      processor->name = processor->oid.substr(15);
      processor->model = "Morvane AP";
      processor->row = 1;
      processor->column = 2;
      processor->unitwidth = 100;
      processor->unitheight = 100;
      processor->display = {{"10.0.0.9", {0, 0}, 1, 1}, {"10.0.0.9", {1, 0}, 1, 2}};
      // The same two outputs appear in the wall's cells here, one row lower than in the
      // processor's own record: {0, 0} there is {0, 1} on the wall.
      wall->pro.push_back({processor->oid, {0, 1}, {1, 1}, {{"10.0.0.9", {0, 1}, 1, 1}, {"10.0.0.9", {1, 1}, 1, 2}}});
      Add("ZEMB_UNIT.ROOT.ID", units, writer);
      Add("ZEMB_PROCESSOR.ROOT.ID", {processor}, writer);
      Add("ZEMB_VWALL.ROOT.ID", {wall}, writer);
    }
  }
  // Returns void because ASSERT_TRUE needs that. A failed assertion leaves only this method, and
  // SetUp carries on with the next group.
  void Add(const std::string& group, const LORQ_RESOURCE_LIST& records, CLORQResourceMgr& writer) {
    RESOURCE_OPRESULT_LIST results;
    VMSG_LIST messages;
    ASSERT_TRUE(writer.AddResources(kLocalAdminOid, group, records, results, messages).Succeeded());
  }

  test_support::TempFolder folder;
  std::string path;
  RecordingPoster poster;
};

TEST_F(WallReplayTest, EveryStoredWallIsBuiltFromInsideTheReplayWithItsUnitsAndProcessors) {
  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  NoControllers controllers;
  FakeFinder finder;
  CountingRoutes routes;
  CSysOptMgr options;
  CLORQResourceMgr resources([this] { return CResDB::CreateBuiltIn(&path); }, poster);
  FakeSignalParams signalParams;
  RecordingClock clock;
  // The services are handed over by address, so they are declared before the walls and are
  // destroyed after them.
  CMultiWall walls(
      {&cubeSdk, &processors, &controllers, &finder, &routes, &resources, &poster, &options, &signalParams, &clock});
  ASSERT_TRUE(walls.Init().Succeeded());  // registers the observers, as server initialisation does first

  CResourceManagerStep step(resources);
  EXPECT_EQ(RunWithWatchdog(step), (RESULT_PAIR{0, 0x10001}));

  ASSERT_EQ(walls.Walls()->size(), static_cast<std::size_t>(kWalls));
  for (int w = 0; w < kWalls; ++w) {
    const auto wall = walls.GetWall("ZEMB_VWALL.w" + std::to_string(w));
    ASSERT_TRUE(wall);
    const auto layout = wall->Layout();
    EXPECT_EQ(layout->unitDevices.size(), 4u);
    for (const auto& device : layout->unitGrid) {
      ASSERT_TRUE(device);
      // Two columns and two rows of 100 by 100 units give a canvas of 200 by 200.
      EXPECT_EQ(device->canvas, (WND_RECT{0, 0, 200, 200}));
      // The wall's record holds just the oid and index of each unit, so the model can only come
      // from the unit's own record, read during the replay.
      EXPECT_EQ(device->resource->model, "LCD");
    }
    const auto processor = layout->processorDevices.find("ZEMB_PROCESSOR.w" + std::to_string(w) + "p");
    ASSERT_NE(processor, layout->processorDevices.end());
    // The processor starts in the wall's second row, so its origin lies one unit height down, at
    // 100. Its canvas covers two columns and one row, hence 200 by 100.
    EXPECT_EQ(processor->second->originY, 100);
    EXPECT_EQ(processor->second->canvas, (WND_RECT{0, 0, 200, 100}));
    EXPECT_EQ(layout->dspGrid[layout->CellIndex(1, 1)], processor->second);
    // The arguments are column and row: cell (1, 0) lies in the first row, which no processor
    // output feeds.
    EXPECT_EQ(layout->dspGrid[layout->CellIndex(1, 0)], nullptr);
  }
  int registered = 0;
  for (const auto& call : cubeSdk.log.Calls()) {
    // rfind with position 0 tests whether the entry starts with "add ". One such call is expected
    // for each wall, and each must name units.
    if (call.rfind("add ", 0) == 0) {
      ++registered;
      EXPECT_NE(call.find("units ZEMB_UNIT.w"), std::string::npos) << call;
    }
  }
  EXPECT_EQ(registered, kWalls);
  step.Uninit();
}

}  // namespace
