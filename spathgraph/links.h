#pragma once
// The links of the graph's ports and the port reference through which searches, occupancy and the link
// sets refer to one port of one node.
//
// A spath_port keeps the node's name beside a weak reference: it never keeps a node alive, and when the
// node is removed and a node of the same name is added later, the next use resolves to the new node.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/type_codes.h"
#include "core/number_set.h"
#include "core/shared_text.h"
#include "spathgraph/port_map.h"
#include "spathgraph/sparse_port_map.h"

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
  const SharedText& GetModel() const;
  // Whether the signal named target matches this port. A wildcard that matches takes the target's name,
  // so call it on a copy, never on an element of a link's source set.
  bool Matches(const std::string& target);
  // Whether a wildcard of match mode 1 to 3 takes a signal of that kind.
  static bool WildcardTakes(std::int32_t matchMode, std::int32_t kind);
  // Makes this (wildcard) port stand for the named signal, whose kind and model the caller looked up.
  void BindSignal(const std::string& signal, std::int32_t kind, const SharedText& model);

  std::int32_t MatchMode() const { return matchMode_; }
  const std::string& Name() const { return name_ ? *name_ : EmptyName(); }
  // -1 for a signal (a name that resolved to a signal's node included).
  std::int32_t Port() const { return type_ == restype::kSignal ? -1 : port_; }

 private:
  spath_port() = default;

  static const std::string& EmptyName();
  // The signal's kind and model asked of the host (both kept as they were when it has none).
  bool LookUpSignal(const std::string& signal) const;
  void KeepModel(const SharedText& model) const;

  std::int32_t matchMode_ = 0;
  mutable std::int32_t type_ = 0;        // 0: not yet known
  mutable std::int32_t signalType_ = 0;  // 0: not yet known
  std::int32_t port_ = -1;
  mutable std::weak_ptr<CSPathDevice> device_;
  // Null for no name. A node's ports share the node's own name rather than each holding a copy.
  std::shared_ptr<const std::string> name_;
  mutable SharedText model_;  // once looked up
  mutable std::shared_ptr<dynamic_outport_link> link_;
};

// Ports sorted as operator< orders them, each once, in one array: the sources of an input. An input has a
// few, the graph tens of thousands; a tree node each was a large part of the graph's memory. It answers as
// std::set<spath_port> does, except that an insertion or erasure moves the ports after it.
class SPathPortSet {
 public:
  using value_type = spath_port;
  using size_type = std::size_t;
  using const_iterator = std::vector<spath_port>::const_iterator;
  using iterator = const_iterator;  // the order lives in the ports: none is written through an iterator

  SPathPortSet() = default;
  SPathPortSet(std::initializer_list<spath_port> ports) {
    for (const spath_port& port : ports) insert(port);
  }
  template <typename Iterator>
  SPathPortSet(Iterator first, Iterator last) {
    for (; first != last; ++first) insert(*first);
  }

  const_iterator begin() const noexcept { return ports_.begin(); }
  const_iterator end() const noexcept { return ports_.end(); }
  bool empty() const noexcept { return ports_.empty(); }
  size_type size() const noexcept { return ports_.size(); }
  void clear() noexcept { ports_.clear(); }
  void reserve(size_type count) { ports_.reserve(count); }

  const_iterator lower_bound(const spath_port& port) const { return std::lower_bound(begin(), end(), port); }
  const_iterator find(const spath_port& port) const {
    const const_iterator at = lower_bound(port);
    return at != end() && !(port < *at) ? at : end();
  }
  size_type count(const spath_port& port) const { return find(port) != end() ? 1 : 0; }

  std::pair<const_iterator, bool> insert(spath_port port) {
    if (ports_.empty() || ports_.back() < port) {
      ports_.push_back(std::move(port));
      return {std::prev(ports_.end()), true};
    }
    const const_iterator at = lower_bound(port);
    if (!(port < *at)) return {at, false};
    return {ports_.insert(at, std::move(port)), true};
  }
  size_type erase(const spath_port& port) {
    const const_iterator at = find(port);
    if (at == end()) return 0;
    ports_.erase(at);
    return 1;
  }
  const_iterator erase(const_iterator at) { return ports_.erase(at); }
  // Erases the ports at the given places (ascending or not, repeated or not).
  void EraseAt(std::vector<std::uint32_t>& places) {
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    for (auto place = places.rbegin(); place != places.rend(); ++place) ports_.erase(ports_.begin() + *place);
  }

  void swap(SPathPortSet& other) noexcept { ports_.swap(other.ports_); }
  friend void swap(SPathPortSet& a, SPathPortSet& b) noexcept { a.swap(b); }

 private:
  std::vector<spath_port> ports_;
};

struct link_channel {
  NumberSet signalTypes;
  std::int32_t capacity = 0;  // inputs: what the device's input-port rule allows on the channel
  bool portFlag = false;      // given per port by the unit-interface and unit-loop descriptions
  // Outputs: dropped by its node; cached references let go of it. Kept here, in room the fields above
  // leave, so that each of the graph's tens of thousands of output links takes a smaller heap block.
  bool detached = false;

  // The port's kind: its smallest signal type, 0 when it has none.
  std::int32_t Kind() const { return signalTypes.empty() ? 0 : *signalTypes.begin(); }
};

struct inport_link_channel : link_channel {
  SPathPortSet sources;  // the outputs (or signals) cabled into this input

  inport_link_channel() = default;
  // A copy is never in the middle of a visit.
  inport_link_channel(const inport_link_channel& other) : link_channel(other), sources(other.sources) {}
  inport_link_channel(inport_link_channel&& other) noexcept
      : link_channel(std::move(other)), sources(std::move(other.sources)) {}
  inport_link_channel& operator=(const inport_link_channel& other) {
    link_channel::operator=(other);
    sources = other.sources;
    return *this;
  }
  inport_link_channel& operator=(inport_link_channel&& other) noexcept {
    link_channel::operator=(std::move(other));
    sources = std::move(other.sources);
    return *this;
  }

  // Calls visitor(const spath_port&) for each source in set order until it answers true; a source whose
  // node is missing or disabled is not visited and is dropped from the set afterwards. A search may come
  // back to this input while it visits it: the sources stay in place until the outermost visit ends, which
  // drops what every visit found missing.
  template <typename Visitor>
  void ForEachSource(Visitor&& visitor);

 private:
  std::vector<std::uint32_t>* dropped_ = nullptr;  // while visited: the places of the sources to drop
};

struct outport_link_channel : link_channel {
  NumberSet inputs;  // the inputs that may be switched here; empty (or -1) means every input
};

struct dynamic_outport_link : outport_link_channel {
  std::int32_t useCount = 0;
  std::int32_t ownerInput = -1;                // the input routed here; -1 when none
  SparsePortMap<std::int32_t> ownerCounts;     // decollator kinds: routes per input
};
