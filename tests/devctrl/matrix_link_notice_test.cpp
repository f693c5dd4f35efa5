// A matrix's link tells the operator when it cannot connect, when its serial port is missing or hangs up,
// and when it works again; a port of no device tells nothing.
#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <vector>

#include "devctrl/kelto_port.h"
#include "devctrl/tcp_port.h"
#include "devctrl/udp_port.h"
#include "devctrl_fixtures.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_port_holder.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"

namespace {

using devctrl_test::CommandBytes;
using namespace std::chrono_literals;
using platform::DEVICE_NOTICE;
using platform::DeviceFault;
using platform::DeviceKind;

// Each test runs its links as locals of its body while the fixture holds the notice capture. SetUp
// starts the capture before any link exists, and TearDown ends it only after those locals are
// destroyed, so what a link tells on its way out is still caught. Heard empties the capture, so
// each expectation covers just the steps since the previous call.
class MatrixLinkNotices : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the default action, a write to a closed socket that raised SIGPIPE would end the test
    // process, so the links have to cope without the program ignoring the signal.
    std::signal(SIGPIPE, SIG_DFL);
    notices_.emplace();
  }
  void TearDown() override { notices_.reset(); }
  // What was heard since the last call.
  std::vector<DEVICE_NOTICE> Heard() { return notices_->Take(); }
  // Bounds connecting and sending to 300 ms each, so a failing step cannot hold the test up for
  // long; the other timings keep their defaults.
  static TCP_TIMING Short() {
    TCP_TIMING timing;
    timing.connect = 300ms;
    timing.send = 300ms;
    return timing;
  }

  devctrl_test::ScopedHost host_;

 private:
  std::optional<test_support::DeviceNoticeCapture> notices_;
};

TEST_F(MatrixLinkNotices, ATcpMatrixThatRefusesIsToldOnceAndItsLineGoesWithTheFirstSendThatWorks) {
  sim::MatrixTcpSimulator matrix;
  // Set before Open, so the very first connection attempt is already refused.
  matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
  const std::string port = "TCP://127.0.0.1:" + std::to_string(matrix.Port());
  {
    // The inner block ends this link's life before the last check of its notices, which needs the
    // destructor to have run.
    CTCP link(Short());
    link.SetDeviceOid("ZEMB_MATRIX.main");
    EXPECT_FALSE(link.Open(matrix.ControlString()));
    EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
    EXPECT_FALSE(link.Send(CommandBytes("1V2.")));
    const std::vector<DEVICE_NOTICE> refused = Heard();
    // Three attempts failed by now, Open and two sends, yet one notice is expected. The assertion
    // also guards the indexing below.
    ASSERT_EQ(refused.size(), 1u) << "every send tries again; the operator hears of it once";
    EXPECT_EQ(refused[0].kind, DeviceKind::kMatrix);
    EXPECT_EQ(refused[0].oid, "ZEMB_MATRIX.main");
    EXPECT_EQ(refused[0].port, port);
    EXPECT_EQ(refused[0].fault, DeviceFault::kCannotConnect);
    EXPECT_EQ(refused[0].detail, "Connection refused");

    matrix.SetMode(sim::MatrixTcpSimulator::MODE::kAccept);
    // The same link recovers without another Open: its send connects again. The second send must
    // add no further notice.
    EXPECT_TRUE(link.Send(CommandBytes("1V3.")));
    EXPECT_TRUE(link.Send(CommandBytes("1V4.")));
    EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{{DeviceKind::kMatrix, "ZEMB_MATRIX.main", port, DeviceFault::kNone, ""}}));

    matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
    // Refusal is switched on before the reset, so a reconnect after the reset cannot succeed.
    matrix.ResetConnections();
    EXPECT_FALSE(link.Send(CommandBytes("1V5.")));
    // This call also drains the second refusal, leaving only the destructor's notice for the check
    // after the block.
    ASSERT_EQ(Heard().size(), 1u);
  }
  // The link went with its fault: the matrix is no longer driven through it, which says nothing of its
  // working again.
  EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{
                         {DeviceKind::kMatrix, "ZEMB_MATRIX.main", port, DeviceFault::kNoLongerDriven, ""}}));

  // A link of no device (a trial from the script dialog) tells nothing.
  CTCP anonymous(Short());
  // The matrix still refuses here, so this fails as the first link did; the one difference is that
  // no device oid was set.
  EXPECT_FALSE(anonymous.Open(matrix.ControlString()));
  EXPECT_TRUE(Heard().empty());
}

TEST_F(MatrixLinkNotices, ASerialMatrixTellsAMissingPortAHangUpAndTheLineWorkingAgain) {
  sim::SerialUnitSimulator line;
  test_support::ScopedEnv missing("ZEMB_COM233", "/nonexistent/ttyS232");
  CKelto link;
  link.SetDeviceOid("ZEMB_MATRIX.serial");
  // Open succeeds although the path does not exist; the missing port shows only at the first send.
  EXPECT_TRUE(link.Open("Kelto://0.0.0.0/COM=233&SETTING=9600,N,8,1"));
  EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
  EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{{DeviceKind::kMatrix, "ZEMB_MATRIX.serial", "COM233",
                                                  DeviceFault::kPortMissing, "/nonexistent/ttyS232"}}));
  {
    // The variable now leads COM233 to the simulator's line, and the already open link picks that
    // up at its next send.
    test_support::ScopedEnv present("ZEMB_COM233", line.SlavePath());
    EXPECT_TRUE(link.Send(CommandBytes("1V1.")));
    EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{{DeviceKind::kMatrix, "ZEMB_MATRIX.serial", "COM233", DeviceFault::kNone, ""}}));
    line.HangUp();
    EXPECT_FALSE(link.Send(CommandBytes("1V2.")));
    const std::vector<DEVICE_NOTICE> hungUp = Heard();
    ASSERT_FALSE(hungUp.empty());
    // Only the first notice is pinned to the hang-up; others may follow it.
    EXPECT_EQ(hungUp.front().fault, DeviceFault::kHungUp);
  }
}

// A serial matrix's port whose lock another process holds is not opened, and its line names that process as the
// units' line does, in both languages.
TEST_F(MatrixLinkNotices, ASerialMatrixsPortAnotherProcessHoldsIsToldWithThatProcess) {
  sim::SerialUnitSimulator line;
  test_support::ScopedEnv at("ZEMB_COM233", line.SlavePath());
  const struct {
    sim::SerialPortHolder::AS as;
    const char* name;
    std::string en, zh;  // after the path
  } cases[] = {
      {sim::SerialPortHolder::AS::kCopy, "zemb.old", ": in use by another copy of this program, zemb.old (pid ",
       "：已被本程序的另一个进程 zemb.old（进程号 "},
      {sim::SerialPortHolder::AS::kOtherProgram, "minicom", ": in use by another program, minicom (pid ",
       "：已被另一个程序 minicom（进程号 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Heard();  // the last case's link going
    // Takes the port before the link is made and outlives it, being declared first, so the port
    // stays held for the whole case.
    const sim::SerialPortHolder holder(line.SlavePath(), c.as, c.name);
    ASSERT_NE(holder.Pid(), 0);
    CKelto link;
    link.SetDeviceOid("ZEMB_MATRIX.serial");
    EXPECT_TRUE(link.Open("Kelto://0.0.0.0/COM=233&SETTING=9600,N,8,1"));
    EXPECT_FALSE(link.Send(CommandBytes("1V1.")));
    const std::string pid = std::to_string(holder.Pid());
    // For pid 4321 the second case's English detail is the path, then ": in use by another
    // program, minicom (pid 4321); stopping it frees the port: kill -TERM 4321". The false is
    // spelled out only to reach the Chinese text after it.
    EXPECT_EQ(Heard(), (std::vector<DEVICE_NOTICE>{{DeviceKind::kMatrix, "ZEMB_MATRIX.serial", "COM233",
                                                    DeviceFault::kCannotOpen,
                                                    line.SlavePath() + c.en + pid +
                                                        "); stopping it frees the port: kill -TERM " + pid,
                                                    false,
                                                    line.SlavePath() + c.zh + pid + "）占用；停止它即可释放串口：kill -TERM " +
                                                        pid}}));
  }
}

TEST_F(MatrixLinkNotices, AUdpMatrixThatTakesItsDatagramsTellsNothing) {
  sim::MatrixUdpSimulator matrix;
  CUDP link;
  link.SetDeviceOid("ZEMB_MATRIX.udp");
  ASSERT_TRUE(link.Open(matrix.ControlString()));
  EXPECT_TRUE(link.Send(CommandBytes("1V1.")));
  // Word of working again answers an earlier fault, and this link had none.
  EXPECT_TRUE(Heard().empty()) << "a link that always worked has nothing to take back";
}

}  // namespace
