#pragma once
// A wall engine: the server-side model of one video wall. It holds the wall's record and display-device
// tables (as one layout that Init replaces whole), the list of windows open on the wall, and places
// windows on the wall's devices.
//
// Locks, in the order they are taken: the engine's lock (window operations hold it shared, Init as
// writer), the wall manager's window-operation lock, this wall's window list (writer for changes), other
// walls' window lists (read, one at a time), the signal-path finder's critical section, then the locks of
// the device layer, a window's own lock and the identifier pools. The wall manager's map is never locked
// by a window operation: it reads a snapshot.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/device_records.h"
#include "core/wall_records.h"
#include "server/messages.h"
#include "wall/wall_layout.h"
#include "wall/wall_wnd_mgr.h"
#include "core/window_results.h"

class CMultiWall;

class CWall {
 public:
  // An engine without a wall record or devices until Init.
  explicit CWall(CMultiWall& manager);
  // Frees the routes of the windows still open (no device command), empties the list and removes the
  // wall from the display-unit library, unless a newer engine has taken over the wall's OID.
  ~CWall();
  CWall(const CWall&) = delete;
  CWall& operator=(const CWall&) = delete;

  std::shared_mutex& Lock() { return lock_; }
  CWallWndMgr& WndMgr() { return wndMgr_; }

  // (Re)builds the engine from the record under the engine's writer lock: new device tables, the wall
  // handed to the display-unit library again, and the wall cleared when its geometry or OID changed.
  void Init(std::shared_ptr<const WALL_RESOURCE> wall);

  // The current record and tables; one snapshot serves a whole operation.
  std::shared_ptr<const WallLayout> Layout() const { return layout_.load(); }
  std::shared_ptr<const WALL_RESOURCE> WallResource() const { return Layout()->wall; }
  std::string GetWallId() const;

  std::shared_ptr<const CUBE_RESOURCE> GetUnitResource(const std::string& name) const;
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
  WndChangeLock LockWndsForChange();

  // Clears the wall on all its devices and forgets every unit and processor window on it; posts one
  // clear message. The caller holds the engine's lock.
  RESULT_PAIR ClearWall(WND_RESULT_LIST& results);
  // Closes every window whose routes start at, end at or pass one of the devices (deleted resources).
  void CloseDeviceWnds(const LORQ_RESOURCE_LIST& devices);

 private:
  friend class CMultiWall;
  // Init with the engine's writer lock already held.
  void InitLocked(std::shared_ptr<const WALL_RESOURCE> wall);
  // Whether no other wall has a window on the device.
  bool IsDeviceFreeElsewhere(const std::string& device, const std::string& wallOid) const;
  // Windows that left the list for good: their routes are freed, each is reported closed and, when
  // asked, gets a window-closed message.
  void ForgetClosedWnds(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows, const std::string& wallOid,
                        WND_RESULT_LIST* results, VMSG_LIST& messages, bool closedMessages);
  void FreeWndRoutes(INNER_LORQ_WINDOW& window);

  CMultiWall& manager_;
  std::shared_mutex lock_;
  CWallWndMgr wndMgr_;
  std::atomic<std::shared_ptr<const WallLayout>> layout_;
};
