// Window operations on one thread while walls are changed and deleted on another: the wall manager never
// makes a window operation wait, and no window list waits for the manager, so neither thread blocks the
// other for good; every route occupied is freed exactly once.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

#include "core/type_codes.h"
#include "wall_fixture.h"

namespace {

constexpr int kRounds = 300;        // window rounds at least
constexpr int kChangeRounds = 100;  // wall-change rounds at least, while windows are worked on

class LockOrderStressTest : public WallFixture {
 protected:
  std::shared_ptr<WALL_RESOURCE> UnitWall(const std::string& name) {
    auto wall = MakeWallRecord(name, 2, 2);
    FillWithUnits(*wall);
    return wall;
  }

  // As opening does: under the window list's writer lock it asks the manager about devices and other
  // walls, places the window, occupies its routes and enters it.
  void OpenWindow(const std::shared_ptr<CWall>& wall, std::int32_t handle) {
    std::shared_lock engine(wall->Lock());
    const auto change = wall->LockOperationAndWnds();
    const std::string unit = wall->GetWallId() + "-unit";
    Manager().GetDeviceModel(restype::kUnit, "ZEMB_CUBE.a-0-0");
    Manager().IsDeviceFreeOfWalls(unit, wall->GetWallId());
    Manager().FindProcessorModelFlag("ZEMB_PROCESSOR.none");
    WND_RECT rect{0, 0, 100, 100};
    std::set<std::string> covered;
    wall->PlaceWnd(false, wndtype::kLsp, rect, covered);
    auto window = MakeWindow(handle, wndtype::kLsp, rect, {unit, "M"});
    {
      std::lock_guard route(finder);
      routes.SetRoutesInUse(window->spathroad, nullptr, false);
    }
    wall->WndMgr().AddWnd(std::move(window));
  }

  // As closing does: under the writer lock it asks the manager for device models and whether other walls
  // use the devices, then takes the window off and frees its routes (unless a clear took it first).
  void CloseWindow(const std::shared_ptr<CWall>& wall, std::int32_t handle) {
    std::shared_lock engine(wall->Lock());
    const auto change = wall->LockOperationAndWnds();
    Manager().GetDeviceModel(restype::kUnit, "ZEMB_CUBE.b-1-1");
    Manager().IsDeviceFreeOfWalls("M", wall->GetWallId());
    if (auto window = wall->WndMgr().RemoveWndById(handle)) {
      std::lock_guard route(finder);
      routes.SetRoutesInUse(window->spathroad, nullptr, true);
    }
  }
};

TEST_F(LockOrderStressTest, WindowOperationsAndWallChangesNeverWaitForEachOtherForGood) {
  const std::vector<std::shared_ptr<WALL_RESOURCE>> records{UnitWall("a"), UnitWall("b"), UnitWall("c")};
  for (const auto& record : records) AddWall(record);
  std::atomic<bool> changing{true};
  std::atomic<int> changeRounds{0};

  auto operations = std::async(std::launch::async, [&] {
    for (int round = 0; round < kRounds || changeRounds < kChangeRounds; ++round) {
      for (const auto& record : records) {
        const auto wall = Manager().GetWall(record->oid);
        if (!wall) continue;  // deleted just now
        OpenWindow(wall, round);
        if (round % 3 == 0) CloseWindow(wall, round);
        if (round % 7 == 0) {
          std::shared_lock engine(wall->Lock());
          wall->CloseDeviceWnds({std::make_shared<LORQ_RESOURCE>("M", restype::kMatrix, "M")});
        }
      }
    }
  });
  auto changes = std::async(std::launch::async, [&] {
    for (int round = 0; changing; ++round) {
      auto resized = std::make_shared<WALL_RESOURCE>(*records[round % 2]);
      resized->unitwidth = round % 2 ? 90 : 100;  // a change of geometry clears the wall
      Manager().OnWallsModified({resized});
      Manager().OnWallsModified({records[round % 2]});
      Manager().OnWallsDeleted({records[2]});
      Manager().OnWallsAdded({records[2]});
      Manager().OnDevicesDeleted({Fake().Get(restype::kUnit, "ZEMB_CUBE.a-0-0")});
      ++changeRounds;
    }
  });

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  if (operations.wait_until(deadline) != std::future_status::ready) {
    ADD_FAILURE() << "window operations stalled";
    std::abort();
  }
  changing = false;
  if (changes.wait_until(deadline) != std::future_status::ready) {
    ADD_FAILURE() << "wall changes stalled";
    std::abort();
  }
  operations.get();
  changes.get();

  // Every route is freed once: by its close, its wall's clear, or its engine's end.
  Manager().ClearWalls();
  for (const auto& [hop, uses] : routes.uses) EXPECT_EQ(uses, 0) << hop;
}

// Two walls that share a processor, each cleared over and over from a thread of its own: clearing holds the
// wall's list as writer while it asks whether the other wall uses the processor, which reads that wall's list.
// Taken in the order the window road gives (own list, then the others'), the two threads would each wait for
// the other's list for good; the wall manager's window-operation lock lets one wall's operation run at a time.
TEST_F(LockOrderStressTest, TwoWallsSharingAProcessorClearedFromTwoThreadsNeverWaitForEachOther) {
  // The units are never cleared as a whole here: only the processor is, on both walls.
  WriteOptionFile(R"(<item oid="DisableClearCubeWall"><wall><item>ZEMB_VWALL.a</item><item>ZEMB_VWALL.b</item></wall></item>)");
  std::vector<std::shared_ptr<CWall>> walls;
  for (const char* name : {"a", "b"}) {
    auto record = UnitWall(name);
    record->pro.push_back({"ZEMB_PROCESSOR.shared", {0, 0}, {1, 1}, {}});
    walls.push_back(AddWall(record));
  }
  const auto clear = [](const std::shared_ptr<CWall>& wall) {
    for (int round = 0; round < 2000; ++round) {
      std::shared_lock engine(wall->Lock());
      WND_RESULT_LIST results;
      wall->CloseWnds({}, {}, {}, results);
    }
  };
  auto first = std::async(std::launch::async, clear, walls[0]);
  auto second = std::async(std::launch::async, clear, walls[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (auto* clearing : {&first, &second}) {
    if (clearing->wait_until(deadline) != std::future_status::ready) {
      ADD_FAILURE() << "two walls wait for each other";
      std::abort();
    }
    clearing->get();
  }
  const auto calls = processors.log.Calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear ZEMB_PROCESSOR.shared"), 2 * 2000 + 2);
}

}  // namespace
