#pragma once
// In-process messages: heap objects of one small class family, each owned by exactly one holder at a time
// (its builder, an operation's message list, the broadcaster, then the operator window), which deletes it
// when it does not hand it on.
#include <cstdint>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/lorq_resource.h"
#include "core/window_records.h"

struct VMSG {
  virtual ~VMSG() = default;
  std::int32_t code = 0;
};

using VMSG_PTR = std::unique_ptr<VMSG>;
// An operation's messages in order. Clearing or destroying the list deletes every message it still holds;
// an entry whose message was taken over holds null.
using VMSG_LIST = std::list<VMSG_PTR>;

// The codes of the messages this system builds or forwards.
namespace msgcode {
inline constexpr std::int32_t MESSAGE_USER_LOGOUT = 0x10002;
inline constexpr std::int32_t MESSAGE_ADD_RESOURCE = 0x10101;
inline constexpr std::int32_t MESSAGE_MODIFY_RESOURCE = 0x10102;
inline constexpr std::int32_t MESSAGE_DELETE_RESOURCE = 0x10103;
inline constexpr std::int32_t MESSAGE_MOVE_RESOURCE = 0x10104;
inline constexpr std::int32_t MESSAGE_OPEN_WINDOW = 0x10201;
inline constexpr std::int32_t MESSAGE_MOVE_WINDOW = 0x10202;
inline constexpr std::int32_t MESSAGE_CLOSE_WINDOW = 0x10203;
inline constexpr std::int32_t MESSAGE_CHANGE_WINDOW_STYLE = 0x10204;
inline constexpr std::int32_t MESSAGE_REPLACED_WINDOW = 0x10206;
inline constexpr std::int32_t MESSAGE_CLEAR_WINDOW = 0x10207;
inline constexpr std::int32_t MESSAGE_AUDIOVOLUME_CHANGED = 0x10304;
inline constexpr std::int32_t MESSAGE_DEVICE_WARN = 0x10901;
inline constexpr std::int32_t MESSAGE_DEVICE_EVENT = 0x10902;
inline constexpr std::int32_t MESSAGE_DISPLAY_DEVICE_ONLINE = 0x10904;   // a processor's display came online
inline constexpr std::int32_t MESSAGE_DISPLAY_DEVICE_OFFLINE = 0x10905;  // and went offline
inline constexpr std::int32_t MESSAGE_WARNCOUNT_OVERFLOW = 0x10906;
}  // namespace msgcode

// Resources added (0x10101) or modified (0x10102).
struct MSG_RESOURCE : VMSG {
  std::shared_ptr<LORQ_RESOURCE> resource;
  std::string group;  // OID of the resource's parent group
  std::string user;   // OID of the user who added it; empty for changes and deletions
};
// Resources deleted (0x10103); group is the group read from the store before the deletion.
struct MSG_RESOURCE_DELETE : MSG_RESOURCE {};

struct MSG_USER_LOGIN : VMSG {
  std::string userid;
  std::string username;
  std::string logintime;
  std::string peeraddress;  // address ":" port
};
// A user logged out (0x10002).
struct MSG_USER_LOGOUT : MSG_USER_LOGIN {
  std::string logouttime;  // UTC time text
  std::int32_t reason = 0;
};

// Too many warnings (0x10906).
struct MSG_WARNCOUNTOVERFLOW : VMSG {};

// Window messages: wall is the OID of the wall's resource.
struct MSG_WND : VMSG {
  std::string wall;
  std::int32_t handle = 0;
};
// A window opened (0x10201): window is a copy of it.
struct MSG_OPEN_WND : VMSG {
  std::string wall;
  std::shared_ptr<LORQ_WINDOW> window;
};
// A window replaced by another that keeps its id (0x10206).
struct MSG_REPLACED_WND : MSG_OPEN_WND {
  std::string reqtext;
};
// A window moved (0x10202): its new rectangle and its routes as reported.
struct MSG_MOVE_WND : MSG_WND {
  WND_RECT wndrect;
  SPATH_ROAD_LIST spathroad;
};
// A window closed (0x10203).
struct MSG_CLOSE_WND : MSG_WND {
  std::string groupid;
  std::int32_t type = 0;
};
// A processor reported a new style for a window (0x10204).
struct MSG_CHANGE_WND_STYLE : MSG_WND {
  std::int32_t style = 0;
  std::int32_t mask = 0;
};
// A processor reported a new audio volume for a window (0x10304).
struct MSG_AUDIO_VOLUME_CHANGED : MSG_WND {
  std::uint16_t volume = 0;
};
// A wall cleared (0x10207): kinds are the window kinds whose devices were cleared as a whole.
struct MSG_CLEAR_WND : VMSG {
  std::string wall;
  std::set<std::int32_t> kinds;
};

// A processor's display came online (0x10904) or went offline (0x10905); cells are the wall cells it covers.
struct DISPLAY_DEVICE_ON_OFFLINE_MSG : VMSG {
  std::string device;
  std::string MsgTimeText;
  std::vector<GRID_POINT> cells;
};

// Where the operator window's forwarding step sends a message: resource codes to the main frame, the five
// window codes to the wall view when the message is of its code's class, everything else nowhere (the
// holder deletes it).
enum class ServerMessageTarget { kNone, kMainFrame, kWallView };
ServerMessageTarget ForwardTargetOf(const VMSG& message);

// The operator window's forwarding step, called on the broadcaster's thread with each message in turn.
// It takes the message (leaving the pointer empty) when it hands it on; whatever it leaves is deleted.
class IServerMessageSink {
 public:
  virtual ~IServerMessageSink() = default;
  virtual void OnServerMessage(VMSG_PTR& message) = 0;
};
