#pragma once
// The links of the graph's ports and the port reference through which searches, occupancy and the link
// sets refer to one port of one node.
//
// A spath_port keeps the node's name beside a weak reference: it never keeps a node alive, and when the
// node is removed and a node of the same name is added later, the next use resolves to the new node.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/type_codes.h"
#include "core/number_set.h"
#include "spathgraph/port_map.h"

class CSPathDevice;
struct dynamic_outport_link;

class spath_port {
 public:
  // The port of a live node (a signal node's output is -1).
  spath_port(std::int32_t port, const std::shared_ptr<CSPathDevice>& node);
  spath_port(std::int32_t port, const std::shared_ptr<CSPathDevice>& node, std::shared_ptr<dynamic_outport_link> link);
  // A port found by name on first use; type is the node's resource type as far as it is known.
  spath_port(std::string name, std::int32_t port, std::int32_t type);
  // A signal source that matches by kind rather than by name: mode 1 any "QUNDA" signal, 2 "QUNDA" or
  // "APP", 3 "QUNDA" or "IPVIDEO", 4 nothing.
  static spath_port Wildcard(std::int32_t matchMode, std::int32_t signalType);

  // By name (code unit by code unit, with case), then port as unsigned (so -1 follows every real port),
  // then match mode, so that the wildcards of one input, which share the empty name and port -1, are
  // different sources.
  friend bool operator<(const spath_port& a, const spath_port& b);
  // Same name, port and match mode.
  friend bool operator==(const spath_port& a, const spath_port& b);

  bool IsDevice(const CSPathDevice* node) const { return DevicePointer() == node; }
  bool IsNotDevice(const CSPathDevice* node) const { return !IsDevice(node); }
  CSPathDevice* DevicePointer() const { return LockDevice().get(); }
  std::shared_ptr<CSPathDevice> Device() const { return LockDevice(); }
  // The node, resolved by name when the weak reference has expired; null when no live node has the name.
  std::shared_ptr<CSPathDevice> LockDevice() const;

  // The port's output link, refreshed when the cached one was dropped by its node; null without a live,
  // enabled node or without such an output.
  std::shared_ptr<dynamic_outport_link> GetLink() const;
  // No output link, or the output carries routes, or it may only be switched to some inputs.
  bool IsBusy() const;
  // A signal port: the signal's kind (looked up once); otherwise the smallest kind of the output link.
  std::int32_t GetSignalType() const;
  // Count a route fed from input on or off this output (nothing for DVS and preview nodes).
  void Occupy(std::int32_t input) const;
  void Release(std::int32_t input) const;
  // The node's resource type, cached once the node is resolved; 0 while unresolved.
  std::int32_t GetType() const;
  // A signal port's own name and model; otherwise the node's (empty while unresolved).
  const std::string& GetName() const;
  const std::string& GetModel() const;
  // Whether the signal named target matches this port. A wildcard that matches takes the target's name,
  // so call it on a copy, never on an element of a link's source set.
  bool Matches(const std::string& target);
  // Whether a wildcard of match mode 1 to 3 takes a signal of that kind.
  static bool WildcardTakes(std::int32_t matchMode, std::int32_t kind);
  // Makes this (wildcard) port stand for the named signal, whose kind and model the caller looked up.
  void BindSignal(const std::string& signal, std::int32_t kind, const std::string& model);

  std::int32_t MatchMode() const { return matchMode_; }
  const std::string& Name() const { return name_ ? *name_ : EmptyName(); }
  // -1 for a signal (a name that resolved to a signal's node included).
  std::int32_t Port() const { return type_ == restype::kSignal ? -1 : port_; }

 private:
  spath_port() = default;

  static const std::string& EmptyName();

  std::int32_t matchMode_ = 0;
  mutable std::int32_t type_ = 0;        // 0: not yet known
  mutable std::int32_t signalType_ = 0;  // 0: not yet known
  std::int32_t port_ = -1;
  mutable std::weak_ptr<CSPathDevice> device_;
  // Null for no name. A node's ports share the node's own name rather than each holding a copy.
  std::shared_ptr<const std::string> name_;
  mutable std::string model_;  // a signal port's model, once looked up
  mutable std::shared_ptr<dynamic_outport_link> link_;
};

struct link_channel {
  NumberSet signalTypes;
  std::int32_t capacity = 0;  // inputs: what the device's input-port rule allows on the channel
  bool portFlag = false;      // given per port by the unit-interface and unit-loop descriptions

  // The port's kind: its smallest signal type, 0 when it has none.
  std::int32_t Kind() const { return signalTypes.empty() ? 0 : *signalTypes.begin(); }
};

struct inport_link_channel : link_channel {
  std::set<spath_port> sources;  // the outputs (or signals) cabled into this input

  // Calls visitor(const spath_port&) for each source in set order until it answers true; a source whose
  // node is missing or disabled is not visited and is dropped from the set afterwards.
  template <typename Visitor>
  void ForEachSource(Visitor&& visitor);
};

struct outport_link_channel : link_channel {
  NumberSet inputs;  // the inputs that may be switched here; empty (or -1) means every input
};

struct dynamic_outport_link : outport_link_channel {
  std::int32_t useCount = 0;
  std::int32_t ownerInput = -1;                // the input routed here; -1 when none
  PortMap<std::int32_t> ownerCounts;           // decollator kinds: routes per input
  bool detached = false;                       // dropped by its node; cached references let go of it
};
