/*
 * Builds wall, unit, processor and window records and runs a wall manager on them with fakes in
 * place of devices. The fixture gathers pointers to its fakes in services, from which Manager()
 * builds the manager when first called. AddWall takes the manager's own path for a new wall, while
 * PutWindow writes straight to a wall's window list. The fake store, the debug log and the option
 * file path belong to the whole process, so the destructor puts them back for the next test.
 */
#pragma once
// A wall manager over recording device fakes and a resource manager over the in-memory provider, with
// builders for the records a wall is made of.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/option_file.h"
#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "core/wall_records.h"
#include "recording_services.h"
#include "server/debug_log.h"
#include "server/fake_provider.h"
#include "server/recording_poster.h"
#include "server/resource_mgr.h"
#include "test_support.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/wall.h"

// Records what reaches the debug log.
class RecordingDebugLog : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override {
    std::lock_guard guard(mutex);
    texts.push_back(stream->str());
    // Ends the stream, so the caller's pointer is null on return.
    stream.reset();
  }
  void LogText(const char* text) override {
    std::lock_guard guard(mutex);
    texts.emplace_back(text);
  }
  // Joins the entries without a separator: the line breaks are only those the entries carry.
  std::string All() {
    std::lock_guard guard(mutex);
    std::string all;
    for (const auto& text : texts) all += text;
    return all;
  }
  std::mutex mutex;
  std::vector<std::string> texts;
};

inline std::shared_ptr<CUBE_RESOURCE> MakeUnit(const std::string& name, const std::string& model = "LCD",
                                               GRID_POINT index = {0, 0}, std::int32_t rows = 1,
                                               std::int32_t columns = 1, std::int32_t width = 100,
                                               std::int32_t height = 100) {
  auto unit = std::make_shared<CUBE_RESOURCE>();
  unit->oid = "ZEMB_CUBE." + name;
  unit->name = name;
  unit->type = restype::kUnit;
  unit->model = model;
  unit->index = index;
  unit->row = rows;
  unit->column = columns;
  unit->unitwidth = width;
  unit->unitheight = height;
  return unit;
}

inline std::shared_ptr<PROCESSOR_RESOURCE> MakeProcessor(const std::string& name, const std::string& model,
                                                         std::int32_t rows = 2, std::int32_t columns = 2,
                                                         std::int32_t width = 100, std::int32_t height = 100) {
  auto processor = std::make_shared<PROCESSOR_RESOURCE>();
  processor->oid = "ZEMB_PROCESSOR." + name;
  processor->name = name;
  processor->type = restype::kProcessor;
  processor->model = model;
  processor->row = rows;
  processor->column = columns;
  processor->unitwidth = width;
  processor->unitheight = height;
  return processor;
}

inline std::shared_ptr<WALL_RESOURCE> MakeWallRecord(const std::string& name, std::int32_t rows, std::int32_t columns,
                                                     std::int32_t cellWidth = 100, std::int32_t cellHeight = 100) {
  auto wall = std::make_shared<WALL_RESOURCE>();
  wall->oid = "ZEMB_VWALL." + name;
  wall->name = name;
  wall->type = restype::kWall;
  wall->row = rows;
  wall->column = columns;
  wall->unitwidth = cellWidth;
  wall->unitheight = cellHeight;
  // Absurd sizes, as tests of refused walls store them, saturate.
  const auto product = [](std::int64_t a, std::int64_t b) {
    // Multiplied in 64 bits, where two 32-bit factors cannot overflow, then clamped: 100000 *
    // 100000 becomes 2147483647, while 3 columns of 100 give 300.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a * b, INT32_MIN, INT32_MAX));
  };
  wall->wallwidth = product(cellWidth, columns);
  wall->wallheight = product(cellHeight, rows);
  return wall;
}

// A unit of its own on every cell of the wall, stored in the fake provider.
inline void FillWithUnits(WALL_RESOURCE& wall, const std::string& model = "LCD") {
  for (std::int32_t row = 0; row < wall.row; ++row) {
    for (std::int32_t column = 0; column < wall.column; ++column) {
      const auto unit = MakeUnit(wall.name + "-" + std::to_string(row) + "-" + std::to_string(column), model);
      Fake().Put(unit);
      // The cell is written x first: the unit named w-0-1, in row 0 and column 1, gets {1, 0}. The
      // unit's own index keeps its default {0, 0}, so its place on the wall is in this entry.
      wall.lsp.push_back({unit->oid, {column, row}});
    }
  }
}

// Without hops the window has no road. Otherwise it gets a single road from one signal through the
// hops in the order given, each typed as a matrix even when its name is a processor's. Nothing is
// occupied or listed yet: tests call SetRoutesInUse and PutWindow for that.
inline std::unique_ptr<INNER_LORQ_WINDOW> MakeWindow(std::int32_t handle, std::int32_t kind = wndtype::kLsp,
                                                     WND_RECT rect = {0, 0, 100, 100},
                                                     std::vector<std::string> hops = {}) {
  auto window = std::make_unique<INNER_LORQ_WINDOW>();
  window->handle = handle;
  window->type = kind;
  window->wndrect = rect;
  if (!hops.empty()) {
    SPATH_ROAD road;
    road.src.oid = "ZEMB_SIGNAL.cam";
    road.src.type = restype::kSignal;
    for (const auto& hop : hops) road.routing.push_back({hop, restype::kMatrix, 1, 0, 2, 0, ""});
    window->spathroad.push_back(road);
  }
  return window;
}

class WallFixture : public ::testing::Test {
 protected:
  WallFixture()
      : resources([] { return MakeFakeProvider(); }, poster),
        services{&cubeSdk, &processors, &controllers, &finder, &routes, &resources, &poster, &options, &signalParams,
                 &clock} {
    // The store may still hold the records of an earlier test, so it is emptied before the
    // providers are loaded.
    ResetFake();
    resources.LoadProviders();
    SetOptionFilePath(optionFolder.Path() / kServerConfigFileName);
  }
  ~WallFixture() override {
    // Wall engines tell the library and the log of their end, so the manager goes while the log,
    // the store and the option path are still in place.
    manager.reset();
    SetDebugLog(nullptr);
    ResetFake();
    SetOptionFilePath(previousOptionFile);
  }

  // The option file the engine reads: items given as their XML.
  void WriteOptionFile(const std::string& items) {
    test_support::WriteBytes(GetOptionFilePath(), "<serverconfig><config>" + items + "</config></serverconfig>");
  }

  CMultiWall& Manager() {
    if (!manager) {
      // Built at the first call, so that a test can change services or write options beforehand.
      // The checks are EXPECTs because ASSERT needs a void function; after a failed Init the
      // manager is still returned.
      manager = std::make_unique<CMultiWall>(services);
      // In the order of the server's start; the preview wall's tests start it with their module folders.
      EXPECT_TRUE(manager->MDeviceWall().Init().Succeeded());
      EXPECT_TRUE(manager->Init().Succeeded());
    }
    return *manager;
  }
  // Stores the wall and hands it to the manager as an addition, as the start replay does.
  std::shared_ptr<CWall> AddWall(const std::shared_ptr<WALL_RESOURCE>& wall) {
    // Stored before it is announced. The result is null when the manager refuses the wall, for
    // example one of 0 rows.
    Fake().Put(wall);
    Manager().OnWallsAdded({wall});
    return Manager().GetWall(wall->oid);
  }
  // Puts a window on the wall's list as an operation would.
  void PutWindow(CWall& wall, std::unique_ptr<INNER_LORQ_WINDOW> window) {
    // The lock object needs its name: a temporary would let go before AddWnd runs. No device is
    // commanded and no route occupied here.
    const auto change = wall.LockOperationAndWnds();
    wall.WndMgr().AddWnd(std::move(window));
  }
  std::vector<std::int32_t> Handles(CWall& wall) {
    std::shared_lock list(wall.WndMgr());
    std::vector<std::int32_t> handles;
    for (const auto& window : wall.WndMgr().Windows()) handles.push_back(window->handle);
    return handles;
  }

  // Read by its initialiser, before the constructor body sets another path.
  const std::filesystem::path previousOptionFile = GetOptionFilePath();
  test_support::TempFolder optionFolder;
  RecordingCubeSdk cubeSdk;
  RecordingProcessorMgr processors;
  NoControllers controllers;
  FakeFinder finder;
  CountingRoutes routes;
  RecordingPoster poster;
  CSysOptMgr options;
  CLORQResourceMgr resources;
  FakeSignalParams signalParams;
  RecordingClock clock;
  // Filled with pointers to the members above. The manager built from it is declared after it, so
  // it is destroyed first.
  WallServices services;
  std::unique_ptr<CMultiWall> manager;
};
