// The default controller end to end: a matrix's script turns routes into bytes that reach simulated
// matrices on a pseudo-terminal, over TCP and over UDP.
#include <gtest/gtest.h>

#include <thread>

#include "core/device_records.h"
#include "core/type_codes.h"
#include "devctrl/default_controller.h"
#include "devctrl/kelto_port.h"
#include "devctrl/udp_port.h"
#include "platform/device_action.h"
#include "devctrl_fixtures.h"
#include "sim/matrix_net_sim.h"
#include "sim/serial_unit_sim.h"
#include "test_support.h"
#include "unitlib/open_port_table.h"
#include "unitlib/serial_port_layer.h"

namespace {

using namespace std::chrono_literals;
using devctrl_test::Clock;
using devctrl_test::MatrixOfModel;
using devctrl_test::ScopedHost;
using test_support::ScopedEnv;

// One command per input and output, "<input>*<output>!", with 5 ms after each and 50 ms reported.
std::string QueltScript() {
  // Searches the seed scripts by model, so the tests run the same script text that the seed data
  // holds. Without a match the result is an empty text.
  for (auto& [model, script] : devctrl_test::SeedMatrixScripts()) {
    if (model == "Quelt") return script;
  }
  return {};
}

// Name of the environment variable that tells which terminal path stands for a COM number: 41
// gives ZEMB_COM41.
std::string ComEnv(int number) { return "ZEMB_COM" + std::to_string(number); }

class DefaultControllerTest : public ::testing::Test {
 protected:
  // The script must be known before a controller attaches, because the attach looks it up by the
  // record's model.
  void SetUp() override { host_.SetScript("Quelt", QueltScript()); }
  ScopedHost host_;
  // Input 1 to outputs 2 and 3. The Quelt script turns this into "1*2!1*3!", two commands of four
  // bytes, which is where the waits for 8 bytes come from.
  const SWITCH_ROUTES routes_ = {{1, {2, 3}}};
};

TEST_F(DefaultControllerTest, ASerialMatrixReceivesExactlyTheScriptsBytesAt9600_8N1) {
  sim::SerialUnitSimulator matrix;
  // Set before the attach, so that COM 41 leads to the simulator's terminal. Each serial test uses
  // a number of its own because the table of open ports is shared by the whole process.
  ScopedEnv com(ComEnv(41).c_str(), matrix.SlavePath());
  CDefaultController controller;
  ASSERT_EQ(controller.Attach(MatrixOfModel("Quelt", "Kelto://0.0.0.0/COM=41&setting=9600,N,8,1")), RESULT_PAIR{});
  EXPECT_EQ(controller.GetModel(), "Quelt");

  std::uint32_t delay = 0;
  controller.Switch(routes_, 0, &delay);
  EXPECT_EQ(delay, 50u);
  // The bytes arrive on the simulator's side some time after Switch returns, so the test waits for
  // the count before it compares the content.
  ASSERT_TRUE(matrix.Log().WaitForBytes(8, 5s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("1*2!1*3!"));

  const auto line = matrix.LineSettings();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(cfgetospeed(&*line), B9600);
  // CS8 is eight data bits, and the cleared PARENB and CSTOPB mean no parity and one stop bit.
  // With ECHO and ICANON off the terminal neither sends bytes back nor holds them until a line
  // ends.
  EXPECT_EQ(line->c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(line->c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(line->c_lflag & (ECHO | ICANON), 0u);

  controller.Release(routes_, 0);
  // The log is not emptied in between, so 16 bytes are the switch and the release together. With
  // this script a release sends the same commands as a switch.
  ASSERT_TRUE(matrix.Log().WaitForBytes(16, 5s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("1*2!1*3!1*2!1*3!"));
}

TEST_F(DefaultControllerTest, ATcpMatrixReceivesTheScriptsBytes) {
  sim::MatrixTcpSimulator matrix;
  CDefaultController controller;
  controller.Attach(MatrixOfModel("Quelt", matrix.ControlString()));
  std::uint32_t delay = 0;
  controller.Switch(routes_, 0, &delay);
  EXPECT_EQ(delay, 50u);
  ASSERT_TRUE(matrix.Log().WaitForBytes(8, 5s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("1*2!1*3!"));
  // Both commands went over one connection, not one connection each.
  EXPECT_EQ(matrix.Connections(), 1u);
}

TEST_F(DefaultControllerTest, AUdpMatrixReceivesOneDatagramPerCommandWithRepeatsAndPauses) {
  // The script's sp splits the code into A, B and C. With nRepeat 2 the first two are sent twice
  // and the last one once, which makes five datagrams.
  host_.SetScript("Paced", "string sp = '|'; int nRepeat = 2; int nCmdDelay = 50;\n"
                           "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
                           "string &out code) { code = 'A|B|C'; }");
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller;
  controller.Attach(MatrixOfModel("Paced", matrix.ControlString()));
  const auto start = Clock::now();
  controller.Switch(routes_, 0, nullptr);
  const auto elapsed = Clock::now() - start;
  // Five datagrams have four gaps, and 4 * 50 ms = 200 ms. Switch waits out the pauses itself, so
  // the time can be measured around the call. The null delay pointer is allowed.
  EXPECT_GE(elapsed, 200ms);
  EXPECT_LT(elapsed, 30s);  // pauses far longer than asked, not a busy machine
  ASSERT_TRUE(matrix.Log().WaitForFrames(5, 5s));
  std::vector<std::string> datagrams;
  for (const auto& frame : matrix.Log().Frames()) datagrams.emplace_back(frame.bytes.begin(), frame.bytes.end());
  EXPECT_EQ(datagrams, (std::vector<std::string>{"A", "A", "B", "B", "C"}));
}

TEST_F(DefaultControllerTest, OfflineDebuggingWritesNothingOnAnyLink) {
  sim::SerialUnitSimulator serial;
  ScopedEnv com(ComEnv(42).c_str(), serial.SlavePath());
  sim::MatrixTcpSimulator tcp;
  sim::MatrixUdpSimulator udp;
  // Offline debugging is on before the attach, so a connection made while attaching would show up
  // in the count as well.
  host_.SetOffline(true);
  CDefaultController overSerial, overTcp, overUdp;
  overSerial.Attach(MatrixOfModel("Quelt", "Kelto://0.0.0.0/COM=42&setting=9600"));
  overTcp.Attach(MatrixOfModel("Quelt", tcp.ControlString()));
  overUdp.Attach(MatrixOfModel("Quelt", udp.ControlString()));
  for (auto* controller : {&overSerial, &overTcp, &overUdp}) {
    controller->Switch(routes_, 0, nullptr);
    controller->Release(routes_, 0);
  }
  EXPECT_EQ(tcp.Connections(), 0u);

  // What arrives first once offline debugging is off is the next switch: nothing came before it.
  host_.SetOffline(false);
  // A route the earlier calls did not use: "9*8!" cannot be mistaken for a late "1*2!" or "1*3!".
  const SWITCH_ROUTES marker = {{9, {8}}};
  for (auto* controller : {&overSerial, &overTcp, &overUdp}) controller->Switch(marker, 0, nullptr);
  ASSERT_TRUE(serial.Log().WaitForBytes(4, 5s));
  ASSERT_TRUE(tcp.Log().WaitForBytes(4, 5s));
  ASSERT_TRUE(udp.Log().WaitForFrames(1, 5s));
  EXPECT_EQ(serial.Log().Bytes(), sim::Bytes("9*8!"));
  EXPECT_EQ(tcp.Log().Bytes(), sim::Bytes("9*8!"));
  EXPECT_EQ(udp.Log().Bytes(), sim::Bytes("9*8!"));
}

TEST_F(DefaultControllerTest, TheExtraPortGetsTheCommandsAfterTheMainPort) {
  sim::MatrixTcpSimulator main;
  sim::MatrixUdpSimulator extra;
  CDefaultController controller;
  // The two extra settings form a UDP control string, so the extra port is of another kind than
  // the TCP main port.
  controller.Attach(MatrixOfModel("Quelt", main.ControlString(),
                           {{"S.UIPAddr", "127.0.0.1"}, {"S.UNetPort", std::to_string(extra.Port())}}));
  ASSERT_NE(controller.ExtraPort(), nullptr);
  controller.Switch(routes_, 0, nullptr);
  // The main link is a byte stream and is counted in bytes. The extra one keeps datagrams apart,
  // so there two frames are expected for the two commands.
  ASSERT_TRUE(main.Log().WaitForBytes(8, 5s));
  ASSERT_TRUE(extra.Log().WaitForFrames(2, 5s));
  EXPECT_EQ(extra.Log().Bytes(), sim::Bytes("1*2!1*3!"));

  controller.Attach(MatrixOfModel("Quelt", main.ControlString()));  // the extra settings are gone
  EXPECT_EQ(controller.ExtraPort(), nullptr);
}

// The extra port's matrix holds little in its kernel and reads nothing: most of a switch's long commands to it stay
// unacknowledged. The record attached again within the action keeps the extra port as it keeps the main one: what it
// lost is told on its line at the action's end, for why: the acknowledgement not come, or another address.
TEST_F(DefaultControllerTest, AnExtraPortAttachedAgainWithinAnActionKeepsItsLossOnItsLine) {
  // Each command is padded to 499 characters and closed with a dot. Twenty of them make 10,000
  // bytes, far more than the 2048 asked for as the receive buffer below, so most cannot be
  // acknowledged while the matrix does not read.
  host_.SetScript("Long", "string sp = '|';\n"
                          "void make_code(const array<uint> &in inputs, const array<array<uint>> &in outputs, "
                          "string &out code) { code = ''; for (uint i = 0; i < 20; ++i) { if (i > 0) code += '|'; "
                          "string command = 'C' + i; while (command.length() < 499) command += '-'; "
                          "code += command + '.'; } }");
  const struct {
    const char* name;
    bool moved;  // the extra settings name another address
    std::string why;
  } cases[] = {
      {"the same record", false, "the matrix did not acknowledge them within 500 ms: is it switched on and cabled?"},
      {"the extra address changed", true, "the matrix's address changed before the matrix acknowledged them"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::MatrixUdpSimulator main;
    sim::MatrixTcpSimulator extra;
    extra.SetReceiveBuffer(2048);
    extra.StopReading();
    DEFAULT_CONTROLLER_OPTIONS options;
    // The same 500 ms appear in the expected text of the first case, so the two have to change
    // together.
    options.tcpTiming.acknowledge = 500ms;
    CDefaultController controller(options);
    const auto extraAt = [&](std::uint16_t port) {
      return MatrixOfModel("Long", main.ControlString(), {{"S.IPAddr", "127.0.0.1"}, {"S.NetPort", std::to_string(port)}});
    };
    controller.Attach(extraAt(extra.Port()));
    // The text of the first address. When the settings move, the loss is still expected under this
    // one, because the commands were meant for it.
    const std::string link = "TCP://127.0.0.1:" + std::to_string(extra.Port());
    test_support::DeviceNoticeCapture notices;
    {
      // The losses are told when this object goes out of scope, so the notices are taken after the
      // closing brace. Taken inside the block, they would be missing.
      const platform::DeviceAction scene(60s);
      controller.Switch(routes_, 0, nullptr);
      const CCommBase* port = controller.ExtraPort();
      // The moved case borrows the main matrix's port number simply as another number. The kind
      // remains TCP, so the port object must remain too.
      controller.Attach(extraAt(c.moved ? main.Port() : extra.Port()));
      EXPECT_EQ(controller.ExtraPort(), port) << "a port of the same kind stays";
    }
    std::vector<platform::DEVICE_NOTICE> told;
    // Other links may have lines as well, so only those of the extra port's first address are
    // kept.
    for (const auto& notice : notices.Take()) {
      if (notice.port == link) told.push_back(notice);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].oid, "ZEMB_MATRIX.Long");
    EXPECT_EQ(told[0].fault, platform::DeviceFault::kWriteFailed);
    // Only the end of the text is compared, because how many of the 20 commands were lost depends
    // on how much the kernel had taken.
    EXPECT_TRUE(told[0].detail.ends_with(" of 20 commands not sent: " + c.why)) << told[0].detail;
    extra.ResumeReading();
  }
}

// A TCP matrix that refused its first switch and took the next one has the line that says it works again, with what
// to do. Its record attached again at the same address keeps that line; at another port, or on a link of another
// kind, the line of the address it no longer has goes.
TEST_F(DefaultControllerTest, AMatrixsLineThatItWorksAgainGoesWithAnAddressItNoLongerHas) {
  sim::MatrixTcpSimulator other;
  sim::MatrixUdpSimulator udp;
  const struct {
    const char* name;
    std::string control;  // empty: the matrix's own
  } cases[] = {
      {"the same address", ""},
      {"another port", other.ControlString()},
      {"a link of another kind", udp.ControlString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim::MatrixTcpSimulator matrix;
    // Refuses from the start, so the first switch fails and the second one, after the change to
    // kAccept, gets through.
    matrix.SetMode(sim::MatrixTcpSimulator::MODE::kRefuse);
    CDefaultController controller;
    controller.Attach(MatrixOfModel("Quelt", matrix.ControlString()));
    const std::string link = "TCP://127.0.0.1:" + std::to_string(matrix.Port());
    test_support::DeviceNoticeCapture notices;
    controller.Switch(routes_, 0, nullptr);
    matrix.SetMode(sim::MatrixTcpSimulator::MODE::kAccept);
    controller.Switch(routes_, 0, nullptr);
    // Taking the notices empties the capture, so the second take holds only what the attach
    // caused.
    const std::vector<platform::DEVICE_NOTICE> before = notices.Take();
    ASSERT_FALSE(before.empty());
    // The last notice counts: the failure comes first, and the line with kNone then says that the
    // matrix works again.
    EXPECT_EQ(before.back().port, link);
    EXPECT_EQ(before.back().fault, platform::DeviceFault::kNone);
    EXPECT_TRUE(before.back().missedCommands) << "the line says what to do";

    controller.Attach(MatrixOfModel("Quelt", c.control.empty() ? matrix.ControlString() : c.control));
    const std::vector<platform::DEVICE_NOTICE> after = notices.Take();
    if (c.control.empty()) {
      // The message is evaluated only when the check fails, that is when the list has an entry, so
      // front() is not called on an empty list.
      EXPECT_TRUE(after.empty()) << after.front().port;
      continue;
    }
    // Exactly one notice, under the old link's text, takes the line away.
    EXPECT_EQ(after, (std::vector<platform::DEVICE_NOTICE>{{platform::DeviceKind::kMatrix, "ZEMB_MATRIX.Quelt", link,
                                                            platform::DeviceFault::kNoLongerDriven, ""}}));
  }
}

TEST_F(DefaultControllerTest, AMatrixAndAWallOnOneComNumberShareOnePort) {
  sim::SerialUnitSimulator line;
  ScopedEnv com(ComEnv(43).c_str(), line.SlavePath());
  // Opens the number the way a wall does, which makes the wall the first user of the port. The
  // controller below becomes the second.
  ASSERT_EQ(zuk2::OpenSerialPortByNumber(43, "9600"), 0);
  {
    // The inner block ends the controller's life, and with it its use of the port. The wall's use
    // remains, so the count falls to 1 and not to 0.
    CDefaultController controller;
    controller.Attach(MatrixOfModel("Quelt", "Kelto://0.0.0.0/COM=43&setting=9600"));
    EXPECT_EQ(COpenPortTable::Instance().UserCount(43), 2u);
    controller.Switch({{4, {5}}}, 0, nullptr);
    EXPECT_EQ(zuk2::SendSerialPortByNumber(43, sim::Bytes("unit"), "9600"), zuk2::kSerialWriteOk);
    ASSERT_TRUE(line.Log().WaitForBytes(8, 5s));
    EXPECT_EQ(line.Log().Bytes(), sim::Bytes("4*5!unit"));
  }
  EXPECT_EQ(COpenPortTable::Instance().UserCount(43), 1u);
  EXPECT_TRUE(zuk2::CloseSerialPort(*zuk2::CPortMap::Instance().GetPort(43)));
  EXPECT_EQ(COpenPortTable::Instance().UserCount(43), 0u);
}

TEST_F(DefaultControllerTest, ASerialMatrixMissingAtAttachIsOpenedOnTheNextSwitch) {
  sim::SerialUnitSimulator matrix;
  // The number leads to a path that does not exist, so neither the attach nor the first switch can
  // open the port.
  ScopedEnv missing(ComEnv(44).c_str(), "/nonexistent/tty");
  CDefaultController controller;
  controller.Attach(MatrixOfModel("Quelt", "Kelto://0.0.0.0/COM=44&setting=9600"));
  controller.Switch(routes_, 0, nullptr);
  ScopedEnv found(ComEnv(44).c_str(), matrix.SlavePath());
  // The path is looked up again for this switch. The commands of the failed one were not kept, so
  // "6*7!" is all that arrives.
  controller.Switch({{6, {7}}}, 0, nullptr);
  ASSERT_TRUE(matrix.Log().WaitForBytes(4, 5s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("6*7!"));
}

TEST_F(DefaultControllerTest, WithoutAScriptNothingIsSentUntilOneIsSet) {
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller;
  controller.Attach(MatrixOfModel("Unscripted", matrix.ControlString()));
  EXPECT_EQ(controller.GetModel(), "");
  std::uint32_t delay = 7;
  controller.Switch(routes_, 0, &delay);
  // Without a script the delay is not written at all, and the caller's 7 stays.
  EXPECT_EQ(delay, 7u);

  EXPECT_EQ(controller.SetScript(QueltScript()), RESULT_PAIR{});
  EXPECT_EQ(controller.GetModel(), "");  // the model is set only by an attach that found a script
  controller.Switch(routes_, 0, &delay);
  EXPECT_EQ(delay, 50u);
  ASSERT_TRUE(matrix.Log().WaitForFrames(2, 5s));
  EXPECT_EQ(matrix.Log().Bytes(), sim::Bytes("1*2!1*3!"));
}

TEST_F(DefaultControllerTest, OnlyDeviceRecordsAttachAndThePortFollowsTheControlString) {
  CDefaultController controller;
  // A plain base record without device fields. The attach turns it down with a value of all ones,
  // the same one Reserved8 returns.
  const auto notADevice = std::make_shared<LORQ_RESOURCE>("ZEMB_GROUP.x", 1, "x");
  EXPECT_EQ(controller.Attach(notADevice), RESULT_PAIR::FromValue(~std::uint64_t{0}));
  EXPECT_EQ(controller.Reserved8(0, 0, 0, 0), RESULT_PAIR::FromValue(~std::uint64_t{0}));

  controller.Attach(MatrixOfModel("Quelt", "UDP://127.0.0.1:9"));
  const CCommBase* udp = controller.MainPort();
  ASSERT_NE(dynamic_cast<const CUDP*>(udp), nullptr);
  controller.Attach(MatrixOfModel("Quelt", "udp://127.0.0.1:10"));
  // The same object is compared by pointer: a new UDP address changes the port's settings, and
  // only another kind replaces the port.
  EXPECT_EQ(controller.MainPort(), udp);  // same kind: the port stays
  controller.Attach(MatrixOfModel("Quelt", "somewhere else"));
  EXPECT_EQ(controller.MainPort(), udp);  // no known prefix: the port stays
  controller.Attach(MatrixOfModel("Quelt", "Kelto://0.0.0.0/COM=45"));
  // No terminal is set up for COM 45. The port object is made from the prefix alone, whether or
  // not the device can be opened.
  EXPECT_NE(dynamic_cast<const CKelto*>(controller.MainPort()), nullptr);
}

TEST_F(DefaultControllerTest, SwitchesFromTwoThreadsRunTheScriptOneAtATime) {
  sim::MatrixUdpSimulator matrix;
  CDefaultController controller;
  controller.Attach(MatrixOfModel("Quelt", matrix.ControlString()));
  constexpr int kSwitches = 20;
  const auto work = [&] {
    for (int i = 0; i < kSwitches; ++i) controller.Switch(routes_, 0, nullptr);
  };
  std::thread other(work);
  work();
  other.join();
  // Two threads with 20 switches of two commands each make 80 datagrams.
  ASSERT_TRUE(matrix.Log().WaitForFrames(2 * kSwitches * 2, 5s));
  for (const auto& frame : matrix.Log().Frames()) {
    const std::string datagram(frame.bytes.begin(), frame.bytes.end());
    // Two script runs mixed together could give a torn or joined text, so each datagram must be
    // exactly one of the two commands.
    EXPECT_TRUE(datagram == "1*2!" || datagram == "1*3!") << datagram;
  }
}

TEST_F(DefaultControllerTest, ThePluginMakesAttachedControllers) {
  ASSERT_TRUE(DevCtrlInit());
  sim::MatrixUdpSimulator matrix;
  host_.SetScript("Quelt", QueltScript());
  const LORQ_RESOURCE_PTR device = MatrixOfModel("Quelt", matrix.ControlString());
  // The caller owns the controller it gets and deletes it, here through the unique_ptr. The model
  // is already set, so the plugin attached the record while creating it.
  std::unique_ptr<CDeviceController> controller(DevCtrlCreate(&device));
  ASSERT_NE(controller, nullptr);
  EXPECT_EQ(controller->GetModel(), "Quelt");
  DevCtrlUninit();
}

}  // namespace
