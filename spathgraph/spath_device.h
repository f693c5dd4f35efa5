#pragma once
// One node of the signal-path graph: a signal, a switching device, or a sub-device of a display unit or a
// processor. A node has numbered input ports, each listing the outputs (or signals) cabled into it, and
// numbered output ports, each counting the routes that use it. The graph object owns the nodes; a node
// removed from the graph lives on, marked disabled, while a search, a headwater or a link still holds it.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "spathgraph/descriptions.h"
#include "spathgraph/links.h"

class CInportRule;
class CSPathVistor;

class CSPathDevice final : public std::enable_shared_from_this<CSPathDevice> {
 public:
  CSPathDevice(std::string nodeName, std::int32_t nodeType, SharedText modelText, CSPathVistor* graph,
               bool isRealDevice);
  ~CSPathDevice() = default;
  CSPathDevice(const CSPathDevice&) = delete;
  CSPathDevice& operator=(const CSPathDevice&) = delete;

  // The input port's link, or null.
  inport_link_channel* FindInLink(std::int32_t port);
  const inport_link_channel* FindInLink(std::int32_t port) const;
  std::shared_ptr<dynamic_outport_link> GetOutLink(std::int32_t port) const;
  std::shared_ptr<dynamic_outport_link> GetOrCreateOutLink(std::int32_t port);
  // How many outputs input port feeds together. Unit interfaces: 1. Distributors: the callback's answer,
  // remembered per input while it is 1 or more. Others: the callback's answer each time.
  std::int32_t GetOutputCount(std::int32_t port);
  // Exchanges the input's sources with the caller's set; kind (when given) first receives the input's
  // kind. Nothing happens for an absent input.
  void SwapPortSources(std::int32_t port, SPathPortSet& sources, std::int32_t* kind = nullptr);
  // The ports fed directly by the named signal (names compared without case), by kind: 19 for an AUDIO
  // input, else signalType. A processor distributor gives its lowest-numbered outputs, as many as the
  // input's output count (a negative count gives all). True when some source matched.
  bool FindSignalFedPorts(std::string_view signalName, std::int32_t signalType,
                          std::map<std::int32_t, std::set<std::int32_t>>& result);
  // The grouping key of processors and unit and processor sub-devices: the text after the last "|" (the
  // whole name without "|", empty when "|" is last); empty for every other kind.
  std::string_view ShortKey() const;

  // The sources attached to an output for the time of a search from that output (see SearchContext);
  // null detaches them.
  void AttachSourceEndpoints(std::int32_t port, const SPathPortSet* endpoints);
  // The sources attached to the output, or null.
  const SPathPortSet* AttachedSources(std::int32_t port) const;

  CSPathVistor* Owner() const { return owner; }
  // The name, shared with the ports that refer to the node.
  const std::shared_ptr<const std::string>& SharedName() const { return sharedName_; }

 private:
  const std::shared_ptr<const std::string> sharedName_;

 public:
  std::shared_ptr<CInportRule> inportRule;  // may be null
  const bool realDevice;                    // made from a resource's description
  const std::string& name;
  const std::int32_t type;
  SharedText model;  // shared with the hops of every route through the node
  bool disabled = false;  // removed from the graph
  bool hasEpInput = false;
  bool hasIpVideoInput = false;
  bool hasMultiSignalInput = false;

  SPathSwitchCallback connect;
  SPathSwitchCallback disconnect;
  SPathInputCallback occupied;
  SPathInputCallback released;
  SparsePortMap<std::int32_t> outputCountCache;  // distributor kinds
  SPathCountCallback outputCount;
  SPathDistributorCallback distributorSecond;

  PortMap<inport_link_channel> inputs;
  PortMap<std::shared_ptr<dynamic_outport_link>> outputs;

 private:
  CSPathVistor* const owner;
  std::unique_ptr<PortMap<SPathPortSet>> attachedSources_;  // only while a search from an output runs
};

using CSPathDevicePtr = std::shared_ptr<CSPathDevice>;
// Nodes by name. A key views the name of the node it maps to (an entry is re-keyed whenever its node
// changes), so that tens of thousands of names are not held twice.
using SPathDeviceMap = std::map<std::string_view, CSPathDevicePtr, std::less<>>;

// The defaults every callback slot holds while a description gives none.
namespace spath_defaults {
void Switch(const std::string&, std::int32_t, std::int32_t, std::int32_t, SPATH_CALLBACK_CONTEXT*);
void Input(const std::string&, std::int32_t, std::int32_t, SPATH_CALLBACK_CONTEXT*);
std::int32_t OneOutput(const std::string&, std::int32_t);
std::int32_t Distributor(std::int32_t);
}  // namespace spath_defaults

template <typename Visitor>
void inport_link_channel::ForEachSource(Visitor&& visitor) {
  std::vector<std::uint32_t> dropped;
  struct Outermost {
    inport_link_channel& link;
    std::vector<std::uint32_t>& dropped;
    const bool is = link.dropped_ == nullptr;
    Outermost(inport_link_channel& visited, std::vector<std::uint32_t>& places) : link(visited), dropped(places) {
      if (is) link.dropped_ = &dropped;
    }
    ~Outermost() {
      if (!is) return;
      link.dropped_ = nullptr;
      if (!dropped.empty()) link.sources.EraseAt(dropped);
    }
  } visit(*this, dropped);
  // Nothing is added to or taken from the sources while they are visited, so the places hold.
  for (std::size_t place = 0; place < sources.size(); ++place) {
    const spath_port& source = *(sources.begin() + static_cast<std::ptrdiff_t>(place));
    if (source.GetType() != 3) {
      const std::shared_ptr<CSPathDevice> node = source.LockDevice();
      if (!node || node->disabled) {
        dropped_->push_back(static_cast<std::uint32_t>(place));
        continue;
      }
    }
    if (visitor(source)) break;
  }
}
