/*
 * Opens and closes windows on a wall where a window takes a device's input, so that opening one
 * may push out the window that holds it. An opening has two stages: roads, ids and displaced
 * windows are settled first, then ExecOpenWnds does the switching and the processor calls for all
 * of them together and commits the windows that opened. Scopes own the windows while they are
 * outside the list. The finder's critical section is entered before the list's lock; CloseWnds
 * enters it itself, so it is called with the list unlocked.
 */
#include "wall/mdevice_wall.h"

#include <algorithm>

#include "core/device_records.h"
#include "core/resource_delegate.h"
#include "core/signal_records.h"
#include "core/string_utils.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "devctrl/processor_messages.h"
#include "platform/text.h"
#include "server/default_options.h"
#include "server/local_admin_user.h"
#include "server/resource_mgr.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_device_steps.h"
#include "wall/wnd_id_pool.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_signal_params.h"

struct CMDeviceWall::Lists {
  SCOPE_LIST created;    // windows prepared in this operation
  SCOPE_LIST displaced;  // windows whose input a new window takes
  SCOPE_LIST dropped;    // replaced windows that leave although their replacement got no route
};

namespace {

// The pause before windows that lost their replacement are closed.
constexpr std::int32_t kDroppedPauseMs = 100;

std::unique_ptr<NEW_LORQ_WINDOW_SCOPED> NewMDeviceScope() {
  return std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                  std::make_unique<INNER_LORQ_WINDOW>());
}

}  // namespace

CMDeviceWall::CMDeviceWall(CMultiWall& manager) : manager_(manager) { wndMgr_.SetName(""); }

RESULT_PAIR CMDeviceWall::Init() {
  // The observers hold a pointer to this wall. The once flag keeps a repeated Init from adding a
  // second set of them.
  std::call_once(observersRegistered_, [this] {
    using Delegate = RESOURCEDELEGATE<CMDeviceWall>;
    for (const std::int32_t type : {restype::kMDevice, restype::kUnit, restype::kProcessor}) {
      manager_.Services().resources->AddDeleteObserver(type, std::make_unique<Delegate>(this, &CMDeviceWall::OnDevicesDeleted));
    }
  });
  return wallcode::kOk;
}

RESULT_PAIR CMDeviceWall::ExecWndRequest(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                         WND_RESULT_LIST& results) {
  std::lock_guard finder(*manager_.Services().finder);
  WND_ID_SET replaced;
  WND_RESULT_LIST closed;
  return OpenWnds(user, requests, replaced, results, closed);
}

RESULT_PAIR CMDeviceWall::OpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                   WND_ID_SET& replaced, WND_RESULT_LIST& results, WND_RESULT_LIST& closed) {
  // Held until the return, device calls included: until ExecOpenWnds commits them, prepared
  // windows are not in the list, while the windows they displace have already left it.
  std::unique_lock list(wndMgr_);
  Lists lists;
  bool failed = false;
  PrepareOpenWnds(user, requests, replaced, lists, results, failed);
  PreemptWnds(user, requests, replaced, lists, results, closed, failed);
  if (ExecOpenWnds(user, lists, results, closed).Failed()) failed = true;
  // What is left here got no road, even after any second pass. It is answered now, so requests is
  // empty on return; the result is kPartly even when nothing opened.
  for (const INNER_CREATE_WND_PARAM& request : requests) {
    AppendWndStatusResult(request, wallcode::Result(wallcode::kNoRouteOrPlace), results);
    failed = true;
  }
  requests.clear();
  return failed ? wallcode::kPartly : wallcode::kOk;
}

// Looks for roads to the device inputs when the request has some, else to the covered devices;
// with neither it fails. The roads are cleared first because PrepareRequest may search twice for
// one window.
RESULT_PAIR CMDeviceWall::SearchRoutes(const INNER_CREATE_WND_PARAM& request, INNER_LORQ_WINDOW& window) {
  ISPathFinder& finder = *manager_.Services().finder;
  window.spathroad.clear();
  if (!request.deviceChannels.empty()) {
    if (!finder.IsEnabled()) return wallcode::Result(wallcode::kFinderDisabled);
    return finder.FindInnerRoutes(request.routeTargets, window.spathroad, request.deviceChannels, request.enablemark);
  }
  if (!request.coveredDevices.empty()) {
    if (!finder.IsEnabled()) return wallcode::Result(wallcode::kFinderDisabled);
    return finder.FindRoutes(request.routeTargets, window.spathroad, request.coveredDevices, request.enablemark);
  }
  return {0x1012, result_module::kServer};
}

// Removes each request that is settled and leaves those without a road for PreemptWnds to retry or
// OpenWnds to answer. If the first of three is prepared, the second outranked and the third
// without a road, only the third stays and failed is true. One scope serves request after request
// until a prepared window takes it along.
void CMDeviceWall::PrepareOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                   WND_ID_SET& replaced, Lists& lists, WND_RESULT_LIST& results, bool& failed) {
  auto scope = NewMDeviceScope();
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = *request;
    if (const RESULT_PAIR refused = RequestRefusal(asked); refused.Failed()) {
      AppendWndStatusResult(asked, refused, results);
      failed = true;
      request = requests.erase(request);
      continue;
    }
    // A request whose targets cannot be derived is answered without failing the operation.
    if (const RESULT_PAIR derived = DeriveRequestTargets(asked); derived.Failed()) {
      AppendWndStatusResult(asked, derived, results);
      request = requests.erase(request);
      continue;
    }
    switch (PrepareRequest(user, asked, replaced, *scope, lists)) {
      case Preparation::kOutranked:
        // Refused for this request only; the requests after it are still served.
        AppendWndStatusResult(asked, wallcode::Result(wallcode::kOwnerOutranks), results);
        failed = true;
        request = requests.erase(request);
        break;
      case Preparation::kNoRoute:
        ++request;
        break;
      case Preparation::kPrepared:
        lists.created.push_back(std::move(scope));
        scope = NewMDeviceScope();
        request = requests.erase(request);
        break;
    }
  }
}

RESULT_PAIR CMDeviceWall::RequestRefusal(const INNER_CREATE_WND_PARAM& request) {
  if (request.type != wndtype::kMDevice) return wallcode::Result(wallcode::kKindNotSupported);
  if (request.spathroad.empty()) return wallcode::Result(wallcode::kWndWithoutRoutes);
  return wallcode::kOk;
}

RESULT_PAIR CMDeviceWall::DeriveRequestTargets(INNER_CREATE_WND_PARAM& request) {
  // In the second pass, which PreemptWnds starts, both are already filled and are kept. Otherwise
  // all three are derived anew, so that old and new targets do not mix.
  if (!request.routeTargets.empty() && !request.coveredDevices.empty()) return wallcode::kOk;
  request.routeTargets.clear();
  request.coveredDevices.clear();
  request.deviceChannels.clear();
  const RESULT_PAIR derived = DeriveRouteTargets(*manager_.Services().resources, request.spathroad, request.routeTargets,
                                                 &request.deviceChannels, &request.coveredDevices);
  if (derived.Failed()) return derived;
  // One device, one input: the first of each.
  auto& covered = request.coveredDevices;
  if (covered.size() > 1) covered.erase(std::next(covered.begin()), covered.end());
  auto& channels = request.deviceChannels;
  if (channels.size() > 1) channels.erase(std::next(channels.begin()), channels.end());
  return derived;
}

// Finds the window in the way of the request, or end(). With roads found, it is the window at the
// same input as the first road's end, and no match means that the input is free. Without roads, it
// is the window at the request's first device input or, when the request has no input, the one
// using its first covered device.
WND_OWNER_LIST::iterator CMDeviceWall::FindOccupant(const INNER_CREATE_WND_PARAM& request,
                                                           const INNER_LORQ_WINDOW& window, bool found) {
  auto& windows = wndMgr_.Windows();
  const auto holder = std::find_if(windows.begin(), windows.end(), [&](const auto& candidate) {
    if (found && !window.spathroad.empty()) {
      const SPATH_ROAD_END& end = window.spathroad.front().dest;
      return CWallWndMgr::WndRouteEndsAt(*candidate, end.oid, end.channel);
    }
    if (request.deviceChannels.empty()) return false;
    const auto& [device, channel] = *request.deviceChannels.begin();
    return CWallWndMgr::WndRouteEndsAt(*candidate, device, channel);
  });
  if (holder != windows.end() || found || !request.deviceChannels.empty() || request.coveredDevices.empty()) return holder;
  const INNER_LORQ_WINDOW* user = wndMgr_.FindWndUsingDevice(*request.coveredDevices.begin());
  return std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == user; });
}

// Settles one request without touching a device. On kOutranked and kNoRoute the scope comes back
// reset for the next request; on kPrepared it holds the new window and the caller must move it
// away. The rank test comes before anything is taken from the occupant.
CMDeviceWall::Preparation CMDeviceWall::PrepareRequest(const INNER_ONLINE_USER_RESOURCE* user,
                                                       INNER_CREATE_WND_PARAM& request, WND_ID_SET& replaced,
                                                       NEW_LORQ_WINDOW_SCOPED& scope, Lists& lists) {
  const WallServices& services = manager_.Services();
  auto& windows = wndMgr_.Windows();
  INNER_LORQ_WINDOW& window = *scope.window;
  RESULT_PAIR found = SearchRoutes(request, window);
  const auto slot = FindOccupant(request, window, found.Succeeded());
  SCOPE_PTR occupant;
  if (slot != windows.end()) {
    if (OwnerOutranks((*slot)->ownerlevel, user)) {
      window.spathroad.clear();
      scope.Reset();
      return Preparation::kOutranked;
    }
    // The slot is null from here on, and other walks of the list dereference its entries, so each
    // way out below erases the slot or fills it again.
    occupant = MakeCloseScope(std::move(*slot));
    ReleaseScopeWndRoutes(services, *occupant);
    // The first search may have failed only because the occupant held the roads, so it is repeated
    // now that they are released.
    if (found.Failed()) found = SearchRoutes(request, window);
  }
  if (found.Failed()) {
    request.failures.push_back(found);
    window.spathroad.clear();
    scope.Reset();
    if (occupant) KeepOrDropOccupant(std::move(occupant), slot, replaced, lists);
    return Preparation::kNoRoute;
  }
  OccupyScopeWndRoutes(services, scope);
  TakeRequestedFields(window, request);
  window.wndrect = request.wndrect;
  window.enablemark = request.enablemark;
  CWndIDGenerator& ids = CWndIDGenerator::Instance();
  window.SetDevHandle(ids.SpecialDevWndIds().GetID());
  window.SetHandle(ids.WndIds().GetID());
  MarkScopeCreated(scope, request.index);
  if (occupant) {
    // The occupant leaves through this request. If its handle stayed in replaced, PreemptWnds
    // would look for it in vain and answer that it is not on the wall.
    replaced.erase(occupant->window->handle);
    windows.erase(slot);
    wndMgr_.SyncToKIR();
    lists.displaced.push_back(std::move(occupant));
  }
  return Preparation::kPrepared;
}

// PrepareRequest has already emptied the slot and released the roads, so both must be settled
// here. With replaced {7}, occupant 7 is dropped and its slot erased, while occupant 8 gets its
// roads and slot back.
void CMDeviceWall::KeepOrDropOccupant(SCOPE_PTR occupant, WND_OWNER_LIST::iterator slot, WND_ID_SET& replaced,
                                      Lists& lists) {
  // A window being replaced leaves although its replacement got no route; any other takes its routes back.
  if (replaced.erase(occupant->window->handle)) {
    wndMgr_.Windows().erase(slot);
    wndMgr_.SyncToKIR();
    lists.dropped.push_back(std::move(occupant));
  } else {
    ReoccupyScopeWndRoutes(manager_.Services(), *occupant);
    *slot = std::move(occupant->window);
  }
}

// Gives requests without a road a second chance: windows named for replacement that no request has
// displaced are taken out, their roads released and the requests prepared again. Those windows are
// closed even when no request is left to use their roads.
void CMDeviceWall::PreemptWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests, WND_ID_SET& replaced,
                               Lists& lists, WND_RESULT_LIST& results, WND_RESULT_LIST& closed, bool& failed) {
  if (replaced.empty()) return;
  const WallServices& services = manager_.Services();
  SCOPE_LIST taken;
  // The test strikes out each handle it matches. With replaced {7, 9} and only window 7 matched, 9
  // remains and is answered below as not on the wall.
  TakeUnlockedWnds(
      wndMgr_, [&replaced](const INNER_LORQ_WINDOW& window) { return replaced.erase(window.handle) != 0; }, taken, closed);
  for (const std::int32_t id : replaced) {
    INNER_CREATE_WND_PARAM missing;
    missing.handle = id;
    AppendWndStatusResult(missing, wallcode::Result(wallcode::kWndNotOnWall), closed);
  }
  // Emptied before the second pass, so that an occupant met there goes back to its slot when the
  // request still finds no road.
  replaced.clear();
  if (taken.empty()) return;
  for (auto& scope : taken) {
    ReleaseScopeWndRoutes(services, *scope);
    lists.displaced.push_back(std::move(scope));
  }
  PrepareOpenWnds(user, requests, replaced, lists, results, failed);
}

// Carries out on the devices what the preparation settled. The caller holds the finder's critical
// section and the list's writer lock. Only a new window that failed makes the result kPartly; a
// window that failed to close is reported in closed alone.
RESULT_PAIR CMDeviceWall::ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, Lists& lists, WND_RESULT_LIST& results,
                                       WND_RESULT_LIST& closed) {
  const WallServices& services = manager_.Services();
  IProcessorMgr& processors = *services.processors;
  const std::string& wall = Name();
  // Comes before the first release, since a release that waits for a silent device would otherwise
  // delay the connects to the others.
  ReachScopeSwitching(services, {&lists.displaced, &lists.dropped}, {&lists.created});
  for (SCOPE_LIST* list : {&lists.displaced, &lists.dropped}) {
    for (auto& scope : *list) ReleaseScopeSwitching(services, *scope);
  }
  SwitchScopeMatrices(services, {&lists.created});

  RESULT_PAIR batch = wallcode::kOk;
  processors.BeginBatch(batch);
  // Displaced windows are closed before the new ones open, because a new window may need the very
  // input that an old one still holds.
  for (auto& scope : lists.displaced) {
    ReleaseWndDeviceResources(services, wall, *scope);
    CloseProcessorWnd(processors, *scope, {});
  }
  for (auto& scope : lists.created) {
    SwitchWndInputs(services, wall, *scope);
    OpenWndOnProcessors(*scope);
  }
  processors.EndBatch(batch, 0, true);

  SCOPE_LIST good, failedNew;
  // Each new window moves to exactly one list: the good ones are committed below, the failed ones
  // give back what they took. What stays in created is null pointers, hence the clear.
  for (auto& scope : lists.created) (IsScopeGood(*scope) ? good : failedNew).push_back(std::move(scope));
  lists.created.clear();
  processors.BeginBatch(batch);
  for (auto& scope : failedNew) {
    ReleaseScopeWndRoutes(services, *scope);
    CloseProcessorWnd(processors, *scope, {});
    // What its opening switched is given back, as for a window that fails on an ordinary wall.
    ReleaseWndDeviceResources(services, wall, *scope);
  }
  processors.EndBatch(batch, 0, true);
  if (!lists.dropped.empty()) {
    services.clock->Sleep(kDroppedPauseMs);
    processors.BeginBatch(batch);
    for (auto& scope : lists.dropped) {
      CloseProcessorWnd(processors, *scope, {});
      ReleaseWndDeviceResources(services, wall, *scope);
    }
    processors.EndBatch(batch, 0, true);
  }

  VMSG_LIST messages;
  for (SCOPE_LIST* list : {&lists.displaced, &lists.dropped}) {
    for (auto& scope : *list) {
      const bool closedWell = IsScopeGood(*scope);
      if (closedWell) PostWndClosedMsg(*scope, wall, messages);
      AppendScopeResult(*scope, closed);
      // A window that did not close goes back to the list, marked as not occupying its roads,
      // since the preparation released them. Its result is written first, while the scope still
      // owns the window.
      if (!closedWell && scope->window) {
        scope->window->routesInUse = false;
        wndMgr_.AddWnd(std::move(scope->window));
      }
    }
  }
  for (auto& scope : good) {
    CommitOpenedWnd(*scope, user, wall, wndMgr_, messages);
    AppendScopeResult(*scope, results);
  }
  for (auto& scope : failedNew) AppendScopeResult(*scope, results);
  PostWndMsgList(*services.poster, messages);
  return failedNew.empty() ? wallcode::kOk : wallcode::kPartly;
}

void CMDeviceWall::OpenWndOnProcessors(INNER_LORQ_WINDOW_SCOPED& scope) {
  const WallServices& services = manager_.Services();
  INNER_LORQ_WINDOW& window = *scope.window;
  scope.status->status = wallcode::kOk;
  // A window whose preview stream is already shared keeps the success status set above and makes
  // no processor call.
  if (*window.shareCount >= 1) return;
  // Each road from its end: the processor display and the processor it passes, and an audio input.
  const SPATH_ROUTING* processor = nullptr;
  std::int32_t display = -1;
  std::string audioDevice;
  std::int32_t audioChannel = -1;
  for (const SPATH_ROAD& road : window.spathroad) {
    for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
      if (hop->type == restype::kBhProcDisplay && display == -1) display = hop->inport;
      if (hop->type == restype::kProcessor) processor = &*hop;
      if (hop->inportoutput == sigtype::kAudio && audioDevice.empty()) {
        audioDevice = SkipBarPrefix(hop->oid);
        // Inputs are taken in pairs and the odd one stands for both: inport 5 and inport 6 both
        // give 5.
        audioChannel = hop->inport % 2 == 0 ? hop->inport - 1 : hop->inport;
      }
      // Once both are known, the walk of a road ends at the hop at hand, so a later road adds at
      // most its last hop.
      if (processor && display != -1) break;
    }
  }
  // When this is true, processor is not null, which the use of processor->oid at the end relies
  // on.
  window.procWindow = processor && PlaceWndOnDisplayCell(display, *processor, window.wndrect);

  // Done before the procWindow test, so that sound is also set for a window not shown on a
  // processor. With 2 sound channels and inport 6, the values sent are "2" and "5".
  if (!audioDevice.empty() && !window.spathroad.empty()) {
    const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(
        services.resources->GetResource(restype::kSignal, window.spathroad.front().src.oid));
    if (signal && (signal->AttachAudo || signal->output == sigtype::kAudio)) {
      const PROC_PARAM_MAP values{{"AudioChannels", std::to_string(signal->SoundChannels)},
                                  {"CollectChannel", std::to_string(audioChannel)}};
      services.processors->SetDeviceValue(audioDevice, values, scope.NewItem());
    }
  }
  if (!window.procWindow) return;

  const bool offline = IsOffLineDebugEnabled();
  BuildProcessorEntries(MakeEntrySources(manager_), nullptr, scope.occupy.ports.get(), window.spathroad, true,
                        window.paramfile, scope.procParams);
  const SignalParamContext context = MakeParamContext(manager_, offline);
  for (auto& [key, entry] : scope.procParams) {
    if (entry.type == restype::kProcessor) OpenProcessorTargetWnds(*services.processors, context, scope, entry, processor->oid);
  }
}

// The result tells whether the processor's model is one of the two looked for, not whether a cell
// was found: without a matching cell, rect keeps what was requested.
bool CMDeviceWall::PlaceWndOnDisplayCell(std::int32_t display, const SPATH_ROUTING& processor, WND_RECT& rect) const {
  const auto record = RecordCast<BASE_PROCESSOR_RESOURCE>(
      manager_.Services().resources->GetResource(restype::kProcessor, processor.oid));
  if (!record) return false;
  if (platform::FindNoCase(record->model, "Morvane Zav5") == std::string::npos &&
      platform::FindNoCase(record->model, "Morvane Zav7") == std::string::npos) {
    return false;
  }
  // For example, display 0x00020300 is slot 2, channel 3. If that item's cube is at x 1, y 0 and a
  // unit is 1920 by 1080, rect becomes {1920, 0, 1920, 1080}.
  const auto bits = static_cast<std::uint32_t>(display);
  for (const PRO_DISPLAY_ITEM& item : record->display) {
    if (static_cast<std::uint32_t>(item.slot) == ((bits >> 16) & 0xFF) &&
        static_cast<std::uint32_t>(item.channel) == ((bits >> 8) & 0xFF)) {
      rect = {item.cube.x * record->unitwidth, item.cube.y * record->unitheight, record->unitwidth, record->unitheight};
      break;
    }
  }
  return true;
}

// Hands back only the results of closed windows. Unlike ExecWndRequest it does not enter the
// finder's critical section, so the caller must already be in it.
RESULT_PAIR CMDeviceWall::OpenWndsAsLocalUser(WND_REQUEST_LIST& requests, WND_RESULT_LIST& closed) {
  WND_ID_SET replaced;
  WND_RESULT_LIST results;
  return OpenWnds(LocalAdminUser().get(), requests, replaced, results, closed);
}

// Closes windows that have already left the list. The scopes go on owning them, which ReopenWnds
// needs to open them again. The finder's critical section is left before the batch ends and the
// messages are posted.
void CMDeviceWall::CloseWnds(SCOPE_LIST& scopes) {
  if (scopes.empty()) return;
  const WallServices& services = manager_.Services();
  RESULT_PAIR batch = wallcode::kOk;
  services.processors->BeginBatch(batch);
  VMSG_LIST messages;
  {
    std::lock_guard finder(*services.finder);
    // The routes given back say what each window's matrices release: they are told of all of them first.
    for (auto& scope : scopes) ReleaseScopeWndRoutes(services, *scope);
    ReachScopeSwitching(services, {&scopes});
    for (auto& scope : scopes) {
      ReleaseWndDeviceResources(services, Name(), *scope);
      PostWndClosedMsg(*scope, Name(), messages);
    }
  }
  services.processors->EndBatch(batch, 0, true);
  PostWndMsgList(*services.poster, messages);
}

void CMDeviceWall::TakeWnds(const std::function<bool(const INNER_LORQ_WINDOW&)>& match, SCOPE_LIST& scopes) {
  auto& windows = wndMgr_.Windows();
  for (auto window = windows.begin(); window != windows.end();) {
    if (!match(**window)) {
      ++window;
      continue;
    }
    scopes.push_back(MakeCloseScope(std::move(*window)));
    window = windows.erase(window);
  }
  wndMgr_.SyncToKIR();
}

void CMDeviceWall::CloseDeviceWnds(const std::set<std::string>& names) {
  SCOPE_LIST scopes;
  {
    std::unique_lock list(wndMgr_);
    // A window that names two of the devices is taken once, since the first match removes it from
    // the list.
    for (const std::string& name : names) {
      TakeWnds([&](const INNER_LORQ_WINDOW& window) { return WndRoadsNameDevice(window, name); }, scopes);
    }
  }
  // The list is unlocked by now: an opening enters the finder's critical section first and locks
  // the list second, so the reverse order here could deadlock.
  CloseWnds(scopes);
}

bool CMDeviceWall::IsDeviceFree(const std::string& device) {
  std::shared_lock list(wndMgr_);
  return wndMgr_.FindWndUsingDevice(device) == nullptr;
}

void CMDeviceWall::OnProEvent(const std::string& processor, const CProSdkMsg& message) {
  const auto* event = dynamic_cast<const CProEventMsg*>(&message);
  if (!event) return;
  // The reader lock is enough, as the list itself does not change and each window's device set has
  // its own mutex.
  std::shared_lock list(wndMgr_);
  AddDeviceOnAudioRouteToWnds(wndMgr_.Windows(), processor, static_cast<std::int32_t>(event->info.Slot),
                              event->info.DeviceName);
}

void CMDeviceWall::OnProDeviceEvent(const CProSdkMsg& message) {
  if (const auto* event = dynamic_cast<const CProEventMsg*>(&message)) DetachAndReopen(event->info.DeviceName);
}

void CMDeviceWall::OnProDeviceNameEvent(const std::string& device) { DetachAndReopen(device); }

void CMDeviceWall::OnProDeviceNameRestored(const std::string& device) {
  std::shared_lock list(wndMgr_);
  AddDeviceOnRouteToWnds(wndMgr_.Windows(), device);
}

// Windows handed over in emptied have left the list and are owned here until they are reopened.
// The block ends before ReopenWnds, which locks the list again.
void CMDeviceWall::DetachAndReopen(const std::string& device) {
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> emptied;
  {
    std::unique_lock list(wndMgr_);
    wndMgr_.DetachDevice(device, emptied);
    if (!emptied.empty()) wndMgr_.SyncToKIR();
  }
  ReopenWnds(emptied);
}

// Closes the windows and opens them again on the same roads, without a new search or new ids. One
// that fails to open again is not put back in the list.
void CMDeviceWall::ReopenWnds(std::vector<std::unique_ptr<INNER_LORQ_WINDOW>>& windows) {
  if (windows.empty()) return;
  const WallServices& services = manager_.Services();
  SCOPE_LIST scopes;
  std::int32_t number = 1;
  for (auto& window : windows) {
    auto scope = std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                          std::move(window));
    scope->status->status = wallcode::kOk;
    scope->status->handle = scope->window->handle;
    scope->status->window = ReportedBaseCopy(*scope->window);
    scope->status->index = number++;
    scopes.push_back(std::move(scope));
  }
  windows.clear();
  // Each is closed alone.
  for (auto& scope : scopes) {
    SCOPE_LIST one;
    one.push_back(std::move(scope));
    CloseWnds(one);
    scope = std::move(one.front());
  }
  // Opened again under the finder's critical section and the list's writer lock, as any opening.
  std::lock_guard finder(*services.finder);
  std::unique_lock list(wndMgr_);
  Lists lists;
  for (auto& scope : scopes) {
    if (!scope->window) continue;
    // The scope has just served the closing. Its items and release state are set back, so that the
    // opening is not judged by them and can release anew if it fails.
    scope->deviceItems.clear();
    scope->items.clear();
    ResetReleaseGroup(*scope);
    scope->release.controllerReleased = false;
    OccupyScopeWndRoutes(services, *scope);
    lists.created.push_back(std::move(scope));
  }
  WND_RESULT_LIST results, closed;
  // No user asked for this opening, so user is null and both result lists are let go; the posted
  // messages tell of the change.
  ExecOpenWnds(nullptr, lists, results, closed);
}

void CMDeviceWall::OnDevicesDeleted(const LORQ_RESOURCE_LIST& resources) {
  SCOPE_LIST scopes;
  {
    std::unique_lock list(wndMgr_);
    // A single walk tests each window against all the deleted resources, so one that uses two of
    // them is closed once. Null entries are skipped.
    TakeWnds(
        [&](const INNER_LORQ_WINDOW& window) {
          return std::any_of(resources.begin(), resources.end(),
                             [&](const auto& resource) { return resource && WndRoutesUseDevice(window, resource->oid); });
        },
        scopes);
  }
  CloseWnds(scopes);
}
