// Registration of third-generation walls with the controller service, against its simulator: the frame sent,
// what is kept, every way the service can fail, each ending within a bounded time with the wall added, and a
// registration an operator action left undone, done by the next.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "debug_lines.h"
#include "library_fixture.h"
#include "platform/device_action.h"
#include "platform/stop_latch.h"
#include "sim/hestra_service_sim.h"
#include "sim/matrix_net_sim.h"
#include "unitlib/hestra_link.h"
#include "unitlib/unitless_wall_engine.h"
#include "unitproto/hestra_frames.h"

namespace {

using namespace std::chrono_literals;
using Answer = sim::HestraServiceSimulator::ANSWER;

constexpr RESULT_PAIR kOk{0, 0x30001};
constexpr std::int32_t kSystem = 7;
// Time enough for the simulator to answer however busy the machine is; a case that is about a time-out
// shortens only the wait it is about.
constexpr HESTRA_TIMING kAmple{30s, 2min};

CUBE_ENTRY Unit(const std::string& name, std::uint8_t row, std::uint8_t column, const std::string& url,
                const std::string& model = "ZUK3") {
  CUBE_ENTRY entry;
  entry.name = name;
  entry.row = row;
  entry.column = column;
  entry.model = model;
  entry.controlUrl = url;
  return entry;
}

std::vector<CUBE_ENTRY> ThirdGenerationUnits() {
  return {Unit("a", 0, 0, "Hestra://127.0.0.1/SYSID=7"), Unit("b", 1, 2, "hestra://127.0.0.1:5800/sysid=7&msgport=1")};
}

class HestraRegistration : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    Start({service_.ServiceAddress()});
    Library().SetHestraTiming(kAmple);
  }
  void TearDown() override {
    LibraryTest::TearDown();
    Library().SetHestraTiming({});
  }
  RESULT_PAIR AddWall(const std::string& name, std::vector<CUBE_ENTRY> entries) {
    return funcs.AddCubeWall(name, 2, 3, entries, {0, 0});
  }
  bool Registered(std::int32_t system) {
    std::lock_guard lock(Library().Walls().Lock());
    return Library().SystemConnections().count(system) == 1;
  }
  bool LeftUndone(std::int32_t system) {
    std::lock_guard lock(Library().Walls().Lock());
    return Library().PendingRegistrations().count(system) == 1;
  }
  std::optional<bool> ConnectState(std::int32_t system) {
    std::lock_guard lock(Library().Walls().Lock());
    const auto& states = Library().SystemConnectionStates();
    const auto found = states.find(system);
    return found == states.end() ? std::nullopt : std::optional(found->second);
  }

  sim::HestraServiceSimulator service_;
};

TEST_F(HestraRegistration, RegistersEveryCellOfTheGrid) {
  ASSERT_EQ(AddWall("ZEMB_VWALL.1", ThirdGenerationUnits()), kOk);
  ASSERT_TRUE(service_.Log().WaitForFrames(1, 5s));
  const auto frames = service_.Log().Frames();
  ASSERT_EQ(frames.size(), 1u);
  const auto request = ParseHestraRequest(frames[0].bytes);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->systemId, 0u);
  EXPECT_EQ(request->command, 8u);
  std::int32_t system = 0;
  std::vector<std::uint16_t> addresses;
  ASSERT_TRUE(ParseRegistrationBody(request->body, system, addresses));
  EXPECT_EQ(system, kSystem);
  EXPECT_EQ(addresses, (std::vector<std::uint16_t>{0, 1, 2, 100, 101, 102}));
  EXPECT_TRUE(Registered(kSystem));
  EXPECT_EQ(ConnectState(kSystem), true);
  EXPECT_TRUE(Library().Walls().Contains("ZEMB_VWALL.1"));
}

TEST_F(HestraRegistration, SerialWallsRegisterNothing) {
  ASSERT_EQ(AddWall("lcd", {Unit("a", 0, 0, "Kelto://127.0.0.1/COM=3", "T-707"),
                            Unit("b", 0, 1, "Hestra://127.0.0.1:5800", "ZUK3")}),  // no system id: no unit
            kOk);
  EXPECT_EQ(service_.Connections(), 0u);
  EXPECT_FALSE(ConnectState(kSystem).has_value());
  EXPECT_FALSE(ConnectState(-1).has_value());
  EXPECT_TRUE(Library().Walls().Contains("lcd"));
}

TEST_F(HestraRegistration, EveryFailureEndsInTimeWithTheWallAddedAndTheConnectionClosed) {
  struct Case {
    const char* name;
    Answer answer;
    std::int32_t status;
    bool refuse;
  };
  const Case cases[] = {
      {"bad status", Answer::kStatus, 5, false},
      {"status -1", Answer::kStatus, -1, false},
      {"short reply", Answer::kShort, 0, false},
      {"empty reply", Answer::kEmpty, 0, false},
      {"reply over the limit", Answer::kOversized, 0, false},
      {"hang-up", Answer::kHangUp, 0, false},
      {"accepts and never answers", Answer::kSilent, 0, false},
      {"refused connection", Answer::kStatus, 0, true},
  };
  for (const Case& c : cases) {
    sim::HestraServiceSimulator service;
    Start({service.ServiceAddress()});
    service.SetAnswer(c.answer, c.status);
    if (c.refuse) service.Refuse();
    // Only a service that never answers waits for the time-out; every other failure ends at once.
    Library().SetHestraTiming({kAmple.connect, c.answer == Answer::kSilent ? 300ms : kAmple.exchange});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(AddWall("wall", ThirdGenerationUnits()), kOk) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - began, 60s) << c.name;
    EXPECT_TRUE(Library().Walls().Contains("wall")) << c.name;
    EXPECT_FALSE(Registered(kSystem)) << c.name;
    EXPECT_EQ(ConnectState(kSystem), !c.refuse) << c.name;
    if (!c.refuse) {
      EXPECT_TRUE(service.WaitForClosed(1, 5s)) << c.name << ": the connection is left open";
    }

    // The program goes on: the next registration with a service that answers works.
    Library().SetHestraTiming(kAmple);
    service.SetAnswer(Answer::kStatus, 0);
    if (c.refuse) continue;
    EXPECT_EQ(AddWall("wall", ThirdGenerationUnits()), kOk) << c.name;
    EXPECT_TRUE(Registered(kSystem)) << c.name;
  }
}

TEST_F(HestraRegistration, RemovingOrReplacingAWallClosesItsConnection) {
  ASSERT_EQ(AddWall("first", ThirdGenerationUnits()), kOk);
  ASSERT_TRUE(Registered(kSystem));
  ASSERT_EQ(AddWall("first", ThirdGenerationUnits()), kOk);  // registered again on a new connection
  EXPECT_TRUE(service_.WaitForClosed(1, 5s));
  EXPECT_EQ(service_.Connections(), 2u);
  EXPECT_EQ(funcs.RemoveCubeWall("first"), kOk);
  EXPECT_FALSE(Registered(kSystem));
  EXPECT_TRUE(service_.WaitForClosed(2, 5s));
}

TEST_F(HestraRegistration, OtherEntriesDoNotWaitForAWallThatIsRegistering) {
  ASSERT_EQ(AddWall("other", {}), kOk);
  service_.SetAnswer(Answer::kSilent);
  Library().SetHestraTiming({kAmple.connect, 10min});
  auto registering = std::async(std::launch::async, [&] { return AddWall("ZEMB_VWALL.1", ThirdGenerationUnits()); });
  ASSERT_TRUE(service_.Log().WaitForFrames(1, 60s));  // the exchange is under way
  auto lookups = std::async(std::launch::async, [&] {
    RESULT_ITEM item;
    std::vector<std::string> names;
    return std::pair(funcs.SetSignal("other", {0, 0}, 0, 0, {}, item), funcs.EnumCubeParamNames("other", 0, 0, names));
  });
  const bool waited = lookups.wait_for(60s) != std::future_status::ready;
  EXPECT_FALSE(waited) << "an entry on another wall waited for the registration exchange";
  service_.HangUpAll();
  EXPECT_EQ(registering.get(), kOk);
  EXPECT_EQ(lookups.get(), std::pair(kOk, kOk));
  EXPECT_TRUE(Library().Walls().Contains("ZEMB_VWALL.1"));
  EXPECT_FALSE(Registered(kSystem));
}

// The registration's waits end at the stop of the thread's device waits, as every device wait does: a service
// that never answers holds a wall's change, or the start, only until the stop, whether the stop comes before
// the registration or while it waits for the answer. The wall is added all the same, unregistered, and the
// debug log says the stop ended it, not that the service failed; nor is the service put down for the action.
TEST_F(HestraRegistration, TheStopEndsItsWaits) {
  // The exchange's own time is far longer than the bound, and the action's longer still: only the stop can end
  // it within the bound, and its end is not the action's.
  constexpr auto kBound = 30s;
  for (const bool stopFirst : {true, false}) {
    SCOPED_TRACE(stopFirst ? "the stop comes first" : "the stop comes while the answer is awaited");
    sim::HestraServiceSimulator service;
    Start({service.ServiceAddress()});
    service.SetAnswer(Answer::kSilent);
    Library().SetHestraTiming({kAmple.connect, 2min});
    const DebugLines debug;
    platform::StopLatch stop;
    if (stopFirst) stop.Set();
    auto registering = std::async(std::launch::async, [&] {
      const platform::DeviceAction action(10min, &stop);
      const RESULT_PAIR added = AddWall("ZEMB_VWALL.1", ThirdGenerationUnits());
      EXPECT_FALSE(action.IsLinkDown("TCP://127.0.0.1:" + std::to_string(service.Port())))
          << "the stop was taken for the service's time-out";
      return added;
    });
    if (!stopFirst) {
      ASSERT_TRUE(service.Log().WaitForFrames(1, 60s));  // the exchange is under way
      stop.Set();
    }
    const auto stopped = std::chrono::steady_clock::now();
    const bool ended = registering.wait_for(kBound) == std::future_status::ready;
    if (!ended) service.HangUpAll();
    const auto went = std::chrono::steady_clock::now() - stopped;
    EXPECT_TRUE(ended) << "the registration went on "
                       << std::chrono::duration_cast<std::chrono::milliseconds>(went).count() << " ms after the stop";
    EXPECT_EQ(registering.get(), kOk);
    EXPECT_TRUE(Library().Walls().Contains("ZEMB_VWALL.1"));
    EXPECT_FALSE(Registered(kSystem));
    if (!stopFirst) {
      EXPECT_TRUE(service.WaitForClosed(1, 5s)) << "the connection is left open";
    }
    EXPECT_EQ(debug.Count("display-unit library: the registration with controller system 7 at 127.0.0.1:" +
                          std::to_string(service.Port()) + " ends at the stop\n"),
              1u)
        << debug.Text();
    EXPECT_EQ(debug.Count("no connection"), 0u) << debug.Text();
    EXPECT_EQ(debug.Count("refused or unanswered"), 0u) << debug.Text();
  }
}

// Of the library's fixture alone: the service's address, kept from one start to the next, is set in the case's
// own process only.
using HestraRegistrationDeathTest = LibraryTest;

// The program's stop is for good: the case runs in a process of its own. An action without a stop of its own
// ends at the program's, and so does the registration in it, as at the action's own: the service is not put
// down, and the debug log says the stop ended it.
TEST_F(HestraRegistrationDeathTest, TheProgramsStopIsNotTheServicesTimeOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        sim::HestraServiceSimulator service;
        service.SetAnswer(Answer::kSilent);
        Start({service.ServiceAddress()});
        Library().SetHestraTiming({kAmple.connect, 2min});
        const DebugLines debug;
        std::thread stopper([&service] {
          service.Log().WaitForFrames(1, 60s);  // the exchange is under way
          platform::ProgramStop().Set();
        });
        bool down = true;
        {
          const platform::DeviceAction action(10min);
          funcs.AddCubeWall("ZEMB_VWALL.1", 2, 3, ThirdGenerationUnits(), {0, 0});
          down = action.IsLinkDown("TCP://127.0.0.1:" + std::to_string(service.Port()));
        }
        stopper.join();
        const bool toldTheStop = debug.Count(" ends at the stop\n") == 1 && debug.Count("unanswered") == 0;
        // The case's process made a folder of its own, which _exit would leave behind.
        std::error_code ignored;
        std::filesystem::remove_all(work.Path(), ignored);
        ::_exit(down ? 1 : toldTheStop ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

// A controller service on a port that never confirms a connection: its accept queue is kept full.
class UnconfirmedService {
 public:
  UnconfirmedService() { listener_.SetMode(sim::MatrixTcpSimulator::MODE::kNeverAccept); }
  std::uint16_t Port() const { return listener_.Port(); }
  std::string ServiceAddress() const { return "Hestra://127.0.0.1:5800/MsgPort=" + std::to_string(Port()); }

 private:
  sim::MatrixTcpSimulator listener_;
};

// The registration's waits are waits of the operator action it runs in, as every device's are: a service that
// does not confirm the connection or answer the registration in time costs the action one allowance, charged
// to it, and is named once; a second wall registering with it in the same action is refused at once. The next
// action asks it afresh.
TEST_F(HestraRegistration, AServiceThatDoesNotAnswerIsWaitedForOncePerAction) {
  constexpr auto kAllowance = 2s;
  const std::vector<CUBE_ENTRY> second{Unit("c", 0, 0, "Hestra://127.0.0.1/SYSID=8")};
  const auto left = [] { return platform::DeviceAction::Current()->Left(); };
  for (const bool connects : {true, false}) {
    SCOPED_TRACE(connects ? "accepts and never answers" : "never confirms the connection");
    sim::HestraServiceSimulator service;
    const UnconfirmedService unconfirmed;
    service.SetAnswer(Answer::kSilent);
    Start({connects ? service.ServiceAddress() : unconfirmed.ServiceAddress()});
    Library().SetHestraTiming(connects ? HESTRA_TIMING{kAmple.connect, kAllowance}
                                       : HESTRA_TIMING{kAllowance, kAmple.exchange});
    const DebugLines debug;
    {
      const platform::DeviceAction action;
      EXPECT_EQ(AddWall("first", ThirdGenerationUnits()), kOk);
      const auto afterFirst = left();
      EXPECT_GE(action.Time() - afterFirst, kAllowance) << "the wait was not charged to the action";
      EXPECT_EQ(AddWall("second", second), kOk);
      EXPECT_EQ(left(), afterFirst) << "the second wall waited again";
    }
    EXPECT_FALSE(Registered(kSystem));
    EXPECT_FALSE(Registered(8));
    EXPECT_EQ(ConnectState(8), false);
    const std::uint16_t port = connects ? service.Port() : unconfirmed.Port();
    EXPECT_EQ(debug.Count("127.0.0.1:" + std::to_string(port)), 1u) << debug.Text();
    EXPECT_EQ(debug.Count("controller system 8"), 0u) << debug.Text();
    if (!connects) continue;
    EXPECT_EQ(service.Connections(), 1u);

    // A new action asks the service again: one that answers now registers the wall.
    service.SetAnswer(Answer::kStatus, 0);
    Library().SetHestraTiming(kAmple);
    EXPECT_EQ(AddWall("second", second), kOk);
    EXPECT_TRUE(Registered(8));
  }
}

// A wait that the action's end cuts short blames no one, nor does a registration that finds the action's time
// already used up by other devices: the registration ends with the action, far within the service's own
// allowance, says so, and leaves the service to be asked again.
TEST_F(HestraRegistration, TheActionsEndEndsItsWaitsAndBlamesNoOne) {
  struct Case {
    const char* name;
    bool connects;  // to a service that accepts (else to one that never confirms the connection)
    bool usedUp;    // the action's time is used up before the registration
  };
  const Case cases[] = {
      {"waiting for the answer", true, false},
      {"waiting for the connection", false, false},
      {"the action's time used up before it", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::HestraServiceSimulator service;
    const UnconfirmedService unconfirmed;
    service.SetAnswer(Answer::kSilent);
    Start({c.connects ? service.ServiceAddress() : unconfirmed.ServiceAddress()});
    const std::uint16_t port = c.connects ? service.Port() : unconfirmed.Port();
    Library().SetHestraTiming({10min, 10min});
    const DebugLines debug;
    platform::StopLatch stop;
    auto registering = std::async(std::launch::async, [&] {
      platform::DeviceAction action(1s, &stop);
      if (c.usedUp) action.Charge(action.Time());
      AddWall("ZEMB_VWALL.1", ThirdGenerationUnits());
      return action.IsLinkDown("TCP://127.0.0.1:" + std::to_string(port));
    });
    const bool ended = registering.wait_for(60s) == std::future_status::ready;
    if (!ended) stop.Set();
    ASSERT_TRUE(ended) << "the registration outlasted its action";
    EXPECT_FALSE(registering.get()) << "the service was put down";
    EXPECT_FALSE(Registered(kSystem));
    EXPECT_EQ(debug.Count("display-unit library: the registration with controller system 7 at 127.0.0.1:" +
                          std::to_string(port) + " ends with the operator action's time\n"),
              1u)
        << debug.Text();
    EXPECT_EQ(debug.Count("127.0.0.1:" + std::to_string(port)), 1u) << debug.Text();
    if (c.usedUp) {
      EXPECT_EQ(service.Connections(), 0u);
    }
  }
}

// A registration that the action's end or its stop left undone is done by the next operator action that drives
// the wall's units, within that action's time, and once; the action that left it tries nothing more, nor does an
// entry outside any action (a screen-protection worker, a show-mode timer). One that the service refused, or did
// not answer within its own time, waits as before for the wall to change.
TEST_F(HestraRegistration, ARegistrationLeftUndoneIsDoneByTheNextAction) {
  struct Case {
    const char* name;
    Answer answer;  // the service's answer in the first action
    std::int32_t status;
    std::chrono::milliseconds exchange;  // the exchange's allowance in the first action
    std::chrono::milliseconds action;    // the first action's time
    bool usedUp;                         // the first action's time is used up before the registration
    bool stopped;                        // the first action's stop comes before it
    std::size_t firstFrames;             // registration frames the service gets in the first action
    bool doneLater;
  };
  const Case cases[] = {
      {"the action's time used up before it", Answer::kStatus, 0, kAmple.exchange, 10s, true, false, 0, true},
      {"the action's stop before it", Answer::kStatus, 0, kAmple.exchange, 10s, false, true, 0, true},
      {"the action's end while the answer is awaited", Answer::kSilent, 0, 10min, 1s, false, false, 1, true},
      {"registered", Answer::kStatus, 0, kAmple.exchange, 10s, false, false, 1, false},
      {"refused by the service", Answer::kStatus, 5, kAmple.exchange, 10s, false, false, 1, false},
      {"unanswered within the service's own time", Answer::kSilent, 0, 300ms, 10s, false, false, 1, false},
  };
  const auto closeAll = [this] {
    RESULT_ITEM item;
    EXPECT_EQ(funcs.CloseAllLspWnd("wall", item), kOk);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::HestraServiceSimulator service;
    Start({service.ServiceAddress()});
    service.SetAnswer(c.answer, c.status);
    Library().SetHestraTiming({kAmple.connect, c.exchange});
    platform::StopLatch stop;
    if (c.stopped) stop.Set();
    {
      const DebugLines debug;
      platform::DeviceAction action(c.action, &stop);
      if (c.usedUp) action.Charge(action.Time());
      EXPECT_EQ(AddWall("wall", ThirdGenerationUnits()), kOk);
      closeAll();
      EXPECT_LE(debug.Count("controller system 7"), 1u) << debug.Text();
    }
    if (c.firstFrames > 0) {
      ASSERT_TRUE(service.Log().WaitForFrames(c.firstFrames, 60s));
    }
    EXPECT_EQ(service.Log().Frames().size(), c.firstFrames);
    const bool registeredFirst = Registered(kSystem);
    EXPECT_FALSE(registeredFirst && c.doneLater);
    closeAll();
    EXPECT_EQ(service.Log().Frames().size(), c.firstFrames) << "registered outside an operator action";
    EXPECT_EQ(LeftUndone(kSystem), c.doneLater);

    service.SetAnswer(Answer::kStatus, 0);
    Library().SetHestraTiming(kAmple);
    for (int next = 0; next < 2; ++next) {
      const platform::DeviceAction action;
      closeAll();
    }
    EXPECT_EQ(service.Log().Frames().size(), c.firstFrames + (c.doneLater ? 1 : 0));
    EXPECT_EQ(Registered(kSystem), registeredFirst || c.doneLater);
    EXPECT_FALSE(LeftUndone(kSystem));
  }
}

// A registration left undone goes with its wall, whichever engine holds it, and at the library's stop and start,
// which release every wall: none is left for a wall that no longer is.
TEST_F(HestraRegistration, ARegistrationLeftUndoneGoesWithItsWallAndAtTheStopAndTheStart) {
  struct Case {
    const char* name;
    bool unitless;  // the wall is held by the engine that reaches no unit
    std::function<void()> step;
  };
  const std::vector<Case> cases = {
      {"the wall removed", false, [this] { EXPECT_EQ(funcs.RemoveCubeWall("wall"), kOk); }},
      {"the wall removed from the engine that reaches no unit", true,
       [this] { EXPECT_EQ(funcs.RemoveCubeWall("wall"), kOk); }},
      {"the stop", false, [this] { funcs.CubeSdkUninit(); }},
      {"the start", false, [this] { Start({service_.ServiceAddress()}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start({service_.ServiceAddress()});
    if (c.unitless) Library().SetWallEngine(std::make_unique<CUnitlessWallEngine>(Library()));
    {
      platform::DeviceAction usedUp;
      usedUp.Charge(usedUp.Time());
      ASSERT_EQ(AddWall("wall", ThirdGenerationUnits()), kOk);
    }
    ASSERT_TRUE(LeftUndone(kSystem));
    c.step();
    EXPECT_FALSE(LeftUndone(kSystem));
    Library().SetWallEngine(nullptr);
  }
}

// Every entry through which an operator action drives the wall's units does the registration left undone.
TEST_F(HestraRegistration, EveryEntryThatDrivesTheUnitsDoesARegistrationLeftUndone) {
  const std::string wall = "wall";
  const CUBE_POSITION unit{0, 0};
  const CUBE_TEXT_PAIR_LIST pairs{{"Luminance", "3"}};
  struct Case {
    const char* entry;
    std::function<void()> call;
  };
  const std::vector<Case> cases = {
      {"EndWallBatch", [&] {
         CUBE_POSITION_SET units;
         funcs.BeginWallBatch(wall, true);
         funcs.EndWallBatch(wall, false, units);
       }},
      {"SetWndPosition", [&] {
         CUBE_OPEN_WND_PARAM param;
         param.rect = {0, 0, 100, 100};
         param.unitInputs[unit] = {};
         RESULT_ITEM item;
         funcs.SetWndPosition(wall, param, item);
       }},
      {"MoveLspWnd", [&] {
         CUBE_MOVE_WND_PARAM param;
         param.rect = {0, 0, 100, 100};
         RESULT_ITEM item;
         funcs.MoveLspWnd(wall, param, item);
       }},
      {"CloseLspWnd", [&] {
         RESULT_ITEM item;
         funcs.CloseLspWnd(wall, 3, {unit}, item);
       }},
      {"CloseAllLspWnd", [&] {
         RESULT_ITEM item;
         funcs.CloseAllLspWnd(wall, item);
       }},
      {"GetChannelParamEx", [&] {
         std::string text;
         RESULT_ITEM item;
         funcs.GetChannelParamEx(wall, unit, 0, text, item);
       }},
      {"GetChannelParam", [&] {
         CUBE_TEXT_PAIR_LIST values;
         RESULT_ITEM item;
         funcs.GetChannelParam(wall, unit, 0, values, item);
       }},
      {"SetChannelParam", [&] {
         RESULT_ITEM item;
         funcs.SetChannelParam(wall, unit, 0, pairs, item);
       }},
      {"LoadChannelParam", [&] {
         RESULT_ITEM item;
         funcs.LoadChannelParam(wall, unit, 0, pairs, item);
       }},
      {"ExecCubeOperation", [&] {
         std::vector<CUBE_INFO_REQUEST> requests(1);
         RESULT_LIST results;
         funcs.ExecCubeOperation(wall, "a", requests, results);
       }},
      {"SetUnitOptions", [&] {
         RESULT_LIST results;
         funcs.SetUnitOptions(wall, "a", pairs, results);
       }},
      {"SwitchInner", [&] {
         RESULT_ITEM item;
         funcs.SwitchInner(wall, unit, 1, 2, 3, item);
       }},
      {"SwitchLoop", [&] {
         RESULT_ITEM item;
         funcs.SwitchLoop(wall, unit, 5, 1, item);
       }},
      {"WinImageOperate", [&] {
         RESULT_ITEM item;
         funcs.WinImageOperate(wall, 5, {unit}, "WinImageShow", item);
       }},
      {"SetQEBLoopConfiguration", [&] {
         RESULT_ITEM item;
         funcs.SetQEBLoopConfiguration(wall, {{unit, 1}}, item);
       }},
      {"GetCubeResolutionInfo", [&] {
         SIGNAL_RESOLUTION_INFO info;
         funcs.GetCubeResolutionInfo("a", true, 6, info);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    {
      platform::DeviceAction usedUp;
      usedUp.Charge(usedUp.Time());
      ASSERT_EQ(AddWall(wall, ThirdGenerationUnits()), kOk);
    }
    ASSERT_FALSE(Registered(kSystem));
    const std::size_t before = service_.Log().Frames().size();
    {
      const platform::DeviceAction next;
      c.call();
    }
    EXPECT_TRUE(Registered(kSystem));
    EXPECT_EQ(service_.Log().Frames().size(), before + 1);
  }
}

TEST_F(HestraRegistration, NoConnectionIsMadeWhileTheLibraryStops) {
  funcs.CubeSdkUninit();
  std::lock_guard lock(Library().Walls().Lock());
  EXPECT_FALSE(RegisterWallSystem(Library(), kSystem, 2, 3));
  EXPECT_EQ(Library().SystemConnectionStates().at(kSystem), false);
  EXPECT_EQ(service_.Connections(), 0u);
}

}  // namespace
