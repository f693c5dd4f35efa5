/*
 * Supplies the wall engine's set of services when no display-unit library is built in. The
 * display-unit calls answer with fixed failure codes, through the return value, the result item or
 * both, and the route searches report failure without adding roads. One function creates these
 * objects once and bundles them with the process-wide resource manager, message poster and option
 * manager, so callers use the same pointers whether or not a device can be reached.
 */
#include "wall/unbound_services.h"

#include <chrono>
#include <mutex>

#include "core/sys_opt_mgr.h"
#include "platform/debug_output.h"
#include "platform/device_action.h"
#include "server/msg_poster.h"
#include "server/resource_mgr.h"
#include "wall/signal_param_store.h"

namespace {

// The library's own codes: the wall record could not be built; the wall is not in its wall table; the unit
// is not in its unit table.
constexpr RESULT_PAIR kWallNotBuilt{0x1008, result_module::kUnitLibrary};
constexpr RESULT_PAIR kUnknownWall{0x1009, result_module::kUnitLibrary};
constexpr RESULT_PAIR kUnknownUnit{0x100c, result_module::kUnitLibrary};

// Methods that return nothing can report failure only through the item, so the operation name and
// code are written here; the target is left to the caller.
void Fail(RESULT_ITEM& item, const char* operation) {
  item.name = operation;
  item.result = kUnknownWall;
}

}  // namespace

// Opening answers 0 although no unit can be reached, so it does not count as a failure; the debug
// line is the only sign of it.
RESULT_PAIR UnboundCubeSdk::Open() {
  platform::DebugOutput("display-unit library: not built into this program; no wall reaches its units\n");
  return {0, result_module::kUnitLibrary};
}
// No wall can ever be added, which is why the later calls that name a wall answer that it is
// unknown.
RESULT_PAIR UnboundCubeSdk::AddCubeWall(const CUBE_RECORD_LIST&, const std::string&, std::int32_t, std::int32_t,
                                        CUBE_CELL) {
  return kWallNotBuilt;
}
RESULT_PAIR UnboundCubeSdk::RemoveCubeWall(const std::string&) { return kUnknownWall; }
// The item carries the same operation name as the closing of a single window; here the target is
// filled in as well, with the wall's OID.
RESULT_PAIR UnboundCubeSdk::CloseAllLspWnd(RESULT_ITEM& item, const std::string& wallOid) {
  Fail(item, "CloseLspWnd");
  item.target = wallOid;
  return kUnknownWall;
}
RESULT_PAIR UnboundCubeSdk::BeginWallBatch(const std::string&, bool) { return kUnknownWall; }
// The result map is left as the caller passed it, so the return value alone tells of the failure.
RESULT_PAIR UnboundCubeSdk::EndWallBatch(CUBE_RESULT_MAP&, const std::string&, bool) { return kUnknownWall; }
void UnboundCubeSdk::SwitchInner(const std::string&, CUBE_CELL, std::int32_t, std::uint8_t, std::uint8_t,
                                 RESULT_ITEM& item) {
  Fail(item, "SwitchInner");
}
void UnboundCubeSdk::SwitchLoop(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) {
  Fail(item, "SwitchLoop");
}
void UnboundCubeSdk::ReleaseInner(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) {
  Fail(item, "ReleaseInner");
}
void UnboundCubeSdk::ReleaseLoop(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, RESULT_ITEM& item) {
  Fail(item, "ReleaseLoop");
}
void UnboundCubeSdk::LoadChannelParam(const std::string&, CUBE_CELL, std::uint8_t, const SIGNAL_PARAM_LIST&,
                                      RESULT_ITEM& item) {
  Fail(item, "LoadChannelParam");
}
void UnboundCubeSdk::SetSignal(const std::string&, CUBE_CELL, std::uint8_t, std::uint8_t, bool,
                               const CUBE_SIGNAL_PARAM&, RESULT_ITEM& item) {
  Fail(item, "SetSignal");
}
// Neither the window handle nor the rectangle passed by reference is written, so the caller keeps
// its old values.
RESULT_PAIR UnboundCubeSdk::SetWndPosition(const std::string&, std::int32_t&, const CUBE_UNIT_LIST&, std::int32_t,
                                           std::int32_t, RESULT_ITEM& item, WND_RECT&) {
  Fail(item, "SetWndPosition");
  return kUnknownWall;
}
void UnboundCubeSdk::CloseLspWnd(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) {
  Fail(item, "CloseLspWnd");
}
void UnboundCubeSdk::WinImageSetTop(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) {
  Fail(item, "WinImageSetTop");
}
void UnboundCubeSdk::WinImageShow(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, RESULT_ITEM& item) {
  Fail(item, "WinImageShow");
}
// The flag picks the reported name: true gives WinImageActive, false gives WinImageStop.
void UnboundCubeSdk::WinImageActivate(const std::string&, std::int32_t, const CUBE_UNIT_LIST&, bool activate,
                                      RESULT_ITEM& item) {
  Fail(item, activate ? "WinImageActive" : "WinImageStop");
}
// The resolution record stays unwritten, so its contents mean nothing unless the caller filled it
// beforehand.
RESULT_PAIR UnboundCubeSdk::GetCubeResolutionInfo(const std::string&, std::int32_t, CUBE_RESOLUTION_INFO&) {
  return kUnknownUnit;
}

// The road list is not touched, so roads the caller has already collected stay in it.
RESULT_PAIR UnboundFinder::FindRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&, const std::set<std::string>&, bool) {
  return {0x1003, result_module::kSignalPath};
}
RESULT_PAIR UnboundFinder::FindInnerRoutes(const SPATH_TARGET_LIST&, SPATH_ROAD_LIST&,
                                           const std::map<std::string, std::int32_t>&, bool) {
  return {0x1003, result_module::kSignalPath};
}

// Zero and negative times return at once without calling the platform pause.
void SteadyWallClock::Sleep(std::int32_t ms) {
  if (ms > 0) platform::DevicePause(std::chrono::milliseconds(ms));
}

// The function-local statics are built on the first call and live until the program ends, so the
// returned pointers stay valid and each call hands out the same objects. The list is filled by
// position, so its order has to follow that of WallServices.
WallServices UnboundWallServices() {
  static UnboundCubeSdk cubeSdk;
  static UnboundProcessorMgr processors;
  static UnboundControllerMgr controllers;
  static UnboundFinder finder;
  static UnboundRoutes routes;
  static CProviderSignalParams signalParams(CLORQResourceMgr::Instance());
  static SteadyWallClock clock;
  return {&cubeSdk,
          &processors,
          &controllers,
          &finder,
          &routes,
          &CLORQResourceMgr::Instance(),
          &BroadcasterPoster(),
          &CSysOptMgr::Instance(),
          &signalParams,
          &clock};
}
