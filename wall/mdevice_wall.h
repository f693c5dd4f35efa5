#pragma once
// The multi-device wall: windows without a rectangle of display units of their own, each a route from a
// source to an input of a multi-device (a decoder, an audio output), opened by occupying the route, switching
// the matrices on the way and, where the route passes a display processor, a processor window. A window
// holding the input a new window wants is displaced when the requesting user's level allows it.
//
// Locks: the signal-path finder's critical section, then this wall's window list (writer for the whole
// opening, device calls included).
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/window_results.h"
#include "devctrl/board_manager.h"
#include "wall/wall.h"
#include "wall/wall_wnd_mgr.h"

class CMultiWall;
class CProSdkMsg;
struct NEW_LORQ_WINDOW_SCOPED;
struct INNER_ONLINE_USER_RESOURCE;

class CMDeviceWall : public IDeviceWndCloser {
 public:
  explicit CMDeviceWall(CMultiWall& manager);
  CMDeviceWall(const CMDeviceWall&) = delete;
  CMDeviceWall& operator=(const CMDeviceWall&) = delete;

  CWallWndMgr& WndMgr() { return wndMgr_; }
  // Registers the wall's deletion observers (multi-devices, display units, processors), once. Always
  // {0, 0x10001}.
  RESULT_PAIR Init();
  // The wall's name in its messages and device steps: always empty.
  const std::string& Name() const { return wndMgr_.Name(); }

  // The request entry's operation for the empty wall id: the finder's critical section, then OpenWnds.
  RESULT_PAIR ExecWndRequest(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                             WND_RESULT_LIST& results);
  // Opens the requested windows (kind 5 only); the windows whose ids are in replaced make way for them.
  // One result per request; results of displaced windows go to closed. {1, 0x10001} when any request
  // failed, was left or its window failed on its devices. The caller holds the finder's critical section.
  RESULT_PAIR OpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, WND_ID_SET& replaced,
                       WND_RESULT_LIST& results, WND_RESULT_LIST& closed);
  // OpenWnds for the local operator with nothing to replace; the new windows' results are not kept. The
  // caller holds the finder's critical section.
  RESULT_PAIR OpenWndsAsLocalUser(WND_REQUEST_LIST& requests, WND_RESULT_LIST& closed);
  // Closes the windows of the scopes (already off the list): their routes and what they hold on their
  // devices are given back, their processor windows set to state 3, and their closes announced. The scopes
  // keep their windows.
  void CloseWnds(SCOPE_LIST& scopes);
  // Deletion observer: closes the windows whose routes use a deleted device.
  void OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources);
  // Closes the windows a road of which ends at or passes a device of one of the names (an OID's part after
  // its first "|" counts too, without case).
  void CloseDeviceWnds(const std::set<std::string>& names) override;

  // Whether no window of this wall has a road that starts at, ends at or passes the device (read lock).
  bool IsDeviceFree(const std::string& device);

  // Processor reports, after the ordinary walls have had them.
  // A device is back on a channel (slot 10: any): windows routed to it on that channel get it back.
  void OnProEvent(const std::string& processor, const CProSdkMsg& message);
  // The device the event names is lost: windows left without a device are closed and opened again.
  void OnProDeviceEvent(const CProSdkMsg& message);
  // The same for the reporting device itself.
  void OnProDeviceNameEvent(const std::string& device);
  // The reporting device is back: windows routed to or through it get it back.
  void OnProDeviceNameRestored(const std::string& device);

 private:
  struct Lists;
  void PrepareOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, WND_ID_SET& replaced,
                       Lists& lists, WND_RESULT_LIST& results, bool& failed);
  // The steps of one request's preparation: a request of another kind or without routes is refused; its
  // targets are derived when missing (one device, one input); then the window that holds the wanted input
  // is displaced, unless its owner outranks the user, and the routes are searched again without it.
  enum class Preparation { kPrepared, kNoRoute, kOutranked };
  static RESULT_PAIR RequestRefusal(const INNER_CREATE_WND_PARAM& request);
  RESULT_PAIR DeriveRequestTargets(INNER_CREATE_WND_PARAM& request);
  Preparation PrepareRequest(const INNER_ONLINE_USER_RESOURCE* user, INNER_CREATE_WND_PARAM& request,
                             WND_ID_SET& replaced, NEW_LORQ_WINDOW_SCOPED& scope, Lists& lists);
  // The window holding the input the new window's first route ends on (found) or the request names; without
  // a found route or a named input, the first window using the requested device.
  WND_OWNER_LIST::iterator FindOccupant(const INNER_CREATE_WND_PARAM& request, const INNER_LORQ_WINDOW& window,
                                        bool found);
  // After a failed search: a window being replaced leaves (dropped), any other takes its place and routes back.
  void KeepOrDropOccupant(std::unique_ptr<INNER_LORQ_WINDOW_SCOPED> occupant, WND_OWNER_LIST::iterator slot,
                          WND_ID_SET& replaced, Lists& lists);
  void PreemptWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, WND_ID_SET& replaced,
                   Lists& lists, WND_RESULT_LIST& results, WND_RESULT_LIST& closed, bool& failed);
  // {1, 0x10001} when a new window failed on its devices.
  RESULT_PAIR ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, Lists& lists, WND_RESULT_LIST& results,
                           WND_RESULT_LIST& closed);
  void OpenWndOnProcessors(INNER_LORQ_WINDOW_SCOPED& scope);
  // For the processors whose windows sit on one display cell: the window takes the cell of the display the
  // value names (slot in bits 16-23, channel in bits 8-15). False for other processors.
  bool PlaceWndOnDisplayCell(std::int32_t display, const SPATH_ROUTING& processor, WND_RECT& rect) const;
  // Closes windows that lost their last device and opens them again with their identifiers.
  void ReopenWnds(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows);
  void DetachAndReopen(const std::string& device);
  // Takes the windows that match off the list into close scopes; the caller holds the list's writer lock.
  void TakeWnds(const std::function<bool(const INNER_LORQ_WINDOW&)>& match, SCOPE_LIST& scopes);
  // The route search of one request into the window's roads.
  RESULT_PAIR SearchRoutes(const INNER_CREATE_WND_PARAM& request, INNER_LORQ_WINDOW& window);

  CMultiWall& manager_;
  CWallWndMgr wndMgr_;
  std::once_flag observersRegistered_;
};
