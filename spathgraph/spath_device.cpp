/*
 * Holds the state of one graph node and answers what its ports are linked to. Input links live in
 * the node's own map and are handed out as raw pointers into it, while output links are shared and
 * may be made on demand. Callback slots start with defaults, so a node can be asked for its output
 * count before any description fills them. The count then decides how far a signal at a processor
 * distributor's input spreads over its outputs.
 */
#include "spathgraph/spath_device.h"

#include "platform/text.h"
#include "spathgraph/node_kinds.h"

namespace spath_defaults {
void Switch(const std::string&, std::int32_t, std::int32_t, std::int32_t, SPATH_CALLBACK_CONTEXT*) {}
void Input(const std::string&, std::int32_t, std::int32_t, SPATH_CALLBACK_CONTEXT*) {}
std::int32_t OneOutput(const std::string&, std::int32_t) { return 1; }
std::int32_t Distributor(std::int32_t) { return 2; }
}  // namespace spath_defaults

// A name ending in "|" comes back whole: "A|B" gives "B", but "A|" gives "A|", where ShortKey
// would give an empty text.
std::string_view GetNameTail(std::string_view name) {
  const std::size_t bar = name.rfind('|');
  if (bar == std::string_view::npos || bar + 1 == name.size()) return name;
  return name.substr(bar + 1);
}

std::string_view CSPathDevice::ShortKey() const {
  if (!HasShortKey(type)) return {};
  const std::size_t bar = name.rfind('|');
  return bar == std::string_view::npos ? std::string_view(name) : std::string_view(name).substr(bar + 1);
}

// The public name is a reference into the string sharedName_ owns, so sharedName_ must stay
// declared before name.
CSPathDevice::CSPathDevice(std::string nodeName, std::int32_t nodeType, SharedText modelText, CSPathVistor* graph,
                           bool isRealDevice)
    : sharedName_(std::make_shared<const std::string>(std::move(nodeName))),
      realDevice(isRealDevice),
      name(*sharedName_),
      type(nodeType),
      model(std::move(modelText)),
      connect(spath_defaults::Switch),
      disconnect(spath_defaults::Switch),
      occupied(spath_defaults::Input),
      released(spath_defaults::Input),
      outputCount(spath_defaults::OneOutput),
      distributorSecond(spath_defaults::Distributor),
      owner(graph) {}

void CSPathDevice::AttachSourceEndpoints(std::int32_t port, const SPathPortSet* endpoints) {
  // An empty set counts as null, so AttachedSources never returns an empty one. The set is copied,
  // and the caller's may change afterwards.
  if (endpoints && !endpoints->empty()) {
    if (!attachedSources_) attachedSources_ = std::make_unique<PortMap<SPathPortSet>>();
    (*attachedSources_)[port] = *endpoints;
  } else if (attachedSources_) {
    attachedSources_->erase(port);
    if (attachedSources_->empty()) attachedSources_.reset();
  }
}

// The pointer leads into the node's own map; don't keep it across a call of AttachSourceEndpoints.
const SPathPortSet* CSPathDevice::AttachedSources(std::int32_t port) const {
  if (!attachedSources_) return nullptr;
  const auto found = attachedSources_->find(port);
  return found == attachedSources_->end() ? nullptr : &found->second;
}

inport_link_channel* CSPathDevice::FindInLink(std::int32_t port) {
  const auto found = inputs.find(port);
  return found == inputs.end() ? nullptr : &found->second;
}

const inport_link_channel* CSPathDevice::FindInLink(std::int32_t port) const {
  const auto found = inputs.find(port);
  return found == inputs.end() ? nullptr : &found->second;
}

std::shared_ptr<dynamic_outport_link> CSPathDevice::GetOutLink(std::int32_t port) const {
  const auto found = outputs.find(port);
  return found == outputs.end() ? nullptr : found->second;
}

std::shared_ptr<dynamic_outport_link> CSPathDevice::GetOrCreateOutLink(std::int32_t port) {
  std::shared_ptr<dynamic_outport_link>& link = outputs[port];
  if (!link) link = std::make_shared<dynamic_outport_link>();
  return link;
}

std::int32_t CSPathDevice::GetOutputCount(std::int32_t port) {
  if (type == restype::kUnitInterface) return 1;
  if (!IsDistributorKind(type)) return outputCount(name, port);
  // A remembered count below 1 is passed over, so the callback is asked again until it gives 1 or
  // more.
  if (const auto cached = outputCountCache.find(port); cached != outputCountCache.end() && cached->second >= 1) {
    return cached->second;
  }
  const std::int32_t count = outputCount(name, port);
  outputCountCache[port] = count;
  return count;
}

void CSPathDevice::SwapPortSources(std::int32_t port, SPathPortSet& sources, std::int32_t* kind) {
  inport_link_channel* link = FindInLink(port);
  if (!link) return;
  if (kind) *kind = link->Kind();
  link->sources.swap(sources);
}

bool CSPathDevice::FindSignalFedPorts(std::string_view signalName, std::int32_t signalType,
                                      std::map<std::int32_t, std::set<std::int32_t>>& result) {
  bool found = false;
  for (auto& [port, link] : inputs) {
    for (const spath_port& source : link.sources) {
      if (source.GetType() != restype::kSignal || !platform::EqualsNoCase(source.Name(), signalName)) continue;
      found = true;
      // The entry is made before any port is known: a processor distributor with count 0 leaves an
      // empty set here and the result is still true.
      std::set<std::int32_t>& ports = result[link.Kind() == sigtype::kAudio ? sigtype::kAudio : signalType];
      if (type != restype::kBhProcDistributor) {
        ports.insert(port);
        continue;
      }
      const std::int32_t count = GetOutputCount(port);
      auto output = outputs.begin();
      // With outputs 3, 5 and 9 and a count of 2, ports 3 and 5 are taken. The sign is tested
      // before the cast, which would turn -1 into a huge number.
      for (std::uint32_t taken = 0; output != outputs.end() && (count < 0 || taken < static_cast<std::uint32_t>(count));
           ++output, ++taken) {
        ports.insert(output->first);
      }
    }
  }
  return found;
}
