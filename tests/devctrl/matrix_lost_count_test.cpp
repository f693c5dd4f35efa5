// What an operator action lost of a matrix's commands stands on the matrix's line once the action is over, told
// once at its end: how many of the action's commands to it were not sent (only what writes something is a
// command), with whole switches not sent, and the newest reason among its losses and its link's faults. A command
// that arrives later in the same action takes none of it back; the next action's first that arrives does, and says
// that windows opened meanwhile may show their old input, whatever the loss was. A failed write of a serial or UDP
// matrix is logged as failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "bad_matrix_scripts.h"
#include "devctrl/kelto_port.h"
#include "devctrl/matrix_script_runner.h"
#include "devctrl/tcp_port.h"
#include "devctrl/udp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::CommandBytes;
using devctrl_test::kClosesAtOnce;
using devctrl_test::kResetBeforeAnswering;
using devctrl_test::PauseUntil;
using platform::DEVICE_NOTICE;
using platform::DeviceAction;
using platform::DeviceFault;
using sim::MatrixTcpSimulator;


// One command a switch: "<n>V<n>.".
std::string OneCommandScript(int cmdDelayMs) {
  return "string sp = '|'; uint nCmdDelay = " + std::to_string(cmdDelayMs) + ";" +
         bad_matrix_scripts::MakeCode("code = inputs[0] + 'V' + inputs[0] + '.|';");
}

// What the matrix reads of window n's command.
std::string CommandBytesText(std::size_t n) { return std::to_string(n) + "V" + std::to_string(n) + "."; }

class MatrixLostCount : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_DFL);
    test_support::ClearDeviceNotices();
  }
  // Switches logged failed since the log was at from.
  std::size_t LoggedFailed(std::size_t from = 0) {
    return test_support::Occurrences(host_.log->Text().substr(from), "switch(failed)");
  }
  // The notices told of the port since the last call.
  std::vector<DEVICE_NOTICE> Told(test_support::DeviceNoticeCapture& notices, const std::string& port) {
    std::vector<DEVICE_NOTICE> told;
    for (const DEVICE_NOTICE& notice : notices.Take()) {
      if (notice.port == port) told.push_back(notice);
    }
    return told;
  }

  devctrl_test::ScopedHost host_;
};

// A scene of 16 windows, one command each, on a matrix that answers each command: another control client holds it
// throughout, or takes it once it read ten; or the matrix resets its connection once it read ten and refuses new
// ones. Ten that arrived (each connection closed in order once read) stay sent; ten that the matrix read and
// answered on a connection that it then reset are taken back, as its answers vouch for nothing. The first command
// lost again, or refused its connection, puts the link down, and the rest of the scene counts as not sent. The line
// is told once, at the scene's end, with the newest reason.
TEST_F(MatrixLostCount, TheLineCountsTheActionsLostCommandsAndALaterActionsArrivalAddsWhatToDo) {
  const struct {
    const char* name;
    std::size_t read;    // commands the matrix reads before the other client takes it, or before it resets
    bool closesInOrder;  // each connection once its command was read; else it keeps it, and answers each command
    bool refuses;        // it then refuses connections
    std::string line;    // its start
    std::size_t failed;  // switches logged failed
  } cases[] = {
      {"taken once ten arrived", 10, true, false,
       "6 of 16 commands not sent: " + std::string(kResetBeforeAnswering), 2},
      {"taken once it answered ten", 10, false, false, "16 of 16 commands not sent: ", 11},
      {"held throughout", 0, false, false, "16 of 16 commands not sent: " + std::string(kResetBeforeAnswering), 2},
      {"resets once it answered ten, and refuses", 10, false, true,
       "16 of 16 commands not sent: no connection (Connection refused)", 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetAnswer("OK\r\n");
    if (c.closesInOrder) matrix.CloseWhenIdle(50ms);
    const auto take = [&] {
      if (c.refuses) {
        matrix.SetMode(MatrixTcpSimulator::MODE::kRefuse);
      } else {
        matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kCloseEvery);
      }
      if (c.closesInOrder) {
        // Once the last connection closed: the command on it arrived.
        EXPECT_TRUE(matrix.WaitForIdleClosed(matrix.Connections(), 30s));
      } else {
        matrix.ResetConnections();
      }
    };
    if (c.read == 0) take();
    CTCP port;
    port.SetDeviceOid("ZEMB_MATRIX.held");
    port.Open(matrix.ControlString());
    CMatrixScriptRunner runner;
    // Long enough a pause for each close to come before the look after it.
    ASSERT_TRUE(runner.Build(OneCommandScript(200)));
    test_support::DeviceNoticeCapture notices;
    const std::size_t logged = host_.log->Text().size();
    {
      const DeviceAction scene(60s);
      for (std::size_t n = 1; n <= 16; ++n) {
        runner.MakeCode(port, {{static_cast<std::int32_t>(n), {static_cast<std::int32_t>(n)}}}, nullptr,
                        MATRIX_MODE::kSwitch);
        if (n == c.read) {
          ASSERT_TRUE(PauseUntil([&] { return matrix.Log().Text().ends_with(CommandBytesText(n)); }));
          take();
        }
      }
    }
    // One line for the scene, not one for each step of its count; an arrival in it takes nothing back.
    const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told.back().detail.rfind(c.line, 0), 0u) << told.back().detail;
    // The command lost again and the next, which found the link down, or the one refused its connection: the rest
    // were not written.
    EXPECT_EQ(LoggedFailed(logged), c.failed);
    EXPECT_EQ(test_support::Occurrences(matrix.Log().Text(), "."), c.read) << matrix.Log().Text();

    // The next action: a window whose command arrives.
    matrix.SetMode(MatrixTcpSimulator::MODE::kAccept);
    matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kServe);
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      ASSERT_TRUE(PauseUntil([&] { return matrix.Log().Text().ends_with("1V1."); }));
    }
    EXPECT_EQ(Told(notices, port.LinkName()),
              (std::vector<DEVICE_NOTICE>{{platform::DeviceKind::kMatrix, "ZEMB_MATRIX.held", port.LinkName(),
                                           DeviceFault::kNone, "", true}}));
  }
}

// With no pause after its command, a switch's loss shows only at the action's end: the final look tells it,
// counted.
TEST_F(MatrixLostCount, ALossFoundOnlyAtTheActionsEndIsToldWithItsCount) {
  MatrixTcpSimulator matrix;
  matrix.SetOnAccept(MatrixTcpSimulator::ON_ACCEPT::kCloseWhileOneIsOpen);
  CTCP other;
  other.Open(matrix.ControlString());
  ASSERT_TRUE(other.Send(CommandBytes("hold")));
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 10s));
  CTCP port;
  port.SetDeviceOid("ZEMB_MATRIX.late");
  port.Open(matrix.ControlString());
  CMatrixScriptRunner runner;
  ASSERT_TRUE(runner.Build(OneCommandScript(0)));
  test_support::DeviceNoticeCapture notices;
  {
    const DeviceAction drop(60s);
    runner.MakeCode(port, {{3, {3}}}, nullptr, MATRIX_MODE::kSwitch);
    ASSERT_TRUE(matrix.WaitForClosedAtAccept(1, 10s));
    EXPECT_TRUE(Told(notices, port.LinkName()).empty()) << "nothing looked at the link yet";
  }
  const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].fault, DeviceFault::kWriteFailed);
  EXPECT_EQ(told[0].detail, "1 of 1 command not sent: " + std::string(kResetBeforeAnswering));
  EXPECT_EQ(host_.log->Text(), "\nswitch(failed): 33 56 33 2E");
}

// A port that tells what the test has it tell of each send, as a link does.
class ScriptedPort : public devctrl_test::RecordingPort {
 public:
  std::string LinkName() const override { return "TCP://127.0.0.9:4001"; }
  using RecordingPort::Send;
  bool Send(std::span<const std::uint8_t> bytes, SENT_TELLER told) override {
    RecordingPort::Send(bytes, {});
    const bool sent = onSend(*this);
    if (sent) TellDevice(LinkName(), DeviceFault::kNone);
    if (told) told(sent);
    return sent;
  }
  std::function<bool(ScriptedPort&)> onSend;  // whether the send went
};

// Commands cut because the link failed in the action, or because the action's time ran out, count as not sent,
// over the action's switches: two switches of three commands each.
TEST_F(MatrixLostCount, CommandsCutInTheActionCountAmongThoseNotSent) {
  const struct {
    const char* name;
    std::chrono::milliseconds time;  // the action's
    std::function<bool(ScriptedPort&)> onSend;
    std::size_t sent;  // commands the port was given
    std::string line;
  } cases[] = {
      {"the link fails at the first command", 60s,
       [](ScriptedPort& port) {
         port.TellCommandsNotSent(1, platform::WORDS::Same("the matrix closes new connections at once"));
         DeviceAction::Current()->SetLinkDown(port.LinkName());
         return false;
       },
       1, "6 of 6 commands not sent: the matrix closes new connections at once"},
      {"each write waits 100 ms of 450", 450ms,
       [](ScriptedPort&) {
         DeviceAction::Current()->Charge(100ms);
         return true;
       },
       5, "1 of 6 commands not sent: the operator action's device time of 450 ms is used up"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedPort port;
    port.SetDeviceOid("ZEMB_MATRIX.cut");
    port.onSend = c.onSend;
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|';" + bad_matrix_scripts::MakeCode("code = 'A|B|C|';")));
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction scene(c.time);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
      runner.MakeCode(port, {{2, {2}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    EXPECT_EQ(port.sent.size(), c.sent);
    const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told.back().detail, c.line);
  }
}

// A command written twice (the script's nRepeat) switched the matrix when either copy went, the first or the last.
TEST_F(MatrixLostCount, ACommandWrittenInCopiesIsLostOnlyWhenNoCopyWent) {
  const struct {
    std::vector<bool> lost;  // of each copy, in the order written
    std::vector<std::string> lines;
  } cases[] = {
      {{true, false}, {}},
      {{false, true}, {}},
      {{true, true}, {"1 of 1 command not sent: the matrix closes new connections at once"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lost));
    ScriptedPort port;
    port.SetDeviceOid("ZEMB_MATRIX.twice");
    port.onSend = [&](ScriptedPort& self) {
      if (!c.lost.at(self.sent.size() - 1)) return true;
      self.TellCommandsNotSent(1, platform::WORDS::Same("the matrix closes new connections at once"));
      return false;
    };
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|'; uint nRepeat = 2;" + bad_matrix_scripts::MakeCode("code = 'A|';")));
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    EXPECT_EQ(port.sent.size(), 2u);
    std::vector<std::string> lines;
    for (const DEVICE_NOTICE& notice : Told(notices, port.LinkName())) lines.push_back(notice.detail);
    EXPECT_EQ(lines, c.lines);
  }
}

// Only what writes something is a command: an empty piece keeps its pause and sends nothing, and what follows the
// last separator is one. Every send is lost, or the link goes down at the command "B".
TEST_F(MatrixLostCount, TheCountHoldsEveryCommandWrittenAndNoEmptyPiece) {
  const struct {
    const char* code;
    bool downAtB;
    const char* line;
  } cases[] = {
      {"1V1.||2V2.|", false, "2 of 2 commands not sent: lost"},
      {"A|B", false, "2 of 2 commands not sent: lost"},
      {"A||B|C|", true, "2 of 3 commands not sent: lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptedPort port;
    port.SetDeviceOid("ZEMB_MATRIX.pieces");
    port.onSend = [&](ScriptedPort& self) {
      if (!c.downAtB) {
        self.TellCommandsNotSent(1, platform::WORDS::Same("lost"));
        return false;
      }
      if (self.sent.back() != "B") return true;
      self.TellCommandsNotSent(1, platform::WORDS::Same("lost"));
      DeviceAction::Current()->SetLinkDown(self.LinkName());
      return false;
    };
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|';" + bad_matrix_scripts::MakeCode(std::string("code = '") + c.code + "';")));
    test_support::DeviceNoticeCapture notices;
    {
      const DeviceAction drop(60s);
      runner.MakeCode(port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    std::vector<std::string> lines;
    for (const DEVICE_NOTICE& notice : Told(notices, port.LinkName())) lines.push_back(notice.detail);
    EXPECT_EQ(lines, std::vector<std::string>{c.line});
  }
}

// A port whose link's faults the test tells.
class TellingPort : public devctrl_test::RecordingPort {
 public:
  std::string LinkName() const override { return "TCP://127.0.0.9:4001"; }
  using CCommBase::TellDevice;
};

// What the operator hears, in short: "<fault>: <detail>", or "works again" with ", recall" when it says what to do.
std::string Heard(const DEVICE_NOTICE& notice) {
  switch (notice.fault) {
    case DeviceFault::kNone: return notice.missedCommands ? "works again, recall" : "works again";
    case DeviceFault::kCannotConnect: return "cannot connect: " + notice.detail;
    case DeviceFault::kWriteFailed: return "write failed: " + notice.detail;
    default: return "fault " + std::to_string(static_cast<int>(notice.fault)) + ": " + notice.detail;
  }
}

// The operator actions' counts, the reasons their losses take, and the word that the matrix works again, as the
// links and the script runner tell the port of them: each case a sequence of actions, and what the operator hears.
TEST_F(MatrixLostCount, EachActionsLossesAreToldOnceWithTheNewestReasonAndTheNextArrivalSaysWhatToDo) {
  using Step = std::function<void(TellingPort&)>;
  // The steps within one operator action.
  const auto inAction = [](std::function<void(TellingPort&, std::uint64_t)> steps) {
    return Step([steps](TellingPort& port) {
      const DeviceAction action(60s);
      steps(port, action.Id());
    });
  };
  const Step works = [](TellingPort& port) { port.TellDevice(port.LinkName(), DeviceFault::kNone); };
  const Step refused = [](TellingPort& port) {
    port.TellDevice(port.LinkName(), DeviceFault::kCannotConnect, platform::WORDS::Same("Connection refused"));
  };
  // The action counts commands meant for the matrix, and lost of them to a reset.
  const auto resetLoses = [](TellingPort& port, std::uint64_t action, std::size_t commands, std::size_t lost) {
    port.CountCommands(action, commands);
    port.TellCommandsNotSent(1, platform::WORDS::Same("reset"));
    port.CountNotSent(action, lost);
  };
  std::uint64_t earlier = 0;  // an action's id, for the one after it
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> heard;
  } cases[] = {
      {"an action's count is told once, at its end",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          for (int i = 0; i < 3; ++i) resetLoses(port, id, 2, 1);
        })},
       {"write failed: 3 of 6 commands not sent: reset"}},
      {"a fault after the count gives it its reason",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          resetLoses(port, id, 6, 3);
          refused(port);
        })},
       {"write failed: 3 of 6 commands not sent: no connection (Connection refused)"}},
      {"a count after a fault takes its reason, not an older one",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          resetLoses(port, id, 6, 1);
          refused(port);
          port.CountNotSent(id, 2);
        })},
       {"write failed: 3 of 6 commands not sent: no connection (Connection refused)"}},
      {"a connect that failed, then works: what to do",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          port.CountCommands(id, 1);
          refused(port);
          port.CountNotSent(id, 1);
        }),
        inAction([&](TellingPort& port, std::uint64_t) { works(port); })},
       {"write failed: 1 of 1 command not sent: no connection (Connection refused)", "works again, recall"}},
      {"a switch not sent, then works: what to do",
       {inAction([](TellingPort& port, std::uint64_t) { port.TellSwitchNotSent(platform::WORDS::Same("a switch"), platform::WORDS::Same("no time")); }),
        inAction([&](TellingPort& port, std::uint64_t) { works(port); })},
       {"write failed: a switch was not sent: no time", "works again, recall"}},
      {"commands and whole switches not sent in one action",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          resetLoses(port, id, 6, 3);
          port.TellSwitchNotSent(platform::WORDS::Same("a release"), platform::WORDS::Same("no time"));
          port.TellSwitchNotSent(platform::WORDS::Same("a switch"), platform::WORDS::Same("no time"));
        })},
       {"write failed: 3 of 6 commands and 2 switches not sent: no time"}},
      {"a switch not sent keeps its word when commands are lost after it",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          port.TellSwitchNotSent(platform::WORDS::Same("a switch"), platform::WORDS::Same("no time"));
          resetLoses(port, id, 2, 1);
        })},
       {"write failed: 1 of 2 commands and a switch not sent: reset"}},
      {"a command of an earlier action heard lost in a later one is not the later one's",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          earlier = id;
          port.CountCommands(id, 1);
        }),
        inAction([&](TellingPort& port, std::uint64_t id) {
          resetLoses(port, id, 3, 0);
          port.CountNotSent(earlier, 1);
          port.CountNotSent(id, 1);
        })},
       {"write failed: 1 of 3 commands not sent: reset"}},
      {"a loss in an action that counted nothing is told without an earlier action's count",
       {inAction([&](TellingPort& port, std::uint64_t id) { resetLoses(port, id, 3, 1); }),
        inAction([](TellingPort& port, std::uint64_t) { port.TellCommandsNotSent(1, platform::WORDS::Same("closed")); })},
       {"write failed: 1 of 3 commands not sent: reset", "write failed: 1 command not sent: closed"}},
      {"outside any action, a loss and the arrival after it are told at once",
       {[](TellingPort& port) { port.TellCommandsNotSent(1, platform::WORDS::Same("too long")); }, works},
       {"write failed: 1 command not sent: too long", "works again, recall"}},
      {"what to do is said once",
       {[](TellingPort& port) { port.TellCommandsNotSent(1, platform::WORDS::Same("too long")); }, works, refused, works},
       {"write failed: 1 command not sent: too long", "works again, recall", "cannot connect: Connection refused",
        "works again"}},
      {"the device's record changed in the action: what the action lost is still told at its end",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          resetLoses(port, id, 4, 2);
          port.SetDeviceOid("ZEMB_MATRIX.told");
        })},
       {"write failed: 2 of 4 commands not sent: reset"}},
      {"an arrival in the action that lost commands takes nothing back",
       {inAction([&](TellingPort& port, std::uint64_t id) {
          port.CountCommands(id, 2);
          port.TellCommandsNotSent(1, platform::WORDS::Same("reset"));
          port.CountNotSent(id, 1);
          works(port);
        })},
       {"write failed: 1 of 2 commands not sent: reset"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test_support::ClearDeviceNotices();
    TellingPort port;
    port.SetDeviceOid("ZEMB_MATRIX.told");
    test_support::DeviceNoticeCapture notices;
    for (const Step& step : c.steps) step(port);
    std::vector<std::string> heard;
    for (const DEVICE_NOTICE& notice : Told(notices, port.LinkName())) heard.push_back(Heard(notice));
    EXPECT_EQ(heard, c.heard);
  }
}

// A serial line that hung up, and a datagram larger than UDP carries: the switch log says the command failed,
// and the line counts it, with why as each link tells it.
TEST_F(MatrixLostCount, AFailedSerialOrUdpWriteIsLoggedFailedAndTold) {
  sim::SerialUnitSimulator line;
  sim::MatrixUdpSimulator datagrams;
  const test_support::ScopedEnv com("ZEMB_COM233", line.SlavePath());
  const struct {
    const char* name;
    std::function<std::unique_ptr<CCommBase>()> open;
    std::string code;    // make_code's body
    std::string logged;  // the start of the switch log
    const char* detail;
  } cases[] = {
      {"serial line hung up",
       [&] {
         auto port = std::make_unique<CKelto>();
         port->Open("Kelto://0.0.0.0/COM=233&SETTING=9600,N,8,1");
         line.HangUp();
         return port;
       },
       "code = '1V1.|';", "\nswitch(failed): 31 56 31 2E", "1 of 1 command not sent: the serial line hung up"},
      {"datagram too long",
       [&] {
         auto port = std::make_unique<CUDP>();
         port->Open(datagrams.ControlString());
         return port;
       },
       "code.resize(70000); for (uint i = 0; i < 70000; ++i) code[i] = 0x41; code += '|';",
       "\nswitch(failed): 41 41 41 41", "1 of 1 command not sent: Message too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<CCommBase> port = c.open();
    port->SetDeviceOid("ZEMB_MATRIX.lost");
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build("string sp = '|';" + bad_matrix_scripts::MakeCode(c.code)));
    test_support::DeviceNoticeCapture notices;
    const std::string logBefore = host_.log->Text();
    {
      const DeviceAction drop(60s);
      runner.MakeCode(*port, {{1, {1}}}, nullptr, MATRIX_MODE::kSwitch);
    }
    const std::string logged = host_.log->Text().substr(logBefore.size());
    EXPECT_EQ(logged.substr(0, c.logged.size()), c.logged) << logged.substr(0, 80);
    const std::vector<DEVICE_NOTICE> told = Told(notices, port->LinkName());
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told[0].detail, c.detail);
  }
}

// A TCP port whose writes the system refuses, from the one given on, as on a connection the matrix closed.
class RefusingTcp : public CTCP {
 public:
  explicit RefusingTcp(std::size_t from) : from_(from) {}
  std::size_t refused = 0;

 protected:
  platform::LINK_RESULT SendChunk(std::span<const std::uint8_t> chunk, Clock::time_point deadline) override {
    if (++writes_ < from_) return CTCP::SendChunk(chunk, deadline);
    ++refused;
    return {platform::LINK_STATUS::kSystemError, 0, EPIPE};
  }

 private:
  const std::size_t from_;
  std::size_t writes_ = 0;
};

// A write the system refuses is told with the action's count, as every loss of the matrix's commands is: each
// command's, or the copy's of one that a matrix reading each command and resetting went once more.
TEST_F(MatrixLostCount, AFailedTcpWriteIsToldWithTheActionsCount) {
  const struct {
    const char* name;
    std::size_t refusedFrom;  // the first write refused
    std::int32_t switches;
    std::string line;
  } cases[] = {
      // Each write finds its connection closed before any of it went: the matrix closed it without reading.
      {"every write", 1, 3, "3 of 3 commands not sent: " + std::string(kClosesAtOnce)},
      {"the copy's write", 2, 1, "1 of 1 command not sent: " + std::string(kClosesAtOnce)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MatrixTcpSimulator matrix;
    matrix.SetAnswer("", true);
    RefusingTcp port(c.refusedFrom);
    port.SetDeviceOid("ZEMB_MATRIX.refusing");
    port.Open(matrix.ControlString());
    CMatrixScriptRunner runner;
    ASSERT_TRUE(runner.Build(OneCommandScript(0)));
    test_support::DeviceNoticeCapture notices;
    const std::size_t logged = host_.log->Text().size();
    {
      const DeviceAction scene(60s);
      for (std::int32_t n = 1; n <= c.switches; ++n) runner.MakeCode(port, {{n, {n}}}, nullptr, MATRIX_MODE::kSwitch);
      // The looks find the first write's connection reset once it was read, and its command goes once more.
      ASSERT_TRUE(PauseUntil([&] { return port.refused >= static_cast<std::size_t>(c.switches); }));
    }
    const std::vector<DEVICE_NOTICE> told = Told(notices, port.LinkName());
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().fault, DeviceFault::kWriteFailed);
    EXPECT_EQ(told.back().detail, c.line);
    EXPECT_EQ(LoggedFailed(logged), static_cast<std::size_t>(c.switches));
  }
}

}  // namespace
