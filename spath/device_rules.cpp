/*
 * Limits how many routes may leave a device by counting the occupied ones in routes_. CheckRoute
 * only judges; OccupyRoute and ReleaseRoute change the counts and must be called in pairs with the
 * same source and target names, and for the second rule the same input port.
 */
#include "spath/device_rules.h"

#include "spath/rule_counts.h"
#include "spath/rule_results.h"
#include "spathgraph/headwater.h"

RESULT_PAIR CDeviceDefRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto box = routes_.find(source.GetName());
  // A source with no routes passes before limit_ is looked at. With limit 2 and targets A and B in
  // use, A is allowed again but C is refused.
  if (box == routes_.end() || box->second.count(target.GetName()) != 0) return spath_rule::kAllowed;
  return limit_ > box->second.size() ? spath_rule::kAllowed : spath_rule::kLimitReached;
}

std::int32_t CDeviceDefRule::OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  rule_counts::Up(routes_[source.GetName()], target.GetName());
  return spath_rule::kNothingToReport;
}

std::int32_t CDeviceDefRule::ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto box = routes_.find(source.GetName());
  if (box == routes_.end()) return spath_rule::kNothingToReport;
  rule_counts::Down(box->second, target.GetName());
  // Idle sources are removed, which keeps routes_ down to devices in use.
  rule_counts::EraseIfEmpty(routes_, box);
  return spath_rule::kNothingToReport;
}

RESULT_PAIR CZavZOJ517xRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto board = routes_.find(source.GetName());
  // The same limit_ applies to ports per board and then to targets per port. With limit 2 and
  // ports 1 and 2 busy, port 3 is refused; port 1 takes a second target, and after that just the
  // targets it already has.
  if (board == routes_.end() || board->second.size() < limit_) return spath_rule::kAllowed;
  const auto port = board->second.find(source.GetInPort());
  if (port == board->second.end()) return spath_rule::kLimitReached;
  const bool fits = port->second.size() < limit_ || port->second.count(target.GetName()) != 0;
  return fits ? spath_rule::kAllowed : spath_rule::kLimitReached;
}

std::int32_t CZavZOJ517xRule::OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  rule_counts::Up(routes_[source.GetName()][source.GetInPort()], target.GetName());
  return spath_rule::kNothingToReport;
}

std::int32_t CZavZOJ517xRule::ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto board = routes_.find(source.GetName());
  if (board == routes_.end()) return spath_rule::kNothingToReport;
  const auto port = board->second.find(source.GetInPort());
  if (port != board->second.end()) {
    rule_counts::Down(port->second, target.GetName());
    rule_counts::EraseIfEmpty(board->second, port);
  }
  // Must come after the port is erased, since a board becomes empty when its last port goes.
  rule_counts::EraseIfEmpty(routes_, board);
  return spath_rule::kNothingToReport;
}
