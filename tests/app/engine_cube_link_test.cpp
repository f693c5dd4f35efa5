// The window engine's display-unit calls through the link reach the library over the serial simulator as the
// library's own frames, and a wall the library does not know answers the library's code.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>

#include "app/engine_cube_link.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;

constexpr RESULT_PAIR kOk{0, 0x30001};

std::string SerialUrl(int com) {
  return "Kelto://127.0.0.1:5962/COM=" + std::to_string(com) + "&SETTING=9600,N,8,1";
}

constexpr RESULT_PAIR kUnknownWallCode{0x1009, 0x30001};

// A 2 x 3 wall of "T-707" units "u<row><column>" on COM<com>, as the resource manager holds it.
CUBE_RECORD_LIST CubeLinkWallRecords(int com) {
  CUBE_RECORD_LIST units;
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      auto unit = std::make_shared<CUBE_RESOURCE>();
      unit->oid = "u" + std::to_string(row) + std::to_string(column);
      unit->model = "T-707";
      unit->ctrlstring = SerialUrl(com);
      unit->index = {column, row};
      units.push_back(unit);
    }
  }
  return units;
}

// The library started in a fresh work folder, the simulator on COM numbers the test points at it.
class EngineCubeLinkTest : public ::testing::Test {
 protected:
  void SetUp() override { CCubeSDKDll::Instance().Funcs().CubeSdkInit({}); }
  void TearDown() override { link.Uninit(); }
  void PointAt(int com) {
    env_.push_back(std::make_unique<test_support::ScopedEnv>(("ZEMB_COM" + std::to_string(com)).c_str(),
                                                             line_.SlavePath()));
  }
  std::vector<std::uint8_t> LineBytes(std::size_t count) {
    EXPECT_TRUE(line_.Log().WaitForBytes(count, 5s));
    EXPECT_FALSE(line_.Log().WaitForBytes(count + 1, 50ms));
    return line_.Log().Bytes();
  }

  test_support::TempFolder work;
  test_support::ScopedEnv workDir{"ZEMB_WORK_DIR", work.Path().string()};
  sim::SerialUnitSimulator line_;
  std::vector<std::unique_ptr<test_support::ScopedEnv>> env_;
  CEngineCubeLink link{CCubeSDKDll::Instance()};
};

}  // namespace

TEST_F(EngineCubeLinkTest, ABatchOfSwitchesAndAWindowReachesTheUnitsAsOneBlockCommand) {
  PointAt(221);
  ASSERT_EQ(link.AddCubeWall(CubeLinkWallRecords(221), "W221", 2, 3, {0, 0}), kOk);

  // The opening's route on the units (0, 1), (0, 2), (1, 1), (1, 2): the signal arrives on input 2, the
  // inner switch takes it to port 3, and window port 0x80 loops that port onto the window.
  const std::array<CUBE_CELL, 4> cells{{{0, 1}, {0, 2}, {1, 1}, {1, 2}}};
  std::array<RESULT_ITEM, 4> inner;
  std::array<RESULT_ITEM, 4> loop;
  RESULT_ITEM window;
  WND_RECT rect{10, 10, 100, 100};
  std::int32_t devHandle = 7;
  ASSERT_EQ(link.BeginWallBatch("W221", false), kOk);
  CUBE_WINDOW_UNIT_LIST units;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    link.SwitchInner("W221", cells[i], devHandle, 3, 2, inner[i]);
    link.SwitchLoop("W221", cells[i], 0x80, 3, loop[i]);
    units.push_back({{cells[i].column, cells[i].row}, 0x80});
  }
  // The switches wait for the batch's end; the window position is never batched and goes out at once,
  // which the switch caches filled when the switches were queued make possible.
  link.SetWndPositionOnPorts("W221", devHandle, units, cube_style::kShown, 0, window, rect);

  CUBE_RESULT_MAP results{{"kept", RESULT_ITEM{}}};
  EXPECT_EQ(link.EndWallBatch(results, "W221", false), kOk);
  // Unit (0, 1) addresses the block (0, 1) to (1, 2): A = 0x21, B = 0x32; input kind 2 is parameter 3.
  EXPECT_EQ(LineBytes(6), (std::vector<std::uint8_t>{0xD6, 0x21, 0x32, 0x20, 0x03, 0xD6}));
  EXPECT_EQ(inner[0].name, "SwitchInner");
  EXPECT_EQ(loop[3].name, "SwitchLoop");
  EXPECT_EQ(window.name, "SetWndPosition");
  EXPECT_TRUE(results.count("kept")) << "without replace the library's entries are merged";
}

TEST_F(EngineCubeLinkTest, AnUnknownWallAnswersTheLibrarysCode) {
  RESULT_ITEM closeAll;
  EXPECT_EQ(link.CloseAllLspWnd(closeAll, "nowhere"), kUnknownWallCode);
  EXPECT_EQ(closeAll.name, "CloseLspWnd");
  EXPECT_EQ(closeAll.result, kUnknownWallCode);

  RESULT_ITEM switched;
  link.SwitchInner("nowhere", {0, 0}, 7, 3, 2, switched);
  EXPECT_EQ(switched.result, kUnknownWallCode);

  RESULT_ITEM window;
  WND_RECT rect{0, 0, 10, 10};
  std::int32_t devHandle = 7;
  EXPECT_EQ(link.SetWndPositionOnPorts("nowhere", devHandle, {{{0, 0}, 0x80}}, cube_style::kShown, 0, window, rect),
            kUnknownWallCode);
  EXPECT_EQ(window.result, kUnknownWallCode);

  CUBE_RESOLUTION_INFO info;
  EXPECT_EQ(link.GetCubeResolutionInfo("no-such-unit", 1, info), (RESULT_PAIR{0x100c, 0x30001}));
}
