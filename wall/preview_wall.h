#pragma once
// The preview wall: preview windows (kind 7) are signals routed to the preview root device of the path graph
// whose streams a preview module starts. Windows of the same sources share one running stream: the first
// starts it, the last one closed stops it.
//
// Locks: this wall's window list (writer), then the signal-path finder's critical section.
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/window_results.h"
#include "devctrl/board_manager.h"
#include "wall/preview_module.h"
#include "wall/wall.h"
#include "wall/wall_wnd_mgr.h"

class CMultiWall;
class ISysOpt;
struct INNER_ONLINE_USER_RESOURCE;

// The name of the path graph's preview root device.
inline constexpr const char* kPreviewRootDevice = "?AutoSelectSingalPreview?";

// Whether the address is this machine's: it begins "127." or is "localhost" (any case).
bool IsLocalAddress(const std::string& text);
// A locator whose host is local, handed to a user connected from another machine, names the address that
// user reached this server by; scheme, port and path stay.
void LocalizePreviewLocator(const INNER_ONLINE_USER_RESOURCE* user, std::string& locator);

// A preview on a processor display shows in one ninth of the display's cell: the display value's low byte
// (1 to 9) picks the cell of a 3 x 3 division, row by row. Only processors whose model contains "Morvane
// Zav5" or "Morvane Zav7" place previews (true; another model or none: false). rect becomes the cell when
// the processor lists the display (slot bits 16-23, channel bits 8-15 of the value) and the low byte is 1 to
// 9; otherwise it is left alone.
bool PlacePreviewOnDisplayCell(const BASE_PROCESSOR_RESOURCE* processor, std::int32_t display, WND_RECT& rect);

class CPreviewWall : public IDeviceWndCloser {
 public:
  explicit CPreviewWall(CMultiWall& manager);
  // Unloads a module still kept, without its uninitialisation entry.
  ~CPreviewWall() override;
  CPreviewWall(const CPreviewWall&) = delete;
  CPreviewWall& operator=(const CPreviewWall&) = delete;

  CWallWndMgr& WndMgr() { return wndMgr_; }

  // Registers the wall's options, loads the module from the folder (a missing or refusing module is not an
  // error) and registers the wall's resource observers (once). Always {0, 0x10001}.
  RESULT_PAIR Init(const std::filesystem::path& workFolder);
  // Uninitialises and unloads the module.
  void Uninit();
  bool IsModuleLoaded() const { return module_ != nullptr; }

  // The request entry's operation for "PREVIEW_ID": windows sharing a running stream, then windows with a
  // route of their own; requests left get {0x3007, 0x10001}. {1, 0x10001} when some window failed.
  RESULT_PAIR ExecWndRequest(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                             WND_RESULT_LIST& results);
  // Closes the windows of the scopes (off the list); a stream stops with its last window.
  void CloseWnds(SCOPE_LIST& scopes);
  // Deletion observer: closes the windows whose routes use a deleted device.
  void OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources);
  // Change observer of preview devices: a window routed to the device through a processor display that
  // the device no longer lists among its inputs is closed.
  void OnPreviewDevicesModified(const LORQ_RESOURCE_LIST& resources);
  // Closes the windows with a route that ends at or passes one of the named devices (boards that
  // changed); names compare without case, after the kind prefix of a node name.
  void CloseDeviceWnds(const std::set<std::string>& deviceNames) override;
  // Whether no preview window with a size has a route that starts at, ends at or passes the device.
  bool IsDeviceFree(const std::string& device);

 private:
  void OpenSharedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results, SCOPE_LIST& closed);
  bool OpenRoutedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results, SCOPE_LIST& closed);
  // Frees the routes of other windows, the other users' first, while requests still wait; the windows
  // whose routes the new windows then take are displaced (closed), the others stay as they were. A window
  // whose owner outranks the user is not taken: the requests left then report {0x3002, 0x10001}.
  void PreemptOwnWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, SCOPE_LIST& created,
                      WND_RESULT_LIST& results, SCOPE_LIST& closed);
  // The preview's processor window, when its route passes a processor display of a placing model.
  void OpenWndOnProcessors(INNER_LORQ_WINDOW_SCOPED& scope);
  RESULT_PAIR ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, SCOPE_LIST& created, SCOPE_LIST& closed,
                           WND_RESULT_LIST& results);
  // The window with that id leaves the list into a close scope with its routes released; null when none.
  std::unique_ptr<INNER_LORQ_WINDOW_SCOPED> TakeReplacedWnd(std::int32_t id);
  // Takes the windows it selects off the list (under its writer lock) and closes them.
  void CloseWndsWhere(const std::function<bool(const INNER_LORQ_WINDOW&)>& closes);
  // Stops, once each, the streams that the windows of these scopes (all closed) left without a window.
  void StopIdleStreams(const SCOPE_LIST& closedWell);
  // The steps of ExecOpenWnds: in one processor batch the closed windows leave their devices and the new ones
  // open on theirs; the good new windows start their streams (or share a running one); the failed ones give
  // back what they took; the closed windows are reported, those that failed to close put back.
  void OpenOnDevices(SCOPE_LIST& created, SCOPE_LIST& closed);
  void StartPreviews(const INNER_ONLINE_USER_RESOURCE* user, SCOPE_LIST& created, SCOPE_LIST& good, SCOPE_LIST& failed);
  void DropFailedWnds(SCOPE_LIST& failed, WND_RESULT_LIST& results);
  void ReportClosedWnds(SCOPE_LIST& closed, WND_RESULT_LIST& results, VMSG_LIST& messages);
  // Keeps the module of the folder when it loads, has its entries and starts.
  void LoadModule(const std::filesystem::path& workFolder);

  CMultiWall& manager_;
  CWallWndMgr wndMgr_;
  std::unique_ptr<PREVIEW_MODULE_FUNCS> module_;
  std::shared_ptr<ISysOpt> options_[4];
  std::once_flag observersRegistered_;
};
