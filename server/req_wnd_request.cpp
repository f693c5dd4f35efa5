/*
 * Carries out a window request wall by wall: ExecWndRequest parses the text, OpenOnWall picks the
 * engine call by wall id, and the outcome goes into two records, a flat answer and a log with
 * status trees. The engine pointer is shared with SetWndRequestEngine under engineLock_.
 */
#include "server/req_wnd_request.h"

#include "core/window_results.h"
#include "server/req_dispatcher.h"
#include "server/req_xml.h"

namespace {
constexpr RESULT_PAIR kOk{0, result_module::kServer};
constexpr RESULT_PAIR kSomeFailed{1, result_module::kServer};
constexpr RESULT_PAIR kNoPreviewModule{0x1016, result_module::kServer};
constexpr RESULT_PAIR kUnknownWall{0x2011, result_module::kServer};
// A request text that is not a window request at all.
constexpr RESULT_PAIR kMalformedRequest{0x1012, result_module::kServer};

RESULT_PAIR OpenOnWall(IWndRequestEngine* engine, INNER_ONLINE_USER_RESOURCE* user, WALL_WND_REQUEST& request,
                       std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) {
  if (request.oid == kMultiDeviceWallId) {
    return engine ? engine->ExecMDeviceWndRequest(user, request.window, results) : kUnknownWall;
  }
  if (request.oid == kPreviewWallId) {
    if (engine && engine->IsPreviewModuleLoaded()) return engine->ExecPreviewWndRequest(user, request.window, results);
    // Each window gets its own failure entry, so the caller can still match results to the windows
    // it asked for.
    for (const auto& window : request.window) AppendWndStatusResult(window, kNoPreviewModule, results);
    return kNoPreviewModule;
  }
  // Counts as success with no window results, so it does not make the whole request fail.
  if (request.oid == kDvrWallId) return kOk;  // skipped
  if (engine) {
    // An empty optional means that the engine has no such wall, and the case falls through to the
    // unknown-wall status.
    if (auto status = engine->OpenWallWnds(request.oid, user, request.window, results)) return *status;
  }
  return kUnknownWall;
}
}  // namespace

void CLORQReqDispatcher::SetWndRequestEngine(std::shared_ptr<IWndRequestEngine> engine) {
  std::lock_guard lock(engineLock_);
  engine_ = std::move(engine);
}

void CLORQReqDispatcher::ExecWndRequest(INNER_ONLINE_USER_RESOURCE* user, std::string_view payload, std::size_t,
                                        std::unique_ptr<CMD_RESULT>& result, std::unique_ptr<INNER_USERLOG>& userLog) {
  result.reset();
  userLog.reset();
  std::vector<WALL_WND_REQUEST> requests;
  const bool parsed = ParseWndRequestXml("record", payload, requests);
  std::shared_ptr<IWndRequestEngine> engine;
  {
    std::lock_guard lock(engineLock_);
    // The copy keeps the engine alive and the lock free while windows open, even if another engine
    // is registered meanwhile.
    engine = engine_;
  }

  auto answer = std::make_unique<CMD_RESULT_DETAIL<WALL_WND_RESULTS>>();
  auto log = std::make_unique<WALLS_USERLOG>();
  // Position i means the same wall in the requests, the answer and the log.
  answer->detail.resize(requests.size());
  log->detail.resize(requests.size());
  bool anyFailed = false;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    auto& logged = log->detail[i];
    auto& replied = answer->detail[i];
    logged.oid = requests[i].oid;
    logged.status = OpenOnWall(engine.get(), user, requests[i], logged.window);
    replied.oid = logged.oid;
    replied.status = logged.status;
    for (const auto& tree : logged.window) {
      // One failed window overrides the wall's own status, even a more specific one: a wall
      // returning 0x1016 with a failed window ends as 1. Its own code survives only if no listed
      // window failed.
      if (tree.status.code != 0) logged.status = replied.status = kSomeFailed;
      WND_OPRESULT_INDEX copy;
      copy.status = tree.status;
      copy.handle = tree.handle;
      copy.index = tree.index;
      replied.window.push_back(copy);
    }
    if (logged.status.code != 0) anyFailed = true;
  }
  // A malformed text leaves the request list empty, so the loop did nothing. A well-formed text
  // naming no walls is answered as success.
  const RESULT_PAIR overall = !parsed ? kMalformedRequest : anyFailed ? kSomeFailed : kOk;
  answer->status = overall;
  log->result = overall;
  result = std::move(answer);
  userLog = std::move(log);
  if (engine) engine->TakeSnapshot();
}
