#pragma once
// The request dispatcher: owns the command server and answers one request per call: looks the command up
// in its handler map, enforces the login rule, turns the handler's outcome or any exception into a result,
// stamps it and writes the response document. It also starts and stops the broadcaster's thread as a step
// of server initialisation and shut-down. In this system the handler map is empty and the servers are
// never started, so only Init and Stop run.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

#include "core/builtin_options.h"
#include "core/singleton.h"
#include "core/user_records.h"
#include "server/msg_poster.h"
#include "server/net_server.h"
#include "server/req_result.h"
#include "server/req_wnd_request.h"
#include "server/server_component.h"
#include "server/user_log.h"

class CLORQReqDispatcher : public CNetServer,
                           public CSingleton<CLORQReqDispatcher>,
                           public IRequestDispatcher,
                           public IServerComponent {
 public:
  // A command handler: the user on whose behalf it runs (null for the commands that need no login), the
  // request text, its length in UTF-16 code units, and the places for the result and the user-log record.
  using Handler = std::function<void(INNER_ONLINE_USER_RESOURCE* user, std::string_view payload,
                                     std::size_t payloadUnits, std::unique_ptr<CMD_RESULT>& result,
                                     std::unique_ptr<INNER_USERLOG>& userLog)>;
  using HandlerMap = std::map<std::int32_t, Handler>;

  // The process uses Instance() (no handlers; logouts go to the broadcaster); tests build their own.
  explicit CLORQReqDispatcher(HandlerMap handlers = {}, IMsgPoster& poster = BroadcasterPoster());
  ~CLORQReqDispatcher() override;

  void Dispatch(CRemoteClient& client, std::int32_t commandId, std::string_view payload, std::size_t payloadUnits,
                const std::shared_ptr<std::ostringstream>& reply) override;
  void RemoveClient(CRemoteClient* client) override;

  // Server initialisation: starts the broadcaster's thread and registers "Resource-Match-Mode".
  RESULT_PAIR Init() override;
  // Server shut-down: stops the broadcaster's thread and both servers.
  RESULT_PAIR Stop();
  void Uninit() override { Stop(); }

  // The end stamp: UTC time text, "." and the request's sequence number (0 for the first).
  void MakeRequestId(std::string& text);

  // Listens with the command server on every configured address and with the notification server on the
  // port after it; the outcome goes to the debug log.
  void StartServers();
  void ListenPair(const std::string& host, int port, std::ostream& log);

  std::shared_ptr<CResMatchMode> MatchModeOption() const { return matchMode_; }

  // Opens windows on the walls of a request text ("record" holding one "item" per wall with its "window"
  // requests), on behalf of user. The result answers one status per wall and one per window; a text that
  // is not such a request gets {0x1012, 0x10001}. It has the form of a handler but is not one: its only
  // caller is the client-platform link.
  void ExecWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::string_view payload, std::size_t payloadUnits,
                      std::unique_ptr<CMD_RESULT>& result, std::unique_ptr<INNER_USERLOG>& userLog);
  // The window engine's side of window requests; none until the engine registers it.
  void SetWndRequestEngine(std::shared_ptr<IWndRequestEngine> engine);

 private:
  const HandlerMap handlers_;  // fixed at construction, read without a lock
  IMsgPoster& poster_;
  std::mutex sequenceLock_;
  std::int32_t sequence_ = 0;
  std::atomic<std::int32_t> traceCounter_{0};
  std::unique_ptr<CUserLogManager> userLogManager_;
  std::shared_ptr<CResMatchMode> matchMode_;
  std::mutex engineLock_;
  std::shared_ptr<IWndRequestEngine> engine_;
};

// Result builders: each replaces what the place held.
void MakeStatusResult(std::uint32_t code, std::uint32_t module, std::unique_ptr<CMD_RESULT>& result);
// Status {-1, 0x10001}; with a text, the body "<errorinfo>" + the text, escaped + "</errorinfo>".
void MakeErrorResult(std::unique_ptr<CMD_RESULT>& result, const char* text);
void MakeUserLogRecord(std::uint32_t code, std::uint32_t module, const std::shared_ptr<std::ostringstream>& reply,
                       std::unique_ptr<INNER_USERLOG>& record);

inline constexpr const char* kLorqVersion = "LORQ5.5";
// Longest request (UTF-16 code units) that the trace copies into the debug log.
inline constexpr std::size_t kTracedPayloadUnits = 128;
