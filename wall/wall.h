#pragma once
// A wall engine: the server-side model of one video wall. It holds the wall's record and display-device
// tables (as one layout that InitLocked replaces whole), the list of windows open on the wall, and places
// windows on the wall's devices.
//
// Locks, in the order they are taken: the engine's lock (window operations hold it shared, InitLocked as
// writer), the wall manager's window-operation lock, this wall's window list (writer for changes), the
// other walls' window lists, the preview and multi-device walls' included (read, one at a time), the
// signal-path finder's critical section, then the locks of the device layer, a window's own lock and the
// identifier pools. The wall manager's map is never locked by a window operation: it reads a snapshot; its
// device index is locked last, for one look-up or change and nothing else.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/scene_records.h"
#include "core/wall_records.h"
#include "server/messages.h"
#include "wall/device_controller_mgr.h"
#include "wall/wall_layout.h"
#include "wall/wall_wnd_mgr.h"
#include "core/window_results.h"

class CMultiWall;
class CProSdkMsg;
class CProOpenWndMsg;
struct INNER_ONLINE_USER_RESOURCE;
struct INNER_LORQ_WINDOW_SCOPED;
struct OpenLists;
struct OpenWndState;
struct MovedWndParams;
using SCOPE_LIST = std::vector<std::unique_ptr<INNER_LORQ_WINDOW_SCOPED>>;
using WND_REQUEST_LIST = std::vector<INNER_CREATE_WND_PARAM>;
using WND_REQUEST_REFS = std::vector<INNER_CREATE_WND_PARAM*>;

class CWall {
 public:
  // An engine without a wall record or devices until InitLocked.
  explicit CWall(CMultiWall& manager);
  // Frees the routes of the windows still open (no device command), empties the list and removes the
  // wall from the display-unit library, unless a newer engine has taken over the wall's OID.
  ~CWall();
  CWall(const CWall&) = delete;
  CWall& operator=(const CWall&) = delete;

  std::shared_mutex& Lock() { return lock_; }
  CMultiWall& Manager() const { return manager_; }
  CWallWndMgr& WndMgr() { return wndMgr_; }

  // The current record and tables; one snapshot serves a whole operation.
  std::shared_ptr<const WallLayout> Layout() const { return layout_.load(); }
  std::shared_ptr<const WALL_RESOURCE> WallResource() const { return Layout()->wall; }
  std::string GetWallId() const;

  std::shared_ptr<const BASE_CUBE_RESOURCE> GetUnitResource(const std::string& name) const;
  std::shared_ptr<const PROCESSOR_RESOURCE> GetProcessorResource(const std::string& name) const;
  std::shared_ptr<const BASE_DEVICE_RESOURCE> GetDeviceResource(const std::string& name) const;
  // True when the wall has that processor device; flag then tells whether its model is of the family
  // whose windows are moved output by output.
  bool FindProcessorModelFlag(const std::string& name, bool& flag) const;
  bool IsYuvoModelProcessor(const std::string& name) const;

  // Placement on the current layout (the options come from the wall manager).
  void ClampWndRect(WND_RECT& rect) const;
  RESULT_PAIR PlaceWnd(bool appFlag, std::int32_t kind, WND_RECT& rect, std::set<std::string>& covered,
                       bool* displayWise = nullptr) const;
  // Whether the first road's source is a multi-application signal ("@APP@M-APP").
  bool IsMultiAppSignal(const SPATH_ROAD_LIST& roads) const;

  // The window list's writer lock, taken after the wall manager's window-operation lock. Every change
  // of a window list goes through one of these.
  struct WndChangeLock {
    std::unique_lock<std::recursive_mutex> operation;
    std::unique_lock<CWallWndMgr> list;
  };
  WndChangeLock LockOperationAndWnds();

  // ---- closing ----
  // Closes the windows named by id, group or scene; all three sets empty clears the wall. {1, 0x10001}
  // when a named window was not closed or a window's devices failed (it then stays on the wall).
  RESULT_PAIR CloseWnds(const std::set<std::string>& groups, const std::set<std::string>& scenes, WND_ID_SET ids,
                        WND_RESULT_LIST& results);
  // Clears the wall on all its devices and closes every unit and processor window on it; posts one clear
  // message. The caller holds the engine's lock.
  RESULT_PAIR ClearWall(WND_RESULT_LIST& results);
  // Closes every window whose routes start at, end at or pass one of the devices (deleted resources).
  void CloseDeviceWnds(const LORQ_RESOURCE_LIST& devices);
  // Adds the matrices (and decollators) that those windows' roads pass, closing nothing. The caller holds the
  // engine's lock shared.
  void CollectDeviceWndMatrices(const LORQ_RESOURCE_LIST& devices, DEVICE_SWITCH_MAP& out);

  // ---- opening ----
  // Opens the requested windows for the user (null: no owner). Results, one per request, go to results.
  RESULT_PAIR OpenWnds(WND_REQUEST_LIST& requests, const INNER_ONLINE_USER_RESOURCE* user, WND_RESULT_LIST& results);
  // What an opening is for: new windows (a drop, a scene), or the signals dropped on open windows, which
  // fill free cells of split windows, re-route by the replacement's rules and make no room.
  enum class OpenPurpose { kOpen, kReplace };
  // The same, closing or re-routing the windows whose ids are replaceable; results of windows closed on
  // the way go to discard.
  RESULT_PAIR OpenWndsLocked(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                             WND_ID_SET& replaceable, WND_RESULT_LIST& results, WND_RESULT_LIST& discard,
                             bool showAll, OpenPurpose purpose = OpenPurpose::kOpen);

  // ---- replacing (wall_replace.cpp) ----
  // Drops of signals on open windows: a locked (0x3000), hidden (0x3013) or missing (0x3001) window is
  // reported and left alone, the others are replaced; {1, 0x10001} when some drop was refused.
  RESULT_PAIR OpenWndsFromParams(const std::vector<REPLACE_WND_PARAM>& drops, WND_RESULT_LIST& results);
  // Replaces the windows whose ids the requests keep, on behalf of the local operator: re-routed in place,
  // a free cell of a split window filled, or closed and opened anew with the same id.
  RESULT_PAIR ReplaceWnds(WND_REQUEST_LIST& requests, WND_RESULT_LIST& results);

  // ---- scenes (wall_modes.cpp) ----
  // Opens the scene part's windows as new windows and closes, in the same operation, the windows its close
  // rules select (kinds, areas, the multi-device wall's classes). The caller holds the engine's lock shared.
  RESULT_PAIR ApplyModeWnds(const MODE_WND_DATA& part, const INNER_ONLINE_USER_RESOURCE* user,
                            const MODE_RESOURCE& scene, WND_RESULT_LIST& results, WND_RESULT_LIST& discard);
  // Adds the matrices (and decollators) that applying the scene part would release and switch, as far as the
  // windows it closes and the roads its windows would find now tell, switching nothing: a scene over several walls
  // tells the device controllers of all of them first. The caller holds the engine's lock shared.
  void CollectModeMatrices(const MODE_WND_DATA& part, const MODE_RESOURCE& scene, DEVICE_SWITCH_MAP& out);
  // Appends the wall's windows as scene windows (application and stream windows only when they have a
  // source and lie wholly on the wall).
  void CollectModeWnds(std::vector<MODE_WINDOW>& out);
  // A read-only view of the windows that keeps the list locked until the holder lets it go.
  RESULT_PAIR LockWndList(std::unique_ptr<CWallWndListLock>& holder);

  // ---- processor reports (wall_pro_events.cpp) ----
  // Each takes the reporting device's name (a processor, or one of its displays) and the report; a report of
  // another class is ignored. The caller holds the engine's lock shared.
  void OnProDeviceOffline(const std::string& device, const CProSdkMsg& message);       // 0x2001
  void OnProDeviceOnline(const std::string& device, const CProSdkMsg& message);        // 0x2002
  void OnProDeviceEvent(const std::string& device, const CProSdkMsg& message);         // 0x2003
  void OnProEvent(const std::string& device, const CProSdkMsg& message);               // 0x2004
  void OnProDeviceNameEvent(const std::string& device, const CProSdkMsg& message);     // 0x2005
  void OnProDeviceNameRestored(const std::string& device, const CProSdkMsg& message);  // 0x2006
  void OnProEvent2007(const std::string& device, const CProSdkMsg& message);           // 0x2007
  void OnProWndOpened(const std::string& device, const CProSdkMsg& message);           // 0x3000
  void OnProWndMoved(const std::string& device, const CProSdkMsg& message);            // 0x3001
  void OnProWndStyle(const std::string& device, const CProSdkMsg& message);            // 0x3002
  void OnProWndClosed(const std::string& device, const CProSdkMsg& message);           // 0x3003
  void OnProAudioVolume(const std::string& device, const CProSdkMsg& message);         // 0x3004
  // The wall cells (and their rectangles) of every processor display of that name.
  void FindDisplayCells(const std::string& display, std::vector<GRID_POINT>& cells, std::vector<WND_RECT>& rects) const;

  // ---- moving (wall_move.cpp) ----
  // Moves windows to new rectangles: {0, 0x10001} moved; {1, 0x10001} nothing to move; {0x3009, 0x10001}
  // refused (a locked or unknown window) or undone (no route, or a device failed), every window then
  // back where it was on its devices and in the routes. With "PREEMPTIVE" on, windows holding a route a
  // move needs are closed, unless their owner outranks the user (null: the local operator); the results of
  // windows closed so go to results too.
  RESULT_PAIR MoveWndsFromView(WND_RESULT_LIST& results, const std::vector<WND_MOVE_TARGET>& moves,
                               const INNER_ONLINE_USER_RESOURCE* user = nullptr);

 private:
  friend class CMultiWall;
  // (Re)builds the engine from the record, the wall manager holding the engine's writer lock: new device
  // tables, the wall handed to the display-unit library again, and the wall cleared when its geometry or OID
  // changed. records, when given, serves the wall's units and processors, else they are read here.
  void InitLocked(std::shared_ptr<const WALL_RESOURCE> wall, const RecordLookup* records = nullptr);
  // Whether no window of the preview wall, the multi-device wall or another wall uses the device.
  bool IsDeviceFreeElsewhere(const std::string& device, const std::string& wallOid) const;

  // ---- closing (wall_close.cpp) ----
  // Takes the windows whose id is in ids off the list into close scopes; a locked one stays and gets
  // 0x3000, an id without a window 0x3001 (results). Found ids leave the set.
  void SelectWndsById(WND_ID_SET& ids, SCOPE_LIST& scopes, WND_RESULT_LIST& results);
  // The steps of CloseWnds. Before a clear, the devices that no window of their kind uses are cleared as a
  // whole (the units unless keepUnits), and the clear message names their kinds.
  void ClearIdleDevices(const WallLayout& layout, bool keepUnits, VMSG_LIST& messages);
  // Takes the windows named by id, group or scene (every window for a clear) into close scopes; true when
  // some id asked for was not taken.
  bool TakeWndsToClose(const std::set<std::string>& groups, const std::set<std::string>& scenes, WND_ID_SET ids,
                       bool clear, SCOPE_LIST& scopes, WND_RESULT_LIST& results);
  // The processors of the taken windows whose windows can all go with one command: of a model that clears as
  // a whole, and used by no other window of this or another wall.
  std::set<std::string> ProcessorsClearedWhole(const WallLayout& layout, const SCOPE_LIST& scopes) const;
  // When the last unit window was taken, the units clear as a whole and the windows on them count as closed.
  void ClearUnitWndsWhole(const std::string& wallOid, SCOPE_LIST& scopes);
  // In one batch: the processors clear as a whole, and every window not yet closed closes on its devices.
  void CloseTakenWnds(const std::set<std::string>& wholeProcessors, SCOPE_LIST& scopes);
  void CloseWndOnDevices(INNER_LORQ_WINDOW_SCOPED& scope);
  RESULT_PAIR CommitCloseWnds(SCOPE_LIST& scopes, WND_RESULT_LIST* results, VMSG_LIST& messages, bool closedMessages);
  RESULT_PAIR ExecCloseWnds(SCOPE_LIST& good, SCOPE_LIST& failed, WND_RESULT_LIST* results, VMSG_LIST& messages,
                            bool closedMessages);
  void ReleaseWndDeviceResources(INNER_LORQ_WINDOW_SCOPED& scope);
  // Puts the window back at the end of the list with routesInUse set to the flag.
  void RestoreFailedWnd(INNER_LORQ_WINDOW_SCOPED& scope, bool routesInUse);
  // The library batch of the wall (not under offline-debug) and the processor manager's.
  void BeginUnitBatch();
  void EndUnitBatch(bool replace);
  // Frees the routes of a window that leaves the engine without a device command.
  void FreeWndRoutes(INNER_LORQ_WINDOW& window);

  // The ids of the windows that the scene part's close rules select, on this wall and the multi-device wall.
  void CollectModeCloseIds(const MODE_WND_DATA& part, const MODE_RESOURCE& scene, WND_ID_SET& close);

  // ---- opening (wall_open.cpp; its device work, wall_open_exec.cpp) ----
  class OpenRun;
  void ClassifyOpenRequests(WND_REQUEST_LIST& requests, OpenLists& lists, WND_RESULT_LIST& results);
  // Derives the request's route targets and places its rectangle on the wall (the displays it covers), as its
  // opening finds its roads by them; the failure when either fails.
  RESULT_PAIR PlaceOpenRequest(INNER_CREATE_WND_PARAM& request);
  void PrepareOpenWnds(WND_REQUEST_REFS& requests, SCOPE_LIST& scopes, bool processorVariant);
  void PreemptWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_REFS& requests, SCOPE_LIST& scopes,
                   bool processorVariant, OpenLists& lists);
  void KeepReplaceableWnds(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, OpenLists& lists);
  void SelectReplacedWnds(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, SCOPE_LIST& scopes,
                          bool processorVariant, OpenLists& lists, WND_RESULT_LIST& discard);
  RESULT_PAIR ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, OpenLists& lists, WND_RESULT_LIST& results,
                           WND_RESULT_LIST& discard, bool showAll);
  // Split IP-video windows that take a dropped signal into a free cell leave the list for the re-routed
  // scopes, and their requests leave the requests. Cells count from 0, as the pictures of the window's
  // parameters do.
  void TakeSplitCellRequests(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, OpenLists& lists);
  // Puts windows taken off the list for a while back in their old places.
  void ReturnWndsInOrder(const std::vector<INNER_LORQ_WINDOW*>& order, SCOPE_LIST& scopes);

  // ---- processor reports (wall_pro_events.cpp) ----
  // Detaches the device from every window; windows left without a device are closed and opened again.
  void DetachAndReopen(const std::string& device);
  void CloseDeviceWndsOffline(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows);
  bool IsIncompatibleReport(const CProOpenWndMsg& report) const;
  // The list's writer lock is held by the callers of these.
  void AddProReportedWnd(const std::string& device, const CProOpenWndMsg& report);
  void MoveProReportedWnd(const std::string& device, WND_RECT rect, std::unique_ptr<INNER_LORQ_WINDOW> window);
  void ApplyProWndStyle(std::int32_t devId, std::int32_t style, std::int32_t mask);

  // ---- moving (wall_move_plan.cpp: the route work; wall_move.cpp: the device work) ----
  class MovePlan;
  // The moved windows, and the windows closed to make room for them.
  struct MoveLists {
    SCOPE_LIST processorMoves;
    SCOPE_LIST unitMoves;
    SCOPE_LIST closed;
  };
  RESULT_PAIR ExecMoveWnds(MoveLists& lists, WND_RESULT_LIST& results);
  // back: the matrices are switched back to the old routes and to the closed windows' routes.
  void SwitchMovedMatrices(MoveLists& lists, bool back);
  // Repositions every moved window on its devices, to its new place or (back) to its old one; going
  // forward, the windows in the way are closed on theirs.
  void RepositionMovedWnds(OpenWndState& state, MoveLists& lists, bool back);
  void MoveUnitWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope, const WND_RECT& to);
  // The displays the window's placements cover, from and to, are updated, opened and closed.
  void MoveProcessorWnd(INNER_LORQ_WINDOW_SCOPED& scope, const WND_RECT& from, const WND_RECT& to);
  MovedWndParams MovedProcessorParams(const INNER_LORQ_WINDOW& window) const;
  // The processor displays a window of its kind covers at rect, as placement finds them; none when
  // placement refuses the rectangle.
  std::set<std::string> PlacedDisplays(const INNER_LORQ_WINDOW& window, WND_RECT rect) const;
  void CommitMoveWnds(OpenWndState& state, MoveLists& lists, WND_RESULT_LIST& results);
  void RollbackMoveWnds(MoveLists& lists, WND_RESULT_LIST& results);

  // ---- device steps of opening (wall_open_steps.cpp) ----
  void SwitchWndInputs(INNER_LORQ_WINDOW_SCOPED& scope);
  void OpenProcessorWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void OpenUnitWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void PrepareUnitWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void UpdateProcessorWnd(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void SetWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void SetProcessorWndParams(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope, bool force);
  void SetProcessorWndParamsHidden(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void OpenWndOnDevices(OpenWndState& state, INNER_LORQ_WINDOW_SCOPED& scope);
  void CloseFailedOpenWnd(INNER_LORQ_WINDOW_SCOPED& scope);

  CMultiWall& manager_;
  std::shared_mutex lock_;
  CWallWndMgr wndMgr_;
  std::atomic<std::shared_ptr<const WallLayout>> layout_;
};
