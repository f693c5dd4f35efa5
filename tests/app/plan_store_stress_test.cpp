// A fast plan against the real store while other threads read and write it: every scene step finds its
// scene.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/service_adapters.h"
#include "core/scene_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "gui/dialogs/dialog_services.h"
#include "gui/dialogs/plan_runner.h"
#include "managed_store.h"

namespace {

constexpr int kStressScenes = 6;
// The plan runs this many steps, unless a busy machine makes that take longer than the deadline; even then
// it must have looked up every scene many times under the writers.
constexpr long kStressSteps = 1000;
constexpr long kFewestSteps = 100;
constexpr std::chrono::minutes kStressDeadline{3};
constexpr long kReadsPerStep = 4, kWritesPerStep = 2;  // of all readers, of all writers

std::shared_ptr<MODE_RESOURCE> StressScene(int index, int windows) {
  auto scene = std::make_shared<MODE_RESOURCE>();
  scene->oid = "ZEMB_SCENE.s" + std::to_string(index);
  scene->type = restype::kScene;
  scene->name = "scene " + std::to_string(index);
  scene->wallid = "ZEMB_VWALL.main";
  for (int w = 0; w < windows; ++w) {
    MODE_WINDOW window;
    window.type = 1;
    window.wndrect = {w * 1920, 0, 1920, 1080};
    SPATH_ROAD road;
    road.src = {"ZEMB_SIGNAL.cam" + std::to_string(w), restype::kSignal, -1, 7, ""};
    road.dest = {"ZEMB_UNIT.u" + std::to_string(w), restype::kUnit, 2, 7, ""};
    window.spathroad = {road};
    scene->window.push_back(window);
  }
  return scene;
}

// Scenes put on no wall: the runner's look-ups are what is measured.
class CountingScenes : public ISceneService {
 public:
  std::optional<RESULT_PAIR> ApplyScene(const MODE_RESOURCE&) override {
    ++applied;
    return RESULT_PAIR{};
  }
  std::optional<std::vector<LORQ_WINDOW>> CaptureWindows(const std::string&) override { return std::nullopt; }
  std::atomic<long> applied{0};
};

class LoggingNotifier : public INotifier {
 public:
  void ShowMessage(QWidget*, const std::string&) override {}
  bool Confirm(QWidget*, const std::string&) override { return true; }
  void DebugOutput(const std::string& text) override {
    std::lock_guard lock(mutex);
    lines.push_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

TEST(PlanStoreStress, AFastPlanFindsEveryScene) {
  ManagedStore store;
  ASSERT_NO_FATAL_FAILURE(store.Open());
  CLORQResourceMgr& manager = store.manager;
  LORQ_RESOURCE_LIST scenes;
  for (int i = 0; i < kStressScenes; ++i) scenes.push_back(StressScene(i, 8));
  {
    RESOURCE_OPRESULT_LIST results;
    VMSG_LIST messages;
    ASSERT_TRUE(manager.AddResources(kLocalAdminOid, "ZEMB_SCENE.ROOT.ID", scenes, results, messages).Succeeded());
  }
  auto plan = std::make_shared<PLAN_RESOURCE>();
  plan->oid = "ZEMB_SCHEME.fast";
  plan->type = restype::kScheme;
  plan->name = "fast";
  for (const auto& scene : scenes) plan->sequence.push_back({planaction::kApplyMode, 0, scene->oid});

  CResourceManagerService resources(manager);
  CountingScenes walls;
  LoggingNotifier notifier;
  std::atomic<long> steps{0};
  std::atomic<bool> done{false};
  std::atomic<long> reads{0}, writes{0};
  // The readers and writers keep pace with the plan, a little ahead of what they reach on an idle machine
  // (some three look-ups and one change per step): on a busy one they would otherwise hold the store for
  // most of the plan's turns.
  const auto keepPace = [&](const std::atomic<long>& count, long perStep) {
    while (!done && count >= perStep * (steps + 1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  // Readers list and look up what the plan reads; writers change those very scenes and add and remove
  // signals, each change in its own transaction.
  auto reader = [&] {
    while (!done) {
      keepPace(reads, kReadsPerStep);
      LORQ_RESOURCE_LIST all;
      manager.EnumAllResources(restype::kScene, true, all);
      manager.GetResource(restype::kScene, "ZEMB_SCENE.s" + std::to_string(reads % kStressScenes));
      ++reads;
    }
  };
  auto writer = [&](int seed) {
    for (int n = seed; !done; ++n) {
      keepPace(writes, kWritesPerStep);
      manager.ModifyResource(StressScene(n % kStressScenes, 2 + n % 8), true);
      auto signal = std::make_shared<SIGNAL_RESOURCE>();
      signal->type = restype::kSignal;
      signal->oid = "ZEMB_SIGNAL.w" + std::to_string(seed) + "_" + std::to_string(n);
      signal->name = signal->oid;
      RESOURCE_OPRESULT_LIST results;
      VMSG_LIST messages;
      manager.AddResources(kLocalAdminOid, "ZEMB_SIGNAL.ROOT.ID", {signal}, results, messages);
      manager.DeleteResources(kLocalAdminOid, {signal}, results, messages);
      ++writes;
    }
  };
  std::thread threads[] = {std::thread(reader), std::thread(reader), std::thread(writer, 0), std::thread(writer, 1000)};
  {
    CPlanRunner runner(plan, resources, walls, notifier, [&](std::size_t) { ++steps; },
                       {.scale = 0.0, .sceneStepMs = 0, .minCycleMs = 0});
    ASSERT_TRUE(runner.SetRunning(true));
    const auto end = std::chrono::steady_clock::now() + kStressDeadline;
    while (steps < kStressSteps && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    runner.Exit();
  }
  done = true;
  for (auto& thread : threads) thread.join();

  EXPECT_GE(steps, kFewestSteps);
  EXPECT_GT(reads, 0);
  EXPECT_GT(writes, 0);
  EXPECT_GE(walls.applied, steps - 1) << "every scene step but one cut short by the stop applied its scene";
  std::size_t misses = 0;
  for (const std::string& line : notifier.lines) misses += line.find("scene ") != std::string::npos;
  EXPECT_EQ(misses, 0u) << (notifier.lines.empty() ? "" : notifier.lines.front());
}

}  // namespace
