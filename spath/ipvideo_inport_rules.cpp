/*
 * Decides whether an input port may take an IP-video source and counts the routes each source
 * holds there. The base class owns the model list, the settings and two port tables, one of them
 * for audio; the derived kinds choose which checks, table and answers apply. A route is checked
 * first, then occupied, and later released with the same port, kinds and source, because its count
 * is found again by them. The lock is not recursive, so a method that takes it must not be called
 * while it is held.
 */
#include "spath/ipvideo_inport_rules.h"

#include "core/option_file.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "spath/rule_counts.h"
#include "spath/rule_results.h"
#include "spathgraph/headwater.h"

// ---- CIpVideoRule ----

void CIpVideoRule::LoadConfig(const std::string& config) {
  // Names and options are fetched into locals before the lock is taken, so searches that ask this
  // rule wait only for the short exchange of finished values, not for the reading.
  DEVICE_NAME_SET_PTR models;
  GetIpVideoDeviceNames(config, models);
  std::string enable;
  GetLocalOptionAttr(config, "EnableIpVideoMatrix", enable);
  bool countRead = false;
  {
    std::lock_guard guard(lock_);
    models_ = std::move(models);
    // Empty text keeps the flag as it was: true in a new rule, the last loaded setting after a
    // reload. Text other than "true" turns it off.
    if (!enable.empty()) enabled_ = platform::EqualsNoCase(enable, "true");
    countRead = inportCount_ != -1;
  }
  if (countRead) return;
  const std::int32_t count = GetLocalOptionInt(config, 1);
  std::lock_guard guard(lock_);
  // Tested again because the lock was free during the read: when two first loads overlap, the
  // count stored first stays and the other is dropped.
  if (inportCount_ == -1) inportCount_ = count;
}

// Needs an earlier LoadConfig: until then a channel with IP video gets the unread marker -1.
std::int32_t CIpVideoRule::GetInportCount(std::int32_t, const NumberSet& kinds) {
  if (kinds.count(sigtype::kIpVideo) == 0) return 1;
  std::lock_guard guard(lock_);
  return inportCount_;
}

// Counts distinct sources, not routes, and looks at the video table alone: a port with three
// routes of one source gives 1.
std::int32_t CIpVideoRule::GetPortSourceCount(std::int32_t port) {
  std::lock_guard guard(lock_);
  const auto found = portSources_.find(port);
  return found == portSources_.end() ? 0 : static_cast<std::int32_t>(found->second.size());
}

bool CIpVideoRule::IsEnabled() {
  std::lock_guard guard(lock_);
  return enabled_;
}

bool CIpVideoRule::AcceptsName(const std::string& name) {
  std::lock_guard guard(lock_);
  return IsDeviceNameListed(models_, name);
}

void CIpVideoRule::ListNames(std::set<std::string>& names, std::int32_t) {
  std::lock_guard guard(lock_);
  if (models_) names.insert(models_->begin(), models_->end());
}

bool CIpVideoRule::HoldsNoRoute() const {
  std::lock_guard guard(lock_);
  return portSources_.empty() && audioPortSources_.empty();
}

// A source without a model is refused even when the list is empty. AcceptsName takes the lock
// itself, so none is held here.
bool CIpVideoRule::AcceptsSource(ISPathHeadwater& source) {
  const std::string* model = source.GetModel();
  return model && AcceptsName(*model);
}

bool CIpVideoRule::HasNoModels() {
  std::lock_guard guard(lock_);
  return !models_ || models_->empty();
}

// A missing port entry means a free port, while an entry without this key means busy. With source
// A on port 2, another route of A is allowed, B gets the busy answer, and B on port 3 is allowed.
// The key joins the source's input port and name, so one device feeding from two of its ports
// counts as two sources.
RESULT_PAIR CIpVideoRule::CheckPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source,
                                          RESULT_PAIR busy) {
  const SOURCE_KEY key{source.GetInPort(), source.GetName()};
  std::lock_guard guard(lock_);
  const PORT_SOURCES& table = Table(audio);
  const auto port = table.find(inPort);
  return port != table.end() && port->second.count(key) == 0 ? busy : spath_rule::kAllowed;
}

// Counts without testing whether the port is busy, so CheckRoute has to come first. Two routes of
// one source bring its count to 2, and the port stays taken until both are released.
std::int32_t CIpVideoRule::CountPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source) {
  const SOURCE_KEY key{source.GetInPort(), source.GetName()};
  std::lock_guard guard(lock_);
  return rule_counts::Up(Table(audio)[inPort], key);
}

std::int32_t CIpVideoRule::UncountPortSource(bool audio, std::int32_t inPort, ISPathHeadwater& source) {
  const SOURCE_KEY key{source.GetInPort(), source.GetName()};
  std::lock_guard guard(lock_);
  PORT_SOURCES& table = Table(audio);
  // Looked up with find, since indexing would create an empty entry for an unknown port, and
  // CheckPortSource would then report that port busy to every source.
  const auto port = table.find(inPort);
  if (port == table.end()) return spath_rule::kNothingToReport;
  const std::int32_t left = rule_counts::Down(port->second, key);
  rule_counts::EraseIfEmpty(table, port);
  return left;
}

// ---- COneSourcePerPortRule and its kinds ----

RESULT_PAIR COneSourcePerPortRule::BusyPort() const { return spath_rule::kPortBusy; }

// The model is tested before the port, so an unlisted source gets the model refusal even on a port
// that is busy.
RESULT_PAIR COneSourcePerPortRule::CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t,
                                              ISPathHeadwater& source) {
  if (kind != sigtype::kIpVideo) return spath_rule::kAllowed;
  if (!AcceptsSource(source)) return spath_rule::kModelRefused;
  return CheckPortSource(false, inPort, source, BusyPort());
}

std::int32_t COneSourcePerPortRule::OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t,
                                                ISPathHeadwater& source) {
  return kind == sigtype::kIpVideo ? CountPortSource(false, inPort, source) : spath_rule::kNothingToReport;
}

std::int32_t COneSourcePerPortRule::ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t,
                                                 ISPathHeadwater& source) {
  return kind == sigtype::kIpVideo ? UncountPortSource(false, inPort, source) : spath_rule::kNothingToReport;
}

RESULT_PAIR CKT06InportRule::BusyPort() const { return spath_rule::kLimitReached; }

RESULT_PAIR CIPVideoPreviewRule::CheckRoute(std::int32_t, std::int32_t kind, std::int32_t, std::int32_t,
                                            ISPathHeadwater& source) {
  // An empty list is tested first because AcceptsSource would refuse sources without a model.
  // Occupying and releasing are inherited, so preview routes are still counted though they never
  // block a port.
  if (kind != sigtype::kIpVideo || HasNoModels()) return spath_rule::kAllowed;
  return AcceptsSource(source) ? spath_rule::kAllowed : spath_rule::kModelRefused;
}

// ---- CWOB06InportRule ----

RESULT_PAIR CWOB06InportRule::CheckRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t outKind,
                                         ISPathHeadwater& source) {
  if (kind != sigtype::kIpVideo) return spath_rule::kAllowed;
  if (!AcceptsSource(source)) return spath_rule::kModelRefused;
  // The out kind picks the table: a port carrying video of source A can still take audio of source
  // B, but not video of B.
  return CheckPortSource(outKind == sigtype::kAudio, inPort, source, spath_rule::kPortBusy);
}

std::int32_t CWOB06InportRule::OccupyRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t outKind,
                                           ISPathHeadwater& source) {
  if (kind != sigtype::kIpVideo) return spath_rule::kNothingToReport;
  return CountPortSource(outKind == sigtype::kAudio, inPort, source);
}

// The out kind must be the one given to OccupyRoute; another would search the other table and
// leave the route's count standing.
std::int32_t CWOB06InportRule::ReleaseRoute(std::int32_t inPort, std::int32_t kind, std::int32_t, std::int32_t outKind,
                                            ISPathHeadwater& source) {
  if (kind != sigtype::kIpVideo) return spath_rule::kNothingToReport;
  return UncountPortSource(outKind == sigtype::kAudio, inPort, source);
}

// ---- CRasmoIpVideoRule ----

RESULT_PAIR CRasmoIpVideoRule::CheckRoute(std::int32_t, std::int32_t kind, std::int32_t, std::int32_t,
                                          ISPathHeadwater& source) {
  return kind == sigtype::kIpVideo && !AcceptsSource(source) ? spath_rule::kModelRefused : spath_rule::kAllowed;
}

std::int32_t CRasmoIpVideoRule::OccupyRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                            ISPathHeadwater&) {
  // Since nothing is ever counted, HoldsNoRoute stays true and GetPortSourceCount stays 0 for this
  // kind.
  return spath_rule::kNothingToReport;
}

std::int32_t CRasmoIpVideoRule::ReleaseRoute(std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                             ISPathHeadwater&) {
  return spath_rule::kNothingToReport;
}
