#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

#include "dialog_fixtures.h"
#include "gui/dialogs/plan_runner.h"
#include "platform/device_action.h"
#include "platform/file_descriptor.h"
#include "platform/ready_wait.h"

namespace {

using namespace std::chrono_literals;
using gui_test::DelayStep;
using gui_test::MakePlan;
using gui_test::MakeScene;
using gui_test::SceneStep;

// A runner over fake walls that records the steps it announces.
class PlanRunnerTest : public testing::Test {
 protected:
  PlanRunnerTest() {
    services.store.Put(MakeScene("ZEMB_MODE.a", "A"));
    services.store.Put(MakeScene("ZEMB_MODE.b", "B"));
    services.scenes.walls[gui_test::kWallOid] = {};
  }

  void Start(std::vector<PLAN_STEP> steps, PLAN_RUNNER_TIMING timing) {
    runner = std::make_unique<CPlanRunner>(MakePlan("ZEMB_PLAN.p", "plan", std::move(steps)), services.store,
                                           services.scenes, services.notifier,
                                           [this](std::size_t step) {
                                             {
                                               std::lock_guard lock(mutex);
                                               announced.push_back(step);
                                             }
                                             if (step == pauseAt) runner->SetRunning(false);
                                           },
                                           timing);
    ASSERT_TRUE(runner->SetRunning(true));
  }
  std::vector<std::size_t> Announced() {
    std::lock_guard lock(mutex);
    return announced;
  }
  // Waits (bounded generously, for a busy machine) until done().
  template <typename Done>
  static bool WaitFor(Done done) {
    const auto end = std::chrono::steady_clock::now() + 2min;
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }
  // Waits until the runner has announced at least count steps.
  bool WaitForSteps(std::size_t count) {
    return WaitFor([&] { return Announced().size() >= count; });
  }

  gui_test::DialogServicesFixture services;
  std::mutex mutex;
  std::vector<std::size_t> announced;
  // The runner pauses itself when it announces this step: on its own thread, before the step begins,
  // however late the test's thread would have come to it.
  std::size_t pauseAt = SIZE_MAX;
  std::unique_ptr<CPlanRunner> runner;
};

TEST_F(PlanRunnerTest, PlaysTheStepsInOrderAndStartsOver) {
  // A missing scene and a power step take their time too, and count in the step index.
  Start({SceneStep("ZEMB_MODE.a"), DelayStep(10000), SceneStep("ZEMB_MODE.gone"), {planaction::kPowerOn, 2000, ""},
         SceneStep("ZEMB_MODE.b")},
        {.scale = 0.001});
  ASSERT_TRUE(WaitForSteps(11));
  runner->Exit();
  const std::vector<std::size_t> steps = Announced();
  for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], i % 5) << i;
  const std::vector<std::string> applied = services.scenes.Applied();
  ASSERT_GE(applied.size(), 4u);
  for (std::size_t i = 0; i < applied.size(); ++i) EXPECT_EQ(applied[i], i % 2 ? "ZEMB_MODE.b" : "ZEMB_MODE.a");
}

TEST_F(PlanRunnerTest, PauseLetsTheRunningDelayEndAndHoldsTheNextStep) {
  pauseAt = 1;  // as the 100 ms delay begins
  Start({SceneStep("ZEMB_MODE.a"), DelayStep(10000), SceneStep("ZEMB_MODE.b"), DelayStep(10000)}, {.scale = 0.01});
  ASSERT_TRUE(WaitForSteps(2));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(Announced(), (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(services.scenes.Applied(), std::vector<std::string>{"ZEMB_MODE.a"});

  // Execute goes on with the step after the delay, not from the beginning.
  runner->SetRunning(true);
  ASSERT_TRUE(WaitForSteps(3));
  runner->Exit();
  EXPECT_EQ(Announced()[2], 2u);
  EXPECT_EQ(services.scenes.Applied().at(1), "ZEMB_MODE.b");
}

TEST_F(PlanRunnerTest, ExitEndsAnEndlessDelayAtOnce) {
  Start({SceneStep("ZEMB_MODE.a"), DelayStep(kEndlessDelayMs)}, {});
  ASSERT_TRUE(WaitForSteps(2));
  const auto begin = std::chrono::steady_clock::now();
  runner->Exit();
  // Without the stop the delay would never end; a busy machine may take a while to run the thread's end.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s);
  EXPECT_FALSE(runner->HasThread());
  EXPECT_FALSE(runner->SetRunning(true)) << "an exited runner does not start again";
}

TEST_F(PlanRunnerTest, ExitWhilePausedBeforeTheFirstStep) {
  Start({SceneStep("ZEMB_MODE.a")}, {});
  runner->SetRunning(false);
  runner->Exit();
  EXPECT_LE(Announced().size(), 1u);
}

TEST_F(PlanRunnerTest, PlanWithoutStepsEndsAtOnce) {
  Start({}, {});
  runner->Exit();
  EXPECT_TRUE(Announced().empty());
  EXPECT_TRUE(services.scenes.Applied().empty());
}

TEST_F(PlanRunnerTest, ScenesWithoutDelaysWaitOutTheShortestCycle) {
  // Two scene steps take 10 ms; the cycle is held to a minute here (a second by default), so the walls are
  // not flooded, and no busy machine can delay the test's look past the next cycle.
  Start({SceneStep("ZEMB_MODE.a"), SceneStep("ZEMB_MODE.b")}, {.minCycleMs = 60000});
  ASSERT_TRUE(WaitForSteps(2));
  // The second scene is applied after its step is announced, however late a busy machine runs it; then a
  // while to see that the first does not come again.
  ASSERT_TRUE(WaitFor([&] { return services.scenes.Applied().size() >= 2; }));
  std::this_thread::sleep_for(300ms);
  runner->Exit();
  EXPECT_EQ(services.scenes.Applied(), (std::vector<std::string>{"ZEMB_MODE.a", "ZEMB_MODE.b"}));
}

TEST_F(PlanRunnerTest, LogsScenesThatCouldNotBeApplied) {
  services.scenes.applyResult = {0x2003, result_module::kServer};
  services.store.Put(MakeScene("ZEMB_MODE.elsewhere", "Elsewhere", "ZEMB_VWALL.gone"));
  Start({SceneStep("ZEMB_MODE.a"), SceneStep("ZEMB_MODE.gone"), SceneStep("ZEMB_MODE.elsewhere")}, {.scale = 0.001});
  ASSERT_TRUE(WaitForSteps(4));
  runner->Exit();  // joined: the log is complete
  const auto logged = [&](const std::string& part) {
    return std::any_of(services.notifier.debug.begin(), services.notifier.debug.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
  };
  EXPECT_TRUE(logged("Applying scene \"A\" failed with {8195, 65537}"));
  EXPECT_TRUE(logged("scene ZEMB_MODE.gone is not stored"));
  EXPECT_TRUE(logged("Scene \"Elsewhere\": its wall ZEMB_VWALL.gone is not loaded"));
}

// A store that could not answer (busy) is asked again, and the scene is applied once it answers; one that
// stays down is reported with its answer, never as a scene that is not stored.
TEST_F(PlanRunnerTest, LookUpsTheStoreCouldNotAnswerAreAskedAgainThenReportedWithItsAnswer) {
  const RESULT_PAIR busy{0x1008, result_module::kDatabase};
  services.store.lookUpFailures = {busy, busy};
  Start({SceneStep("ZEMB_MODE.a"), SceneStep("ZEMB_MODE.b")}, {.scale = 0.001, .minCycleMs = 0});
  ASSERT_TRUE(WaitForSteps(3));
  runner->Exit();
  ASSERT_GE(services.scenes.Applied().size(), 2u);
  EXPECT_EQ(services.scenes.Applied()[0], "ZEMB_MODE.a");
  EXPECT_TRUE(services.notifier.debug.empty()) << services.notifier.debug.front();

  const std::size_t applied = services.scenes.Applied().size();
  services.notifier.debug.clear();
  services.store.storeDown = true;
  announced.clear();
  Start({SceneStep("ZEMB_MODE.a")}, {.scale = 0.001, .minCycleMs = 0});
  ASSERT_TRUE(WaitForSteps(3));
  runner->Exit();
  ASSERT_FALSE(services.notifier.debug.empty());
  for (const std::string& line : services.notifier.debug) {
    EXPECT_NE(line.find("scene ZEMB_MODE.a could not be read, the store answered {0x1000, 0x10001}; skipped"),
              std::string::npos)
        << line;
  }
  EXPECT_EQ(services.scenes.Applied().size(), applied);
}

// A scene step's waits for its devices end at Exit as at the program's stop: a pause between commands, and a
// descriptor that never gets ready (a matrix that takes no connection, a line that takes no bytes). Exit then
// returns at once instead of waiting them out.
// Far longer than the bound on Exit: a wait that Exit does not end holds it past the bound.
constexpr auto kDeviceWait = 90s;
TEST_F(PlanRunnerTest, ExitEndsTheDeviceWaitsOfTheStepUnderWay) {
  constexpr auto kBound = 30s;
  int pair[2] = {-1, -1};
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const platform::FileDescriptor silent(pair[0]), peer(pair[1]);
  const struct {
    const char* name;
    std::function<bool()> wait;  // true when the stop ended it
  } cases[] = {
      {"a pause", [] { return !platform::DevicePause(kDeviceWait); }},
      {"a descriptor that never gets ready",
       [&] {
         return platform::WaitReady(silent.get(), POLLIN, std::chrono::steady_clock::now() + kDeviceWait) ==
                platform::READY_WAIT::kStopped;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::promise<void> waiting;
    std::atomic<bool> began{false}, stopped{false};
    services.scenes.onApply = [&](const MODE_RESOURCE&) {
      if (began.exchange(true)) return;
      waiting.set_value();
      stopped = c.wait();
    };
    Start({SceneStep("ZEMB_MODE.a"), DelayStep(kEndlessDelayMs)}, {});
    ASSERT_EQ(waiting.get_future().wait_for(2min), std::future_status::ready);
    const auto begin = std::chrono::steady_clock::now();
    runner->Exit();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, kBound) << "Exit waited out the step's device wait";
    EXPECT_TRUE(stopped) << "the device wait was not ended by the stop";
  }
}

}  // namespace
