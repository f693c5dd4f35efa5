// One operator action waits for the matrices that do not answer once, whatever walls and connections it spans, over
// the engine's own path (the wall manager and its walls' scopes, the device-controller manager with the schema's
// scripts and its TCP ports): a scene over two walls whose matrices take no connection, and a rack of six matrices
// switched off, five on kept connections and one needing a new connect, each hold the scene for one allowance at the
// first recall and at every recall while they stay off, each matrix told its own line. What the action's device
// waits add up to is read from the action (a scope of the test's that the scene joins), not from the clock: a second
// allowance would add 2 s.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "allowance_stores.h"
#include "app/scene_service.h"
#include "main_road_installation.h"
#include "platform/device_action.h"
#include "private_network.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "wall/wall.h"

namespace action_allowance_test {

using namespace std::chrono_literals;
using platform::DeviceAction;
using sim::MatrixTcpSimulator;

// The device waits of recalling the scene, as one operator action, up to its end's.
DeviceAction::Clock::duration RecallWaits(MainRoadInstallation& road, const MODE_RESOURCE& scene) {
  DeviceAction::Clock::duration waits{};
  {
    const DeviceAction action;
    platform::AtDeviceActionEnd([&] { waits = action.Time() - action.Left(); });
    EXPECT_TRUE(CWallSceneService(road.Walls()).ApplyScene(scene).has_value());
  }
  return waits;
}

// Each matrix's line, as its newest notice says it (a notice comes when the line changes).
std::map<std::string, std::string> Lines(test_support::DeviceNoticeCapture& notices) {
  std::map<std::string, std::string> lines;
  for (const platform::DEVICE_NOTICE& notice : notices.Notices()) lines[notice.oid] = notice.detail;
  return lines;
}

long long Ms(DeviceAction::Clock::duration d) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
}

TEST(ActionAllowance, ASceneOverTwoWallsWhoseMatricesTakeNoConnectionWaitsOneAllowance) {
  MatrixTcpSimulator other;
  sim::SerialUnitSimulator secondUnits{sim::FixedLengthFrames(6)};
  const test_support::ScopedEnv secondPort(("ZEMB_COM" + std::to_string(allowance_stores::kSecondCom)).c_str(),
                                           secondUnits.SlavePath());
  MAIN_ROAD_SETUP setup;
  setup.addRecords = [&](const std::string& file) {
    return allowance_stores::StoreSecondWall(file, other.ControlString());
  };
  MainRoadInstallation road(setup);
  ASSERT_TRUE(road.Started());
  MainRoadInstallation::SkipUnitPauses();
  const auto scene = allowance_stores::TwoWallScene("both");
  // Switched once while they take connections (the start's script processes are up by then: one starting while a
  // simulator makes its port anew would hold it), then switched off.
  RecallWaits(road, *scene);
  for (MatrixTcpSimulator* matrix : {&road.matrix, &other}) {
    matrix->SetMode(MatrixTcpSimulator::MODE::kNeverAccept);
    matrix->ResetConnections();
  }
  test_support::DeviceNoticeCapture notices;
  for (const char* recall : {"first recall", "second recall"}) {
    SCOPED_TRACE(recall);
    const auto waits = RecallWaits(road, *scene);
    EXPECT_LT(waits, 3s) << Ms(waits) << " ms: one connect allowance of 2 s, not one a wall";
    EXPECT_GE(waits, 1500ms) << Ms(waits) << " ms: the connects were waited for";
    const auto lines = Lines(notices);
    for (const std::string& matrix : {MainRoadInstallation::MatrixOid(), allowance_stores::OtherMatrixOid()}) {
      ASSERT_TRUE(lines.count(matrix)) << matrix;
      EXPECT_NE(lines.at(matrix).find("not sent: no connection (Connection timed out)"), std::string::npos)
          << matrix << ": " << lines.at(matrix);
    }
    // The windows open on both walls all the same.
    EXPECT_EQ(road.WindowIds().size(), 1u);
    const auto second = road.Walls().GetWall(allowance_stores::SecondWallOid());
    ASSERT_TRUE(second);
    std::shared_lock list(second->WndMgr());
    EXPECT_EQ(second->WndMgr().Windows().size(), 1u);
  }
}

// Entered before the simulators and the installation, which share its network.
struct EnteredPrivateNetwork {
  test_support::PrivateNetwork network;
};

// The rack's six matrices: the five in front of "main" and "main".
class SwitchedOffRack : public EnteredPrivateNetwork, public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!network.Why().empty()) GTEST_SKIP() << network.Why();
    std::vector<std::string> controls;
    for (auto& matrix : front) controls.push_back(matrix.ControlString());
    MAIN_ROAD_SETUP setup;
    setup.addRecords = [&](const std::string& file) {
      return allowance_stores::AddMatrixRack(file, controls);
    };
    road = std::make_unique<MainRoadInstallation>(setup);
    ASSERT_TRUE(road->Started());
    MainRoadInstallation::SkipUnitPauses();
  }
  // By the order the window switches them: "main" first.
  std::vector<MatrixTcpSimulator*> Matrices() {
    std::vector<MatrixTcpSimulator*> all{&road->matrix};
    for (auto& matrix : front) all.push_back(&matrix);
    return all;
  }
  static std::vector<std::string> Oids() {
    std::vector<std::string> oids{MainRoadInstallation::MatrixOid()};
    for (int n = 1; n <= 5; ++n) oids.push_back(allowance_stores::RackMatrixOid(n));
    return oids;
  }

  MatrixTcpSimulator front[5];
  std::unique_ptr<MainRoadInstallation> road;
};

// The rack takes the scene; then the matrix switched first (or last) closes its idle connection, as many do, and the
// rack is switched off (the cable pulled): the recall finds five kept connections whose matrices acknowledge nothing
// and one connect that never answers. Each recall while it stays off waits one allowance, each matrix told its own
// line, and the kernel keeps nothing for them: once the rack is back, none reads anything until the next recall,
// which switches each again.
TEST_P(SwitchedOffRack, HoldsEachRecallForOneAllowanceWhicheverMatrixNeedsTheNewConnect) {
  const bool firstNeedsConnect = GetParam();
  const auto scene = allowance_stores::RackScene("rack");
  RecallWaits(*road, *scene);
  std::vector<MatrixTcpSimulator*> matrices = Matrices();
  for (MatrixTcpSimulator* matrix : matrices) ASSERT_TRUE(matrix->Log().WaitForBytes(4, 30s));
  const std::size_t fresh = firstNeedsConnect ? 0 : matrices.size() - 1;
  matrices[fresh]->CloseWhenIdle(50ms);
  ASSERT_TRUE(matrices[fresh]->WaitForIdleClosed(1, 30s));
  matrices[fresh]->CloseWhenIdle(0ms);
  std::vector<std::string> read;
  for (MatrixTcpSimulator* matrix : matrices) read.push_back(matrix->Log().Text());

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(false));
  // Idle a while, as between operator actions.
  std::this_thread::sleep_for(1100ms);
  test_support::DeviceNoticeCapture notices;
  for (const char* recall : {"first recall", "second recall"}) {
    SCOPED_TRACE(recall);
    const auto waits = RecallWaits(*road, *scene);
    EXPECT_LT(waits, 3s) << Ms(waits) << " ms: one allowance of 2 s";
    const auto lines = Lines(notices);
    for (std::size_t i = 0; i < matrices.size(); ++i) {
      const std::string oid = Oids()[i];
      ASSERT_TRUE(lines.count(oid)) << oid;
      const bool connects = i == fresh || recall == std::string("second recall");
      EXPECT_NE(lines.at(oid).find(connects ? "not sent: no connection (Connection timed out)"
                                            : "not sent: the matrix did not acknowledge them within 2 s"),
                std::string::npos)
          << oid << ": " << lines.at(oid);
      // (The connection the matrix closed holds only the close it was let go with, which the cable lost.)
      if (i != fresh) {
        EXPECT_EQ(test_support::PrivateNetwork::HoldingBytesFor(matrices[i]->Port()), 0u) << oid;
      }
    }
  }

  ASSERT_TRUE(test_support::PrivateNetwork::SetLoopback(true));
  std::this_thread::sleep_for(1s);
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    EXPECT_EQ(matrices[i]->Log().Text(), read[i]) << Oids()[i] << ": nothing told not sent was read";
  }
  RecallWaits(*road, *scene);
  for (std::size_t i = 0; i < matrices.size(); ++i) {
    EXPECT_TRUE(matrices[i]->Log().WaitForBytes(read[i].size() + 4, 30s)) << Oids()[i] << " is switched again";
  }
}

INSTANTIATE_TEST_SUITE_P(MatrixThatNeedsTheConnect, SwitchedOffRack, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("SwitchedFirst") : std::string("SwitchedLast");
                         });

}  // namespace action_allowance_test
