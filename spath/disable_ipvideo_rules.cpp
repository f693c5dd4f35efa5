/*
 * Decides which sources a device input may take. The base class answers only from a set of model
 * names, so its occupy and release do nothing. The IP-channel class adds counts: CheckRoute
 * compares them with the limits, while OccupyRoute and ReleaseRoute raise and lower them under the
 * same kind and key. A check reserves nothing; only OccupyRoute makes a route count. Both classes
 * share one mutex that is not recursive, so a method holding it must not call a helper that takes
 * it.
 */
#include "spath/disable_ipvideo_rules.h"

#include <algorithm>

#include "core/option_file.h"
#include "core/type_codes.h"
#include "core/vocabularies.h"
#include "spath/rule_counts.h"
#include "spath/rule_results.h"
#include "spathgraph/headwater.h"

namespace {

constexpr const char* kIpChannelNamesKey = "Morvane AP";

// The key of a kind's setting for a device: the kind's name, "@" and the device's configuration.
std::string KindKey(std::int32_t kind, const std::string& config) { return SignalTypeToText(kind) + "@" + config; }

// A key already counted may take one more route below the per-source limit; a new key one more below the
// total. A limit of 0 or less does not limit.
template <class Counts, class Key>
bool FitsSourceLimits(const Counts& counts, const Key& key, std::int32_t total, std::int32_t perSource) {
  const auto found = counts.find(key);
  // A source already counted is exempt from the total. With total 16 and 4 per source, sixteen
  // sources fill the device and a seventeenth is refused, yet a source counted at 3 still gets its
  // fourth route.
  if (found != counts.end()) return perSource <= 0 || found->second < perSource;
  return total <= 0 || counts.size() < static_cast<std::size_t>(total);
}

}  // namespace

// ---- CDisableIpVideoRule ----

void CDisableIpVideoRule::LoadConfig(const std::string& config) {
  // The list is fetched before SetModels takes the lock, so a check on another thread waits only
  // for the handover of the pointer.
  DEVICE_NAME_SET_PTR models;
  GetDisableDeviceNames(config, models);
  SetModels(std::move(models));
}

void CDisableIpVideoRule::SetModels(DEVICE_NAME_SET_PTR models) {
  std::lock_guard guard(lock_);
  models_ = std::move(models);
}

std::int32_t CDisableIpVideoRule::GetMaxCount(std::int32_t, const NumberSet&) { return -1; }

bool CDisableIpVideoRule::RefusesIpVideoFrom(std::int32_t kind, ISPathHeadwater& source) {
  if (kind != sigtype::kIpVideo) return false;
  const std::string* model = source.GetModel();
  // A source without a model cannot be matched against the list and is let through.
  if (!model) return false;
  std::lock_guard guard(lock_);
  return IsDeviceNameListed(models_, *model);
}

RESULT_PAIR CDisableIpVideoRule::CheckRoute(std::int32_t, std::int32_t kind, std::int32_t, std::int32_t,
                                            ISPathHeadwater& source) {
  return RefusesIpVideoFrom(kind, source) ? spath_rule::kModelRefused : spath_rule::kAllowed;
}

std::int32_t CDisableIpVideoRule::OccupyRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                              ISPathHeadwater&) {
  return spath_rule::kNothingToReport;
}

std::int32_t CDisableIpVideoRule::ReleaseRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                               ISPathHeadwater&) {
  return spath_rule::kNothingToReport;
}

bool CDisableIpVideoRule::AcceptsName(const std::string& name) {
  std::lock_guard guard(lock_);
  return !IsDeviceNameListed(models_, name);
}

// ---- CIPChannelRule ----

void CIPChannelRule::LoadConfig(const std::string& config) {
  DEVICE_NAME_SET_PTR models;
  GetDisableDeviceNames(kIpChannelNamesKey, models);
  LIMITS limits;
  limits.base = GetLocalOptionInt(config, 0);
  limits.ipVideoTotal = GetLocalOptionInt("MAX." + KindKey(sigtype::kIpVideo, config), 16);
  limits.ipVideoPerSource = GetLocalOptionInt(KindKey(sigtype::kIpVideo, config), limits.base);
  // With base 0 the default total is 0, which FitsSourceLimits takes as no limit; a positive base
  // gives 8. The IP video total above defaults to 16 whatever the base is.
  limits.qundaTotal = GetLocalOptionInt("MAX." + KindKey(sigtype::kQunda, config), limits.base > 0 ? 8 : 0);
  limits.qundaPerSource = GetLocalOptionInt(KindKey(sigtype::kQunda, config), limits.base);
  limits.app = GetLocalOptionInt("MAX." + KindKey(sigtype::kApp, config), 8);
  // Must come before the guard below: SetModels locks the same mutex, and calling it with the lock
  // held would deadlock.
  SetModels(std::move(models));
  std::lock_guard guard(lock_);
  config_ = config;
  limits_ = limits;
}

CIPChannelRule::LIMITS CIPChannelRule::GetLimits() const {
  std::lock_guard guard(lock_);
  return limits_;
}

bool CIPChannelRule::HoldsNoRoute() const {
  std::lock_guard guard(lock_);
  return ipVideoSources_.empty() && qundaSources_.empty() && ports_.empty() && appCount_ == 0;
}

std::int32_t CIPChannelRule::GetMaxCount(std::int32_t, const NumberSet& kinds) {
  std::string config;
  std::int32_t base = 0;
  {
    // Copies what is needed and lets go of the lock, so the option lookup at the end runs without
    // blocking checks and counts.
    std::lock_guard guard(lock_);
    config = config_;
    base = limits_.base;
  }
  if (kinds.empty()) return base;
  // Only the first kind in the set decides the answer; further kinds are not looked at.
  const std::int32_t kind = *kinds.begin();
  if (kind == sigtype::kIpVideo || kind == sigtype::kQunda || kind == sigtype::kApp) return 0;
  return GetLocalOptionInt(KindKey(kind, config), base);
}

RESULT_PAIR CIPChannelRule::CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t,
                                       ISPathHeadwater& source) {
  // Runs before the lock is taken because it locks the mutex itself. It also precedes the outPort
  // test, so a listed model is refused even for a route that passes through the device.
  if (RefusesIpVideoFrom(kind, source)) return spath_rule::kModelRefused;
  if (outPort != -1) return spath_rule::kAllowed;
  std::lock_guard guard(lock_);
  bool fits = true;
  switch (kind) {
    case sigtype::kIpVideo:
      fits = FitsSourceLimits(ipVideoSources_, std::make_pair(source.GetInPort(), source.GetName()),
                              limits_.ipVideoTotal, limits_.ipVideoPerSource);
      break;
    case sigtype::kQunda:
      fits = FitsSourceLimits(qundaSources_, source.GetName(), limits_.qundaTotal, limits_.qundaPerSource);
      break;
    case sigtype::kApp:
      fits = appCount_ < limits_.app;  // here a limit of 0 refuses every route
      break;
    default: {
      // Other kinds are counted per input port, whatever the source. With base 2, a port holding
      // two routes refuses a third, while a port not in the map is free.
      const auto port = ports_.find(inPort);
      fits = port == ports_.end() || limits_.base <= 0 || port->second < limits_.base;
    }
  }
  return fits ? spath_rule::kAllowed : spath_rule::kLimitReached;
}

std::int32_t CIPChannelRule::OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t,
                                         ISPathHeadwater& source) {
  // CheckRoute, OccupyRoute and ReleaseRoute must keep the same outPort test and the same switch,
  // or routes would be counted in one place and released in another.
  if (outPort != -1) return spath_rule::kNothingToReport;
  std::lock_guard guard(lock_);
  switch (kind) {
    case sigtype::kIpVideo:
      rule_counts::Up(ipVideoSources_, std::make_pair(source.GetInPort(), source.GetName()));
      break;
    case sigtype::kQunda:
      rule_counts::Up(qundaSources_, source.GetName());
      break;
    case sigtype::kApp:
      ++appCount_;
      break;
    default:
      rule_counts::Up(ports_, inPort);
  }
  return spath_rule::kNothingToReport;
}

std::int32_t CIPChannelRule::ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t outPort, std::int32_t,
                                          ISPathHeadwater& source) {
  if (outPort != -1) return spath_rule::kNothingToReport;
  std::lock_guard guard(lock_);
  switch (kind) {
    case sigtype::kIpVideo:
      // The key is rebuilt from the source, so its input port and name must still be those it had
      // when the route was occupied; otherwise the old count stays.
      rule_counts::Down(ipVideoSources_, std::make_pair(source.GetInPort(), source.GetName()));
      break;
    case sigtype::kQunda:
      rule_counts::Down(qundaSources_, source.GetName());
      break;
    case sigtype::kApp:
      // Stops at 0: a release without a matching occupy would otherwise leave a negative count and
      // admit more routes than the limit.
      appCount_ = std::max(0, appCount_ - 1);
      break;
    default:
      rule_counts::Down(ports_, inPort);
  }
  return spath_rule::kNothingToReport;
}
