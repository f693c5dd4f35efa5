#pragma once
// What the window request entry (CLORQReqDispatcher::ExecWndRequest) needs of the window engine, which owns
// the walls and registers its side with the dispatcher; until it does, every wall is unknown and the
// preview wall has no module.
#include <optional>
#include <string>
#include <vector>

#include "core/result_pair.h"
#include "core/user_records.h"
#include "core/window_requests.h"

// Wall ids with a meaning of their own.
inline constexpr const char* kMultiDeviceWallId = "";
inline constexpr const char* kPreviewWallId = "PREVIEW_ID";
inline constexpr const char* kDvrWallId = "DVR_WALL_ID";

class IWndRequestEngine {
 public:
  virtual ~IWndRequestEngine() = default;
  // Opens the windows on the multi-device wall, appending one result per window; the wall's status.
  virtual RESULT_PAIR ExecMDeviceWndRequest(INNER_ONLINE_USER_RESOURCE* user,
                                            std::vector<INNER_CREATE_WND_PARAM>& windows,
                                            std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) = 0;
  virtual bool IsPreviewModuleLoaded() = 0;
  // Opens the windows on the preview wall (its module loaded); the wall's status.
  virtual RESULT_PAIR ExecPreviewWndRequest(INNER_ONLINE_USER_RESOURCE* user,
                                            std::vector<INNER_CREATE_WND_PARAM>& windows,
                                            std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) = 0;
  // Opens the windows on the ordinary wall of that OID; nothing when no engine owns such a wall.
  virtual std::optional<RESULT_PAIR> OpenWallWnds(const std::string& wallId, INNER_ONLINE_USER_RESOURCE* user,
                                                  std::vector<INNER_CREATE_WND_PARAM>& windows,
                                                  std::vector<WND_OPRESULT_WINDOW_STATUSTREE>& results) = 0;
  // Called once at the end of every request.
  virtual void TakeSnapshot() {}
};
