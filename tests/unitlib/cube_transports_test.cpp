// The wall transports against a unit on a pseudo-terminal: the serial-port layer's codes, the traffic log,
// the exchange that expects replies and writes nothing, and the controller-service transport without a link.
#include <gtest/gtest.h>

#include <fstream>

#include "library_fixture.h"
#include "sim/serial_unit_sim.h"
#include "unitlib/cube_transports.h"
#include "unitlib/serial_port_layer.h"
#include "unitlib/unit_requests.h"
#include "unitproto/lcd08_projector.h"

namespace {

using namespace std::chrono_literals;
using test_support::ScopedEnv;

// A result of the serial-port layer: 0x30004 is its module, which sets these codes apart from the
// library's own failures under 0x30001.
constexpr RESULT_PAIR Line(std::uint32_t code) { return {code, 0x30004}; }
constexpr RESULT_PAIR kNoClient{0x1028, 0x30001};
constexpr RESULT_PAIR kNoLink{0x100b, 0x30001};

CUBE_BYTES Bytes(std::string_view text) { return {text.begin(), text.end()}; }

// A file that cannot be opened gives an empty list, the same as an empty file.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A started library that records traffic, and a unit on the pseudo-terminal that COM<number> names. Each test
// takes its own number: port records live as long as the process.
class SerialTransport : public LibraryTest {
 protected:
  // The base fixture provides the work folder, so it runs first. The setting is then written and
  // the library started again, so that this start finds bRecord=1 in place.
  void SetUp() override {
    LibraryTest::SetUp();
    test_support::WriteBytes(work.Path() / "Config.ini", "[cfg]\nbRecord=1\n");
    Start();
  }
  void PointAt(std::uint16_t number, const std::string& path) {
    // The variable must last for the whole test, so the ScopedEnv is kept in env_ and puts the old
    // value back when the fixture dies. It can be neither copied nor moved, hence the pointer.
    env_.push_back(std::make_unique<ScopedEnv>(("ZEMB_COM" + std::to_string(number)).c_str(), path));
  }
  std::vector<std::string> LogLines() const { return Lines(Library().TrafficLog().CurrentFile()); }

  sim::SerialUnitSimulator unit_;
  std::vector<std::unique_ptr<ScopedEnv>> env_;
  CCubeSDKKeltoClient transport_{Library()};
};

TEST_F(SerialTransport, CarriesRequestsWithTheSerialLayersCodes) {
  constexpr std::int32_t kCom = 41;
  PointAt(kCom, unit_.SlavePath());
  CUBE_BYTES reply;
  EXPECT_EQ(transport_.Send(kCom, Bytes("AB"), "9600,N,8,1"), Line(0));
  EXPECT_EQ(transport_.SendAndReceive(kCom, Bytes("CD"), 0, reply, "9600,N,8,1", 10000), Line(0));
  EXPECT_TRUE(reply.empty());

  // Expecting replies: the request is logged, nothing reaches the line, the reply is 16 zero bytes per reply.
  reply = Bytes("xy");
  EXPECT_EQ(transport_.SendAndReceive(kCom, Bytes("never"), 3, reply, "9600,N,8,1", 10000), Line(1));
  CUBE_BYTES expected = Bytes("xy");
  // Three expected replies of 16 bytes make 48 in all. The buffer is resized, not cleared: the
  // caller's \"xy\" stays in front and 46 zeros follow.
  expected.resize(48, 0);
  EXPECT_EQ(reply, expected);

  EXPECT_EQ(transport_.Send(kCom, {}, "9600,N,8,1"), Line(0));  // an empty request writes nothing
  EXPECT_EQ(transport_.Send(kCom, Bytes("EF"), "9600,N,8,1"), Line(0));
  // The simulator gets the bytes in its own time, so the test waits before comparing. Six bytes
  // are AB, CD and EF; \"never\" among them would show that the exchange with replies had written
  // to the line.
  ASSERT_TRUE(unit_.Log().WaitForBytes(6, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), Bytes("ABCDEF"));

  const auto lines = LogLines();
  // One line per request, the unwritten and the empty one included: AB, CD, never, the empty
  // request, EF. That puts \"never\" at index 2, logged as the hexadecimal of its five letters,
  // and the empty request at index 3.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[2].substr(0, 10), "send time ");
  EXPECT_NE(lines[2].find("datasize=5 data  6e,65,76,65,72,"), std::string::npos) << lines[2];
  EXPECT_NE(lines[3].find("datasize=0"), std::string::npos) << lines[3];
}

TEST_F(SerialTransport, ReceivesWhatTheUnitSends) {
  constexpr std::int32_t kCom = 42;
  PointAt(kCom, unit_.SlavePath());
  ASSERT_EQ(transport_.Send(kCom, Bytes("?"), ""), Line(0));  // opens the port and sets the line raw
  CUBE_BYTES reply;
  // The unit has sent nothing yet, so the 50 ms wait ends with code 3.
  EXPECT_EQ(transport_.Receive(kCom, reply, "", 50), Line(3));
  ASSERT_TRUE(unit_.Reply(Bytes("55 88")));
  // Five bytes, one for each character of \"55 88\": the text itself crosses the line, not two
  // hexadecimal values.
  reply.assign(5, 0);
  EXPECT_EQ(transport_.Receive(kCom, reply, "", 5000), Line(0));
  EXPECT_EQ(reply, Bytes("55 88"));
}

TEST_F(SerialTransport, LinesThatFailAnswerTheirCodes) {
  constexpr std::int32_t kCom = 43;
  PointAt(kCom, unit_.SlavePath());
  PointAt(44, "/nonexistent/tty");
  ASSERT_EQ(transport_.Send(kCom, Bytes("A"), ""), Line(0));
  // The order of the sends after this matters: the first finds the port still open and fails in
  // writing, code 1, which closes it; the next has to open it again and fails with code 2.
  unit_.HangUp();
  EXPECT_EQ(transport_.Send(kCom, Bytes("B"), ""), Line(1));  // the write failed: the port is closed
  EXPECT_EQ(transport_.Send(kCom, Bytes("C"), ""), Line(2));  // and cannot be opened again
  EXPECT_EQ(transport_.Send(44, Bytes("D"), ""), Line(2));
  EXPECT_EQ(transport_.Send(kCom, Bytes("E"), "9600,X,8,1"), Line(2));
  CUBE_BYTES reply;
  // Receive answers 1 where Send answers 2: this port was never opened, as its device does not
  // exist.
  EXPECT_EQ(transport_.Receive(44, reply, "", 10), Line(1));
  // Neither number fits the 16 bits of a port number. They must fail like a port that cannot be
  // opened, and not be cut down to some other port: 70000 - 65536 would be 4464.
  for (std::int32_t number : {-1, 70000}) {
    EXPECT_EQ(transport_.Send(number, Bytes("F"), ""), Line(2)) << number;
    EXPECT_EQ(transport_.Receive(number, reply, "", 10), Line(1)) << number;
  }
}

TEST_F(SerialTransport, WithoutTheSerialClientNothingIsTouched) {
  constexpr std::int32_t kCom = 45;
  PointAt(kCom, unit_.SlavePath());
  // Fetched while the library still runs, so that the same file can be looked at after the stop.
  const auto logFile = Library().TrafficLog().CurrentFile();
  funcs.CubeSdkUninit();
  CUBE_BYTES reply;
  EXPECT_EQ(transport_.Send(kCom, Bytes("A"), ""), kNoClient);
  EXPECT_EQ(transport_.Receive(kCom, reply, "", 10), kNoClient);
  EXPECT_EQ(transport_.SendAndReceive(kCom, Bytes("A"), 1, reply, "", 10), kNoClient);
  EXPECT_TRUE(reply.empty());
  EXPECT_TRUE(Lines(logFile).empty());
  // The record for the number can be looked up, but it holds no port: the refused calls did not
  // open the line.
  EXPECT_EQ(zuk2::CPortMap::Instance().GetPort(kCom)->port, nullptr);
}

// The serial transport has no service operations and answers each with a default RESULT_PAIR. The
// service transport does the same for the serial operations in the test further down.
TEST_F(SerialTransport, ServiceOperationsAreNotItsKind) {
  CUBE_BYTES reply;
  CUBE_UNIT_REPLY_MAP replies;
  EXPECT_EQ(transport_.ServiceExchange(1, 2, Bytes("A"), reply, 30000), RESULT_PAIR{});
  EXPECT_EQ(transport_.ServiceGroupExchange(1, Bytes("A"), replies, 0), RESULT_PAIR{});
  EXPECT_EQ(transport_.ServiceFrameExchange(1, Bytes("A"), reply, 0), RESULT_PAIR{});
}

// A link object, as a later system would make: the service transport then builds its frames.
class FakeLink : public IHestraLink {
 public:
  RESULT_PAIR QueryService() override { return {4, 0x30002}; }
  RESULT_PAIR GetSystemName(std::uint32_t, std::string&) override { return {0xFFFFFFFF, 0x30002}; }
};

TEST_F(LibraryTest, ServiceTransportAnswersWithoutALinkAndDropsFramesWithOne) {
  CHestraClient transport(Library());
  CUBE_BYTES reply = Bytes("keep");
  CUBE_UNIT_REPLY_MAP replies;
  EXPECT_EQ(transport.ServiceExchange(3, 207, Bytes("A"), reply, 30000), kNoLink);
  EXPECT_EQ(transport.ServiceGroupExchange(3, Bytes("A"), replies, 0), kNoLink);
  EXPECT_EQ(transport.ServiceFrameExchange(3, Bytes("A"), reply, 0), kNoLink);
  EXPECT_EQ(transport.Send(1, Bytes("A"), ""), RESULT_PAIR{});
  EXPECT_EQ(transport.Receive(1, reply, "", 10), RESULT_PAIR{});
  EXPECT_EQ(transport.SendAndReceive(1, Bytes("A"), 1, reply, "", 10), RESULT_PAIR{});

  // The same three calls now get past the link check and end in a different result, yet the reply
  // buffer stays as the caller left it.
  Library().SetHestraLink(std::make_unique<FakeLink>());
  EXPECT_EQ(transport.ServiceExchange(3, 207, Bytes("A"), reply, 30000), (RESULT_PAIR{4, 0x30002}));
  EXPECT_EQ(transport.ServiceGroupExchange(3, Bytes("A"), replies, 0), (RESULT_PAIR{4, 0x30002}));
  EXPECT_EQ(transport.ServiceFrameExchange(3, Bytes("A"), reply, 0), (RESULT_PAIR{4, 0x30002}));
  EXPECT_EQ(reply, Bytes("keep"));
  // The library object is shared between tests, so the link is taken out again; a later test that
  // expects none would otherwise find it.
  Library().SetHestraLink(nullptr);
}

TEST_F(SerialTransport, ResultItemsRecordWhatTheLineDid) {
  constexpr std::int32_t kCom = 46;
  PointAt(kCom, unit_.SlavePath());
  PROJECTOR_ARGS args;
  args.name = "cube-1-1";
  args.row = 1;
  args.column = 1;
  args.model = "T-707";
  CProjector08LCD unit(args);
  const CUBE_SERIAL_LINE line{kCom, "115200,N,8,1"};

  // Closing every window of an 08LCD unit: its caches are emptied, and the close, which has no frame on this
  // line, writes nothing and succeeds.
  unit.InputKinds()[1] = 4;
  unit.LoopInputs()[0x81] = 1;
  unit.ClearSwitchCaches();
  std::uint8_t packets = 0;
  std::uint16_t code = 0;
  CUBE_BYTES request;
  // The close succeeds but leaves the request without a frame, so the send below has nothing to
  // write.
  ASSERT_TRUE(unit.CloseAllWnd(unit.UnitAddress(), packets, request, code));
  RESULT_ITEM item;
  EXPECT_EQ(SendUnitRequest(unit, transport_, line, request, item), Line(0));
  EXPECT_EQ(item.result, Line(0));
  EXPECT_EQ(item.target, "cube-1-1");
  EXPECT_EQ(item.targettype, 0x1007);
  EXPECT_TRUE(unit.InputKinds().empty());
  EXPECT_TRUE(unit.LoopInputs().empty());

  ASSERT_TRUE(unit.SetPower({}, "ON", false, request));
  EXPECT_EQ(SendUnitRequest(unit, transport_, line, request, item), Line(0));
  // Exactly these six bytes in the log also show that the earlier close wrote nothing, since its
  // bytes would stand in front.
  ASSERT_TRUE(unit_.Log().WaitForBytes(6, 5s));
  EXPECT_EQ(unit_.Log().Bytes(), (CUBE_BYTES{0xD6, 0x22, 0x22, 0x10, 0x01, 0xD6}));

  unit_.HangUp();
  const RESULT_PAIR lost = SendUnitRequest(unit, transport_, line, request, item);
  // Only the failure and its module are checked, not the code, and the item has to hold the same
  // pair as the one returned.
  EXPECT_TRUE(lost.Failed());
  EXPECT_EQ(lost.module, 0x30004u);
  EXPECT_EQ(item.result, lost);
  // With the serial client gone the result comes from the library, not the line, and it replaces
  // the line's failure in the item.
  funcs.CubeSdkUninit();
  EXPECT_EQ(SendUnitRequest(unit, transport_, line, request, item), kNoClient);
  EXPECT_EQ(item.result, kNoClient);
}

}  // namespace
