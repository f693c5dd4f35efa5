/*
 * Checks how CLORQReqDispatcher picks handlers, enforces the login, turns results and exceptions
 * into XML responses, stamps and traces requests, and reports logouts. Most tests call Dispatch
 * directly on a client object without a network and parse the reply text. The last two run the
 * dispatcher as a real server on a loopback port, since a logout is posted when a connection
 * closes. The login lives on the client object, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/vocabularies.h"
#include "server/command_records.h"
#include "server/debug_log.h"
#include "server/loopback_client.h"
#include "server/req_dispatcher.h"

namespace {

// Keeps every message posted to it.
class LatchedPoster : public IMsgPoster {
 public:
  void PostMsg(VMSG_PTR& message) override {
    // The list changes inside the latch, so a test waiting for a number of messages is woken by
    // each post.
    latch.Update([&] { messages.push_back(std::move(message)); });
  }
  void PostMsgList(VMSG_LIST& list) override {
    for (auto& message : list) PostMsg(message);
  }
  EventLatch latch;
  std::vector<VMSG_PTR> messages;
};

// Keeps the traces written to the debug log.
class TraceLog : public CDebugLog {
 public:
  bool IsEnabled() override { return true; }
  // Takes the text and resets the caller's stream, so the trace is consumed here.
  void LogWideStream(std::unique_ptr<std::ostringstream>& stream) override {
    std::lock_guard lock(mutex);
    traces.push_back(stream->str());
    stream.reset();
  }
  std::mutex mutex;
  std::vector<std::string> traces;
};

struct Response {
  std::string status, start, end, errorinfo, version;
  bool parsed = false;
};

// A missing node gives empty strings instead of an error in pugixml, so the lookups need no
// checks. Tests look at parsed where malformed text must not pass for an empty field.
Response Parse(const std::string& text) {
  pugi::xml_document document;
  Response response;
  response.parsed = static_cast<bool>(document.load_string(text.c_str()));
  pugi::xml_node root = document.child("response");
  response.status = root.child_value("status");
  response.start = root.child_value("start");
  response.end = root.child_value("end");
  response.errorinfo = root.child("record").child_value("errorinfo");
  response.version = root.child("record").child_value("version");
  return response;
}

// A status is one 64-bit number in decimal: the second argument of MakeStatusResult in the high 32
// bits and the first in the low ones. 0x10001 * 2^32 + 0 = 281479271677952 is success; adding
// 0x1005 gives the missing handler and 0x1011 the missing login. The exception has -1 as its low
// half, 0xFFFFFFFF, which makes 281483566645247.
constexpr const char* kNoHandler = "281479271682053";
constexpr const char* kNotLoggedIn = "281479271682065";
constexpr const char* kSuccess = "281479271677952";
constexpr const char* kException = "281483566645247";

// A login handler that accepts the user named in the request text.
void AcceptLogin(INNER_ONLINE_USER_RESOURCE* user, std::string_view payload, std::size_t,
                 std::unique_ptr<CMD_RESULT>& result, std::unique_ptr<INNER_USERLOG>& userLog) {
  // The handler fills in the user object it is given; the dispatcher attaches that user to the
  // connection when the result is a success.
  user->oid = "ZEMB_CLIENT." + std::string(payload);
  user->name = std::string(payload);
  MakeStatusResult(0, 0x10001, result);
  userLog = std::make_unique<INNER_USERLOG>();
  userLog->result = {0, 0x10001};
}

class ReqDispatcherTest : public ::testing::Test {
 protected:
  // Runs while the fixture is still being constructed, as part of the dispatcher's initializer.
  // The lambdas only store this and touch the members later, when a command is dispatched.
  CLORQReqDispatcher::HandlerMap Handlers() {
    CLORQReqDispatcher::HandlerMap handlers;
    handlers[0x1002] = [this](INNER_ONLINE_USER_RESOURCE* user, std::string_view payload, std::size_t units,
                              std::unique_ptr<CMD_RESULT>& result, std::unique_ptr<INNER_USERLOG>& userLog) {
      ++loginCalls;
      if (payload == "refused") {
        // A refusal leaves the user object untouched and gives a status whose low half is not
        // zero.
        MakeStatusResult(0x1012, 0x10001, result);
        MakeUserLogRecord(0x1012, 0x10001, nullptr, userLog);
        return;
      }
      AcceptLogin(user, payload, units, result, userLog);
    };
    auto noteUser = [this](INNER_ONLINE_USER_RESOURCE* user, std::string_view, std::size_t,
                           std::unique_ptr<CMD_RESULT>& result, std::unique_ptr<INNER_USERLOG>&) {
      // The user is null when a command that needs no login runs on a connection without one.
      seenUsers.push_back(user ? user->oid : "(none)");
      MakeStatusResult(0, 0x10001, result);
    };
    handlers[0x1001] = noteUser;
    handlers[0x2005] = noteUser;
    // The message holds characters that are special in XML, so the response is well-formed only if
    // they are escaped.
    handlers[0x5006] = [](INNER_ONLINE_USER_RESOURCE*, std::string_view, std::size_t, std::unique_ptr<CMD_RESULT>&,
                          std::unique_ptr<INNER_USERLOG>&) { throw std::runtime_error("bad <id> & \"more\""); };
    // An int is not a std::exception, so the dispatcher can catch it only with a general handler
    // and has no message to report.
    handlers[0x5008] = [](INNER_ONLINE_USER_RESOURCE*, std::string_view, std::size_t, std::unique_ptr<CMD_RESULT>&,
                          std::unique_ptr<INNER_USERLOG>&) { throw 42; };
    return handlers;
  }
  // Runs the request on the test's own thread, so the reply is complete on return. The units
  // default to 0 whatever the payload is; the trace test passes the real count.
  std::string Call(std::int32_t id, std::string_view payload = "", std::size_t units = 0) {
    auto reply = std::make_shared<std::ostringstream>();
    dispatcher.Dispatch(*client, id, payload, units, reply);
    return reply->str();
  }

  int loginCalls = 0;
  std::vector<std::string> seenUsers;
  LatchedPoster poster;
  // Declared after the poster it refers to, and so destroyed before it.
  CLORQReqDispatcher dispatcher{Handlers(), poster};
  ref_ptr<CRemoteClient> client = MakeRef<CRemoteClient>("10.1.2.3", 4000, nullptr, std::weak_ptr<CClientSet>());
};

TEST_F(ReqDispatcherTest, EveryCommandOfTheVocabularyGetsAResponse) {
  // No handlers at all: whatever the command, the answer is a well-formed "no handler" response with stamps.
  CLORQReqDispatcher bare({}, poster);
  std::size_t answered = 0;
  for (const auto& [id, name] : CommandIdNames().Rows()) {
    auto reply = std::make_shared<std::ostringstream>();
    // 22 is the length of the request text. Commands that need a login also answer "no handler"
    // here, so the lookup of the handler comes before the login check.
    bare.Dispatch(*client, id, "<request version=\"1\"/>", 22, reply);
    Response response = Parse(reply->str());
    ASSERT_TRUE(response.parsed) << name;
    EXPECT_EQ(response.status, kNoHandler) << name;
    EXPECT_EQ(response.start.size(), 19u) << name;
    EXPECT_FALSE(response.end.empty()) << name;
    ++answered;
  }
  // Without this count an empty vocabulary would pass unnoticed. It has to be changed along with
  // the number of rows.
  EXPECT_EQ(answered, 125u);
}

TEST_F(ReqDispatcherTest, CommandsOtherThanVersionAndLoginNeedALogin) {
  EXPECT_EQ(Parse(Call(0x2005)).status, kNotLoggedIn);
  // The refusal comes before the handler, which therefore noted nothing.
  EXPECT_TRUE(seenUsers.empty());
  EXPECT_EQ(Parse(Call(0x1001)).status, kSuccess);
  EXPECT_EQ(seenUsers, std::vector<std::string>{"(none)"});  // the version handler runs without a user
}

TEST_F(ReqDispatcherTest, LoginMakesTheConnectionsUser) {
  Response login = Parse(Call(0x1002, "alice"));
  EXPECT_EQ(login.status, kSuccess);
  EXPECT_EQ(Parse(Call(0x2005)).status, kSuccess);
  ASSERT_EQ(seenUsers.size(), 1u);
  EXPECT_EQ(seenUsers[0], "ZEMB_CLIENT.alice");
  // The connection's user is shared state and is read under the client's lock.
  std::lock_guard lock(client->ClientLock());
  ASSERT_TRUE(client->User());
  EXPECT_EQ(client->User()->client, "10.1.2.3:4000");
  EXPECT_EQ(client->User()->type, 2);
  EXPECT_EQ(client->User()->time.size(), 19u);
}

TEST_F(ReqDispatcherTest, SecondLoginAnswersTheVersionWithoutTheHandler) {
  Call(0x1002, "alice");
  Response again = Parse(Call(0x1002, "bob"));
  EXPECT_EQ(again.status, kSuccess);
  EXPECT_EQ(again.version, "LORQ5.5");
  // The second login was answered without its handler, so the name "bob" had no effect and alice
  // remains the user.
  EXPECT_EQ(loginCalls, 1);
  std::lock_guard lock(client->ClientLock());
  EXPECT_EQ(client->User()->oid, "ZEMB_CLIENT.alice");
}

TEST_F(ReqDispatcherTest, RefusedLoginLeavesTheConnectionLoggedOut) {
  // The expected number is 0x10001 * 2^32 + 0x1012, the two codes the handler gave.
  EXPECT_EQ(Parse(Call(0x1002, "refused")).status, "281479271682066");
  EXPECT_EQ(Parse(Call(0x2005)).status, kNotLoggedIn);
}

TEST_F(ReqDispatcherTest, ExceptionsBecomeStatusMinusOne) {
  // The throwing commands need a login; without it they would be refused before their handlers
  // run.
  Call(0x1002, "alice");
  const std::string text = Call(0x5006);
  Response standard = Parse(text);
  ASSERT_TRUE(standard.parsed) << text;
  EXPECT_EQ(standard.status, kException);
  EXPECT_EQ(standard.errorinfo, "bad <id> & \"more\"");
  // The raw text is checked as well, because parsing has already undone the escapes.
  EXPECT_NE(text.find("<errorinfo>bad &lt;id&gt; &amp; &quot;more&quot;</errorinfo>"), std::string::npos);

  Response other = Parse(Call(0x5008));
  ASSERT_TRUE(other.parsed);
  EXPECT_EQ(other.status, kException);
  EXPECT_TRUE(other.errorinfo.empty());
}

TEST_F(ReqDispatcherTest, EndStampsCountTheRequests) {
  // The request number follows the last '.' of the end stamp. Both requests are refused for want
  // of a login and still count, and MakeRequestId draws on the same counter.
  auto number = [](const std::string& end) { return std::stoi(end.substr(end.rfind('.') + 1)); };
  const int first = number(Parse(Call(0x2005)).end);
  const int second = number(Parse(Call(0x2005)).end);
  EXPECT_EQ(second, first + 1);
  std::string id;
  dispatcher.MakeRequestId(id);
  EXPECT_EQ(number(id), second + 1);
}

TEST_F(ReqDispatcherTest, TraceCopiesShortRequestsButNeverCredentials) {
  auto log = std::make_shared<TraceLog>();
  SetDebugLog(log);
  // 128 and 129 characters sit on either side of the limit: the first text is copied into the
  // trace, the second leaves an empty line.
  const std::string shortText(128, 'a'), longText(129, 'b');
  Call(0x2005, shortText, shortText.size());
  Call(0x2005, longText, longText.size());
  // Six characters are well under the limit, so the text is missing because of the command and not
  // its length.
  Call(0x1002, "secret", 6);
  // The debug log is global, so it is detached before the traces are read and does not reach later
  // tests.
  SetDebugLog(nullptr);
  ASSERT_EQ(log->traces.size(), 3u);
  // What comes before ".0x" changes from request to request, so the comparison starts there.
  EXPECT_EQ(log->traces[0].substr(log->traces[0].find(".0x")), ".0x2005=COMMAND_QUERY_RESOURCE:\n" + shortText + "\n");
  EXPECT_EQ(log->traces[1].substr(log->traces[1].find(".0x")), ".0x2005=COMMAND_QUERY_RESOURCE:\n\n");
  EXPECT_EQ(log->traces[2].find("secret"), std::string::npos);
  EXPECT_NE(log->traces[2].find("=COMMAND_USER_LOGIN:"), std::string::npos);
}

TEST_F(ReqDispatcherTest, UnknownIdsAreTracedAsUnknown) {
  auto log = std::make_shared<TraceLog>();
  SetDebugLog(log);
  Call(-2);
  SetDebugLog(nullptr);
  ASSERT_EQ(log->traces.size(), 1u);
  // The negative 32-bit id is widened to 64 bits with its sign, which turns -2 into
  // 0xfffffffffffffffe.
  EXPECT_NE(log->traces[0].find(".0xfffffffffffffffe=COMMAND_UNKNOWN:\n"), std::string::npos);
}

// Requests over a loopback connection, with a login and the logout that its close reports.
TEST(ReqDispatcher, LoggedInConnectionReportsItsLogoutWhenItCloses) {
  LatchedPoster poster;
  CLORQReqDispatcher::HandlerMap handlers;
  handlers[0x1002] = AcceptLogin;
  handlers[0x2005] = [](INNER_ONLINE_USER_RESOURCE*, std::string_view, std::size_t, std::unique_ptr<CMD_RESULT>& result,
                        std::unique_ptr<INNER_USERLOG>&) { MakeStatusResult(0, 0x10001, result); };
  CLORQReqDispatcher dispatcher(std::move(handlers), poster);
  dispatcher.SetTaskHandler(std::make_shared<CTaskHandler>(dispatcher, 2));
  std::ostringstream log;
  ASSERT_TRUE(dispatcher.Listen("127.0.0.1", 0, log).Succeeded());
  {
    LoopbackClient client(dispatcher.ListeningPorts().at(0));
    // One write holds a query, a login and the same query again. The statuses in that order show
    // that the requests of one connection run in sequence and that the login takes effect before
    // the third.
    ASSERT_TRUE(client.SendAll(MakeTextRequest(0x2005, "<q/>") + MakeTextRequest(0x1002, "carol") +
                               MakeTextRequest(0x2005, "<q/>")));
    EXPECT_EQ(Parse(ReceiveRecord(client).Text()).status, kNotLoggedIn);
    EXPECT_EQ(Parse(ReceiveRecord(client).Text()).status, kSuccess);
    EXPECT_EQ(Parse(ReceiveRecord(client).Text()).status, kSuccess);
  }
  // The scope above closed the connection. The server notices this on its own side, so the message
  // has to be awaited.
  ASSERT_TRUE(poster.latch.WaitUntil([&] { return poster.messages.size() == 1; }));
  auto* logout = dynamic_cast<MSG_USER_LOGOUT*>(poster.messages[0].get());
  ASSERT_NE(logout, nullptr);
  EXPECT_EQ(logout->code, 0x10002);
  EXPECT_EQ(logout->userid, "ZEMB_CLIENT.carol");
  EXPECT_EQ(logout->username, "carol");
  // The client's port is chosen by the system, so only the start of the address is compared.
  EXPECT_EQ(logout->peeraddress.rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(logout->logouttime.size(), 19u);
  // Read without polling, so the connection must have left the set by the time its logout is
  // posted.
  EXPECT_EQ(dispatcher.ClientCount(), 0u);
  dispatcher.CNetServer::Stop();
}

TEST(ReqDispatcher, ConnectionThatNeverLoggedInLeavesSilently) {
  LatchedPoster poster;
  CLORQReqDispatcher dispatcher({}, poster);
  dispatcher.SetTaskHandler(std::make_shared<CTaskHandler>(dispatcher, 1));
  std::ostringstream log;
  ASSERT_TRUE(dispatcher.Listen("127.0.0.1", 0, log).Succeeded());
  {
    LoopbackClient client(dispatcher.ListeningPorts().at(0));
    ASSERT_TRUE(client.SendAll(MakeTextRequest(0x2005, "<q/>")));
    EXPECT_EQ(Parse(ReceiveRecord(client).Text()).status, kNoHandler);
  }
  // A silent departure gives no message to wait for, so the count is polled, for up to 12000 * 5
  // ms = 60 seconds.
  for (int i = 0; i < 12000 && dispatcher.ClientCount() != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(dispatcher.ClientCount(), 0u);
  // Posts may come from server threads, so the list is read under the latch's mutex.
  std::lock_guard lock(poster.latch.Mutex());
  EXPECT_TRUE(poster.messages.empty());
}

}  // namespace
