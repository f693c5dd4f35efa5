// 退出 (Exit) of a running plan, clicked with the real pointer in the built zemb while the plan's scene step
// waits on matrices that take no connection: the step's device waits end at the click as at the program's
// stop, and the dialog closes at once, where waiting them out takes seconds.
#include <gtest/gtest.h>

#include "main_road_pointer.h"

namespace {

using main_road_pointer::MainRoadPointer;
using namespace std::chrono_literals;

// What the issue asks for, measured inside the program from the click's release to the dialog's hiding; a
// build under the sanitizers runs several times slower. The step's waits would hold it for seconds.
#if defined(__SANITIZE_ADDRESS__)
constexpr auto kExitBound = 2000ms;
#else
constexpr auto kExitBound = 500ms;
#endif

constexpr const char* kPlan = "轮播";

// A chain of three matrices, each on a port that listens but never accepts (its backlog is full): signal
// cam1 on the first's input 1, its output 1 on input 1 of the second, whose output 1 is on input 1 of the
// wall's matrix. The plan's one step recalls a scene of cam1 on the first cell: each cycle's switch waits
// out one connect allowance (2 s) per matrix.
class PlanExit : public MainRoadPointer {
 protected:
  void StoreInstallation(const std::string& file) override {
    ASSERT_NO_FATAL_FAILURE(main_road_pointer::StoreMatrixChain(file, "Creator", "Creator", first.ControlString(),
                                                                second.ControlString(), matrix.ControlString()));
    const auto scene = MainRoadInstallation::Scene("one", {{1, MainRoadInstallation::Cells(0, 0, 1, 1)}});
    auto plan = std::make_shared<PLAN_RESOURCE>();
    plan->oid = "ZEMB_SCHEME.loop";
    plan->name = kPlan;
    plan->type = restype::kScheme;
    plan->wallid = MainRoadInstallation::WallOid();
    plan->sequence = {{planaction::kApplyMode, 0, scene->oid}};
    ASSERT_TRUE(MainRoadInstallation::StoreIntoGroup(file, "", {plan}));
    ASSERT_TRUE(MainRoadInstallation::StoreScene(file, *scene));
    WriteDebugConsoleOption();
  }
  sim::MatrixTcpSimulator first, second;
};

TEST_F(PlanExit, ExitDuringAStepWaitingOnMatricesThatTakeNoConnectionClosesTheDialogAtOnce) {
  for (auto* dead : {&first, &second, &matrix}) dead->SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept);
  ASSERT_NO_FATAL_FAILURE(StartWithPointer());
  ClickOn("tab bottomTabs 轮询");
  const std::string item = std::string("treeitem schemeTree ") + kPlan;
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask(item) != "none"; })) << probe.Ask("texts schemeTree");
  const road_probe::SCREEN_POINT at = probe.Point(item);
  pointer->DoubleClick(at.x, at.y, 1);
  ASSERT_TRUE(zemb_process::WaitUntil([&] { return probe.Ask("dialog") == "执行轮询"; })) << probe.Ask("dialog");
  ClickOn("button 执行");
  // The first matrix's connect has timed out: the step waits on the next ones' for seconds more.
  ASSERT_TRUE(zemb_process::WaitUntil(
      [&] { return ZembErrors().find("matrix link: no connection to") != std::string::npos; }))
      << ZembErrors();
  ClickOn("button 退出");
  std::string closed;
  ASSERT_TRUE(zemb_process::WaitUntil([&] {
    closed = probe.Ask("closedafter 退出");
    return closed != "open" && closed != "none" && !closed.empty();
  })) << closed << "\n" << ZembErrors();
  const auto took = std::chrono::milliseconds(std::stoll(closed));
  EXPECT_LE(took, kExitBound) << took.count() << " ms from the click to the dialog's closing\n" << ZembErrors();
  EXPECT_EQ(probe.Ask("dialog"), "-");
  Picture("plan_exit");
}

}  // namespace
