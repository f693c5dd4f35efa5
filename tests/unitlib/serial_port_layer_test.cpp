#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>

#include "debug_lines.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "platform/device_notice.h"
#include "platform/stop_latch.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_line_notice.h"
#include "unitlib/serial_port_layer.h"

namespace {

using namespace std::chrono_literals;
using namespace zuk2;
using test_support::ScopedEnv;

std::vector<std::uint8_t> Frame(std::string_view text) { return sim::Bytes(text); }

// A unit on a pseudo-terminal that COM<number> names. Each test takes its own number: port records live as
// long as the process.
class SerialLayer : public ::testing::Test {
 protected:
  static std::string EnvName(std::uint16_t number) { return "ZEMB_COM" + std::to_string(number); }
  void PointAt(std::uint16_t number, const std::string& path) {
    env_.push_back(std::make_unique<ScopedEnv>(EnvName(number).c_str(), path));
  }
  sim::SerialUnitSimulator unit_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

TEST_F(SerialLayer, TwoWallsOnOnePortShareItUntilTheLastReleases) {
  constexpr std::uint16_t kCom = 21;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "9600,N,8,1"), 0);
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "9600,N,8,1"), 0);
  const auto record = CPortMap::Instance().GetPort(kCom);
  EXPECT_EQ(record->users, 2u);
  EXPECT_EQ(COpenPortTable::Instance().UserCount(kCom), 1u);  // one open port for both

  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("AB"), "9600,N,8,1"), kSerialWriteOk);
  EXPECT_FALSE(CloseSerialPort(*record));
  EXPECT_EQ(COpenPortTable::Instance().UserCount(kCom), 1u);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("CD"), "9600,N,8,1"), kSerialWriteOk);
  EXPECT_TRUE(CloseSerialPort(*record));
  EXPECT_EQ(COpenPortTable::Instance().UserCount(kCom), 0u);
  EXPECT_EQ(record->port, nullptr);

  ASSERT_TRUE(unit_.Log().WaitForBytes(4, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), Frame("ABCD"));
  const auto line = unit_.LineSettings();
  EXPECT_EQ(cfgetospeed(&*line), B9600);
}

TEST_F(SerialLayer, AWriteFailureClosesThePortAndNoLaterWriteReachesAReusedDescriptor) {
  constexpr std::uint16_t kCom = 22;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(OpenSerialPortByNumber(kCom, ""), 0);
  ASSERT_EQ(SendSerialPortByNumber(kCom, Frame("ok"), ""), kSerialWriteOk);
  unit_.HangUp();

  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("lost"), ""), kSerialWriteFailed);
  EXPECT_EQ(COpenPortTable::Instance().UserCount(kCom), 0u);
  EXPECT_EQ(CPortMap::Instance().GetPort(kCom)->port, nullptr);

  // The system hands the freed descriptor number to the next file opened.
  test_support::TempFolder folder;
  const auto victim = folder.Path() / "victim";
  std::ofstream file(victim);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("stray"), ""), kSerialNotOpen);
  file.close();
  EXPECT_EQ(test_support::ReadBytes(victim), "");
  CloseSerialPort(*CPortMap::Instance().GetPort(kCom));
}

TEST_F(SerialLayer, APortMissingAtStartIsTriedAgainOnTheNextUse) {
  constexpr std::uint16_t kCom = 23;
  PointAt(kCom, "/nonexistent/tty");
  EXPECT_EQ(OpenSerialPortByNumber(kCom, "9600"), 1);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("x"), "9600"), kSerialNotOpen);
  EXPECT_EQ(COpenPortTable::Instance().UserCount(kCom), 0u);

  PointAt(kCom, unit_.SlavePath());  // the device turns up
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("late"), "9600"), kSerialWriteOk);
  ASSERT_TRUE(unit_.Log().WaitForBytes(4, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), Frame("late"));
  EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(kCom)));
}

TEST_F(SerialLayer, AMissingPortIsReportedOnceUntilItOpens) {
  constexpr std::uint16_t kCom = 29;
  std::string debug;
  std::mutex debugLock;
  const platform::DebugSink previous = platform::SetDebugSink([&](std::string_view text) {
    std::lock_guard lock(debugLock);
    debug += text;
  });
  const auto reports = [&] {
    std::lock_guard lock(debugLock);
    return test_support::Occurrences(debug, "display-unit library: COM29 cannot be opened: No such file or directory");
  };
  PointAt(kCom, "/nonexistent/tty");
  EXPECT_EQ(OpenSerialPortByNumber(kCom, "9600"), 1);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("x"), "9600"), kSerialNotOpen);
  EXPECT_EQ(reports(), 1u);
  PointAt(kCom, unit_.SlavePath());
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("y"), "9600"), kSerialWriteOk);
  EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(kCom)));
  // Missing again after it was open: a new report.
  PointAt(kCom, "/nonexistent/tty");
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("z"), "9600"), kSerialNotOpen);
  EXPECT_EQ(reports(), 2u);
  platform::SetDebugSink(previous);
}

TEST_F(SerialLayer, ALineThatHangsUpAndComesBackIsUsedAgain) {
  // Stored unit URLs carry a setting; the line keeps answering to it only while it is up.
  const struct {
    std::uint16_t com;
    const char* setting;
  } cases[] = {{27, "115200,N,8,1"}, {28, "9600"}, {30, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    sim::SerialUnitSimulator unit;
    PointAt(c.com, unit.SlavePath());
    DebugLines debug;
    const std::string com = "COM" + std::to_string(c.com) + " ";
    ASSERT_EQ(OpenSerialPortByNumber(c.com, c.setting), 0);
    ASSERT_EQ(SendSerialPortByNumber(c.com, Frame("A"), c.setting), kSerialWriteOk);
    ASSERT_TRUE(unit.Log().WaitForBytes(1, 5s));

    unit.HangUp();
    EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("B"), c.setting), kSerialWriteFailed);  // the port is let go
    EXPECT_EQ(COpenPortTable::Instance().UserCount(c.com), 0u);
    EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("C"), c.setting), kSerialNotOpen);  // nothing to open
    std::vector<std::uint8_t> reply;
    EXPECT_EQ(ReceiveSerialPortByNumber(c.com, reply, c.setting, 10), kSerialReadFailed);

    unit.ComeBack();
    EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("D"), c.setting), kSerialWriteOk);
    ASSERT_TRUE(unit.Log().WaitForBytes(2, 5s));
    EXPECT_EQ(unit.Log().Bytes(), Frame("AD"));
    EXPECT_EQ(ReceiveSerialPortByNumber(c.com, reply, c.setting, 10), kSerialReadNothing);

    // One line for the fault and one for the recovery, each naming the port.
    EXPECT_EQ(debug.Count("display-unit library: " + com), 2u) << debug.Text();
    EXPECT_EQ(debug.Count(com + "failed ("), 1u) << debug.Text();
    EXPECT_EQ(debug.Count(com + "carries bytes again"), 1u) << debug.Text();
    EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(c.com)));
  }
}

TEST_F(SerialLayer, AnUnchangedSettingMakesNoCallToThePort) {
  constexpr std::uint16_t kCom = 31;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "19200,N,8,2"), 0);
  const auto record = CPortMap::Instance().GetPort(kCom);
  // Settings changed behind the port's back stay changed: the layer compares with what it set.
  termios changed = *unit_.LineSettings();
  cfsetospeed(&changed, B2400);
  cfsetispeed(&changed, B2400);
  ASSERT_TRUE(unit_.SetLineSettings(changed));
  const auto speed = [&] {
    const auto line = unit_.LineSettings();
    return cfgetospeed(&*line);
  };
  EXPECT_TRUE(ConfigureSerialPort(*record, "19200,N,8,2"));
  EXPECT_EQ(speed(), B2400);
  EXPECT_TRUE(ConfigureSerialPort(*record, "9600,N,8,1"));  // a change is written
  EXPECT_EQ(speed(), B9600);
  EXPECT_TRUE(CloseSerialPort(*record));
}

TEST_F(SerialLayer, NumbersThatNameNoPortAndUnusableSettingsFail) {
  EXPECT_EQ(OpenSerialPortByNumber(0, ""), 1);
  EXPECT_EQ(SendSerialPortByNumber(256, Frame("x"), ""), kSerialNotOpen);
  std::vector<std::uint8_t> buffer;
  EXPECT_EQ(ReceiveSerialPortByNumber(0, buffer, "", 10), kSerialReadFailed);

  constexpr std::uint16_t kCom = 24;
  PointAt(kCom, unit_.SlavePath());
  EXPECT_EQ(OpenSerialPortByNumber(kCom, "9600,X,8,1"), 1);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("x"), "9600,N,8,1,z"), kSerialNotOpen);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("y"), "115200,N,8,1"), kSerialWriteOk);
  ASSERT_TRUE(unit_.Log().WaitForBytes(1, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), Frame("y"));
  EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(kCom)));
}

TEST_F(SerialLayer, ReceivesWaitForTheBufferOrTakeWhatCameWithinTheTimeOut) {
  constexpr std::uint16_t kCom = 25;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "115200,N,8,1"), 0);

  ASSERT_TRUE(unit_.Reply(Frame("0123456789")));
  ASSERT_TRUE(unit_.Reply(Frame("ABCDEF")));
  std::vector<std::uint8_t> sixteen(16);
  EXPECT_EQ(ReceiveSerialPortByNumber(kCom, sixteen, "", 5000), kSerialReadOk);
  EXPECT_EQ(sixteen, Frame("0123456789ABCDEF"));

  ASSERT_TRUE(unit_.Reply(Frame("xyz")));
  std::vector<std::uint8_t> any;
  EXPECT_EQ(ReceiveSerialPortByNumber(kCom, any, "", 200), kSerialReadOk);
  EXPECT_EQ(any, Frame("xyz"));

  any.clear();
  EXPECT_EQ(ReceiveSerialPortByNumber(kCom, any, "", 50), kSerialReadNothing);
  EXPECT_TRUE(any.empty());
  std::vector<std::uint8_t> four(4);
  EXPECT_EQ(ReceiveSerialPortByNumber(kCom, four, "", 50), kSerialReadNothing);
  EXPECT_EQ(CPortMap::Instance().GetPort(kCom)->timeouts.readTotalConstant, 50u);
  EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(kCom)));
}

TEST_F(SerialLayer, AWriteThatStallsPastItsTimeOutFailsAndClosesThePort) {
  constexpr std::uint16_t kCom = 26;
  PointAt(kCom, unit_.SlavePath());
  const auto record = CPortMap::Instance().GetPort(kCom);
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "4000000"), 0);
  ASSERT_TRUE(SetSerialTimeouts(*record, 100));
  unit_.StopReading();
  const std::vector<std::uint8_t> big(1 << 18, 0x55);  // far more than the line buffers
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteSerialPort(*record, big), kSerialWriteFailed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(record->port, nullptr);
  unit_.ResumeReading();
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("again"), ""), kSerialWriteOk);
  EXPECT_TRUE(CloseSerialPort(*record));
}

// The walls on a line hear that it works again only once bytes pass on it, written or read: a port that is
// opened again, an empty write or a read that gets nothing tells nothing, and neither does a port reopened
// for a write the unit refuses again. The log says so once per episode.
TEST_F(SerialLayer, TheLineIsToldToWorkAgainOnlyWhenBytesPass) {
  const struct {
    std::uint16_t com;
    bool byReading;  // the bytes that pass are the unit's answer, not a write
  } cases[] = {{32, false}, {33, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byReading ? "read" : "written");
    sim::SerialUnitSimulator unit;
    PointAt(c.com, unit.SlavePath());
    const std::string wall = "ZEMB_VWALL.line" + std::to_string(c.com);
    NoteSerialLineWall(c.com, wall);
    test_support::DeviceNoticeCapture notices;
    DebugLines debug;
    const auto told = [&] {
      std::vector<platform::DeviceFault> faults;
      for (const auto& notice : notices.Take()) faults.push_back(notice.fault);
      return faults;
    };
    using Faults = std::vector<platform::DeviceFault>;
    const auto record = CPortMap::Instance().GetPort(c.com);
    ASSERT_EQ(OpenSerialPortByNumber(c.com, ""), 0);
    ASSERT_TRUE(SetSerialTimeouts(*record, 100));

    unit.RefuseFrames();
    EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("one"), ""), kSerialWriteFailed);
    EXPECT_EQ(told(), Faults{platform::DeviceFault::kHungUp});
    ASSERT_TRUE(OpenSerialPort(*record) && SetSerialTimeouts(*record, 100));  // reopened, and refused again
    EXPECT_EQ(WriteSerialPort(*record, Frame("two")), kSerialWriteFailed);
    unit.TakeFrames();
    ASSERT_EQ(OpenSerialPortByNumber(c.com, ""), 0);
    EXPECT_EQ(SendSerialPortByNumber(c.com, {}, ""), kSerialWriteOk);
    std::vector<std::uint8_t> any;
    EXPECT_EQ(ReceiveSerialPortByNumber(c.com, any, "", 10), kSerialReadNothing);
    EXPECT_EQ(told(), Faults{});

    if (c.byReading) {
      ASSERT_TRUE(unit.Reply(Frame("ack")));
      std::vector<std::uint8_t> ack(3);
      EXPECT_EQ(ReceiveSerialPortByNumber(c.com, ack, "", 5000), kSerialReadOk);
    } else {
      EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("three"), ""), kSerialWriteOk);
    }
    EXPECT_EQ(told(), Faults{platform::DeviceFault::kNone});
    EXPECT_EQ(SendSerialPortByNumber(c.com, Frame("four"), ""), kSerialWriteOk);
    EXPECT_EQ(told(), Faults{});
    const std::string com = "COM" + std::to_string(c.com) + " ";
    EXPECT_EQ(debug.Count(com + "failed ("), 1u) << debug.Text();
    EXPECT_EQ(debug.Count(com + "carries bytes again"), 1u) << debug.Text();

    ForgetSerialLineWall(c.com, wall);
    EXPECT_FALSE(CloseSerialPort(*record));
    EXPECT_TRUE(CloseSerialPort(*record));
  }
}

// A unit that refuses frames fails even a short write; once it takes frames again the port opens afresh and
// the next write goes out. Frames refused were never received.
TEST_F(SerialLayer, AWriteToAUnitThatRefusesFramesFailsAndTheNextOneAfterwardsGoesOut) {
  constexpr std::uint16_t kCom = 27;
  PointAt(kCom, unit_.SlavePath());
  const auto record = CPortMap::Instance().GetPort(kCom);
  ASSERT_EQ(OpenSerialPortByNumber(kCom, "9600,N,8,1"), 0);
  ASSERT_TRUE(SetSerialTimeouts(*record, 100));
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("one"), ""), kSerialWriteOk);
  unit_.RefuseFrames();
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("two"), ""), kSerialWriteFailed);
  EXPECT_EQ(record->port, nullptr);
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("three"), ""), kSerialWriteFailed) << "refused after reopening too";
  unit_.TakeFrames();
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("four"), ""), kSerialWriteOk);
  ASSERT_TRUE(unit_.Log().WaitForBytes(7, 60s));  // the simulator may read late on a busy machine
  EXPECT_EQ(unit_.Log().Bytes(), Frame("onefour"));
  EXPECT_TRUE(CloseSerialPort(*record));
}

// A unit line's writes are waits of the operator action: a line that stalls is waited for once in it (two
// held lines, once each), named once, and its later frames fail at once without opening it again; the next
// action tries it again, and a line that flows takes its frames.
TEST_F(SerialLayer, AStalledLineIsWaitedForOncePerActionAndTriedAgainByTheNext) {
  constexpr std::uint16_t kComs[] = {36, 37};
  constexpr auto kAllowance = 1000ms;
  sim::SerialUnitSimulator units[2];
  DebugLines debug;
  for (int i = 0; i < 2; ++i) {
    PointAt(kComs[i], units[i].SlavePath());
    ASSERT_EQ(OpenSerialPortByNumber(kComs[i], ""), 0);
    ASSERT_TRUE(SetSerialTimeouts(*CPortMap::Instance().GetPort(kComs[i]), kAllowance.count()));
    units[i].RefuseFrames();
  }
  constexpr int kFrames = 5;
  {
    const platform::DeviceAction scene(60s);
    for (int frame = 0; frame < kFrames; ++frame) {
      for (const std::uint16_t com : kComs) {
        EXPECT_EQ(SendSerialPortByNumber(com, Frame("held"), ""), kSerialWriteFailed);
      }
    }
    // Ten frames waited for one by one would have spent ten allowances.
    const auto spent = scene.Time() - scene.Left();
    EXPECT_GE(spent, 2 * kAllowance - 100ms);
    EXPECT_LT(spent, 3 * kAllowance * 2) << std::chrono::duration_cast<std::chrono::milliseconds>(spent).count();
    for (const std::uint16_t com : kComs) {
      EXPECT_TRUE(scene.IsLinkDown("COM" + std::to_string(com)));
      EXPECT_EQ(CPortMap::Instance().GetPort(com)->port, nullptr) << "not opened again in the action";
      EXPECT_EQ(debug.Count("COM" + std::to_string(com) + " failed ("), 1u) << debug.Text();
    }
  }
  // The next action tries the held line again, once; a line that flows takes its frames.
  units[1].TakeFrames();
  {
    const platform::DeviceAction drop(60s);
    EXPECT_EQ(SendSerialPortByNumber(kComs[0], Frame("again"), ""), kSerialWriteFailed);
    EXPECT_EQ(SendSerialPortByNumber(kComs[1], Frame("flows"), ""), kSerialWriteOk);
    EXPECT_GE(drop.Time() - drop.Left(), kAllowance - 100ms) << "the held line was waited for again";
  }
  ASSERT_TRUE(units[1].Log().WaitForBytes(5, 60s));
  EXPECT_EQ(units[1].Log().Bytes(), Frame("flows"));
  EXPECT_TRUE(units[0].Log().Frames().empty());
  for (const std::uint16_t com : kComs) EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(com)));
}

// Once the stop is asked for, or the action's waits have used its time, no frame goes to a unit: a scene
// whose matrices were cut short places no window on its units.
TEST_F(SerialLayer, NoFrameIsWrittenOnceTheActionIsOver) {
  constexpr std::uint16_t kCom = 38;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(OpenSerialPortByNumber(kCom, ""), 0);
  platform::StopLatch stop;
  {
    const platform::DeviceAction scene(60s, &stop);
    EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("before"), ""), kSerialWriteOk);
    stop.Set();
    EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("after"), ""), kSerialWriteFailed);
  }
  {
    const platform::DeviceAction spent(0ms);
    EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("late"), ""), kSerialWriteFailed);
    EXPECT_NE(CPortMap::Instance().GetPort(kCom)->port, nullptr) << "the line is not at fault";
  }
  EXPECT_EQ(SendSerialPortByNumber(kCom, Frame("next"), ""), kSerialWriteOk);
  ASSERT_TRUE(unit_.Log().WaitForBytes(10, 60s));
  EXPECT_EQ(unit_.Log().Bytes(), Frame("beforenext"));
  EXPECT_TRUE(CloseSerialPort(*CPortMap::Instance().GetPort(kCom)));
}

// The line of a port another process holds names that process, a copy of the program or another program by its
// name, and those that hold it with it, and how to free the port, in both languages (platform/holder_words.h words the holder); a port held
// otherwise is told as the system says.
TEST_F(SerialLayer, APortAnotherProcessHoldsIsToldWithItsProcess) {
  constexpr std::uint16_t kCom = 90;
  PointAt(kCom, "/dev/ttyTEST");
  using platform::LOCK_HOLDER;
  const struct {
    std::optional<LOCK_HOLDER> holder;
    platform::WORDS why;
  } cases[] = {
      {LOCK_HOLDER{4321, true, "zemb-wall", ::geteuid(), {}},
       {"in use by another copy of this program, zemb-wall (pid 4321); stopping it frees the port: kill -TERM 4321",
        "已被本程序的另一个进程 zemb-wall（进程号 4321）占用；停止它即可释放串口：kill -TERM 4321"}},
      {LOCK_HOLDER{4321, false, "bad\x1b]0;x\x07", ::geteuid(), {}},
       {"in use by another program, bad?]0;x? (pid 4321); stopping it frees the port: kill -TERM 4321",
        "已被另一个程序 bad?]0;x?（进程号 4321）占用；停止它即可释放串口：kill -TERM 4321"}},
      {LOCK_HOLDER{4321, false, "port-script", ::geteuid(), {}, {4330}},
       {"in use by another program, port-script (pids 4321 and 4330); stopping them frees the port: kill -TERM 4321 4330",
        "已被另一个程序 port-script（进程号 4321、4330）占用；停止它们即可释放串口：kill -TERM 4321 4330"}},
      {LOCK_HOLDER{}, {"in use by another program, whose process cannot be seen from here", "已被另一个程序（此处看不到它的进程）占用"}},
      {std::nullopt, platform::SystemWords(EBUSY)},
  };
  for (const auto& c : cases) {
    const platform::SERIAL_OPEN_ERROR error{EBUSY, c.holder};
    EXPECT_EQ(SerialOpenDetail(kCom, error),
              (platform::WORDS::Same("/dev/ttyTEST") + platform::WORDS{": ", "："} + c.why))
        << (c.holder ? c.holder->name : "held otherwise");
  }
}

}  // namespace
