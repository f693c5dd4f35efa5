/*
 * Opens, shares and closes preview windows, whose streams a loaded module starts and stops. A
 * request passes through ExecWndRequest: it first tries to join a running stream, then searches
 * for routes, then displaces other previews, and ExecOpenWnds carries out on the devices what
 * those steps collected in the created and closed lists. Windows of one stream point to the same
 * shareCount; it rises only once a window has opened well and falls when one closes, and the
 * window that finds it at 1 takes the processor window with it. Deletions, changes and lost
 * devices go through CloseWndsWhere, which takes windows off the list under the writer lock and
 * closes them after letting it go.
 */
#include "wall/preview_wall.h"

#include <algorithm>
#include <climits>
#include <functional>

#include "core/device_records.h"
#include "core/geometry.h"
#include "core/local_sys_opt.h"
#include "core/resource_delegate.h"
#include "core/string_utils.h"
#include "core/sys_opt_mgr.h"
#include "core/type_codes.h"
#include "core/url_utils.h"
#include "core/user_records.h"
#include "platform/text.h"
#include "server/debug_log.h"
#include "server/default_options.h"
#include "server/resource_mgr.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_id_pool.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_preemption.h"
#include "wall/wnd_signal_params.h"

namespace {

constexpr const char* kPreviewWallName = "PREVIEW_ID";

// The options the preview module and the options dialog read.
constexpr std::pair<const char*, const char*> kPreviewOptions[] = {
    {"WALLECHO", "127.0.0.1"},
    {"WALLECHOCMDPORT", "8030"},
    {"TRANSMIT", "127.0.0.1:8030"},
    {"RASMO-ECHO-SVR", "127.0.0.1"},
};

std::unique_ptr<NEW_LORQ_WINDOW_SCOPED> NewPreviewScope() {
  return std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                  std::make_unique<INNER_LORQ_WINDOW>());
}

// A source of an open window: the route's source end, or its last hop when it has none.
std::pair<std::string, std::int32_t> PreviewSourceOf(const SPATH_ROAD& road) {
  // Type 0 marks a road without a source end; the last hop's inport then serves as the channel.
  // With no hops either, the empty source end is returned as it stands.
  if (road.src.type != 0) return {road.src.oid, road.src.channel};
  if (!road.routing.empty()) return {road.routing.back().oid, road.routing.back().inport};
  return {road.src.oid, road.src.channel};
}

// Each target needs a matching road, but the window may have further roads. A road number of -1
// fits any channel: target channel 3 matches a road on 3 or -1, not one on 2. An empty target list
// matches every window, so missing targets must be derived before asking.
bool WindowShowsTargets(const INNER_LORQ_WINDOW& window, const std::vector<SPATH_ROUTE_TARGET>& targets) {
  return std::all_of(targets.begin(), targets.end(), [&](const SPATH_ROUTE_TARGET& target) {
    return std::any_of(window.spathroad.begin(), window.spathroad.end(), [&](const SPATH_ROAD& road) {
      const auto [oid, number] = PreviewSourceOf(road);
      return oid == target.oid && (number == target.channel || number == -1);
    });
  });
}

void LogPreviewLine(const std::string& text) {
  if (auto log = GetDebugLog()) log->LogText(text.c_str());
}

// Copies the roads, so the scopes must still hold their windows when this is called.
SPATH_ROAD_LIST PreviewRoadsOf(const SCOPE_LIST& scopes) {
  SPATH_ROAD_LIST roads;
  for (const auto& scope : scopes) roads.insert(roads.end(), scope->window->spathroad.begin(), scope->window->spathroad.end());
  return roads;
}

}  // namespace

bool IsLocalAddress(const std::string& text) {
  // The first test looks at the leading four characters only, and a shorter text simply fails it.
  // The second compares the whole text, so "localhost" followed by a port does not count.
  return platform::EqualsNoCase(std::string_view(text).substr(0, 4), "127.") || platform::EqualsNoCase(text, "localhost");
}

// Changes the locator only when its host is local and the user's address is not; a locator that
// already names another host stays. A null user or an empty address leaves it alone.
void LocalizePreviewLocator(const INNER_ONLINE_USER_RESOURCE* user, std::string& locator) {
  if (!user || user->address.empty() || IsLocalAddress(user->address)) return;
  std::string host;
  GetUrlHost(locator, host);
  if (IsLocalAddress(host)) ReplaceUrlHost(locator, user->address);
}

// The result tells whether the processor is of a model that places previews on display cells, not
// whether rect was changed: an unusable cell number, an unlisted display or an overflow still
// gives true with rect untouched. Example: display 0x00020105 is slot 2, channel 1, cell index 4,
// so column 1, row 1. With units of 1920 x 1080 and the display at cube (2, 0), rect becomes left
// 4480, top 360, 640 x 360.
bool PlacePreviewOnDisplayCell(const BASE_PROCESSOR_RESOURCE* processor, std::int32_t display, WND_RECT& rect) {
  if (!processor || (platform::FindNoCase(processor->model, "Morvane Zav5") == std::string::npos &&
                     platform::FindNoCase(processor->model, "Morvane Zav7") == std::string::npos)) {
    return false;
  }
  const auto bits = static_cast<std::uint32_t>(display);
  // Cells 1 to 9; any other number would place the preview outside the display's cell.
  const std::uint32_t cell = (bits & 0xFF) - 1;
  // A low byte of 0 wraps round to the largest unsigned value when 1 is taken off, so this one
  // test catches both ends of the range.
  if (cell > 8) return true;
  for (const PRO_DISPLAY_ITEM& item : processor->display) {
    // The stored numbers are compared as unsigned, so a negative slot or channel can't match a
    // byte taken from the display number.
    if (static_cast<std::uint32_t>(item.slot) != ((bits >> 16) & 0xFF) ||
        static_cast<std::uint32_t>(item.channel) != ((bits >> 8) & 0xFF)) {
      continue;
    }
    // Rounds an odd size down to an even one: a unit 1366 wide gives 455, then 454. The offsets
    // below use the rounded size too, so the three cells touch each other and the remainder, 4
    // here, is left at the far edge.
    const auto even = [](std::int32_t value) { return value % 2 != 0 ? value - 1 : value; };
    const std::int32_t width = even(processor->unitwidth / 3);
    const std::int32_t height = even(processor->unitheight / 3);
    // In 64 bits: a stored cell far out must not wrap round onto the wall.
    const std::int64_t left = std::int64_t{item.cube.x} * processor->unitwidth + std::int64_t{cell % 3} * width;
    const std::int64_t top = std::int64_t{item.cube.y} * processor->unitheight + std::int64_t{cell / 3} * height;
    if (left < INT32_MIN || left > INT32_MAX || top < INT32_MIN || top > INT32_MAX) break;
    rect = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), width, height};
    break;
  }
  return true;
}

CPreviewWall::CPreviewWall(CMultiWall& manager) : manager_(manager) { wndMgr_.SetName(kPreviewWallName); }

CPreviewWall::~CPreviewWall() = default;

// Succeeds even when the module can't be loaded; requests are then refused one by one in
// ExecWndRequest.
RESULT_PAIR CPreviewWall::Init(const std::filesystem::path& workFolder) {
  std::size_t slot = 0;
  for (const auto& [key, value] : kPreviewOptions) {
    auto option = std::make_shared<CLocalSysOpt>(key, value);
    // options_ needs a slot for each entry of kPreviewOptions. The option object is shared with
    // the option manager, so both see the same value.
    options_[slot++] = option;
    manager_.Services().options->AddSysOpt(option);
  }
  LoadModule(workFolder);
  // A repeated Init must not register the observers twice, or each deletion would be handled
  // twice. They are given a plain pointer to this wall, which therefore has to live as long as
  // they can be called.
  std::call_once(observersRegistered_, [this] {
    CLORQResourceMgr& resources = *manager_.Services().resources;
    using Delegate = RESOURCEDELEGATE<CPreviewWall>;
    resources.AddDeleteObserver(restype::kPreview, std::make_unique<Delegate>(this, &CPreviewWall::OnDevicesDeleted));
    resources.AddModifyObserver(restype::kPreview, std::make_unique<Delegate>(this, &CPreviewWall::OnPreviewDevicesModified));
    resources.AddDeleteObserver(restype::kProcessor, std::make_unique<Delegate>(this, &CPreviewWall::OnDevicesDeleted));
  });
  return wallcode::kOk;
}

// The module is built in a local object and moved to module_ only when it is complete and has
// started, so a set module_ means that the four required entry points can be called.
void CPreviewWall::LoadModule(const std::filesystem::path& workFolder) {
  auto module = std::make_unique<PREVIEW_MODULE_FUNCS>();
  module->library = platform::DynamicLibrary(workFolder / kPreviewModuleFile);
  // A missing module file is not logged; only a module that was found and then rejected is.
  if (!module->library.IsLoaded()) return;
  module->DllInitOstrawel = module->library.Function<PreviewInitFunc>("DllInitOstrawel");
  module->DllUnInitOstrawel = module->library.Function<PreviewUninitFunc>("DllUnInitOstrawel");
  module->DllStartPreview = module->library.Function<PreviewStartFunc>("DllStartPreview");
  module->DllStopPreview = module->library.Function<PreviewStopFunc>("DllStopPreview");
  module->DllStartEcho = module->library.Function<PreviewEchoFunc>("DllStartEcho");
  // DllStartEcho is left out of the test, so a module without it is still accepted.
  const bool complete = module->DllInitOstrawel && module->DllUnInitOstrawel && module->DllStartPreview &&
                        module->DllStopPreview;
  // The start entry is called only after the check for completeness, as it could be null before. A
  // refusal drops the module without calling its exit entry.
  if (complete && module->DllInitOstrawel(0) == 0) {
    module_ = std::move(module);
  } else {
    LogPreviewLine("The preview module was not kept: " + std::string(complete ? "it refused to start" : "an entry point is missing"));
  }
}

void CPreviewWall::Uninit() {
  if (!module_) return;
  // The exit entry has to run before the reset, which unloads the library and with it the code
  // behind these pointers.
  module_->DllUnInitOstrawel();
  module_.reset();
}

// Takes a window off the list and releases its routes, so that the search for its successor can
// use them. Null when this wall has no such window. The caller holds the list's writer lock and
// the finder, and must either pass the scope on to be closed or occupy the routes again and put
// the window back.
SCOPE_PTR CPreviewWall::TakeReplacedWnd(std::int32_t id) {
  auto window = wndMgr_.RemoveWndById(id);
  if (!window) return nullptr;
  SCOPE_PTR scope = MakeCloseScope(std::move(window));
  ReleaseScopeWndRoutes(manager_.Services(), *scope);
  return scope;
}

RESULT_PAIR CPreviewWall::ExecWndRequest(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                         WND_RESULT_LIST& results) {
  if (!module_) {
    for (const auto& request : requests) AppendWndStatusResult(request, wallcode::Result(wallcode::kNoPreviewModule), results);
    return wallcode::Result(wallcode::kNoPreviewModule);
  }
  // Both locks are held until the devices have answered, so no other request can see the list or
  // the routes half changed. CloseWnds takes the same two one after the other, not nested.
  std::unique_lock list(wndMgr_);
  std::lock_guard finder(*manager_.Services().finder);
  SCOPE_LIST created, closed;
  // Joining a running stream needs no search, so it comes first; what it can't serve stays in
  // requests for the next step, and so on down to displacement.
  OpenSharedWnds(requests, created, results, closed);
  const bool routedResults = OpenRoutedWnds(requests, created, results, closed);
  PreemptOwnWnds(user, requests, created, results, closed);
  // Remembered before the list is emptied, because the status below depends on it. With two
  // requests, one opened and one without a route, ExecOpenWnds succeeds and the answer becomes
  // kPartly.
  const bool left = !requests.empty();
  for (const auto& request : requests) AppendWndStatusResult(request, wallcode::Result(wallcode::kNoRouteOrPlace), results);
  requests.clear();
  RESULT_PAIR status = ExecOpenWnds(user, created, closed, results);
  if (status.Succeeded() && (routedResults || left)) status = wallcode::kPartly;
  return status;
}

// Serves the requests whose sources a listed window already shows: the new window copies that
// window's roads and place and joins its counter. Requests without such a window stay in the list.
void CPreviewWall::OpenSharedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results,
                                  SCOPE_LIST& closed) {
  const WallServices& services = manager_.Services();
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = *request;
    if (asked.routeTargets.empty()) {
      // The derived targets are stored in the request, so the later steps find them filled in and
      // don't derive them again.
      const RESULT_PAIR derived = DeriveRouteTargets(*services.resources, asked.spathroad, asked.routeTargets, nullptr, nullptr);
      if (derived.Failed()) {
        AppendWndStatusResult(asked, derived, results);
        request = requests.erase(request);
        continue;
      }
      asked.coveredDevices.insert(kPreviewRootDevice);
    }
    const auto& windows = wndMgr_.Windows();
    const auto running = std::find_if(windows.begin(), windows.end(), [&](const auto& window) {
      // A window that failed to close is put back with routesInUse false (ReportClosedWnds), which
      // keeps new windows from joining it.
      return window->routesInUse && WindowShowsTargets(*window, asked.routeTargets);
    });
    if (running == windows.end()) {
      ++request;
      continue;
    }
    const INNER_LORQ_WINDOW& shared = **running;
    // The stream's routes are taken once more, for this window.
    if (services.finder->IsEnabled()) services.routes->SetRoutesInUse(shared.spathroad, nullptr, false);
    auto scope = NewPreviewScope();
    INNER_LORQ_WINDOW& window = *scope->window;
    TakeRequestedFields(window, asked);
    window.spathroad = shared.spathroad;
    window.wndrect = shared.wndrect;
    // The device handle is that of the running stream, while the window handle below is new. The
    // counter is joined here but not raised: StartPreviews does that once the window is known to
    // be good.
    window.SetDevHandle(shared.DevHandleId());
    window.shareCount = shared.shareCount;
    window.procWindow = shared.procWindow;
    window.locator = shared.locator;
    window.SetHandle(CWndIDGenerator::Instance().WndIds().GetID());
    MarkScopeCreated(*scope, asked.index);
    created.push_back(std::move(scope));
    // The replaced window may be the shared one itself, so it is taken off the list only after
    // everything has been copied from it and its routes have been taken for the new window.
    if (asked.handle != -1) {
      if (SCOPE_PTR replaced = TakeReplacedWnd(asked.handle)) closed.push_back(std::move(replaced));
    }
    request = requests.erase(request);
  }
}

// Opens what the finder can route. A request without a route stays in the list with its replaced
// window back in place, so PreemptOwnWnds can run this again on the same list. True when a result
// was added, which happens only for a request whose targets could not be derived.
bool CPreviewWall::OpenRoutedWnds(WND_REQUEST_LIST& requests, SCOPE_LIST& created, WND_RESULT_LIST& results,
                                  SCOPE_LIST& closed) {
  const WallServices& services = manager_.Services();
  CWndIDGenerator& ids = CWndIDGenerator::Instance();
  const std::size_t resultsBefore = results.size();
  auto scope = NewPreviewScope();
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = *request;
    SCOPE_PTR replaced = asked.handle == -1 ? nullptr : TakeReplacedWnd(asked.handle);
    // An id this wall doesn't hold is forgotten, so PreemptOwnWnds does not treat it as a window
    // to be replaced.
    if (!replaced) asked.handle = -1;
    if (asked.routeTargets.empty()) {
      const RESULT_PAIR derived = DeriveRouteTargets(*services.resources, asked.spathroad, asked.routeTargets, nullptr, nullptr);
      if (derived.Failed()) {
        if (replaced) {
          // The old window keeps running when its successor fails: its routes are occupied again
          // before it returns to the list.
          ReoccupyScopeWndRoutes(services, *replaced);
          wndMgr_.AddWnd(std::move(replaced->window));
        }
        AppendWndStatusResult(asked, derived, results);
        request = requests.erase(request);
        continue;
      }
      asked.coveredDevices.insert(kPreviewRootDevice);
    }
    INNER_LORQ_WINDOW& window = *scope->window;
    window.spathroad.clear();
    // A disabled finder counts as a failed search, so the request stays in the list like one
    // without a route.
    const RESULT_PAIR found = services.finder->IsEnabled()
                                  ? services.finder->FindRoutes(asked.routeTargets, window.spathroad, asked.coveredDevices,
                                                                asked.enablemark)
                                  : wallcode::Result(wallcode::kFinderDisabled);
    if (found.Failed()) {
      if (replaced) {
        ReoccupyScopeWndRoutes(services, *replaced);
        wndMgr_.AddWnd(std::move(replaced->window));
      }
      window.spathroad.clear();
      // The same scope serves the next request, so nothing of the failed search may remain in it.
      scope->Reset();
      ++request;
      continue;
    }
    // Occupied at once, so that the search for the next request already sees these routes as
    // taken.
    OccupyScopeWndRoutes(services, *scope);
    TakeRequestedFields(window, asked);
    window.wndrect = asked.wndrect;
    window.SetDevHandle(ids.SpecialDevWndIds().GetID());
    window.SetHandle(ids.WndIds().GetID());
    MarkScopeCreated(*scope, asked.index);
    created.push_back(std::move(scope));
    scope = NewPreviewScope();
    // The replaced window is given up for good only here, once its successor has its routes.
    if (replaced) closed.push_back(std::move(replaced));
    request = requests.erase(request);
  }
  return results.size() != resultsBefore;
}

// Tries the remaining requests again while displacing windows of this wall. The windows the
// requests replace themselves are left out of the choice, because OpenRoutedWnds takes those on
// its own.
void CPreviewWall::PreemptOwnWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                  SCOPE_LIST& created, WND_RESULT_LIST& results, SCOPE_LIST& closed) {
  if (requests.empty()) return;
  WND_ID_SET replacedIds;
  for (const INNER_CREATE_WND_PARAM& request : requests) {
    if (request.handle != -1) replacedIds.insert(request.handle);
  }
  // Kept apart from created, so that the roads handed to the second step are those of the windows
  // opened in this pass and not of earlier ones.
  SCOPE_LIST opened;
  // Only the windows whose routes the new windows take are displaced; a window that merely passes the
  // same device on another output keeps its preview.
  const PreemptionSteps steps{[&] {
                                // True as long as a request is still without a route.
                                OpenRoutedWnds(requests, opened, results, closed);
                                return !requests.empty();
                              },
                              [&] { return PreviewRoadsOf(opened); }};
  PreemptionRules rules;
  rules.leaveOut = &replacedIds;
  SCOPE_LIST displaced;
  const bool outranked = PreemptWndsForRoutes(manager_.Services(), wndMgr_, user, rules, true, steps, displaced);
  for (auto& scope : displaced) closed.push_back(std::move(scope));
  for (auto& scope : opened) created.push_back(std::move(scope));
  if (outranked) {
    // Noted on each request still left, before ExecWndRequest turns these into results and empties
    // the list.
    for (INNER_CREATE_WND_PARAM& request : requests) request.failures.push_back(wallcode::Result(wallcode::kOwnerOutranks));
  }
}

void CPreviewWall::OpenWndOnProcessors(INNER_LORQ_WINDOW_SCOPED& scope) {
  INNER_LORQ_WINDOW& window = *scope.window;
  scope.status->status = wallcode::kOk;
  // A counter above 0 means the stream is already running with its processor window, if it has
  // one, so there is nothing to open.
  if (*window.shareCount > 0) return;
  BuildProcessorEntries(MakeEntrySources(manager_), nullptr, scope.occupy.ports.get(), window.spathroad, true,
                        window.paramfile, scope.procParams);
  // The processor display and the processor nearest the preview on its first route.
  const SPATH_ROUTING* processor = nullptr;
  std::int32_t display = 0;
  bool displayFound = false;
  if (!window.spathroad.empty()) {
    const auto& hops = window.spathroad.front().routing;
    // Walks from the preview end back towards the source, so the first hop of each kind is the
    // nearest one; it stops once both are found.
    for (auto hop = hops.rbegin(); hop != hops.rend() && !(processor && displayFound); ++hop) {
      if (hop->type == restype::kBhProcDisplay && !displayFound) {
        display = hop->inport;
        displayFound = true;
      }
      if (hop->type == restype::kProcessor && !processor) processor = &*hop;
    }
  }
  // Stays false when the route has no processor or its model places nothing on display cells. The
  // closing paths read this flag to decide whether there is a processor window to close.
  window.procWindow = false;
  if (!processor) return;
  const auto record = RecordCast<BASE_PROCESSOR_RESOURCE>(
      manager_.Services().resources->GetResource(restype::kProcessor, processor->oid));
  window.procWindow = PlacePreviewOnDisplayCell(record.get(), display, window.wndrect);
  if (!window.procWindow) return;
  const SignalParamContext context = MakeParamContext(manager_, IsOffLineDebugEnabled());
  for (auto& [key, entry] : scope.procParams) {
    if (entry.type == restype::kProcessor) {
      OpenProcessorTargetWnds(*manager_.Services().processors, context, scope, entry, processor->oid);
    }
  }
}

// Carries out the collected opens and closes: matrices first, then devices, then streams. The
// caller holds the list's writer lock and the finder, since windows are added to the list and
// routes released on the way.
RESULT_PAIR CPreviewWall::ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, SCOPE_LIST& created, SCOPE_LIST& closed,
                                       WND_RESULT_LIST& results) {
  if (created.empty() && closed.empty()) return wallcode::kOk;
  const WallServices& services = manager_.Services();
  ReachScopeSwitching(services, {&closed}, {&created});
  SwitchScopeMatrices(services, {&created});
  OpenOnDevices(created, closed);
  SCOPE_LIST good, failed;
  StartPreviews(user, created, good, failed);
  DropFailedWnds(failed, results);
  VMSG_LIST messages;
  // Comes after StartPreviews, so the counters already include the new windows when idle streams
  // are looked for. Its messages also stand before those of the opened windows.
  ReportClosedWnds(closed, results, messages);
  for (auto& scope : good) {
    CommitOpenedWnd(*scope, user, kPreviewWallName, wndMgr_, messages);
    AppendScopeResult(*scope, results);
  }
  PostWndMsgList(*services.poster, messages);
  return failed.empty() ? wallcode::kOk : wallcode::kPartly;
}

// Closes before it opens, within one processor batch, so that what the old windows hold is given
// back before the new ones ask for it. The order also matters for the counters, which
// OpenWndOnProcessors reads.
void CPreviewWall::OpenOnDevices(SCOPE_LIST& created, SCOPE_LIST& closed) {
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  for (auto& scope : closed) {
    ReleaseWndDeviceResources(services, kPreviewWallName, *scope);
    // The test sees the value before the decrement: at 2 the counter drops to 1 and the processor
    // window stays for the other window; at 1 this was the last one and it goes.
    if ((*scope->window->shareCount)-- == 1 && scope->window->procWindow) CloseProcessorWnd(processors, *scope, {});
  }
  for (auto& scope : created) {
    SwitchWndInputs(services, kPreviewWallName, *scope);
    OpenWndOnProcessors(*scope);
  }
  processors.EndBatch(batch, 0, true);
}

void CPreviewWall::StartPreviews(const INNER_ONLINE_USER_RESOURCE* user, SCOPE_LIST& created, SCOPE_LIST& good,
                                 SCOPE_LIST& failed) {
  // The first window of a stream starts it.
  for (auto& scope : created) {
    INNER_LORQ_WINDOW& window = *scope->window;
    if (!IsScopeGood(*scope)) {
      failed.push_back(std::move(scope));
      continue;
    }
    if (*window.shareCount < 1) {
      // Needs module_ to be set, which ExecWndRequest has checked. The call also writes the
      // window's locator, so the locator can be adapted to the user only afterwards.
      const RESULT_PAIR started = RESULT_PAIR::FromValue(module_->DllStartPreview(&window.spathroad, &window.locator));
      if (started.Failed()) {
        scope->status->status = started;
        failed.push_back(std::move(scope));
        continue;
      }
      LocalizePreviewLocator(user, window.locator);
    }
    good.push_back(std::move(scope));
  }
  created.clear();
  // Raised in one pass after all starts, and only for good windows. A failed window has therefore
  // not been counted, and DropFailedWnds leaves the counter alone.
  for (auto& scope : good) ++*scope->window->shareCount;
}

// Undoes the opening of windows that never reached the list, so there is nothing to take off it
// and no close message to post. The caller holds the finder.
void CPreviewWall::DropFailedWnds(SCOPE_LIST& failed, WND_RESULT_LIST& results) {
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  for (auto& scope : failed) {
    ReleaseScopeWndRoutes(services, *scope);
    if (scope->window->procWindow) CloseProcessorWnd(processors, *scope, {});
    // What its opening switched is given back, as for a window that fails on an ordinary wall.
    ReleaseWndDeviceResources(services, kPreviewWallName, *scope);
  }
  processors.EndBatch(batch, 0, true);
  for (auto& scope : failed) AppendScopeResult(*scope, results);
}

// Announces the windows that closed and puts the others back on the list. OpenOnDevices had
// lowered the counter for both kinds, so it is raised again for those that stay.
void CPreviewWall::ReportClosedWnds(SCOPE_LIST& closed, WND_RESULT_LIST& results, VMSG_LIST& messages) {
  SCOPE_LIST closedWell, closedBadly;
  for (auto& scope : closed) (IsScopeGood(*scope) ? closedWell : closedBadly).push_back(std::move(scope));
  closed.clear();
  for (auto& scope : closedWell) {
    PostWndClosedMsg(*scope, kPreviewWallName, messages);
    AppendScopeResult(*scope, results);
  }
  for (auto& scope : closedBadly) {
    AppendScopeResult(*scope, results);
    ++*scope->window->shareCount;
    // TakeReplacedWnd or the displacement has already given the routes up, so the window returns
    // without them and can't be joined by new requests.
    scope->window->routesInUse = false;
    wndMgr_.AddWnd(std::move(scope->window));
  }
  // Last, so that the counters include the windows put back: two windows of a stream bring it from
  // 2 to 0, one that failed raises it to 1, and the stream goes on.
  StopIdleStreams(closedWell);
}

void CPreviewWall::StopIdleStreams(const SCOPE_LIST& closedWell) {
  // Windows of one stream closed together share its counter: the stream is stopped once, and only when
  // no window that failed to close is left on it.
  std::set<const std::int32_t*> stopped;
  for (const auto& scope : closedWell) {
    const INNER_LORQ_WINDOW& window = *scope->window;
    // The counter's address identifies the stream. The set is touched only for a counter at 0, so
    // each idle stream passes once however many of its windows are in the list.
    if (*window.shareCount != 0 || !stopped.insert(window.shareCount.get()).second) continue;
    // Windows can still be closed after Uninit, when there is no module left to call.
    if (module_) module_->DllStopPreview(&window.locator);
  }
}

// Closes windows already taken off the list and empties scopes. It locks the finder and the list
// itself, so the caller must hold neither lock on the list.
void CPreviewWall::CloseWnds(SCOPE_LIST& scopes) {
  if (scopes.empty()) return;
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  for (auto& scope : scopes) {
    if ((*scope->window->shareCount)-- == 1 && scope->window->procWindow) CloseProcessorWnd(processors, *scope, {});
  }
  SCOPE_LIST good, failed;
  // Only windows that closed well give up their routes; one that failed goes back to the list with
  // its routes still in use, unlike in ReportClosedWnds.
  for (auto& scope : scopes) (IsScopeGood(*scope) ? good : failed).push_back(std::move(scope));
  scopes.clear();
  {
    // Held for the route release alone and let go before the list is locked further down.
    std::lock_guard finder(*services.finder);
    for (auto& scope : good) ReleaseScopeWndRoutes(services, *scope);
  }
  VMSG_LIST messages;
  ReachScopeSwitching(services, {&good});
  for (auto& scope : good) {
    ReleaseWndDeviceResources(services, kPreviewWallName, *scope);
    PostWndClosedMsg(*scope, kPreviewWallName, messages);
  }
  {
    std::unique_lock list(wndMgr_);
    for (auto& scope : failed) {
      // Restored before StopIdleStreams looks at the counters, so a stream with a window left on
      // it is not stopped.
      ++*scope->window->shareCount;
      wndMgr_.AddWnd(std::move(scope->window));
    }
  }
  StopIdleStreams(good);
  processors.EndBatch(batch, 0, true);
  PostWndMsgList(*services.poster, messages);
}

// The test runs under the list's writer lock, so it must not lock the list itself. The device
// calls follow after the lock has gone, as CloseWnds takes it again.
void CPreviewWall::CloseWndsWhere(const std::function<bool(const INNER_LORQ_WINDOW&)>& closes) {
  SCOPE_LIST scopes;
  {
    std::unique_lock list(wndMgr_);
    auto& windows = wndMgr_.Windows();
    for (auto window = windows.begin(); window != windows.end();) {
      if (!closes(**window)) {
        ++window;
        continue;
      }
      // Moving the window out leaves an empty entry, which the next line erases before anything
      // can read it.
      scopes.push_back(MakeCloseScope(std::move(*window)));
      window = windows.erase(window);
    }
    // Called once after the whole walk, since the entries were erased straight from the list.
    wndMgr_.SyncToKIR();
  }
  CloseWnds(scopes);
}

// Closes windows whose last hop is a processor display that no changed device lists as a cable any
// more. Windows that reach the device in another way stay open.
void CPreviewWall::OnPreviewDevicesModified(const LORQ_RESOURCE_LIST& resources) {
  std::set<std::string> devices;
  std::set<std::pair<std::string, std::int32_t>> inputs;
  for (const auto& resource : resources) {
    const auto device = RecordCast<const MDEVICE_RESOURCE>(resource);
    if (!device) continue;
    devices.insert(device->oid);
    for (const SPATH_INPUT_DYNAMIC& input : device->inport) {
      for (const SPATH_HEADWATER& cable : input.headwater) inputs.emplace(cable.oid, cable.channel);
    }
  }
  // With no preview device among the resources, the list is not locked at all.
  if (devices.empty()) return;
  // A window reaching the device through a processor display that the device no longer lists.
  CloseWndsWhere([&](const INNER_LORQ_WINDOW& window) {
    return std::any_of(window.spathroad.begin(), window.spathroad.end(), [&](const SPATH_ROAD& road) {
      if (!devices.count(road.dest.oid) || road.routing.empty()) return false;
      const SPATH_ROUTING& last = road.routing.back();
      if (last.type != restype::kBhProcDisplay) return false;
      // Drops the cell in the low byte and keeps slot and channel together, the form the cables
      // are compared in: inport 0x00020105 gives 0x0201, which is 513.
      const auto number = static_cast<std::int32_t>((static_cast<std::uint32_t>(last.inport) >> 8) & 0xFFFF);
      return !inputs.count({std::string(SkipBarPrefix(last.oid)), number});
    });
  });
}

void CPreviewWall::CloseDeviceWnds(const std::set<std::string>& deviceNames) {
  CloseWndsWhere([&](const INNER_LORQ_WINDOW& window) {
    return std::any_of(deviceNames.begin(), deviceNames.end(),
                       [&](const std::string& name) { return WndRoadsNameDevice(window, name); });
  });
}

// Takes the list's read lock, so it must not be called by a thread that holds the writer lock.
// Windows without a size don't count.
bool CPreviewWall::IsDeviceFree(const std::string& device) {
  std::shared_lock list(wndMgr_);
  return !wndMgr_.FindSizedWndUsingDevice(device);
}

// Serves both preview devices and processors, as a route may end at the one or pass the other.
// Null entries are skipped.
void CPreviewWall::OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources) {
  CloseWndsWhere([&](const INNER_LORQ_WINDOW& window) {
    return std::any_of(resources.begin(), resources.end(),
                       [&](const auto& resource) { return resource && WndRoutesUseDevice(window, resource->oid); });
  });
}
