/*
 * Windows are detached from the list one at a time, each put in a close scope with its routes
 * freed, and the caller's retry step then searches again. Once nothing waits or the candidates run
 * out, the scopes in the way of the new roads move to needed, and the rest take their routes back.
 * The list order is recorded before the first window leaves, because the shortened list could not
 * tell it afterwards.
 */
#include "wall/wnd_preemption.h"

#include <algorithm>
#include <deque>

#include "core/user_records.h"
#include "wall/wall_ops.h"
#include "wall/wnd_signal_params.h"

// Levels are compared unsigned, so an owner level of -1 outranks any small one. Without a user the
// level is 0, and equal levels do not outrank.
bool OwnerOutranks(std::int32_t ownerLevel, const INNER_ONLINE_USER_RESOURCE* user) {
  const std::uint32_t mine = user ? static_cast<std::uint32_t>(user->level) : 0u;
  return static_cast<std::uint32_t>(ownerLevel) > mine;
}

bool PreemptWndsForRoutes(const WallServices& services, CWallWndMgr& list, const INNER_ONLINE_USER_RESOURCE* user,
                          const PreemptionRules& rules, bool waiting, const PreemptionSteps& steps, SCOPE_LIST& needed) {
  auto& windows = list.Windows();
  WND_REF_LIST order;
  for (const auto& window : windows) order.push_back(window.get());
  std::deque<INNER_LORQ_WINDOW*> candidates;
  list.CollectWndsOwnerLast(user ? user->oid : std::string(), candidates, rules.leaveOut);

  SCOPE_LIST taken;
  bool outranked = false;
  for (INNER_LORQ_WINDOW* candidate : candidates) {
    if (!waiting) break;
    if (!candidate->routesInUse) continue;
    if (OwnerOutranks(candidate->ownerlevel, user)) {
      outranked = true;
      continue;
    }
    if (rules.skipLocked && IsWndLocked(*candidate)) continue;
    // The candidate is only a raw pointer; ownership has to come from the list's own entry, looked
    // up anew because earlier turns erased entries.
    const auto found = std::find_if(windows.begin(), windows.end(), [&](const auto& w) { return w.get() == candidate; });
    if (found == windows.end()) continue;
    auto scope = MakeCloseScope(std::move(*found));
    windows.erase(found);
    ReleaseScopeWndRoutes(services, *scope);
    taken.push_back(std::move(scope));
    waiting = steps.retry();
  }
  // With nothing taken the list is unchanged, so newRoads is not asked and no order needs
  // restoring.
  if (taken.empty()) return outranked;
  TakeConflictingWnds(steps.newRoads(), taken, needed);
  std::vector<std::unique_ptr<INNER_LORQ_WINDOW>> back;
  for (auto& scope : taken) {
    ReoccupyScopeWndRoutes(services, *scope);
    back.push_back(std::move(scope->window));
  }
  list.ReturnInOrder(order, back);
  list.SyncToKIR();
  return outranked;
}
