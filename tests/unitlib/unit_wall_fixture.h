#pragma once
// A started library with walls of display units on a simulated serial line: pauses are recorded instead of
// slept, and COM numbers point at the simulator. Each test takes its own COM number: port records live as
// long as the process.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "unitlib/wall_factory.h"

namespace unit_wall_test {

using namespace std::chrono_literals;

// A serial write that went out.
inline constexpr RESULT_PAIR kLineOk{0, 0x30004};

inline std::mutex& PauseLock() {
  static std::mutex lock;
  return lock;
}
inline std::vector<std::chrono::milliseconds>& PausesTaken() {
  static std::vector<std::chrono::milliseconds> pauses;
  return pauses;
}
// Called on every pause; a test may act part way through a series (set before, cleared after).
inline std::function<void(std::size_t)>& PauseHook() {
  static std::function<void(std::size_t)> hook;
  return hook;
}
inline void RecordPause(std::chrono::milliseconds duration) {
  std::function<void(std::size_t)> hook;
  std::size_t count = 0;
  {
    std::lock_guard lock(PauseLock());
    PausesTaken().push_back(duration);
    count = PausesTaken().size();
    hook = PauseHook();
  }
  if (hook) hook(count);
}

inline CUBE_ENTRY Unit(const std::string& name, std::uint8_t row, std::uint8_t column, const std::string& model,
                       const std::string& url) {
  CUBE_ENTRY entry;
  entry.name = name;
  entry.row = row;
  entry.column = column;
  entry.model = model;
  entry.controlUrl = url;
  return entry;
}

inline std::string SerialUrl(int com) {
  return "Kelto://127.0.0.1:5962/COM=" + std::to_string(com) + "&SETTING=9600,N,8,1";
}
inline std::string ServiceUrl(int system) { return "Hestra://127.0.0.1:1/SYSID=" + std::to_string(system); }

// Units "u<row><column>" on every cell of the grid.
inline std::vector<CUBE_ENTRY> Grid(int rows, int columns, const std::string& model, const std::string& url) {
  std::vector<CUBE_ENTRY> units;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      units.push_back(Unit("u" + std::to_string(row) + std::to_string(column), static_cast<std::uint8_t>(row),
                           static_cast<std::uint8_t>(column), model, url));
    }
  }
  return units;
}

class UnitWallTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    {
      std::lock_guard lock(PauseLock());
      PausesTaken().clear();
      PauseHook() = nullptr;
    }
    Library().SetPauseRoutine(RecordPause);
  }
  void TearDown() override {
    {
      std::lock_guard lock(PauseLock());
      PauseHook() = nullptr;
    }
    LibraryTest::TearDown();
    Library().SetPauseRoutine(nullptr);
  }
  // The simulator answers on COM<com>.
  void PointAt(int com) {
    env_.push_back(std::make_unique<test_support::ScopedEnv>(("ZEMB_COM" + std::to_string(com)).c_str(),
                                                             line_.SlavePath()));
  }
  RESULT_PAIR Register(const std::string& name, int rows, int columns, const std::vector<CUBE_ENTRY>& units,
                       CUBE_POSITION sync = {0, 0}) {
    return funcs.AddCubeWall(name, rows, columns, units, sync);
  }
  CUBE_WALL_PTR Wall(const std::string& name) { return Library().Walls().Find(name); }
  CProjector* UnitAt(const std::string& wall, CUBE_POSITION cell) {
    const CUBE_WALL_PTR found = Wall(wall);
    CUBE_UNIT_SLOT* slot = found ? FindWallUnit(*found, cell) : nullptr;
    return slot ? slot->unit.get() : nullptr;
  }
  std::vector<std::chrono::milliseconds> Pauses() {
    std::lock_guard lock(PauseLock());
    return PausesTaken();
  }
  // Every byte the line received, once count have come (within a deadline); then no more within a short wait.
  std::vector<std::uint8_t> LineBytes(std::size_t count) {
    EXPECT_TRUE(line_.Log().WaitForBytes(count, 5s)) << "fewer than " << count << " bytes arrived";
    EXPECT_FALSE(line_.Log().WaitForBytes(count + 1, 50ms)) << "more than " << count << " bytes arrived";
    return line_.Log().Bytes();
  }

  sim::SerialUnitSimulator line_;
  std::vector<std::unique_ptr<test_support::ScopedEnv>> env_;
};

}  // namespace unit_wall_test
