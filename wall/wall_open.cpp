// Opening windows on a wall: requests are classified and placed, their routes found and occupied, their
// identifiers taken, and their device commands sent in batched phases with the prescribed pauses; windows
// whose devices answered well join the wall's list.
#include <algorithm>

#include "core/combox_option.h"
#include "core/type_codes.h"
#include "core/user_records.h"
#include "server/default_options.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_id_pool.h"
#include "wall/wnd_messages.h"
#include "wall/wnd_preemption.h"
#include "wall/wnd_reroute.h"

namespace {

// PrepareOpenWnds moves a filled scope into its result list, so it calls this again for an empty
// one before the next request.
std::unique_ptr<NEW_LORQ_WINDOW_SCOPED> NewOpenScope() {
  return std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                  std::make_unique<INNER_LORQ_WINDOW>());
}

// The requests stay in the list after they are reported; OpenWndsLocked reads the leftovers as
// unprocessed and lowers a good result to kPartly.
void FailLeftRequests(WND_REQUEST_REFS& requests, WND_RESULT_LIST& results) {
  for (INNER_CREATE_WND_PARAM* request : requests) {
    AppendWndStatusResult(*request, wallcode::Result(wallcode::kNoRouteOrPlace), results);
  }
}

// The ids that waiting requests keep.
std::set<std::int32_t> KeptIds(const OpenLists& lists) {
  std::set<std::int32_t> ids;
  for (const WND_REQUEST_REFS* list : {&lists.unitRequests, &lists.processorRequests}) {
    for (const INNER_CREATE_WND_PARAM* request : *list) {
      // A handle of -1 means the request keeps no id and PrepareOpenWnds draws one from the pool,
      // so it must not enter the set.
      if (request->handle != -1) ids.insert(request->handle);
    }
  }
  return ids;
}

// Moving leaves null pointers behind in the source, so it is cleared; otherwise a later loop over
// it would dereference them.
void MoveAll(SCOPE_LIST& from, SCOPE_LIST& to) {
  for (auto& scope : from) to.push_back(std::move(scope));
  from.clear();
}

}  // namespace

// No window is offered for replacement here, yet one can still be replaced when a request keeps
// the id of a window on the wall. What lands in discard is dropped on return. The showAll option
// counts only from two requests on.
RESULT_PAIR CWall::OpenWnds(WND_REQUEST_LIST& requests, const INNER_ONLINE_USER_RESOURCE* user,
                            WND_RESULT_LIST& results) {
  WND_ID_SET replaceable;
  WND_RESULT_LIST discard;
  const bool showAll = requests.size() >= 2 && manager_.Options().ShowAllWndWhenOpenMultiWnd();
  return OpenWndsLocked(user, requests, replaceable, results, discard, showAll);
}

// Runs the whole opening under the locks: ids are split by wall, requests sorted, then unit and
// processor requests matched with replaceable windows, prepared and, unless replacing, helped by
// preemption. A prepared request moves from its request list into a scope list, so whatever is
// still in a request list at the end has failed. The device work comes last, once the lists are
// settled.
RESULT_PAIR CWall::OpenWndsLocked(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_LIST& requests,
                                  WND_ID_SET& replaceable, WND_RESULT_LIST& results, WND_RESULT_LIST& discard,
                                  bool showAll, OpenPurpose purpose) {
  // The window lock is taken before the finder's, the same order as in MoveWndsFromView; reversing
  // it in one place could deadlock the two. Both are held until return, so they also cover
  // ExecOpenWnds.
  const WndChangeLock change = LockOperationAndWnds();
  const WallServices& services = manager_.Services();
  std::lock_guard finder(*services.finder);
  CWndIDGenerator::Instance();

  // Ids that name no window of this wall are for the multi-device wall (a scene closing its windows).
  WND_ID_SET mdeviceIds;
  for (auto id = replaceable.begin(); id != replaceable.end();) {
    const bool here = std::any_of(wndMgr_.Windows().begin(), wndMgr_.Windows().end(),
                                  [&](const auto& window) { return window->handle == *id; });
    if (here) {
      ++id;
    } else {
      mdeviceIds.insert(*id);
      id = replaceable.erase(id);
    }
  }

  OpenLists lists;
  lists.replacing = purpose == OpenPurpose::kReplace;
  // Classification appends to results only for requests it turns down, so growth of the list is
  // enough to tell that one was rejected.
  const std::size_t resultsBefore = results.size();
  ClassifyOpenRequests(requests, lists, results);
  const bool rejected = results.size() != resultsBefore;

  // A request that keeps the id of a window on this wall replaces that window, so that two windows never
  // share an id.
  for (const WND_REQUEST_REFS* list : {&lists.unitRequests, &lists.processorRequests}) {
    // With window 7 on the wall and a request whose handle is 7, 7 joins replaceable here even if
    // the caller did not name it. This must come before the replacement steps below, which look
    // only at ids in that set.
    for (const INNER_CREATE_WND_PARAM* request : *list) {
      if (request->handle == -1) continue;
      const bool onWall = std::any_of(wndMgr_.Windows().begin(), wndMgr_.Windows().end(),
                                      [&](const auto& window) { return window->handle == request->handle; });
      if (onWall) replaceable.insert(request->handle);
    }
  }

  // Rerouting an existing window is tried first, then replacing, then plain preparation. The
  // separate PrepareOpenWnds call is needed because SelectReplacedWnds returns before preparing
  // when there is nothing to replace; after a replacement it is a second try for what is left.
  if (!lists.unitRequests.empty()) {
    KeepReplaceableWnds(lists.unitRequests, replaceable, lists);
    SelectReplacedWnds(lists.unitRequests, replaceable, lists.unitScopes, false, lists, discard);
    PrepareOpenWnds(lists.unitRequests, lists.unitScopes, false);
    if (!lists.replacing) PreemptWnds(user, lists.unitRequests, lists.unitScopes, false, lists);
    FailLeftRequests(lists.unitRequests, results);
  }
  if (!lists.processorRequests.empty()) {
    if (lists.replacing) TakeSplitCellRequests(lists.processorRequests, replaceable, lists);
    // Unlike the unit branch, routes are searched before a replaceable window gives anything up.
    // Only requests that find none go on to reuse or replace the old windows.
    PrepareOpenWnds(lists.processorRequests, lists.processorScopes, true);
    KeepReplaceableWnds(lists.processorRequests, replaceable, lists);
    SelectReplacedWnds(lists.processorRequests, replaceable, lists.processorScopes, true, lists, discard);
    if (!lists.replacing) PreemptWnds(user, lists.processorRequests, lists.processorScopes, true, lists);
    FailLeftRequests(lists.processorRequests, results);
  }
  // Takes the ids still replaceable although no request used them, so their windows are closed.
  // The empty list is neither of the two request lists, so SelectReplacedWnds checks both for kept
  // ids, and a window whose id a failed request keeps is not closed here.
  WND_REQUEST_REFS none;
  SelectReplacedWnds(none, replaceable, lists.processorScopes, true, lists, discard);
  // The multi-device windows are opened requests too: their failure fails the operation.
  const bool mdevicesFailed = manager_.OpenMDeviceWnds(lists.mdeviceRequests, user, mdeviceIds, results, discard).Failed();

  RESULT_PAIR result = wallcode::kOk;
  // Closing or rerouting alone is reason enough for device work, even when no new window was
  // prepared.
  if (!lists.processorScopes.empty() || !lists.unitScopes.empty() || !lists.rerouted.empty() ||
      !lists.closeNow.empty() || !lists.closeLater.empty()) {
    result = ExecOpenWnds(user, lists, results, discard, showAll);
  }
  const bool unprocessed = !lists.unitRequests.empty() || !lists.processorRequests.empty();
  // Only a success is lowered to kPartly; a failure from ExecOpenWnds is returned unchanged.
  if (result.Succeeded() && (rejected || unprocessed || mdevicesFailed)) result = wallcode::kPartly;
  return result;
}

// The unit and processor lists hold pointers into requests, so that container must outlive them
// and must not move its elements while they are in use. Requests of kind kMDevice are set aside
// before placement, since they are opened through the manager and not on this wall.
void CWall::ClassifyOpenRequests(WND_REQUEST_LIST& requests, OpenLists& lists, WND_RESULT_LIST& results) {
  for (INNER_CREATE_WND_PARAM& request : requests) {
    if (request.type == wndtype::kMDevice) {
      lists.mdeviceRequests.push_back(request);
      continue;
    }
    const RESULT_PAIR placed = PlaceOpenRequest(request);
    if (placed.Failed()) {
      AppendWndStatusResult(request, placed, results);
      continue;
    }
    if (kUnitWndKinds.count(request.type)) {
      lists.unitRequests.push_back(&request);
    } else if (kProcessorWndKinds.count(request.type)) {
      lists.processorRequests.push_back(&request);
    } else {
      AppendWndStatusResult(request, wallcode::Result(wallcode::kKindNotSupported), results);
    }
  }
}

// Both output sets are emptied before they are filled, so a request placed twice does not keep
// targets or devices from its earlier rectangle. The rectangle is clamped before PlaceWnd because
// the covered devices follow from it, and the request keeps the adjusted rectangle.
RESULT_PAIR CWall::PlaceOpenRequest(INNER_CREATE_WND_PARAM& request) {
  request.routeTargets.clear();
  const RESULT_PAIR targets = DeriveRouteTargets(*manager_.Services().resources, request.spathroad,
                                                 request.routeTargets, nullptr, nullptr);
  if (targets.Failed()) return targets;
  const bool app = request.type == wndtype::kDap && IsMultiAppSignal(request.spathroad);
  ClampWndRect(request.wndrect);
  request.coveredDevices.clear();
  return PlaceWnd(app, request.type, request.wndrect, request.coveredDevices);
}

// Requests with a route become scopes and leave the list; the others stay with the reason added to
// their failures. That makes the call repeatable: callers free routes and call it again with the
// same list, and only the leftovers are searched again.
void CWall::PrepareOpenWnds(WND_REQUEST_REFS& requests, SCOPE_LIST& scopes, bool processorVariant) {
  const WallServices& services = manager_.Services();
  CWndIDGenerator& ids = CWndIDGenerator::Instance();
  const auto layout = Layout();
  auto scope = NewOpenScope();
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = **request;
    INNER_LORQ_WINDOW& window = *scope->window;
    window.spathroad.clear();
    const RESULT_PAIR found =
        services.finder->IsEnabled()
            ? services.finder->FindRoutes(asked.routeTargets, window.spathroad, asked.coveredDevices, asked.enablemark)
            : wallcode::Result(wallcode::kFinderDisabled);
    if (found.Failed()) {
      asked.failures.push_back(found);
      window.spathroad.clear();
      // The same scope serves the next request, so nothing of the failed search may remain in it.
      scope->Reset();
      ++request;
      continue;
    }
    // The routes are occupied inside the loop, before the next request is searched, so that two
    // requests of one batch do not get the same route.
    OccupyScopeWndRoutes(services, *scope);
    if (processorVariant) {
      SplitDistributorRoutes(*layout, asked.wndrect, window);
      // The display routes come from the split, which runs after the scope's routes were occupied,
      // so they are marked in use on their own.
      if (services.finder->IsEnabled() && !window.displayRoutes.empty()) {
        services.routes->SetRoutesInUse(window.displayRoutes, nullptr, true);
      }
    }
    TakeRequestedFields(window, asked);
    window.wndrect = asked.wndrect;
    window.enablemark = asked.enablemark;
    window.SetDevHandle(ids.DevWndIds().GetID());
    // A request with -1 gets a fresh id; one with, say, 12 holds 12 in the pool so that it is not
    // handed out again, and the scope records that the id was kept. The device id is newly drawn
    // in both cases.
    if (asked.handle == -1) {
      window.SetHandle(ids.WndIds().GetID());
    } else {
      window.SetHandle(ids.WndIds().Hold(static_cast<std::uint32_t>(asked.handle)));
      scope->keepsId = true;
    }
    MarkScopeCreated(*scope, asked.index);
    scope->reqtext = asked.reqtext;
    scope->zorder = asked.zorder;
    scopes.push_back(std::move(scope));
    // Erasing yields the next request, which is why the loop header does not advance; a new scope
    // is needed because the old one was just moved away.
    request = requests.erase(request);
    scope = NewOpenScope();
  }
}

// The order must be a snapshot of the list taken before the windows left it, as it gives them back
// their former places. Routes are not touched here, so the caller reoccupies them first.
void CWall::ReturnWndsInOrder(const std::vector<INNER_LORQ_WINDOW*>& order, SCOPE_LIST& scopes) {
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> back;
  for (auto& scope : scopes) back.push_back(std::move(scope->window));
  scopes.clear();
  wndMgr_.ReturnInOrder(order, back);
  wndMgr_.SyncToKIR();
}

void CWall::PreemptWnds(const INNER_ONLINE_USER_RESOURCE* user, WND_REQUEST_REFS& requests, SCOPE_LIST& scopes,
                        bool processorVariant, OpenLists& lists) {
  if (requests.empty() || !manager_.Options().Preemptive()) return;
  // Scopes are only appended, so those from this index on are the ones prepared during preemption,
  // and only their roads are reported to it.
  const std::size_t preparedBefore = scopes.size();
  // The first step retries the waiting requests and tells whether some still lack a route; the
  // second collects the roads found so far.
  const PreemptionSteps steps{[&] {
                                PrepareOpenWnds(requests, scopes, processorVariant);
                                return !requests.empty();
                              },
                              [&] {
                                SPATH_ROAD_LIST roads;
                                for (std::size_t i = preparedBefore; i < scopes.size(); ++i) {
                                  const SPATH_ROAD_LIST& found = scopes[i]->window->spathroad;
                                  roads.insert(roads.end(), found.begin(), found.end());
                                }
                                return roads;
                              }};
  SCOPE_LIST needed;
  const bool outranked = PreemptWndsForRoutes(manager_.Services(), wndMgr_, user, {}, true, steps, needed);
  // The windows taken off the wall held routes that the new windows use, so they go to closeNow
  // rather than closeLater.
  MoveAll(needed, lists.closeNow);
  if (outranked) {
    for (INNER_CREATE_WND_PARAM* request : requests) request->failures.push_back(wallcode::Result(wallcode::kOwnerOutranks));
  }
}

// Lets a window already on the wall serve a request by changing only its routes, instead of
// closing it and opening another. The candidates' upstream routes are freed, each window is tried
// against the requests, and a match moves with its scope to rerouted, leaving both the list and
// replaceable. Candidates without a match get their upstream routes back at the end.
void CWall::KeepReplaceableWnds(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, OpenLists& lists) {
  if (requests.empty() || replaceable.empty()) return;
  const WallServices& services = manager_.Services();
  const CWallOptions& options = manager_.Options();
  std::vector<std::unique_ptr<REROUTE_RECORD>> records;
  for (const auto& window : wndMgr_.Windows()) {
    if (!replaceable.count(window->handle)) continue;
    auto record = BuildReRouteRecord(*window, options.DvsReplaced());
    // This loop finishes before the first search, so a search can also use what the other
    // candidates gave up.
    FreeReRouteUpstream(services, *record);
    records.push_back(std::move(record));
  }
  const auto dualLink = options.OpenCloseDualLink();
  // A missing option counts as true, so dual-link windows are left out only when it is present and
  // false.
  const bool dualLinkToo = !dualLink || dualLink->GetBool();
  // A request that keeps an id replaces that window only, and that window serves no other request: else
  // two windows would share the id.
  const std::set<std::int32_t> keptIds = KeptIds(lists);
  // When replacing, kDap and kDvp windows are not reused. Otherwise only kDsp windows on DP or
  // dual-link routes can be excluded, by the option above.
  const auto eligible = [&](const INNER_LORQ_WINDOW& window) {
    if (lists.replacing) return window.type != wndtype::kDap && window.type != wndtype::kDvp;
    return dualLinkToo || window.type != wndtype::kDsp || !IsDpOrDualLinkRoute(window.spathroad);
  };
  // Replacing asks for the same family and enablemark, so the rectangle may differ; a normal open
  // asks for an identical rectangle and type.
  const auto serves = [&](const INNER_CREATE_WND_PARAM& asked, const INNER_LORQ_WINDOW& window) {
    if (lists.replacing) {
      const bool sameFamily = (kUnitWndKinds.count(asked.type) && kUnitWndKinds.count(window.type)) ||
                              (kProcessorWndKinds.count(asked.type) && kProcessorWndKinds.count(window.type));
      return sameFamily && asked.enablemark == window.enablemark;
    }
    return asked.wndrect == window.wndrect && asked.type == window.type;
  };
  bool taken = false;
  for (auto& record : records) {
    INNER_LORQ_WINDOW& window = *record->window;
    if (!eligible(window)) continue;
    const bool idKept = keptIds.count(window.handle) != 0;
    for (auto request = requests.begin(); request != requests.end(); ++request) {
      INNER_CREATE_WND_PARAM& asked = **request;
      if (!serves(asked, window)) continue;
      // If a request keeps id 5, window 5 serves only a request with handle 5; window 6, whose id
      // nobody keeps, serves only requests with -1.
      if (asked.handle != (idKept ? window.handle : -1)) continue;
      if (record->keys.empty()) break;
      SPATH_ROAD_LIST found;
      const RESULT_PAIR searched = SearchReRoute(services, *record, asked.routeTargets, asked.enablemark, found);
      if (searched.Failed()) {
        asked.failures.push_back(searched);
        // The window is still free after a failed search, so the next request may use it.
        continue;
      }
      ApplyReRoute(services, found, *record);
      window.groupid = asked.groupid;
      window.modeid = asked.modeid;
      window.paramfile = asked.paramfile;
      window.WallDesktopmode = asked.WallDesktopmode;
      NEW_LORQ_WINDOW_SCOPED& scope = *record->scope;
      scope.status = std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>();
      scope.status->handle = window.handle;
      scope.status->index = asked.index;
      scope.status->status = wallcode::kOk;
      // The copy is taken after the new routes and the request's fields are set, so the reported
      // window shows its new state.
      scope.status->window = ReportedBaseCopy(window);
      scope.keepsId = true;
      scope.zorder = asked.zorder;
      scope.reqtext = asked.reqtext;
      auto& windows = wndMgr_.Windows();
      const auto onList = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == &window; });
      // Only the owner changes here; the window object stays where it is, so the reference to it
      // remains valid for the erase from replaceable below.
      scope.window = std::move(*onList);
      windows.erase(onList);
      replaceable.erase(window.handle);
      requests.erase(request);
      lists.rerouted.push_back(std::move(record->scope));
      // An empty record marks the window as used, so the restoring loop below passes over it. The
      // break is needed as well, because the erase above invalidated the request iterator.
      record.reset();
      taken = true;
      break;
    }
  }
  for (auto& record : records) {
    if (record) RestoreReRouteUpstream(services, *record);
  }
  if (taken) wndMgr_.SyncToKIR();
}

// Takes the replaceable windows off the wall, releases their routes and prepares the requests on
// what became free. Windows whose own replacement failed return to their places; the rest are
// divided between closeNow and closeLater.
void CWall::SelectReplacedWnds(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, SCOPE_LIST& scopes,
                               bool processorVariant, OpenLists& lists, WND_RESULT_LIST& discard) {
  if (replaceable.empty()) return;
  const WallServices& services = manager_.Services();
  // A window whose id a request of the other kind keeps is left to that request's call.
  std::set<std::int32_t> keptElsewhere;
  for (const WND_REQUEST_REFS* list : {&lists.unitRequests, &lists.processorRequests}) {
    // The lists are compared by address, so the caller must pass the list inside lists itself; a
    // copy would make its own kept ids look like those of the other kind.
    if (list == &requests) continue;
    for (const INNER_CREATE_WND_PARAM* request : *list) {
      if (request->handle != -1) keptElsewhere.insert(request->handle);
    }
  }
  WND_ID_SET ids;
  for (const std::int32_t id : replaceable) {
    if (!keptElsewhere.count(id)) ids.insert(id);
  }
  if (ids.empty()) return;
  // The ids are used up whatever happens next, so a later call does not select a window that was
  // put back on the wall.
  for (const std::int32_t id : ids) replaceable.erase(id);
  std::vector<INNER_LORQ_WINDOW*> order;
  for (const auto& window : wndMgr_.Windows()) order.push_back(window.get());
  SCOPE_LIST selected;
  SelectWndsById(ids, selected, discard);
  if (selected.empty()) return;
  // The routes must be released before PrepareOpenWnds, or the replacements could not be routed
  // over them.
  for (auto& scope : selected) ReleaseScopeWndRoutes(services, *scope);
  const std::size_t preparedBefore = scopes.size();
  PrepareOpenWnds(requests, scopes, processorVariant);
  // A window whose replacement found no route stays as it was.
  std::set<std::int32_t> unserved;
  for (const INNER_CREATE_WND_PARAM* request : requests) {
    // Only a kept id ties a request to one window. A failed request with -1 saves none, and the
    // windows selected are still closed.
    if (request->handle != -1) unserved.insert(request->handle);
  }
  SCOPE_LIST staying;
  for (auto scope = selected.begin(); scope != selected.end();) {
    if (!unserved.count((*scope)->window->handle)) {
      ++scope;
      continue;
    }
    // The window takes its routes back before it rejoins the list, so a listed window is not left
    // without its reservation.
    ReoccupyScopeWndRoutes(services, **scope);
    staying.push_back(std::move(*scope));
    scope = selected.erase(scope);
  }
  if (!staying.empty()) ReturnWndsInOrder(order, staying);
  if (!processorVariant) {
    MoveAll(selected, lists.closeNow);
  } else {
    const CWallOptions& options = manager_.Options();
    const auto procOpenClose = options.ProcOpenClose();
    const auto dualLink = options.OpenCloseDualLink();
    // A missing option leaves the choice open; only one that is present and false sends the whole
    // selection to closeNow. With the dual-link option false, one DP or dual-link route among the
    // new or the replaced windows has the same effect.
    bool allNow = procOpenClose && !procOpenClose->GetBool();
    if (!allNow && dualLink && !dualLink->GetBool()) {
      for (std::size_t i = preparedBefore; i < scopes.size() && !allNow; ++i) {
        allNow = IsDpOrDualLinkRoute(scopes[i]->window->spathroad);
      }
      for (const auto& scope : selected) allNow = allNow || IsDpOrDualLinkRoute(scope->window->spathroad);
    }
    if (allNow) {
      MoveAll(selected, lists.closeNow);
    } else {
      SPATH_ROAD_LIST newRoads;
      for (std::size_t i = preparedBefore; i < scopes.size(); ++i) {
        newRoads.insert(newRoads.end(), scopes[i]->window->spathroad.begin(), scopes[i]->window->spathroad.end());
      }
      SCOPE_LIST needed;
      // Windows that conflict with the new roads are moved out of selected into needed and close
      // first; those left are judged by their processor, and one road ending on a YUVO model is
      // enough for closeNow.
      TakeConflictingWnds(newRoads, selected, needed);
      MoveAll(needed, lists.closeNow);
      for (auto& scope : selected) {
        const bool yuvo = std::any_of(scope->window->spathroad.begin(), scope->window->spathroad.end(),
                                      [&](const SPATH_ROAD& road) {
                                        return road.dest.type == restype::kProcessor && IsYuvoModelProcessor(road.dest.oid);
                                      });
        (yuvo ? lists.closeNow : lists.closeLater).push_back(std::move(scope));
      }
      selected.clear();
    }
  }
  // One window in closeNow pulls the others along: with one there and two in closeLater, three end
  // up in closeNow. The lists are shared between calls, so a unit window to be closed now also
  // brings the processor windows forward.
  if (!lists.closeNow.empty()) MoveAll(lists.closeLater, lists.closeNow);
}
