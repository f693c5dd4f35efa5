/*
 * Limits how many target ports one physical box serves, counted per host key. CheckRoute only
 * reads the tables; OccupyRoute resolves the host, remembers its key for the source and target
 * pair and raises the count, and ReleaseRoute lowers it under the remembered key. The derived
 * rules add tests of their own before or around the host check and keep further tables for the
 * box's input ports and feeders. Whatever a class counts in OccupyRoute, its ReleaseRoute must
 * take back with source and target in the same state.
 */
#include "spath/ipc_device_rules.h"

#include "core/type_codes.h"
#include "platform/debug_output.h"
#include "spath/rule_counts.h"
#include "spath/rule_results.h"
#include "spathgraph/headwater.h"

// ---- CIPCDeviceRule ----

CIPCDeviceRule::CIPCDeviceRule(std::string model, std::uint32_t limit, SPATH_RESOURCE_LOOKUP lookup)
    : CSPathDeviceRule(std::move(model)), limit_(limit), lookup_(std::move(lookup)) {}

void CIPCDeviceRule::SetAudioLimit(std::uint32_t value) {
  audioLimit_ = value;
  audioLimited_ = value != 0;
}

bool CIPCDeviceRule::HoldsNoRoute() const {
  return routeHosts_.empty() && videoHosts_.empty() && audioHosts_.empty();
}

bool CIPCDeviceRule::ResolveHost(ISPathHeadwater& source, std::string& host, std::int32_t& channel) {
  return ResolveBoxHost(lookup_, source, host, channel);
}

bool CIPCDeviceRule::UsesAudioTable(ISPathHeadwater& target) {
  // OccupyRoute and ReleaseRoute both choose their table here, so neither the target's signal type
  // nor the audio limit's on/off state may change while a route is counted. Without an audio
  // limit, audio shares the video table and its limit.
  return audioLimited_ && target.GetOutPortSignalType() == sigtype::kAudio;
}

const CIPCDeviceRule::HOST_ENTRY* CIPCDeviceRule::FindHostEntry(bool audio, const std::string& key) const {
  const HOST_TABLE& table = audio ? audioHosts_ : videoHosts_;
  const auto found = table.find(key);
  return found == table.end() ? nullptr : &found->second;
}

CIPCDeviceRule::TARGET_PORT CIPCDeviceRule::TargetPortOf(ISPathHeadwater& target) {
  return {target.GetName(), target.GetInPort()};
}

std::int32_t CIPCDeviceRule::OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto route = std::make_pair(source.GetName(), target.GetName());
  // The pair is keyed by OIDs alone: two routes from one source to ports 1 and 2 of one target
  // share this entry with count 2, but fill two places in the host's targets.
  auto counted = routeHosts_.find(route);
  std::int32_t channel = -1;  // a host entry made for a route already counted serves no channel yet
  if (counted == routeHosts_.end()) {
    std::string host;
    if (!ResolveHost(source, host, channel)) {
      platform::DebugOutput("IP-video box " + source.GetName() + " names no host: its route to " + target.GetName() +
                            " is not counted by the rule of model " + model_);
      return spath_rule::kNothingToReport;
    }
    counted = routeHosts_.emplace(route, ROUTE_HOST{MakeHostKey(host, channel), 0}).first;
  }
  ++counted->second.count;
  HOST_TABLE& table = UsesAudioTable(target) ? audioHosts_ : videoHosts_;
  // An existing entry keeps its channel, so the first route of a host fixes it.
  HOST_ENTRY& entry = table.try_emplace(counted->second.hostKey, HOST_ENTRY{channel, {}}).first->second;
  rule_counts::Up(entry.targets, TargetPortOf(target));
  return spath_rule::kNothingToReport;
}

std::int32_t CIPCDeviceRule::ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const auto counted = routeHosts_.find(std::make_pair(source.GetName(), target.GetName()));
  // Also covers routes that OccupyRoute left uncounted because the box named no host.
  if (counted == routeHosts_.end()) return spath_rule::kNothingToReport;
  HOST_TABLE& table = UsesAudioTable(target) ? audioHosts_ : videoHosts_;
  if (const auto host = table.find(counted->second.hostKey); host != table.end()) {
    rule_counts::Down(host->second.targets, TargetPortOf(target));
    // Dropping the entry with its last target also forgets the channel, so the next route can fix
    // another one.
    if (host->second.targets.empty()) table.erase(host);
  }
  if (--counted->second.count <= 0) routeHosts_.erase(counted);
  return spath_rule::kNothingToReport;
}

// ---- CCVBSDeviceRule, CHDMIDeviceRule ----

RESULT_PAIR CCVBSDeviceRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  std::string host;
  std::int32_t channel = -1;
  // Stricter than OccupyRoute, which lets such a route pass uncounted.
  if (!ResolveHost(source, host, channel)) return spath_rule::kLimitReached;
  // Changes host in place, giving the same key under which OccupyRoute counts.
  MakeHostKey(host, channel);
  const bool audio = UsesAudioTable(target);
  const HOST_ENTRY* entry = FindHostEntry(audio, host);
  if (!entry || entry->targets.size() < LimitFor(audio)) return spath_rule::kAllowed;
  // A full host still accepts a target port it already serves. With limit 2 and ports 1 and 2 of
  // one target counted, port 3 is refused but port 1 passes.
  return entry->targets.count(TargetPortOf(target)) != 0 ? spath_rule::kAllowed : spath_rule::kHostBusy;
}

std::string& CHDMIDeviceRule::MakeHostKey(std::string& key, std::int32_t channel) {
  // Host "box" with channel 2 becomes "box:2", so channel 3 of that box has a full limit of its
  // own.
  key += ':';
  key += std::to_string(channel);
  return key;
}

// ---- CZOJDeviceRule ----

CZOJDeviceRule::CZOJDeviceRule(std::string model, std::uint32_t limit, std::uint32_t channels,
                               SPATH_RESOURCE_LOOKUP lookup)
    : CCVBSDeviceRule(std::move(model), limit, std::move(lookup)), portLimit_(channels == 0 ? 4 : channels) {}

bool CZOJDeviceRule::HoldsNoRoute() const { return sourcePorts_.empty() && CCVBSDeviceRule::HoldsNoRoute(); }

RESULT_PAIR CZOJDeviceRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  // A box without routes yet still goes through the host check: its host may be full through other boxes.
  const auto box = sourcePorts_.find(source.GetName());
  // With a port limit of 4 and inputs 1 to 4 in use, input 5 is refused, while input 2 goes on to
  // the host check.
  if (box != sourcePorts_.end() && box->second.size() >= portLimit_ && box->second.count(source.GetInPort()) == 0) {
    return spath_rule::kLimitReached;
  }
  return CCVBSDeviceRule::CheckRoute(source, target);
}

std::int32_t CZOJDeviceRule::OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  // The port is counted even if the base class finds no host; ReleaseRoute lowers both
  // independently too.
  rule_counts::Up(sourcePorts_[source.GetName()], source.GetInPort());
  return CCVBSDeviceRule::OccupyRoute(source, target);
}

std::int32_t CZOJDeviceRule::ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  if (const auto box = sourcePorts_.find(source.GetName()); box != sourcePorts_.end()) {
    rule_counts::Down(box->second, source.GetInPort());
    rule_counts::EraseIfEmpty(sourcePorts_, box);
  }
  return CCVBSDeviceRule::ReleaseRoute(source, target);
}

// ---- CAPDeviceRule ----

std::size_t CAPDeviceRule::FeederCount(const FEEDER_COUNTS& ports) {
  std::size_t feeders = 0;
  // A feeder seen on two input ports counts twice: two feeders on port 1 and one of them on port 2
  // make 3.
  for (const auto& [port, counts] : ports) feeders += counts.size();
  return feeders;
}

bool CAPDeviceRule::HoldsNoRoute() const { return ipFedPorts_.empty() && CZOJDeviceRule::HoldsNoRoute(); }

RESULT_PAIR CAPDeviceRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  const std::int32_t inPort = source.GetInPort();
  const auto fed = ipFedPorts_.find(source.GetName());
  const auto box = sourcePorts_.find(source.GetName());
  if (source.GetInPortSignalType() != sigtype::kIpVideo) {
    const std::size_t feeders = fed == ipFedPorts_.end() ? 0 : FeederCount(fed->second);
    // Plain inputs and feeders share one limit. With limit 4, two plain inputs and two feeders, a
    // third plain input is refused but the two in use pass.
    if (box != sourcePorts_.end() && box->second.size() + feeders >= portLimit_ && box->second.count(inPort) == 0) {
      return spath_rule::kHostBusy;
    }
  } else if (fed != ipFedPorts_.end()) {
    const std::size_t ports = box == sourcePorts_.end() ? 0 : box->second.size();
    ISPathHeadwater* feeder = source.Next();
    if (feeder && FeederCount(fed->second) + ports >= portLimit_) {
      const auto port = fed->second.find(inPort);
      if (port == fed->second.end()) return spath_rule::kHostBusy;
      // At the limit only a feeder already counted on this same input passes; a new feeder is
      // refused even on an input in use.
      if (port->second.count(FEEDER{feeder->GetName(), feeder->GetInPort()}) == 0) return spath_rule::kHostBusy;
    }
  }
  // Skips the CZOJDeviceRule check, whose port test would leave out the feeders counted above.
  return CCVBSDeviceRule::CheckRoute(source, target);
}

std::int32_t CAPDeviceRule::OccupyRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  if (source.GetInPortSignalType() != sigtype::kIpVideo) return CZOJDeviceRule::OccupyRoute(source, target);
  // IP-fed inputs stay out of sourcePorts_, or one input would use up the limit both as a port and
  // through its feeder. Without a feeder only the host is counted.
  if (ISPathHeadwater* feeder = source.Next()) {
    rule_counts::Up(ipFedPorts_[source.GetName()][source.GetInPort()], FEEDER{feeder->GetName(), feeder->GetInPort()});
  }
  return CCVBSDeviceRule::OccupyRoute(source, target);
}

std::int32_t CAPDeviceRule::ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  if (source.GetInPortSignalType() != sigtype::kIpVideo) return CZOJDeviceRule::ReleaseRoute(source, target);
  // The feeder must still be linked as it was at OccupyRoute, because its name and port form the
  // key.
  if (ISPathHeadwater* feeder = source.Next()) {
    if (const auto box = ipFedPorts_.find(source.GetName()); box != ipFedPorts_.end()) {
      if (const auto port = box->second.find(source.GetInPort()); port != box->second.end()) {
        rule_counts::Down(port->second, FEEDER{feeder->GetName(), feeder->GetInPort()});
        // Emptied levels go from the inside out, since HoldsNoRoute only asks whether the outer
        // map is empty.
        rule_counts::EraseIfEmpty(box->second, port);
      }
      rule_counts::EraseIfEmpty(ipFedPorts_, box);
    }
  }
  return CCVBSDeviceRule::ReleaseRoute(source, target);
}

// ---- CRGBDeviceRule ----

RESULT_PAIR CRGBDeviceRule::CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) {
  std::string host;
  std::int32_t channel = -1;
  if (!ResolveHost(source, host, channel)) return spath_rule::kLimitReached;
  const bool audio = UsesAudioTable(target);
  // The plain host serves as key because this class keeps the base MakeHostKey.
  const HOST_ENTRY* entry = FindHostEntry(audio, host);
  if (!entry) return spath_rule::kAllowed;
  // Tested before the limit: if the first route fixed channel 1, channel 2 is refused even with
  // room left. An unknown channel (-1) is not held against the entry.
  if (autoSelect_ && channel != -1 && channel != entry->channel) return spath_rule::kLimitReached;
  if (entry->targets.size() < LimitFor(audio)) return spath_rule::kAllowed;
  return entry->targets.count(TargetPortOf(target)) != 0 ? spath_rule::kAllowed : spath_rule::kLimitReached;
}
