/*
 * Represents the output end of a connection: a device output, a signal, or a wildcard that takes
 * signals by kind. The device is held weakly and found again by name through CSPathVistor;
 * occupancy goes through LockDevice and GetLink to the output link that holds the use counts.
 * Const methods refresh the cached device, link, type and signal data, so even a read may write
 * and needs the graph's lock. Order and equality use name, port number and match mode alone, so
 * refreshing those caches does not move a port within a set.
 */
#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/links.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

spath_port::spath_port(std::int32_t port, const std::shared_ptr<CSPathDevice>& node) : port_(port) {
  device_ = node;
  if (node) {
    name_ = node->SharedName();
    // A signal has one output, so the caller's number is dropped: ports built with 0 and 3 on one
    // signal's node both become -1 and compare equal.
    if (node->type == restype::kSignal) {
      type_ = restype::kSignal;
      port_ = -1;
    }
  }
}

spath_port::spath_port(std::int32_t port, const std::shared_ptr<CSPathDevice>& node,
                       std::shared_ptr<dynamic_outport_link> link)
    : spath_port(port, node) {
  link_ = std::move(link);
}

spath_port::spath_port(std::string name, std::int32_t port, std::int32_t type)
    : type_(type), port_(port) {
  if (!name.empty()) name_ = std::make_shared<const std::string>(std::move(name));
}

spath_port spath_port::Wildcard(std::int32_t matchMode, std::int32_t signalType) {
  spath_port wildcard;
  wildcard.matchMode_ = matchMode;
  wildcard.type_ = restype::kSignal;
  wildcard.signalType_ = signalType;
  return wildcard;
}

const std::string& spath_port::EmptyName() {
  static const std::string empty;
  return empty;
}

bool operator<(const spath_port& a, const spath_port& b) {
  if (a.name_ != b.name_) {
    if (const int byName = a.Name().compare(b.Name()); byName != 0) return byName < 0;
  }
  // Compared unsigned, -1 becomes 4294967295, so a signal's port sorts after ports 0, 1 and 2 of
  // the same name.
  const auto portA = static_cast<std::uint32_t>(a.port_), portB = static_cast<std::uint32_t>(b.port_);
  if (portA != portB) return portA < portB;
  return a.matchMode_ < b.matchMode_;
}

bool operator==(const spath_port& a, const spath_port& b) {
  return a.port_ == b.port_ && a.matchMode_ == b.matchMode_ && (a.name_ == b.name_ || a.Name() == b.Name());
}

std::shared_ptr<CSPathDevice> spath_port::LockDevice() const {
  auto node = device_.lock();
  if (node && !node->disabled) return node;
  // With no name to search by, the old node goes back as it is, perhaps null or disabled. A name
  // the graph no longer knows ends the same way, hence GetLink's second test of disabled.
  if (Name().empty()) return node;
  // A removed node may still be held elsewhere; a node added since under the same name takes its place.
  if (auto current = CSPathVistor::Instance().FindDevice(*name_)) {
    node = std::move(current);
    device_ = node;
    // A name that turns out to be a signal's node: the port is the signal's one output.
    if (node->type == restype::kSignal) type_ = restype::kSignal;
  }
  return node;
}

std::shared_ptr<dynamic_outport_link> spath_port::GetLink() const {
  // RemoveDevice marks a removed node's links detached; the cached one is then dropped and asked
  // anew of the node that now bears the name.
  if (link_ && !link_->detached) return link_;
  link_.reset();
  const auto node = LockDevice();
  if (node && !node->disabled) link_ = node->GetOutLink(type_ == restype::kSignal ? -1 : port_);
  return link_;
}

bool spath_port::IsBusy() const {
  const auto link = GetLink();
  // A port whose link cannot be found counts as busy.
  return !link || link->useCount > 0 || !link->inputs.empty();
}

std::int32_t spath_port::GetSignalType() const {
  if (type_ == restype::kSignal) {
    // Kind 0 means not known yet; a failed lookup leaves it 0, so the next call asks again.
    if (signalType_ == 0) LookUpSignal(Name());
    return signalType_;
  }
  const auto link = GetLink();
  return link ? link->Kind() : 0;
}

void spath_port::Occupy(std::int32_t input) const {
  const auto node = LockDevice();
  if (!node || node->type == restype::kDvs || node->type == restype::kPreview) return;
  const auto link = GetLink();
  if (!link) return;
  ++link->useCount;
  link->ownerInput = input;
  if (!IsDecollatorKind(node->type)) return;
  ++link->ownerCounts[input];
  if (CSPathVistor* graph = node->Owner()) graph->MultiSignalWatch().NoteOutputTaken(*node);
}

void spath_port::Release(std::int32_t input) const {
  const auto node = LockDevice();
  if (!node || node->type == restype::kDvs || node->type == restype::kPreview) return;
  const auto link = GetLink();
  if (!link) return;
  if (link->useCount > 0) --link->useCount;
  if (IsDecollatorKind(node->type)) {
    if (const auto count = link->ownerCounts.find(input); count != link->ownerCounts.end() && count->second > 0) {
      --count->second;
    }
  }
  // The owner is forgotten only with the last use: after Occupy(1) and Occupy(2), Release(1)
  // leaves a count of 1 and owner 2, and Release(2) resets the owner to -1.
  if (link->useCount == 0) {
    link->ownerInput = -1;
    link->ownerCounts.clear();
  }
}

std::int32_t spath_port::GetType() const {
  if (type_ != 0) return type_;
  if (const auto node = LockDevice()) type_ = node->type;
  return type_;
}

const std::string& spath_port::GetName() const {
  if (type_ == restype::kSignal) return Name();
  return LockDevice() ? Name() : EmptyName();
}

const SharedText& spath_port::GetModel() const {
  if (type_ != restype::kSignal) {
    static const SharedText none;
    const auto node = LockDevice();
    if (!node) return none;
    KeepModel(node->model);
  }
  return model_;
}

bool spath_port::LookUpSignal(const std::string& signal) const {
  // GetSignalInfo writes its outputs only on success, so starting from the current model keeps it
  // when the lookup fails.
  SharedText model = model_;
  const bool found = CSPathVistor::Instance().GetSignalInfo(signal, signalType_, model);
  KeepModel(model);
  return found;
}

void spath_port::KeepModel(const SharedText& model) const { model_ = model; }

bool spath_port::Matches(const std::string& target) {
  switch (matchMode_) {
    case 1:
    case 2:
    case 3: {
      // Cleared first so that a failed lookup leaves 0, not the kind of a signal tried earlier.
      signalType_ = 0;
      if (!LookUpSignal(target)) return false;
      const bool matches = WildcardTakes(matchMode_, signalType_);
      // The wildcard takes the matched signal's name, so Name() then gives the actual source.
      if (matches) name_ = std::make_shared<const std::string>(target);
      return matches;
    }
    case 4:
      signalType_ = sigtype::kIpVideo;
      return false;
    default:
      return platform::EqualsNoCase(target, Name());
  }
}

bool spath_port::WildcardTakes(std::int32_t matchMode, std::int32_t kind) {
  const bool qunda = kind == sigtype::kQunda;
  switch (matchMode) {
    case 1:
      return qunda;
    case 2:
      return qunda || kind == sigtype::kApp;
    case 3:
      return qunda || kind == sigtype::kIpVideo;
    default:
      return false;
  }
}

void spath_port::BindSignal(const std::string& signal, std::int32_t kind, const SharedText& model) {
  name_ = signal.empty() ? nullptr : std::make_shared<const std::string>(signal);
  signalType_ = kind;
  KeepModel(model);
}
