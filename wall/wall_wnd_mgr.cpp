/*
 * Holds the open windows of one wall and offers the list as XML to an outside link. Ownership
 * moves in and out with the unique pointers, while look-ups hand out plain pointers that are good
 * only as long as the window exists. AddWnd and the two removals send the list themselves;
 * ReturnInOrder and DetachDevice leave that to the caller, who may have more changes to make
 * first. Searches by device go through a window's roads, testing both ends and the hops between.
 */
#include "wall/wall_wnd_mgr.h"

#include <algorithm>
#include <unordered_map>

#include "core/type_codes.h"
#include "core/window_xml.h"
#include "platform/debug_output.h"
#include "platform/dynamic_library.h"
#include "platform/text.h"
#include "server/redund_interface.h"
#include "server/req_wnd_request.h"
#include "wall/wnd_geometry.h"

namespace {

// The wildcard works on the mode asked for, not on the window's: a window whose own mode is 2 is
// not matched by a search for mode 0 or 1.
bool ModeMatches(const INNER_LORQ_WINDOW& window, std::int32_t mode) {
  return mode == kEveryDesktopMode || window.WallDesktopmode == mode;
}

// The ignored types apply to hops only; a road that starts or ends at the device counts
// regardless. An ignored hop does not end the search, because the same device may appear in
// another hop with a different output type.
bool RoadUsesDevice(const SPATH_ROAD& road, std::string_view device, const std::vector<std::int32_t>* ignoredHopTypes) {
  if (road.src.oid == device || road.dest.oid == device) return true;
  for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
    if (hop->oid != device) continue;
    if (ignoredHopTypes && std::find(ignoredHopTypes->begin(), ignoredHopTypes->end(), hop->outportoutput) !=
                               ignoredHopTypes->end()) {
      continue;
    }
    return true;
  }
  return false;
}

bool WndUsesDevice(const INNER_LORQ_WINDOW& window, std::string_view device,
                   const std::vector<std::int32_t>* ignoredHopTypes) {
  return std::any_of(window.spathroad.begin(), window.spathroad.end(),
                     [&](const SPATH_ROAD& road) { return RoadUsesDevice(road, device, ignoredHopTypes); });
}

bool HasHandle(const INNER_LORQ_WINDOW& window, std::int32_t id) { return window.handle == id; }
bool HasDevHandle(const INNER_LORQ_WINDOW& window, std::int32_t id) { return window.devhandle == id; }

// What the link receives of a window: its request form with the source of its first road.
INNER_CREATE_WND_PARAM SyncRecordOf(const INNER_LORQ_WINDOW& window) {
  INNER_CREATE_WND_PARAM request;
  request.type = window.type;
  request.wndrect = window.wndrect;
  request.modeid = window.modeid;
  request.paramfile = window.paramfile;
  request.WallDesktopmode = window.WallDesktopmode;
  request.groupid = window.groupid;
  request.style = window.style;
  // A window without roads is still sent, with an empty road list.
  if (!window.spathroad.empty()) {
    SPATH_ROAD road;
    road.src = window.spathroad.front().src;
    request.spathroad.push_back(std::move(road));
  }
  return request;
}

}  // namespace

CWallWndMgr::KirLink CWallWndMgr::KirLink::FromProgramExports() {
  // The function pointers are used long after this local object is gone, which works because the
  // exports belong to the running program itself.
  const platform::DynamicLibrary program{std::filesystem::path()};
  return {program.Function<SendDataFunc>("LORQ2KIRSendData"), program.Function<IsNormalFunc>("LORQ2KIRIsNormal")};
}

CWallWndMgr::CWallWndMgr() : CWallWndMgr(KirLink::FromProgramExports()) {}

CWallWndMgr::CWallWndMgr(KirLink link) : link_(link) {}

CWallWndMgr::~CWallWndMgr() {
  // Cleared before the sync, so that the link receives an empty list and not the windows about to
  // be deleted.
  windows_.clear();
  SyncToKIR();
}

void CWallWndMgr::AddWnd(std::unique_ptr<INNER_LORQ_WINDOW> window) {
  windows_.push_back(std::move(window));
  SyncToKIR();
}

std::unique_ptr<INNER_LORQ_WINDOW> CWallWndMgr::TakeFirst(bool (*match)(const INNER_LORQ_WINDOW&, std::int32_t),
                                                          std::int32_t value) {
  std::unique_ptr<INNER_LORQ_WINDOW> taken;
  const auto found =
      std::find_if(windows_.begin(), windows_.end(), [&](const auto& window) { return match(*window, value); });
  if (found != windows_.end()) {
    // The move leaves a null entry behind. It must be erased before SyncToKIR, which dereferences
    // every entry.
    taken = std::move(*found);
    windows_.erase(found);
  }
  SyncToKIR();
  return taken;
}

std::unique_ptr<INNER_LORQ_WINDOW> CWallWndMgr::RemoveWndById(std::int32_t id) { return TakeFirst(HasHandle, id); }

std::unique_ptr<INNER_LORQ_WINDOW> CWallWndMgr::RemoveWndByDevId(std::int32_t devId) {
  return TakeFirst(HasDevHandle, devId);
}

INNER_LORQ_WINDOW* CWallWndMgr::FindWndByDevId(std::int32_t devId) const {
  for (const auto& window : windows_) {
    if (window->devhandle == devId) return window.get();
  }
  return nullptr;
}

void CWallWndMgr::FindWndsByIds(const WND_ID_SET& ids, WND_REF_LIST& out) const {
  std::size_t found = 0;
  for (const auto& window : windows_) {
    // Counts windows found, not distinct ids, and so relies on a handle occurring once in the
    // list. With ids {3, 7} the walk ends after the second hit; with no ids it ends at once.
    if (found >= ids.size()) break;
    if (ids.count(window->handle)) {
      out.push_back(window.get());
      ++found;
    }
  }
}

void CWallWndMgr::CollectWndsByDesktopMode(WND_REF_LIST& out, std::int32_t mode) const {
  out.clear();
  for (const auto& window : windows_) {
    if (ModeMatches(*window, mode)) out.push_back(window.get());
  }
}

// Pools the windows of both lists, then rebuilds the list from order. With B, D in the list, C in
// back and order A, B, C, the pool is B, D, C and the result B, C, D: A has no slot and is passed
// over, D is not named and goes last.
void CWallWndMgr::ReturnInOrder(const WND_REF_LIST& order, std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& back) {
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> owned;
  std::unordered_map<INNER_LORQ_WINDOW*, std::size_t> slots;
  for (auto& window : windows_) {
    slots.emplace(window.get(), owned.size());
    owned.push_back(std::move(window));
  }
  for (auto& window : back) {
    slots.emplace(window.get(), owned.size());
    owned.push_back(std::move(window));
  }
  // Every pointer was moved into owned, so both calls drop empty entries and delete no window.
  back.clear();
  windows_.clear();
  for (INNER_LORQ_WINDOW* window : order) {
    // Pointers from order serve only as keys and are not dereferenced before they are found, so
    // order may still name windows that were deleted meanwhile.
    const auto found = slots.find(window);
    // The second test catches a window that order names twice: its slot is already empty the
    // second time.
    if (found == slots.end() || !owned[found->second]) continue;
    windows_.push_back(std::move(owned[found->second]));
  }
  for (auto& window : owned) {
    if (window) windows_.push_back(std::move(window));
  }
}

void CWallWndMgr::CollectWndsOwnerLast(const std::string& userOid, std::deque<INNER_LORQ_WINDOW*>& out,
                                       const WND_ID_SET* leaveOut) const {
  for (const auto& window : windows_) {
    if (leaveOut && leaveOut->count(window->handle)) continue;
    // With X1 and X2 of others and U of the user, the list X1, U, X2 gives X2, X1, U. What out
    // held before stays in it, between the two groups.
    if (window->ownerid != userOid) {
      out.push_front(window.get());
    } else {
      out.push_back(window.get());
    }
  }
}

INNER_LORQ_WINDOW* CWallWndMgr::FindSizedWndUsingDevice(std::string_view device,
                                                        const std::vector<std::int32_t>* ignoredHopTypes) const {
  // An empty list ignores nothing, so it is treated like no list.
  if (ignoredHopTypes && ignoredHopTypes->empty()) ignoredHopTypes = nullptr;
  for (const auto& window : windows_) {
    // Passed over only when both sides are 0; a rectangle with one side 0 still takes part.
    if (window->wndrect.width == 0 && window->wndrect.height == 0) continue;
    if (WndUsesDevice(*window, device, ignoredHopTypes)) return window.get();
  }
  return nullptr;
}

INNER_LORQ_WINDOW* CWallWndMgr::FindWndUsingDevice(std::string_view device) const {
  for (const auto& window : windows_) {
    if (WndUsesDevice(*window, device, nullptr)) return window.get();
  }
  return nullptr;
}

bool CWallWndMgr::WndRouteEndsAt(const INNER_LORQ_WINDOW& window, std::string_view device, std::int32_t channel) {
  return std::any_of(window.spathroad.begin(), window.spathroad.end(), [&](const SPATH_ROAD& road) {
    return road.dest.oid == device && (channel == -1 || channel == road.dest.channel);
  });
}

void CWallWndMgr::CollectWndIdsByKind(std::int32_t mode, const WND_KIND_SET& kinds, WND_ID_SET& out) const {
  for (const auto& window : windows_) {
    if (ModeMatches(*window, mode) && kinds.count(window->type)) out.insert(window->handle);
  }
}

void CWallWndMgr::CollectWndIdsInRects(const std::vector<WND_RECT>& rects, std::int32_t mode, WND_ID_SET& out) const {
  for (const WND_RECT& rect : rects) {
    for (const auto& window : windows_) {
      // A window that overlaps several rectangles is entered once, since out is a set.
      if (ModeMatches(*window, mode) && RectsOverlap(rect, window->wndrect)) out.insert(window->handle);
    }
  }
}

// Handles only the -1 selection; ids listed singly are not copied to out. With audio {-1} and
// other {4}, out gains the audio windows and 4 is left to the caller.
void CWallWndMgr::CollectAudioWndIds(const WND_ID_SET& audio, const WND_ID_SET& other, WND_ID_SET& out) const {
  // The set is sorted, so looking at its first element is enough to find -1 as long as no smaller
  // id is used.
  const bool allAudio = !audio.empty() && *audio.begin() == -1;
  const bool allOther = !other.empty() && *other.begin() == -1;
  if (!allAudio && !allOther) return;
  for (const auto& window : windows_) {
    // A window without roads belongs to neither class, and back() needs at least one road.
    if (window->spathroad.empty()) continue;
    const bool isAudio = window->spathroad.back().dest.channeloutput == sigtype::kAudio;
    if (isAudio ? allAudio : allOther) out.insert(window->handle);
  }
}

void CWallWndMgr::DetachDevice(const std::string& name, std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& out) {
  for (auto window = windows_.begin(); window != windows_.end();) {
    bool emptied = false;
    {
      // The window's own lock protects its device set. The inner block releases it before the
      // window is handed over, so that the guard does not outlast this function's hold on the
      // window.
      std::lock_guard guard((*window)->lock);
      // A window that had no devices to begin with stays in the list; only one that loses its last
      // device here leaves it.
      if (!(*window)->devices.empty()) {
        (*window)->devices.erase(name);
        emptied = (*window)->devices.empty();
      }
    }
    if (emptied) {
      out.push_back(std::move(*window));
      window = windows_.erase(window);
    } else {
      ++window;
    }
  }
}

void CWallWndMgr::SyncToKIR() const {
  if (platform::EqualsNoCase(name_, kPreviewWallId)) return;
  // Both pointers are tested before isNormal is called, and the state of the link is asked anew at
  // each sync.
  if (!link_.send || !link_.isNormal || !link_.isNormal()) return;
  XML_ARCHIVE request("request");
  XmlAppendTextChild(request.node, "command", "AddRes");
  XmlAppendTextChild(request.node, "wallid", name_);
  std::vector<WALL_WND_REQUEST> records;
  for (const auto& window : windows_) {
    // Each window gets a record of its own, which carries the wall's OID, not an id of the window.
    WALL_WND_REQUEST record;
    record.oid = name_;
    record.window.push_back(SyncRecordOf(*window));
    records.push_back(std::move(record));
  }
  platform::DebugOutput("Trigerr send\n");
  XmlWriteWindowRefList(request, MakeXmlField("record", std::as_const(records)));
  // Sent even when no window is left, so that the link learns of the emptying. The answer is not
  // looked at, and nothing is sent again until the next sync.
  link_.send(kModeDataCommand, XmlArchiveToText(request));
}

// The lock is taken in the initialiser list, before the body collects the pointers, because the
// collecting takes none itself. The calling thread must not already hold this manager's lock,
// which is not recursive.
CWallWndListLock::CWallWndListLock(std::string wallName, CWallWndMgr& manager)
    : wallName_(std::move(wallName)), lock_(manager) {
  manager.CollectWndsByDesktopMode(windows_, kEveryDesktopMode);
}
