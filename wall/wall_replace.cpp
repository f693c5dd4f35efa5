// Replacing the signal of open windows: a signal dropped on a window re-routes it in place when its devices
// can stay, fills a free cell of a split IP-video window, or else replaces it by a new window that keeps
// its id, rectangle and settings.
#include <algorithm>
#include <optional>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "server/local_admin_user.h"
#include "server/resource_mgr.h"
#include "wall/multi_wall.h"
#include "wall/spath_finder.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_messages.h"

namespace {

// A result for a drop that names no usable window.
void AppendDropRefusal(std::int32_t handle, std::int32_t index, std::uint32_t code, WND_RESULT_LIST& results) {
  INNER_CREATE_WND_PARAM refused;
  refused.handle = handle;
  refused.index = index;
  AppendWndStatusResult(refused, wallcode::Result(code), results);
}

// The cell a dropped signal takes in a split window, counted from 0 as the window's parameters number its
// pictures: the cell of the source it replaces, else the first free one; none when the case does not apply.
// Consecutive roads of one source show one picture.
std::optional<std::int32_t> SplitCellFor(const INNER_LORQ_WINDOW& window, const std::string& dropped,
                                         const std::string& replaced) {
  // Counts runs of equal sources, not roads. For roads A, A, B the count goes 1, 1, 2, so
  // replacing B gives cell 1, and a drop without a replaced source gives cell 2 in a 2 by 2
  // window.
  std::int32_t sources = 0;
  std::optional<std::int32_t> cell;
  const std::string* previous = nullptr;
  for (const SPATH_ROAD& road : window.spathroad) {
    // A signal the window already shows ends the search at once with no cell, even if the replaced
    // source was found on an earlier road.
    if (road.src.oid == dropped) return std::nullopt;
    if (!previous || *previous != road.src.oid) ++sources;
    previous = &road.src.oid;
    if (!replaced.empty() && !cell && road.src.oid == replaced) cell = sources - 1;
  }
  // A replaced source that the window does not show gives no cell; there is no falling back to a
  // free one.
  if (!replaced.empty()) return cell;
  const std::int32_t cells = window.splitrows * window.splitcols;
  // The highest cell is cells - 1: a 2 by 2 window with three sources gives cell 3, with four
  // sources none.
  if (sources >= cells) return std::nullopt;
  return sources;
}

}  // namespace

// Each usable drop becomes a request that carries the old window's handle, rectangle, style, group
// and mode, and the requests go to ReplaceWnds as one batch. A refused drop gets its own result
// and does not stop the others.
RESULT_PAIR CWall::OpenWndsFromParams(const std::vector<REPLACE_WND_PARAM>& drops, WND_RESULT_LIST& results) {
  if (drops.empty()) return wallcode::kOk;
  // No other window operation may change the windows between their look-up and their replacement.
  std::lock_guard operation(manager_.WndOperationLock());
  WND_REQUEST_LIST requests;
  bool partly = false;
  {
    // The read lock covers only the look-ups and the copying into requests. It ends with this
    // block, before ReplaceWnds runs, while the operation lock is held until the function returns.
    std::shared_lock list(wndMgr_);
    for (std::size_t i = 0; i < drops.size(); ++i) {
      const REPLACE_WND_PARAM& drop = drops[i];
      const auto index = static_cast<std::int32_t>(i);
      const auto& windows = wndMgr_.Windows();
      const auto found = std::find_if(windows.begin(), windows.end(),
                                      [&](const auto& window) { return window->handle == drop.handle; });
      std::uint32_t refusal = 0;
      if (found == windows.end()) {
        refusal = wallcode::kWndNotOnWall;
      } else if (IsWndLocked(**found)) {
        // A style of kNone is accepted; only a window that has some style without the kShown bit
        // counts as hidden.
        refusal = wallcode::kWndLocked;
      } else if ((*found)->style != wndstyle::kNone && !((*found)->style & wndstyle::kShown)) {
        refusal = wallcode::kWndHidden;
      }
      if (refusal != 0) {
        AppendDropRefusal(drop.handle, index, refusal, results);
        partly = true;
        continue;
      }
      const INNER_LORQ_WINDOW& old = **found;
      INNER_CREATE_WND_PARAM& request = requests.emplace_back();
      // The place in the caller's list, not in requests: with drops 0, 1 and 2 and drop 1 refused,
      // the two requests carry 0 and 2, so results can be matched to drops.
      request.index = index;
      request.groupid = old.groupid;
      request.modeid = old.modeid;
      request.style = old.style;
      request.wndrect = old.wndrect;
      request.WallDesktopmode = old.WallDesktopmode;
      request.spathroad = drop.spathroad;
      request.handle = old.handle;
      // Type 0 in the drop means that the window keeps its type.
      request.type = drop.type != 0 ? drop.type : old.type;
      request.reqtext = drop.reqtext;
      request.enablemark = drop.enablemark;
      request.extratext = drop.extratext;
    }
  }
  // Every drop was refused, and each already has its entry in results.
  if (requests.empty()) return wallcode::kPartly;
  RESULT_PAIR result = ReplaceWnds(requests, results);
  // Only a success is lowered to kPartly; a failure code reaches the caller unchanged.
  if (result.Succeeded() && partly) result = wallcode::kPartly;
  return result;
}

// Collects the handles of the windows that may give way and passes them with the requests. Handle
// -1 names no window, so such a request adds nothing to the set.
RESULT_PAIR CWall::ReplaceWnds(WND_REQUEST_LIST& requests, WND_RESULT_LIST& results) {
  WND_ID_SET replaceable;
  for (const INNER_CREATE_WND_PARAM& request : requests) {
    if (request.handle != -1) replaceable.insert(request.handle);
  }
  WND_RESULT_LIST discard;
  // Must be read before the call, which gets the same list. Entries present on entry, such as the
  // refusals from OpenWndsFromParams, turn a success into kPartly.
  const bool entryResults = !results.empty();
  RESULT_PAIR result =
      OpenWndsLocked(LocalAdminUser().get(), requests, replaceable, results, discard, false, OpenPurpose::kReplace);
  if (result.Succeeded() && entryResults) result = wallcode::kPartly;
  return result;
}

// Serves the requests that only fill one cell of a split window. For each, the window moves from
// the wall's list into lists.rerouted and the request leaves the batch; requests that do not fit
// stay, in their order, for the ordinary way.
void CWall::TakeSplitCellRequests(WND_REQUEST_REFS& requests, WND_ID_SET& replaceable, OpenLists& lists) {
  const WallServices& services = manager_.Services();
  bool taken = false;
  for (auto request = requests.begin(); request != requests.end();) {
    INNER_CREATE_WND_PARAM& asked = **request;
    auto& windows = wndMgr_.Windows();
    // Requests without a window or without a road are sorted out here, which is what makes the
    // front() on the asked roads valid further down.
    const auto found = asked.handle == -1 || asked.spathroad.empty()
                           ? windows.end()
                           : std::find_if(windows.begin(), windows.end(),
                                          [&](const auto& window) { return window->handle == asked.handle; });
    if (found == windows.end()) {
      ++request;
      continue;
    }
    INNER_LORQ_WINDOW& window = **found;
    const SPATH_ROAD_END& source = asked.spathroad.front().src;
    std::optional<std::int32_t> cell;
    // The order of the tests matters: front() is reached only after the road list and the first
    // road's routing are known not to be empty.
    if (window.type == wndtype::kDnp && window.splitrows * window.splitcols > 1 && !window.spathroad.empty() &&
        !window.spathroad.front().routing.empty() &&
        window.spathroad.front().routing.front().type == restype::kProcessor) {
      // The request's extratext is taken as the OID of the source to replace; when it is empty,
      // the first free cell is asked for.
      cell = SplitCellFor(window, source.oid, asked.extratext);
    }
    std::shared_ptr<const BASE_SIGNAL_RESOURCE> signal;
    if (cell) {
      // The record is fetched only once a cell is known. A missing record, a signal that is not IP
      // video or a model the processor's rule check fails drops the cell, and the request stays in
      // the batch.
      signal = RecordCast<BASE_SIGNAL_RESOURCE>(services.resources->GetResource(restype::kSignal, source.oid));
      const std::string& processor = window.spathroad.front().routing.front().oid;
      if (!signal || signal->output != sigtype::kIpVideo || services.finder->CheckRuleName(processor, signal->model).Failed()) {
        cell.reset();
      }
    }
    if (!cell) {
      ++request;
      continue;
    }
    // The new road has no routing of its own and shares the first road's destination. It goes to
    // the end of the list even when the cell lies further forward, so the cell is passed on
    // separately in cellIndex.
    SPATH_ROAD added;
    added.src = {signal->oid, restype::kSignal, -1, signal->output, signal->model};
    added.dest = window.spathroad.front().dest;
    window.spathroad.push_back(added);
    window.groupid = asked.groupid;
    window.modeid = asked.modeid;
    window.paramfile = asked.paramfile;
    window.WallDesktopmode = asked.WallDesktopmode;
    // Ownership moves to the scope and leaves a null pointer in the list, so the entry must be
    // erased before anything walks the list again. The reference window stays valid, since the
    // object itself does not move.
    auto scope = std::make_unique<NEW_LORQ_WINDOW_SCOPED>(std::make_unique<WND_OPRESULT_WINDOW_STATUSTREE>(),
                                                          std::move(*found));
    windows.erase(found);
    scope->status->status = wallcode::kOk;
    scope->status->handle = scope->window->handle;
    scope->status->index = asked.index;
    // Copied after the road, group and mode were set, so the status shows the window as changed.
    scope->status->window = ReportedBaseCopy(*scope->window);
    scope->keepsId = true;
    scope->zorder = asked.zorder;
    scope->reqtext = asked.reqtext;
    scope->cellChange = true;
    scope->cellIndex = *cell;
    scope->cellSignal = signal;
    // This window stays open under its id, so it must no longer count among those that may be
    // replaced.
    replaceable.erase(scope->window->handle);
    lists.rerouted.push_back(std::move(scope));
    request = requests.erase(request);
    taken = true;
  }
  // The entries were erased directly, without the manager's removal methods, so the link is told
  // here, once for the whole batch.
  if (taken) wndMgr_.SyncToKIR();
}
