// The device work of one opening, in its fixed order of batched phases: the pictures of windows that leave
// or change stop, the matrices switch, the windows open on their devices, get their parameters and are
// shown, replaced windows close, and the windows whose devices answered well join the wall's list.
#include <algorithm>

#include "core/type_codes.h"
#include "core/user_records.h"
#include "server/default_options.h"
#include "wall/device_controller_mgr.h"
#include "wall/multi_wall.h"
#include "wall/processor_mgr.h"
#include "wall/wall_clock.h"
#include "wall/wall_codes.h"
#include "wall/wall_ops.h"
#include "wall/wnd_messages.h"

namespace {

// The pause between the parameter phase and the show phase.
constexpr std::int32_t kShowPauseMs = 100;

bool OpenZOrderLess(const SCOPE_PTR& a, const SCOPE_PTR& b) {
  return static_cast<std::uint32_t>(a->zorder) < static_cast<std::uint32_t>(b->zorder);
}

void MoveOpenScopes(SCOPE_LIST& from, SCOPE_LIST& to) {
  for (auto& scope : from) to.push_back(std::move(scope));
  from.clear();
}

}  // namespace

// One run of ExecOpenWnds: the lists it works through and what its phases hand on to each other.
class CWall::OpenRun {
 public:
  OpenRun(CWall& wall, const INNER_ONLINE_USER_RESOURCE* user, OpenLists& lists, WND_RESULT_LIST& results,
          WND_RESULT_LIST& discard)
      : wall_(wall), services_(wall.manager_.Services()), wallOid_(wall.GetWallId()),
        styles_(MakeStyleTarget(wall.manager_, wallOid_, IsOffLineDebugEnabled())), user_(user), lists_(lists),
        results_(results), discard_(discard) {}

  // Processor windows open in z-order; the pictures of the windows that leave or change stop, and those
  // windows give back their matrix switching.
  void StopLeavingPictures() {
    std::stable_sort(lists_.processorScopes.begin(), lists_.processorScopes.end(), OpenZOrderLess);
    Begin();
    for (SCOPE_LIST* list : Leaving()) {
      for (auto& scope : *list) ActivateWndImage(styles_, *scope, false);
    }
    EndOnPlugins(0, true);
    ReachScopeSwitching(services_, {&lists_.rerouted, &lists_.closeNow, &lists_.closeLater},
                        {&lists_.unitScopes, &lists_.processorScopes, &lists_.rerouted});
    for (SCOPE_LIST* list : Leaving()) {
      for (auto& scope : *list) ReleaseScopeSwitching(services_, *scope);
    }
  }

  // Each new or re-routed window switches the matrices in turn; the slowest controller is waited for once.
  void SwitchMatrices() {
    SwitchScopeMatrices(services_, {&lists_.unitScopes, &lists_.processorScopes, &lists_.rerouted});
  }

  // Windows closed now leave their devices; new and re-routed windows switch their inputs and open.
  void OpenOnDevices() {
    Begin();
    for (auto& scope : lists_.closeNow) {
      wall_.CloseWndOnDevices(*scope);
      wall_.ReleaseWndDeviceResources(*scope);
    }
    for (auto& scope : lists_.processorScopes) {
      wall_.SwitchWndInputs(*scope);
      wall_.OpenProcessorWnd(state_, *scope);
    }
    for (auto& scope : lists_.rerouted) {
      wall_.ReleaseWndDeviceResources(*scope);
      wall_.SwitchWndInputs(*scope);
      wall_.UpdateProcessorWnd(state_, *scope);
    }
    for (auto& scope : lists_.unitScopes) {
      wall_.SwitchWndInputs(*scope);
      wall_.OpenUnitWnd(state_, *scope);
    }
    EndOnPlugins(state_.timeoutSum, false);
  }

  void SortByOutcome() {
    for (SCOPE_LIST* list : {&lists_.processorScopes, &lists_.unitScopes}) {
      for (auto& scope : *list) (IsScopeGood(*scope) ? opened_ : failed_).push_back(std::move(scope));
      list->clear();
    }
    std::stable_sort(opened_.begin(), opened_.end(), OpenZOrderLess);
  }

  // The opened windows get their parameters; those that failed are closed on their devices and give back
  // what they switched. The re-routed windows join the opened ones.
  void SendParameters() {
    for (auto& scope : failed_) ReleaseScopeWndRoutes(services_, *scope);
    Begin();
    for (auto& scope : failed_) {
      wall_.CloseFailedOpenWnd(*scope);
      wall_.ReleaseWndDeviceResources(*scope);
    }
    for (auto& scope : opened_) wall_.SetProcessorWndParamsHidden(state_, *scope);
    EndOnPlugins(0, false);
    for (const auto& scope : lists_.rerouted) rerouted_.insert(scope.get());
    MoveOpenScopes(lists_.rerouted, opened_);
    std::stable_sort(opened_.begin(), opened_.end(), OpenZOrderLess);
    services_.clock->Sleep(kShowPauseMs);
  }

  void Show(bool showAll) {
    Begin();
    std::vector<INNER_LORQ_WINDOW_SCOPED*> shown;
    for (auto& scope : opened_) shown.push_back(scope.get());
    SHOW_ALL_MAP showAllMap;
    ApplyOpenedWndStyles(styles_, shown, showAllMap, showAll, true);
    ShowAllProcessorWnds(*services_.processors, showAllMap);
    EndFlushed(false);
  }

  // The replaced windows the new ones do not conflict with close after a pause.
  void CloseReplacedLater() {
    wall_.BeginUnitBatch();
    if (!lists_.closeLater.empty()) {
      services_.clock->Sleep(wall_.manager_.Options().CloseWndDelayMs());
      RESULT_PAIR batch = wallcode::kOk;
      services_.processors->BeginBatchOnPlugins(batch);
      for (auto& scope : lists_.closeLater) {
        wall_.CloseWndOnDevices(*scope);
        wall_.ReleaseWndDeviceResources(*scope);
      }
      services_.processors->EndBatch(batch, 0, true);
    }
    wall_.EndUnitBatch(true);
  }

  // Windows still good join the list; those found failed only now are closed like the others.
  void Commit() {
    SCOPE_LIST failedLate;
    for (auto& scope : opened_) {
      if (IsScopeGood(*scope)) {
        if (scope->keepsId) keptIds_.insert(scope->window->handle);
        CommitOpenedWnd(*scope, user_, wall_.GetWallId(), wall_.WndMgr(), messages_);
        AppendScopeResult(*scope, results_);
      } else {
        failedLate.push_back(std::move(scope));
      }
    }
    if (failedLate.empty()) return;
    // A re-routed window was on the wall: its release group held only the hops its new routes replaced,
    // which are given back already.
    for (auto& scope : failedLate) {
      if (!rerouted_.count(scope.get())) continue;
      ResetReleaseGroup(*scope);
      scope->release.controllerReleased = false;
      closed_.push_back(BuildCloseWndMsg(wallOid_, *scope->window));
    }
    for (auto& scope : failedLate) ReleaseScopeWndRoutes(services_, *scope);
    Begin();
    for (auto& scope : failedLate) {
      wall_.CloseFailedOpenWnd(*scope);
      wall_.ReleaseWndDeviceResources(*scope);
    }
    EndFlushed(false);
    MoveOpenScopes(failedLate, failed_);
  }

  // Failed windows are dropped with their identifiers; the windows closed on the way are reported, a
  // window whose id a committed window took over silently, and one that did not close goes back.
  void ReportFailedAndClosed() {
    for (auto& scope : failed_) AppendScopeResult(*scope, results_);
    for (SCOPE_LIST* list : {&lists_.closeNow, &lists_.closeLater}) {
      for (auto& scope : *list) {
        if (IsScopeGood(*scope)) {
          scope->keepsId = keptIds_.count(scope->window->handle) != 0;
          AppendScopeResult(*scope, discard_);
          PostWndClosedMsg(*scope, wallOid_, closed_);
        } else {
          AppendScopeResult(*scope, discard_);
          wall_.RestoreFailedWnd(*scope, false);
        }
      }
    }
  }

  // The opened and replaced messages in commit order, then the closed ones.
  RESULT_PAIR PostMessages() {
    for (auto& message : closed_) messages_.push_back(std::move(message));
    PostWndMsgList(*services_.poster, messages_);
    return failed_.empty() ? wallcode::kOk : wallcode::kPartly;
  }

 private:
  std::vector<SCOPE_LIST*> Leaving() { return {&lists_.rerouted, &lists_.closeNow, &lists_.closeLater}; }
  void Begin() {
    wall_.BeginUnitBatch();
    RESULT_PAIR batch = wallcode::kOk;
    services_.processors->BeginBatchOnPlugins(batch);
  }
  void EndOnPlugins(std::int32_t value, bool replace) {
    RESULT_PAIR batch = wallcode::kOk;
    services_.processors->EndBatchOnPlugins(batch, value, false);
    wall_.EndUnitBatch(replace);
  }
  void EndFlushed(bool replace) {
    RESULT_PAIR batch = wallcode::kOk;
    services_.processors->EndBatch(batch, 0, true);
    wall_.EndUnitBatch(replace);
  }

  CWall& wall_;
  const WallServices& services_;
  const std::string wallOid_;
  const StyleTarget styles_;
  const INNER_ONLINE_USER_RESOURCE* user_;
  OpenLists& lists_;
  WND_RESULT_LIST& results_;
  WND_RESULT_LIST& discard_;
  OpenWndState state_;
  SCOPE_LIST opened_;
  SCOPE_LIST failed_;
  std::set<const INNER_LORQ_WINDOW_SCOPED*> rerouted_;
  std::set<std::int32_t> keptIds_;  // ids that committed windows took over
  VMSG_LIST messages_;
  VMSG_LIST closed_;
};

RESULT_PAIR CWall::ExecOpenWnds(const INNER_ONLINE_USER_RESOURCE* user, OpenLists& lists, WND_RESULT_LIST& results,
                                WND_RESULT_LIST& discard, bool showAll) {
  OpenRun run(*this, user, lists, results, discard);
  run.StopLeavingPictures();
  run.SwitchMatrices();
  run.OpenOnDevices();
  run.SortByOutcome();
  run.SendParameters();
  run.Show(showAll);
  run.CloseReplacedLater();
  run.Commit();
  run.ReportFailedAndClosed();
  return run.PostMessages();
}

void CommitOpenedWnd(INNER_LORQ_WINDOW_SCOPED& scope, const INNER_ONLINE_USER_RESOURCE* user,
                     const std::string& wallOid, CWallWndMgr& wndMgr, VMSG_LIST& messages) {
  INNER_LORQ_WINDOW& window = *scope.window;
  if (user) {
    window.ownerid = user->oid;
    window.ownerlevel = user->level;
  }
  std::shared_ptr<LORQ_WINDOW> copy;
  if (scope.keepsId) {
    auto message = BuildReplacedWndMsg(wallOid, window, scope.reqtext);
    copy = message->window;
    messages.push_back(std::move(message));
  } else {
    auto message = BuildOpenWndMsg(wallOid, window);
    copy = message->window;
    messages.push_back(std::move(message));
  }
  scope.status->window = copy;
  wndMgr.AddWnd(std::move(scope.window));
}

void SwitchScopeMatrices(const WallServices& services, std::initializer_list<const SCOPE_LIST*> lists) {
  std::int32_t delay = 0;
  for (const SCOPE_LIST* scopes : lists) {
    for (const auto& scope : *scopes) {
      if (!scope->occupy.map6.empty()) delay = std::max(delay, services.controllers->Switch(scope->occupy.map6));
    }
  }
  if (delay > 0) services.clock->Sleep(delay);
}
