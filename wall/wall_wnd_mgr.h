#pragma once
// The windows open on one wall (also on the multi-device and preview walls), with the look-ups and
// selections the window operations need. The manager is its own reader-writer lock: changes run under
// the writer lock, look-ups under the read lock, and the caller takes it (the operations here do not).
// After every change of the list the whole list is offered to the client-platform link.
#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/result_pair.h"
#include "wall/inner_window.h"

using WND_OWNER_LIST = std::list<std::unique_ptr<INNER_LORQ_WINDOW>>;  // owns its windows
using WND_REF_LIST = std::vector<INNER_LORQ_WINDOW*>;                // does not
using WND_ID_SET = std::set<std::int32_t>;
using WND_KIND_SET = std::set<std::int32_t>;

inline constexpr std::int32_t kEveryDesktopMode = 2;

class CWallWndMgr : public std::shared_mutex {
 public:
  // The program's exported client-platform link functions; either may be absent.
  struct KirLink {
    using SendDataFunc = RESULT_PAIR (*)(const char* command, const std::string& xml);
    using IsNormalFunc = bool (*)();
    SendDataFunc send = nullptr;
    IsNormalFunc isNormal = nullptr;
    static KirLink FromProgramExports();
  };

  CWallWndMgr();  // finds the link among the program's own exports
  explicit CWallWndMgr(KirLink link);
  // Deletes every window still held and offers the empty list.
  ~CWallWndMgr();
  CWallWndMgr(const CWallWndMgr&) = delete;
  CWallWndMgr& operator=(const CWallWndMgr&) = delete;

  // The wall's OID; "PREVIEW_ID" for the preview wall, empty for the multi-device wall.
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Name() const { return name_; }

  // In the order they joined. Operations that append here directly call SyncToKIR afterwards.
  WND_OWNER_LIST& Windows() { return windows_; }
  const WND_OWNER_LIST& Windows() const { return windows_; }
  std::size_t Count() const { return windows_.size(); }

  void AddWnd(std::unique_ptr<INNER_LORQ_WINDOW> window);
  // The first window with that id, which the caller now owns; null when none. Syncs in both cases.
  std::unique_ptr<INNER_LORQ_WINDOW> RemoveWndById(std::int32_t id);
  std::unique_ptr<INNER_LORQ_WINDOW> RemoveWndByDevId(std::int32_t devId);
  INNER_LORQ_WINDOW* FindWndByDevId(std::int32_t devId) const;
  // Appends, in list order, every window whose handle is in ids; stops once as many were found as ids holds.
  void FindWndsByIds(const WND_ID_SET& ids, WND_REF_LIST& out) const;
  // Empties out, then appends every window of that desktop mode (2: every window).
  void CollectWndsByDesktopMode(WND_REF_LIST& out, std::int32_t mode) const;
  // Windows of other owners at the front (so in reverse list order), the user's own at the back (in list
  // order); windows whose id is in leaveOut are skipped.
  void CollectWndsOwnerLast(const std::string& userOid, std::deque<INNER_LORQ_WINDOW*>& out,
                            const WND_ID_SET* leaveOut = nullptr) const;
  // The first window with a non-empty rectangle one of whose roads starts or ends at the device or passes
  // it; hops whose output signal type is in ignoredHopTypes do not count.
  INNER_LORQ_WINDOW* FindSizedWndUsingDevice(std::string_view device,
                                             const std::vector<std::int32_t>* ignoredHopTypes = nullptr) const;
  // The first window one of whose roads starts or ends at the device or passes it.
  INNER_LORQ_WINDOW* FindWndUsingDevice(std::string_view device) const;
  // Whether a road of the window ends at the device, on that channel (-1: any).
  static bool WndRouteEndsAt(const INNER_LORQ_WINDOW& window, std::string_view device, std::int32_t channel);
  void CollectWndIdsByKind(std::int32_t mode, const WND_KIND_SET& kinds, WND_ID_SET& out) const;
  void CollectWndIdsInRects(const std::vector<WND_RECT>& rects, std::int32_t mode, WND_ID_SET& out) const;
  // A set whose smallest id is -1 selects its whole class: windows whose last road ends on an audio
  // output, or the other windows with routes.
  void CollectAudioWndIds(const WND_ID_SET& audio, const WND_ID_SET& other, WND_ID_SET& out) const;
  // Puts windows taken off the list for a while back in their old places: the list follows order, and
  // windows that order does not name (new ones) go to the end in their present order. back is emptied.
  // No sync.
  void ReturnInOrder(const WND_REF_LIST& order, std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& back);
  // Removes the device from every window's device set; windows whose set became empty thereby leave the
  // list for out (the caller owns them). No sync.
  void DetachDevice(const std::string& name, std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& out);

  // Sends the whole list as "MODE_DATA" to the client-platform link when the link is up (never for the
  // preview wall).
  void SyncToKIR() const;

 private:
  std::unique_ptr<INNER_LORQ_WINDOW> TakeFirst(bool (*match)(const INNER_LORQ_WINDOW&, std::int32_t), std::int32_t value);

  WND_OWNER_LIST windows_;
  std::string name_;
  KirLink link_;
};

// A read-only view of one wall's windows: holds the list's read lock for its whole life. The caller keeps
// the wall engine alive while the view exists.
class CWallWndListLock {
 public:
  CWallWndListLock(std::string wallName, CWallWndMgr& manager);
  const std::string& WallName() const { return wallName_; }
  const WND_REF_LIST& Windows() const { return windows_; }

 private:
  const std::string wallName_;
  std::shared_lock<CWallWndMgr> lock_;
  WND_REF_LIST windows_;
};

// Helpers over ranges of windows (held by unique or plain pointer).
template <class Range>
int CountWndsOfKinds(const Range& windows, const WND_KIND_SET& kinds) {
  int count = 0;
  for (const auto& window : windows) count += kinds.count(window->type) ? 1 : 0;
  return count;
}
template <class Range>
void AddDeviceOnProcessorRouteToWnds(const Range& windows, std::string_view name) {
  for (const auto& window : windows) window->AddDeviceOnProcessorRoute(name);
}
template <class Range>
void AddDeviceOnAudioRouteToWnds(const Range& windows, std::string_view name, std::int32_t channel,
                                 const std::string& deviceName) {
  for (const auto& window : windows) window->AddDeviceOnAudioRoute(name, channel, deviceName);
}
template <class Range>
void AddDeviceOnRouteToWnds(const Range& windows, const std::string& name) {
  for (const auto& window : windows) window->AddDeviceOnRoute(name);
}
template <class Range>
void RemoveDeviceFromWnds(const Range& windows, const std::string& name) {
  for (const auto& window : windows) {
    std::lock_guard guard(window->lock);
    window->devices.erase(name);
  }
}
