/*
 * Keeps a wall's current state as one immutable layout snapshot, swapped whole when the wall is
 * initialised, so that look-ups and placement read record and device tables that belong together.
 * Initialisation builds the layout from the records, publishes it, registers the wall with the
 * display-unit library, names the window list and clears the wall if its shape or identity
 * changed. Destruction runs the other way: window routes are freed first, then the library
 * registration goes. Window list changes elsewhere take their two locks through one helper, which
 * fixes the order.
 */
#include "wall/wall.h"

#include <sstream>

#include "core/shown_name.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/clock.h"
#include "platform/text.h"
#include "server/debug_log.h"
#include "server/resource_mgr.h"
#include "server/server_init.h"
#include "wall/cube_sdk_dll.h"
#include "wall/mdevice_wall.h"
#include "wall/multi_wall.h"
#include "wall/preview_wall.h"
#include "wall/wall_placement.h"
#include "wall/wall_records_read.h"

namespace {

// A stretch of a wall's log, closed with its elapsed time.
class LogTimer {
 public:
  LogTimer() : start_(platform::MonotonicMs()) {}
  // Elapsed milliseconds are turned into seconds for the text: 1500 ms is passed on as 1.5.
  void WriteElapsed(std::ostream& out) const {
    out << ElapsedTimeText(static_cast<double>(platform::MonotonicMs() - start_) / 1000.0);
  }

 private:
  std::uint64_t start_;
};

// Without a debug log the text is simply dropped.
void WriteLog(std::unique_ptr<std::ostringstream>& text) {
  if (auto log = GetDebugLog()) log->LogWideStream(text);
}

// A missing old record counts as a change, so the first initialisation of an engine also clears
// the wall.
bool GeometryOrIdentityChanged(const WALL_RESOURCE* old, const WALL_RESOURCE& now) {
  return !old || old->row != now.row || old->column != now.column || old->unitwidth != now.unitwidth ||
         old->unitheight != now.unitheight || old->oid != now.oid || old->wallwidth != now.wallwidth ||
         old->wallheight != now.wallheight;
}

// The return type is that of the entry's resource pointer, so an unknown name gives a null pointer
// of the same type.
template <class Map>
auto FindDevice(const Map& devices, const std::string& name) -> decltype(devices.begin()->second->resource) {
  const auto found = devices.find(name);
  return found == devices.end() ? nullptr : found->second->resource;
}

}  // namespace

// Starts with an empty layout rather than a null one, because the accessors dereference the
// snapshot unchecked; its wall record stays null until InitLocked.
CWall::CWall(CMultiWall& manager) : manager_(manager), layout_(std::make_shared<const WallLayout>()) {}

CWall::~CWall() {
  {
    // The block ends the list lock before the library call and the logging below.
    std::unique_lock list(wndMgr_);
    for (auto& window : wndMgr_.Windows()) FreeWndRoutes(*window);
    wndMgr_.Windows().clear();
    wndMgr_.SyncToKIR();
  }
  const auto wall = WallResource();
  auto log = std::make_unique<std::ostringstream>();
  *log << '\n';
  if (wall) *log << "\nwall name=" << ShownName(wall->name);
  *log << " cube sdk delete wall";
  const LogTimer timer;
  const std::string oid = wall ? wall->oid : std::string();
  // A newer engine of the same wall registered it with the library already.
  if (!manager_.GetWall(oid)) manager_.Services().cubeSdk->RemoveCubeWall(oid);
  timer.WriteElapsed(*log);
  WriteLog(log);
}

// A null record leaves the engine as it was.
void CWall::InitLocked(std::shared_ptr<const WALL_RESOURCE> wall, const RecordLookup* records) {
  if (!wall) return;
  const WallServices& services = manager_.Services();
  // Must be read before the new layout is stored: WallResource goes through that layout and would
  // then return the new record, hiding every change.
  const auto old = WallResource();
  const bool changed = GeometryOrIdentityChanged(old.get(), *wall);

  auto log = std::make_unique<std::ostringstream>();
  const std::string shownName = ShownName(wall->name);
  *log << "\nwall name=" << shownName << " init";
  LogTimer timer;
  const auto layout =
      BuildWallLayout(wall, records ? *records : ReadWallRecordsAtOnce(*wall, *services.resources));
  // Operations that already hold the old snapshot keep it alive and finish on it; later ones see
  // the new tables.
  layout_.store(layout);
  timer.WriteElapsed(*log);

  *log << "\nwall name=" << shownName << " cube sdk create wall";
  timer = LogTimer();
  // A cell is given as row, then column, so y comes before x: a start index of x=3, y=1 becomes
  // {1, 3}.
  const CUBE_CELL sync{static_cast<std::uint8_t>(wall->syncStartIndex.y), static_cast<std::uint8_t>(wall->syncStartIndex.x)};
  services.cubeSdk->AddCubeWall(layout->units, wall->oid, wall->row, wall->column, sync);
  {
    // Named before a clear, so that the list is never offered to the link under an empty name.
    const WndChangeLock change = LockOperationAndWnds();
    wndMgr_.SetName(wall->oid);
  }
  // Both list locks are released by now; the engine's writer lock, held by the caller, meets
  // ClearWall's precondition.
  if (changed) {
    WND_RESULT_LIST discarded;
    ClearWall(discarded);
  }
  timer.WriteElapsed(*log);
  WriteLog(log);
}

std::string CWall::GetWallId() const {
  const auto wall = WallResource();
  return wall ? wall->oid : std::string();
}

std::shared_ptr<const BASE_CUBE_RESOURCE> CWall::GetUnitResource(const std::string& name) const {
  return FindDevice(Layout()->unitDevices, name);
}

std::shared_ptr<const PROCESSOR_RESOURCE> CWall::GetProcessorResource(const std::string& name) const {
  return FindDevice(Layout()->processorDevices, name);
}

// Units are searched first, so a name present in both tables yields the unit.
std::shared_ptr<const BASE_DEVICE_RESOURCE> CWall::GetDeviceResource(const std::string& name) const {
  if (auto unit = GetUnitResource(name)) return unit;
  return GetProcessorResource(name);
}

// Leaves flag untouched when the processor is unknown, so callers must test the result first. The
// family names match anywhere in the model, whatever the case.
bool CWall::FindProcessorModelFlag(const std::string& name, bool& flag) const {
  const auto processor = GetProcessorResource(name);
  if (!processor) return false;
  flag = false;
  for (const char* family : {"Morvane Zav5000", "Morvane Zav5400", "Morvane Wux", "Morvane TW5000"}) {
    if (platform::FindNoCase(processor->model, family) != std::string::npos) flag = true;
  }
  return true;
}

bool CWall::IsYuvoModelProcessor(const std::string& name) const {
  const auto processor = GetProcessorResource(name);
  return processor && platform::FindNoCase(processor->model, "Morvane Yuvo") != std::string::npos;
}

// The leading :: is needed, since the member's own name hides the free function.
void CWall::ClampWndRect(WND_RECT& rect) const { ::ClampWndRect(*Layout(), rect); }

RESULT_PAIR CWall::PlaceWnd(bool appFlag, std::int32_t kind, WND_RECT& rect, std::set<std::string>& covered,
                            bool* displayWise) const {
  const PlacementOptions options{manager_.Options().AllowQundaUseManyProc()};
  return ::PlaceWnd(*Layout(), options, appFlag, kind, rect, covered, displayWise);
}

// Later roads are not looked at; no roads, or a source without a signal record, gives false.
bool CWall::IsMultiAppSignal(const SPATH_ROAD_LIST& roads) const {
  if (roads.empty()) return false;
  const auto signal =
      RecordCast<BASE_SIGNAL_RESOURCE>(manager_.Services().resources->GetResource(restype::kSignal, roads.front().src.oid));
  return signal && platform::EqualsNoCase(signal->model, "@APP@M-APP");
}

// The members are destroyed in reverse order of declaration, so the list is released before the
// operation lock.
CWall::WndChangeLock CWall::LockOperationAndWnds() {
  WndChangeLock change;
  change.operation = std::unique_lock(manager_.WndOperationLock());
  change.list = std::unique_lock(wndMgr_);
  return change;
}

bool CWall::IsDeviceFreeElsewhere(const std::string& device, const std::string& wallOid) const {
  return manager_.PreviewWall().IsDeviceFree(device) && manager_.MDeviceWall().IsDeviceFree(device) &&
         manager_.IsDeviceFreeOfWalls(device, wallOid);
}
