// One rule for a wait on a link that ended before its bytes passed (platform::JudgeFailedWait), held for every
// link: a matrix's TCP connection, a matrix's serial line and a units' serial line. The action's end blames
// nothing, leaves no half-written port and lasts only what the action had left; the link's own allowance blames
// the link and puts it down for the rest of the action; the stop blames nothing; a link that fails is blamed.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "devctrl/kelto_port.h"
#include "devctrl/tcp_port.h"
#include "devctrl_fixtures.h"
#include "platform/device_action.h"
#include "platform/serial_port.h"
#include "platform/stop_latch.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_line_notice.h"
#include "unitlib/serial_port_layer.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using platform::DeviceAction;

// Writes far longer than any buffer between the link and a device that reads nothing.
const std::vector<std::uint8_t> kLongCommand(16 << 20, 'x');
const std::vector<std::uint8_t> kLongFrame(1 << 18, 'x');

// A link whose device reads nothing, so that a long write stalls part-way; its own wait for a write lasts about
// the allowance it was made with.
class HeldLink {
 public:
  virtual ~HeldLink() = default;
  virtual std::string Name() const = 0;
  virtual bool WriteLong() = 0;
  // Whether the long write under way has handed the device bytes.
  virtual bool Started() const = 0;
  // The link fails under the write.
  virtual void Fail() = 0;
  virtual bool PortOpen() const = 0;
  // Faults told of the link since the last call.
  std::size_t Faults() {
    std::size_t count = 0;
    for (const auto& notice : notices_.Take()) {
      if (notice.port == Name() && notice.fault != platform::DeviceFault::kNone) ++count;
    }
    return count;
  }

 private:
  test_support::DeviceNoticeCapture notices_;
};

class HeldTcp : public HeldLink {
 public:
  explicit HeldTcp(std::chrono::milliseconds allowance) : port_(Timing(allowance)) {
    port_.SetDeviceOid("ZEMB_MATRIX.tcp");
    port_.Open(matrix_.ControlString());
    EXPECT_TRUE(port_.Send(std::span(kLongCommand).first(1)));
    EXPECT_TRUE(matrix_.Log().WaitForBytes(1, 10s));
    matrix_.StopReading();  // after the read under way, which takes a first piece of the long write
  }
  ~HeldTcp() override { matrix_.ResumeReading(); }
  std::string Name() const override { return port_.LinkName(); }
  bool WriteLong() override { return port_.Send(kLongCommand); }
  bool Started() const override { return matrix_.Log().Bytes().size() > 1; }
  void Fail() override { matrix_.ResetConnections(); }
  bool PortOpen() const override { return port_.IsConnected(); }

 private:
  static TCP_TIMING Timing(std::chrono::milliseconds allowance) {
    TCP_TIMING timing;
    timing.send = allowance;
    return timing;
  }
  sim::MatrixTcpSimulator matrix_;
  CTCP port_;
};

// Serial links take numbers that no other test of the program uses, in turn (numbers name ports up to 255);
// a number's port is let go with its link.
std::uint16_t NextCom() {
  static std::uint16_t turn = 0;
  return static_cast<std::uint16_t>(240 + turn++ % 16);
}

class HeldSerial : public HeldLink {
 public:
  HeldSerial() : env_(("ZEMB_COM" + std::to_string(com_)).c_str(), line_.SlavePath()) { line_.StopReading(); }
  std::string Name() const override { return "COM" + std::to_string(com_); }
  bool Started() const override { return line_.Unread() > 0; }
  void Fail() override { line_.HangUp(); }

 protected:
  const std::uint16_t com_ = NextCom();
  sim::SerialUnitSimulator line_;
  test_support::ScopedEnv env_;
};

class HeldMatrixLine : public HeldSerial {
 public:
  explicit HeldMatrixLine(std::chrono::milliseconds allowance) {
    link_.SetDeviceOid("ZEMB_MATRIX.serial");
    // Its allowance is 3 s and the line's time for the bytes: the line's speed makes it long or short.
    const char* speed = allowance > 10s ? "9600" : "4000000";
    link_.Open("Kelto://0.0.0.0/COM=" + std::to_string(com_) + "&SETTING=" + speed + ",N,8,1");
  }
  bool WriteLong() override { return link_.Send(kLongFrame); }
  bool PortOpen() const override { return COpenPortTable::Instance().UserCount(com_) > 0; }

 private:
  CKelto link_;
};

class HeldUnitLine : public HeldSerial {
 public:
  explicit HeldUnitLine(std::chrono::milliseconds allowance) : record_(zuk2::CPortMap::Instance().GetPort(com_)) {
    NoteSerialLineWall(com_, kWall);
    EXPECT_EQ(zuk2::OpenSerialPortByNumber(com_, "4000000"), 0);
    // The allowance's constant part; the line's time for the bytes (0.7 s) comes on top.
    EXPECT_TRUE(zuk2::SetSerialTimeouts(*record_, static_cast<std::uint32_t>(allowance.count())));
  }
  ~HeldUnitLine() override {
    zuk2::CloseSerialPort(*record_);
    ForgetSerialLineWall(com_, kWall);
  }
  bool WriteLong() override { return zuk2::WriteSerialPort(*record_, kLongFrame) == zuk2::kSerialWriteOk; }
  bool PortOpen() const override { return record_->port && record_->port->IsOpen(); }

 private:
  static constexpr const char* kWall = "ZEMB_VWALL.held";
  std::shared_ptr<zuk2::PORT_RECORD> record_;
};

TEST(LinkWaitRule, AFailedWaitIsJudgedAlikeOnEveryLink) {
  std::signal(SIGPIPE, SIG_DFL);
  devctrl_test::ScopedHost host;
  enum class ENDS { kActionsEnd, kOwnAllowance, kStop, kLinkFails };
  const struct {
    const char* name;
    ENDS ends;
    std::chrono::milliseconds action, allowance;
    bool blamed, down;
  } cases[] = {
      {"cut by the action's end", ENDS::kActionsEnd, 400ms, 60s, false, false},
      {"its own allowance passes", ENDS::kOwnAllowance, 60s, 300ms, true, true},
      {"the stop ends it part-way", ENDS::kStop, 60s, 60s, false, false},
      {"the link fails under it", ENDS::kLinkFails, 60s, 60s, true, false},
  };
  const struct {
    const char* name;
    std::function<std::unique_ptr<HeldLink>(std::chrono::milliseconds allowance)> make;
  } links[] = {
      {"matrix on TCP", [](auto allowance) { return std::make_unique<HeldTcp>(allowance); }},
      {"matrix on a serial line", [](auto allowance) { return std::make_unique<HeldMatrixLine>(allowance); }},
      {"units' serial line", [](auto allowance) { return std::make_unique<HeldUnitLine>(allowance); }},
  };
  for (const auto& l : links) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(l.name) + ", " + c.name);
      const std::unique_ptr<HeldLink> link = l.make(c.allowance);
      link->Faults();
      platform::StopLatch stop;
      std::future<void> meanwhile;
      if (c.ends == ENDS::kStop || c.ends == ENDS::kLinkFails) {
        // Once the write has handed the device its first bytes.
        meanwhile = std::async(std::launch::async, [&] {
          for (const auto end = Clock::now() + 60s; !link->Started() && Clock::now() < end;) {
            std::this_thread::sleep_for(10ms);
          }
          if (c.ends == ENDS::kStop) {
            stop.Set();
          } else {
            link->Fail();
          }
        });
      }
      Clock::duration took{};
      bool down = false;
      {
        const DeviceAction action(c.action, &stop);
        const auto start = Clock::now();
        EXPECT_FALSE(link->WriteLong());
        took = Clock::now() - start;
        down = action.IsLinkDown(link->Name());
      }
      if (meanwhile.valid()) meanwhile.wait();
      // Told by the action's end (a matrix's line is what the action left).
      EXPECT_EQ(link->Faults() > 0, c.blamed);
      EXPECT_EQ(down, c.down);
      EXPECT_FALSE(link->PortOpen()) << "part of a frame went: the port is opened afresh for the next";
      if (c.ends == ENDS::kActionsEnd) {
        // The wait lasted what the action had left, not the link's allowance.
        EXPECT_LT(took, c.allowance / 2) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
      }
    }
  }
}

}  // namespace
