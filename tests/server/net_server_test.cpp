/*
 * Drives CNetServer through real loopback connections and checks how it frames, answers and limits
 * command records. In the fixture a task handler passes requests to an echo dispatcher, whose
 * reply shows the id, length and text that arrived, so one comparison covers decoding and
 * encoding. The last tests run a bare server without a task handler. Closing is seen either
 * through the dispatcher's removal count or by polling the number of clients.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "server/command_records.h"
#include "server/loopback_client.h"
#include "server/net_server.h"

namespace {

// Answers every request with its id, its length in code units and its text.
class EchoDispatcher : public IRequestDispatcher {
 public:
  // For id 0x1001 and text "<q/>" the reply is <r id="4097" units="4"><q/></r>: the id is written
  // in decimal and the length is counted in UTF-16 units.
  void Dispatch(CRemoteClient&, std::int32_t commandId, std::string_view payload, std::size_t payloadUnits,
                const std::shared_ptr<std::ostringstream>& reply) override {
    *reply << "<r id=\"" << commandId << "\" units=\"" << payloadUnits << "\">" << payload << "</r>";
  }
  // The server reports a departed connection from its own side, so the count changes inside the
  // latch, where a waiting test is woken to look again.
  void RemoveClient(CRemoteClient*) override {
    removed.Update([&] { ++removedCount; });
  }
  EventLatch removed;
  int removedCount = 0;
};

// The text is converted to UTF-16 just to count its units, since a character of several UTF-8
// bytes may be a single unit.
std::string Echo(std::uint32_t id, std::string_view text) {
  return "<r id=\"" + std::to_string(id) + "\" units=\"" +
         std::to_string(platform::Utf8ToUtf16(text).size()) + "\">" + std::string(text) + "</r>";
}

class CommandServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.SetTaskHandler(std::make_shared<CTaskHandler>(dispatcher_, 2));
    std::ostringstream log;
    // Port 0 lets the system pick a free port. The log repeats the requested 0, so the real port
    // has to come from ListeningPorts.
    ASSERT_TRUE(server_.Listen("127.0.0.1", 0, log).Succeeded()) << log.str();
    EXPECT_EQ(log.str(), "\nlisten(cmd) ip=127.0.0.1:0 success.");
    port_ = server_.ListeningPorts().at(0);
  }
  void TearDown() override { server_.Stop(); }

  EchoDispatcher dispatcher_;  // outlives the server
  CNetServer server_;
  int port_ = 0;
};

TEST_F(CommandServerTest, ReplyEchoesTheRequestHeader) {
  LoopbackClient client(port_);
  const std::string request = MakeTextRequest(0x1001, "<q/>", 5);
  ASSERT_TRUE(client.SendAll(request));
  ReceivedRecord reply = ReceiveRecord(client);
  ASSERT_TRUE(reply.complete);
  // The reply repeats the first 28 of the header's 32 bytes. The length belongs to the reply
  // itself and is checked against its payload next.
  EXPECT_EQ(reply.header.substr(0, 28), request.substr(0, 28));
  EXPECT_EQ(reply.Length(), reply.payload.size());
  EXPECT_EQ(reply.Text(), Echo(0x1001, "<q/>"));
}

TEST_F(CommandServerTest, RequestSplitAcrossReadsIsAnsweredOnce) {
  LoopbackClient client(port_);
  const std::string request = MakeTextRequest(0x2005, "<request version=\"1\">\xE4\xB8\xAD</request>");
  // The header is 32 bytes long, so the cuts fall inside it, one byte before its end, and 8 bytes
  // into the payload. All three rounds use one connection, so bytes left over from one round would
  // spoil the next.
  for (std::size_t cut : {std::size_t{10}, std::size_t{31}, std::size_t{40}}) {
    ASSERT_TRUE(client.SendAll(request.substr(0, cut)));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));  // lets the server see the part alone
    ASSERT_TRUE(client.SendAll(request.substr(cut)));
    ReceivedRecord reply = ReceiveRecord(client);
    ASSERT_TRUE(reply.complete);
    EXPECT_EQ(reply.Text(), Echo(0x2005, "<request version=\"1\">\xE4\xB8\xAD</request>"));
  }
}

TEST_F(CommandServerTest, SeveralRequestsInOneWriteAreAnsweredInOrder) {
  LoopbackClient client(port_);
  std::string block;
  // Each request has its own id and text, so a swapped, lost or repeated reply shows at once.
  for (std::uint32_t i = 0; i < 20; ++i) block += MakeTextRequest(0x3000 + i, "<n>" + std::to_string(i) + "</n>", i);
  ASSERT_TRUE(client.SendAll(block));
  for (std::uint32_t i = 0; i < 20; ++i) {
    ReceivedRecord reply = ReceiveRecord(client);
    ASSERT_TRUE(reply.complete);
    EXPECT_EQ(reply.CommandId(), 0x3000 + i);
    EXPECT_EQ(reply.Text(), Echo(0x3000 + i, "<n>" + std::to_string(i) + "</n>"));
  }
}

TEST_F(CommandServerTest, KeepAlivesOfOneBlockGetOneAnswer) {
  LoopbackClient client(port_);
  const std::string keepAlive = MakeRecord(command_frame::kKeepLife, "");
  // Three records of 32 bytes go out in one write, and a single 32-byte answer is expected back.
  ASSERT_TRUE(client.SendAll(keepAlive + keepAlive + keepAlive));
  EXPECT_EQ(client.Receive(32), KeepAliveRecord());
  // The next bytes on the wire are the reply to the next request: no second keep-alive came.
  ASSERT_TRUE(client.SendAll(MakeTextRequest(0x1001, "<a/>")));
  ReceivedRecord reply = ReceiveRecord(client);
  EXPECT_EQ(reply.CommandId(), 0x1001u);
  EXPECT_EQ(reply.Text(), Echo(0x1001, "<a/>"));
}

TEST_F(CommandServerTest, KeepAliveKeepsTheConnection) {
  LoopbackClient client(port_);
  // Here each answer is awaited before the next keep-alive goes out, so every one gets its own.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(client.SendAll(MakeRecord(command_frame::kKeepLife, "")));
    EXPECT_EQ(client.Receive(32), KeepAliveRecord());
  }
  EXPECT_EQ(server_.ClientCount(), 1u);
}

TEST_F(CommandServerTest, OddPayloadLengthDropsTheLastByte) {
  LoopbackClient client(port_);
  // Four characters make 8 bytes and "!" is the ninth. Only four whole units fit, so the echo
  // shows units="4" and no trace of the extra byte.
  std::string payload = platform::Utf8ToUtf16LeBytes("<x/>") + "!";
  ASSERT_TRUE(client.SendAll(MakeRecord(0x1001, payload)));
  ReceivedRecord reply = ReceiveRecord(client);
  EXPECT_EQ(reply.Text(), Echo(0x1001, "<x/>"));
}

TEST_F(CommandServerTest, OverlongRecordClosesTheConnectionAtItsHeader) {
  LoopbackClient client(port_);
  // Only the header is sent: the server must not wait for (or make room for) the announced 4 GiB.
  ASSERT_TRUE(client.SendAll(MakeRecordHeader(0x1001, 0xFFFFFFF0u)));
  EXPECT_TRUE(client.WaitForClose());
  // The dispatcher must be told of the removal even though no request of this connection ever
  // reached it.
  EXPECT_TRUE(dispatcher_.removed.WaitUntil([&] { return dispatcher_.removedCount == 1; }));
}

TEST_F(CommandServerTest, CompleteRequestsBeforeAnOversizedHeaderAreAnsweredThenTheConnectionCloses) {
  LoopbackClient client(port_);
  // kMaxPayload + 1 is the smallest length that is refused. The two requests before it are already
  // complete and must be answered before the connection closes.
  const std::string block = MakeTextRequest(0x1001, "<a/>") + MakeTextRequest(0x1002, "<b/>") +
                            MakeRecordHeader(0x1003, command_frame::kMaxPayload + 1) + "more bytes of it";
  ASSERT_TRUE(client.SendAll(block));
  for (auto [id, text] : {std::pair{0x1001u, "<a/>"}, {0x1002u, "<b/>"}}) {
    ReceivedRecord reply = ReceiveRecord(client);
    ASSERT_TRUE(reply.complete) << id;
    EXPECT_EQ(reply.CommandId(), id);
    EXPECT_EQ(reply.Text(), Echo(id, text));
  }
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_TRUE(dispatcher_.removed.WaitUntil([&] { return dispatcher_.removedCount == 1; }));
}

TEST_F(CommandServerTest, LargestAllowedRecordIsAnswered) {
  // However slowly the machine runs, the record is answered; only a server that never answers fails.
  LoopbackClient client(port_, 300);
  // The tags take 5 + 6 = 11 characters, and each ASCII character becomes two bytes, so
  // kMaxPayload / 2 characters in all fill the payload exactly to the limit.
  std::string text = "<big>" + std::string(command_frame::kMaxPayload / 2 - 11, 'x') + "</big>";
  std::string request = MakeTextRequest(0x1001, text);
  ASSERT_EQ(request.size(), 32u + command_frame::kMaxPayload);
  // Sending runs on a thread of its own, because a reply this large could fill the socket buffers
  // while the request is still being written, and both sides would then wait for each other.
  std::thread sender([&] { client.SendAll(request); });
  ReceivedRecord reply = ReceiveRecord(client);
  // Joined before the assertion, which may return early; destroying a thread that is still
  // joinable ends the program.
  sender.join();
  ASSERT_TRUE(reply.complete);
  EXPECT_EQ(reply.Text(), Echo(0x1001, text));
}

TEST_F(CommandServerTest, ClosedConnectionLeavesThroughTheDispatcher) {
  {
    LoopbackClient client(port_);
    ASSERT_TRUE(client.SendAll(MakeRecord(command_frame::kKeepLife, "")));
    // The answer proves that the server has taken the connection in before the scope closes it.
    EXPECT_EQ(client.Receive(32), KeepAliveRecord());
  }
  EXPECT_TRUE(dispatcher_.removed.WaitUntil([&] { return dispatcher_.removedCount == 1; }));
}

TEST_F(CommandServerTest, StopClosesListenersAndConnections) {
  LoopbackClient client(port_);
  ASSERT_TRUE(client.SendAll(MakeRecord(command_frame::kKeepLife, "")));
  EXPECT_EQ(client.Receive(32), KeepAliveRecord());
  // TearDown calls Stop once more, so a second call has to be harmless.
  server_.Stop();
  EXPECT_TRUE(client.WaitForClose());
  EXPECT_EQ(server_.ClientCount(), 0u);
  EXPECT_TRUE(server_.ListeningPorts().empty());
  LoopbackClient late(port_);
  EXPECT_FALSE(late.Connected());
}

TEST(NetServer, WithoutTaskHandlerOnlyKeepAlivesAreAnswered) {
  CNetServer server;
  std::ostringstream log;
  ASSERT_TRUE(server.Listen("127.0.0.1", 0, log).Succeeded());
  LoopbackClient client(server.ListeningPorts().at(0));
  // The text request comes first; as the first bytes received are the keep-alive answer, it got no
  // reply and did not block what followed.
  ASSERT_TRUE(client.SendAll(MakeTextRequest(0x1001, "<a/>") + MakeRecord(command_frame::kKeepLife, "")));
  EXPECT_EQ(client.Receive(32), KeepAliveRecord());
  client.Close();
  server.Stop();
}

TEST(NetServer, ClosedConnectionLeavesTheSet) {
  CNetServer server;
  std::ostringstream log;
  ASSERT_TRUE(server.Listen("127.0.0.1", 0, log).Succeeded());
  {
    LoopbackClient client(server.ListeningPorts().at(0));
    ASSERT_TRUE(client.SendAll(MakeRecord(command_frame::kKeepLife, "")));
    EXPECT_EQ(client.Receive(32), KeepAliveRecord());
    EXPECT_EQ(server.ClientCount(), 1u);
  }
  // No dispatcher is there to signal the removal, so the count is polled, for up to 6000 * 10 ms =
  // 60 seconds.
  for (int i = 0; i < 6000 && server.ClientCount() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(server.ClientCount(), 0u);
}

TEST(NetServer, ListenFailureIsLogged) {
  CNetServer server;
  std::ostringstream log;
  // 300 is beyond the range of an IPv4 octet, so listening fails on any machine, whether or not
  // the port is free.
  RESULT_PAIR result = server.Listen("300.0.0.1", 8989, log);
  EXPECT_TRUE(result.Failed());
  EXPECT_EQ(log.str(), "\nlisten(cmd) ip=300.0.0.1:8989 failed. error code=0x6000200000016");
  EXPECT_TRUE(server.ListeningPorts().empty());
}

}  // namespace
