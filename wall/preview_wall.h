#pragma once
// The preview wall: preview windows (kind 7) are signals routed to the preview root device of the path graph
// whose streams a preview module starts. Windows of the same sources share one running stream: the first
// starts it, the last one closed stops it.
//
// Locks: this wall's window list (writer), then the signal-path finder's critical section.
#include <filesystem>
#include <memory>
#include <string>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/window_results.h"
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

class CPreviewWall {
 public:
  explicit CPreviewWall(CMultiWall& manager);
  // Unloads a module still kept, without its uninitialisation entry.
  ~CPreviewWall();
  CPreviewWall(const CPreviewWall&) = delete;
  CPreviewWall& operator=(const CPreviewWall&) = delete;

  CWallWndMgr& WndMgr() { return wndMgr_; }

  // Registers the wall's options and loads the module from the folder; a missing or refusing module is not
  // an error. Always {0, 0x10001}.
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

 private:
  void OpenSharedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results, SCOPE_LIST& closed);
  bool OpenRoutedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results, SCOPE_LIST& closed);
  RESULT_PAIR ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, SCOPE_LIST& created, SCOPE_LIST& closed,
                           WND_RESULT_LIST& results);
  // The window with that id leaves the list into a close scope with its routes released; null when none.
  std::unique_ptr<INNER_LORQ_WINDOW_SCOPED> TakeReplacedWnd(std::int32_t id);
  void StopPreview(const INNER_LORQ_WINDOW& window);

  CMultiWall& manager_;
  CWallWndMgr wndMgr_;
  std::unique_ptr<PREVIEW_MODULE_FUNCS> module_;
  std::shared_ptr<ISysOpt> options_[4];
};
