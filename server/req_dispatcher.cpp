/*
 * Answers client requests through the handler map: Dispatch finds the handler, applies the login
 * rule, turns exceptions into results and writes the stamped response into the reply. The
 * logged-in user hangs on the client object; it is read and replaced under that client's lock,
 * which is released before a handler runs. RemoveClient uses the same record to post a logout
 * message. Init must run before the match-mode option exists, and Stop ends the broadcaster's
 * thread and both servers.
 */
#include "server/req_dispatcher.h"

#include <charconv>

#include "core/sys_opt_mgr.h"
#include "core/time_utils.h"
#include "core/vocabularies.h"
#include "platform/debug_output.h"
#include "server/debug_log.h"
#include "server/messages.h"
#include "server/msg_broadcaster.h"
#include "server/net_addresses.h"

namespace {
constexpr std::uint32_t kServer = result_module::kServer;
constexpr std::uint32_t kNoHandler = 0x1005;
constexpr std::uint32_t kNotLoggedIn = 0x1011;
constexpr std::int32_t kKeepLife = 1;         // COMMAND_KEEP_LIFE
constexpr std::int32_t kGetVersion = 0x1001;  // COMMAND_GET_LORQ_VERSION
constexpr std::int32_t kUserLogin = 0x1002;   // COMMAND_USER_LOGIN

// Requests whose text may carry a password: the login, and resource additions and changes (user
// records). Their text never goes into the trace.
bool CarriesCredentials(std::int32_t commandId) {
  return commandId == kUserLogin || commandId == 0x2006 || commandId == 0x2007;
}

// A record with an empty oid counts as not logged in, so a login handler that reports success must
// also have filled in the oid.
bool IsLoggedIn(const std::shared_ptr<INNER_ONLINE_USER_RESOURCE>& user) { return user && !user->oid.empty(); }

std::string LowerHex(std::uint64_t value) {
  // A 64-bit value has at most 16 hex digits, so the conversion cannot run out of room. Dispatch
  // widens the id with its sign: 0x1002 gives "1002", while -1 gives sixteen f's.
  char digits[17];
  auto end = std::to_chars(digits, digits + sizeof digits, value, 16).ptr;
  return std::string(digits, end);
}
}  // namespace

void MakeStatusResult(std::uint32_t code, std::uint32_t module, std::unique_ptr<CMD_RESULT>& result) {
  auto made = std::make_unique<CMD_RESULT_NOT_SERIALIZE>();
  made->status = {code, module};
  result = std::move(made);
}

void MakeErrorResult(std::unique_ptr<CMD_RESULT>& result, const char* text) {
  auto made = std::make_unique<CMD_RESULT_NOT_SERIALIZE>();
  made->status = {kResultAllBits, kServer};
  if (text) made->body << "<errorinfo>" << XmlEscape(text) << "</errorinfo>";
  result = std::move(made);
}

void MakeUserLogRecord(std::uint32_t code, std::uint32_t module, const std::shared_ptr<std::ostringstream>& reply,
                       std::unique_ptr<INNER_USERLOG>& record) {
  auto made = std::make_unique<REPLY_USERLOG>();
  made->result = {code, module};
  // The stream is shared, not copied. Dispatch makes this record before the response is written,
  // so the detail is whatever the stream holds when the record itself is written out.
  made->detail = reply;
  record = std::move(made);
}

CLORQReqDispatcher::CLORQReqDispatcher(HandlerMap handlers, IMsgPoster& poster)
    : handlers_(std::move(handlers)), poster_(poster), userLogManager_(std::make_unique<CUserLogManager>()) {}

CLORQReqDispatcher::~CLORQReqDispatcher() {
  // The command server's tasks call this object: they end before it goes.
  CNetServer::Stop();
}

void CLORQReqDispatcher::Dispatch(CRemoteClient& client, std::int32_t commandId, std::string_view payload,
                                  std::size_t payloadUnits, const std::shared_ptr<std::ostringstream>& reply) {
  std::shared_ptr<CDebugLog> log = GetDebugLog();
  std::unique_ptr<std::ostringstream> trace;
  if (log && log->IsEnabled()) {
    trace = std::make_unique<std::ostringstream>();
    *trace << "\n" << ++traceCounter_ << ".0x" << LowerHex(static_cast<std::uint64_t>(std::int64_t{commandId}))
           << "=" << CommandIdNames().Text(commandId) << ":\n";
    if (payloadUnits <= kTracedPayloadUnits && !CarriesCredentials(commandId)) *trace << payload;
  }

  auto start = std::make_shared<std::string>(GetUtcTimeText());
  // Filled in only after the handler has ended; the result receives the pointer below.
  auto end = std::make_shared<std::string>();
  std::unique_ptr<CMD_RESULT> result;
  std::unique_ptr<INNER_USERLOG> userLog;
  try {
    auto handler = handlers_.find(commandId);
    if (handler == handlers_.end()) {
      MakeStatusResult(kNoHandler, kServer, result);
      MakeUserLogRecord(kNoHandler, kServer, reply, userLog);
    } else if (commandId == kKeepLife || commandId == kGetVersion) {
      handler->second(nullptr, payload, payloadUnits, result, userLog);
    } else if (commandId == kUserLogin) {
      bool loggedIn;
      {
        std::lock_guard lock(client.ClientLock());
        loggedIn = IsLoggedIn(client.User());
      }
      if (loggedIn) {
        // A repeated login does not reach the handler: it is answered with status 0 and the
        // version, and the stored user keeps its first login time.
        userLog = std::make_unique<INNER_USERLOG>();
        userLog->result = {0, kServer};
        auto info = std::make_unique<CMD_RESULT_DETAIL<LORQ_INFO>>();
        info->status = {0, kServer};
        info->detail.version = kLorqVersion;
        result = std::move(info);
      } else {
        // The handler works on a record that no other thread can reach yet; it is put on the
        // client only after success, so a failed login leaves the client's user as it was.
        auto user = std::make_shared<INNER_ONLINE_USER_RESOURCE>(reinterpret_cast<std::uintptr_t>(&client));
        user->type = 2;
        user->client = client.PeerText();
        user->address = client.Context() ? client.Context()->GetLocalAddress() : std::string();
        user->time = GetUtcTimeText();
        handler->second(user.get(), payload, payloadUnits, result, userLog);
        // Success is judged by the user-log record, not by the result: a handler that leaves
        // userLog empty does not log the client in.
        if (userLog && userLog->result.code == 0) {
          std::lock_guard lock(client.ClientLock());
          client.User() = user;
        }
      }
    } else {
      std::shared_ptr<INNER_ONLINE_USER_RESOURCE> user;
      {
        std::lock_guard lock(client.ClientLock());
        // Copying the shared pointer keeps the user record alive while the handler runs without
        // the lock, even if the client's user is replaced meanwhile.
        user = client.User();
      }
      if (IsLoggedIn(user)) {
        handler->second(user.get(), payload, payloadUnits, result, userLog);
      } else {
        MakeStatusResult(kNotLoggedIn, kServer, result);
        MakeUserLogRecord(kNotLoggedIn, kServer, reply, userLog);
      }
    }
  } catch (const std::exception& error) {
    // Whatever the handler had already put into the result or the log record is replaced, so a
    // throw halfway never leaves a partial answer.
    MakeErrorResult(result, error.what());
    MakeUserLogRecord(kResultAllBits, kServer, reply, userLog);
    platform::DebugOutput(error.what());
  } catch (...) {
    MakeStatusResult(kResultAllBits, kServer, result);
    MakeUserLogRecord(kResultAllBits, kServer, reply, userLog);
    platform::DebugOutput("\nDispatch exception......");
  }

  // Taken even when there is no result, so the sequence number counts every request that gets
  // here. Without a result nothing is added to the reply.
  MakeRequestId(*end);
  if (result) {
    result->start = start;
    result->end = end;
    result->WriteXml(*reply);
  }
  // A trace exists only if the log did, so the pointer needs no second test; the log may have been
  // switched off while the handler ran, so that is asked again.
  if (trace && log->IsEnabled()) {
    *trace << "\n";
    log->LogWideStream(trace);
  }
}

void CLORQReqDispatcher::MakeRequestId(std::string& text) {
  std::lock_guard lock(sequenceLock_);
  // Time and number are taken under one lock, so requests ending at the same moment still get
  // different stamps, and numbers follow the order of the time readings. The third request's stamp
  // ends in ".2".
  text = GetUtcTimeText() + "." + std::to_string(sequence_);
  ++sequence_;
}

void CLORQReqDispatcher::RemoveClient(CRemoteClient* client) {
  // Only a caller that gets the client back goes on to post the logout; the reference held here
  // also spans the reading of its user below.
  ref_ptr<CRemoteClient> taken = TakeClient(client);
  if (!taken) return;
  std::shared_ptr<INNER_ONLINE_USER_RESOURCE> user;
  {
    std::lock_guard lock(client->ClientLock());
    user = client->User();
  }
  if (!IsLoggedIn(user)) return;
  auto logout = std::make_unique<MSG_USER_LOGOUT>();
  logout->code = msgcode::MESSAGE_USER_LOGOUT;
  logout->userid = user->oid;
  logout->username = user->name;
  // Dispatch set this time, and the peer text in user->client, just before it called the login
  // handler.
  logout->logintime = user->time;
  logout->peeraddress = user->client;
  logout->logouttime = GetUtcTimeText();
  logout->reason = 0;
  VMSG_PTR message = std::move(logout);
  poster_.PostMsg(message);
}

RESULT_PAIR CLORQReqDispatcher::Init() {
  CLORQMsgBroadcaster::Instance().Start();
  matchMode_ = std::make_shared<CResMatchMode>();
  CSysOptMgr::Instance().AddSysOpt(matchMode_);
  return {0, kServer};
}

RESULT_PAIR CLORQReqDispatcher::Stop() {
  CLORQMsgBroadcaster& broadcaster = CLORQMsgBroadcaster::Instance();
  broadcaster.Stop();
  // The cast picks the broadcaster's CNetServer part: the call above ends its thread, this one the
  // notification server.
  static_cast<CNetServer&>(broadcaster).Stop();
  // The command server goes too: nothing of it should outlive the shut-down.
  CNetServer::Stop();
  return {0, kServer};
}

void CLORQReqDispatcher::StartServers() {
  // A multimap, so that one host can be listed with several ports.
  std::multimap<std::string, int> addresses;
  ReadServerAddresses(addresses);
  auto log = std::make_unique<std::ostringstream>();
  for (const auto& [host, port] : addresses) ListenPair(host, port, *log);
  if (auto debugLog = GetDebugLog()) debugLog->LogStream(log);
}

void CLORQReqDispatcher::ListenPair(const std::string& host, int port, std::ostream& log) {
  CNetServer::Listen(host, port, log);
  // A configured port 5000 takes 5001 as well, so two ports configured for the same host must not
  // be neighbours.
  static_cast<CNetServer&>(CLORQMsgBroadcaster::Instance()).Listen(host, port + 1, log);
}
