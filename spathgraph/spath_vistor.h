#pragma once
// The signal-path graph: one process-wide object that owns every node by name, keeps the built-in nodes
// for IP video and for the preview, the multi-signal devices and the device rules, and turns device
// descriptions into nodes. It has no lock of its own: every caller holds the signal-path finder's lock.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/lorq_resource.h"
#include "core/result_pair.h"
#include "core/singleton.h"
#include "core/window_records.h"
#include "spathgraph/descriptions.h"
#include "spathgraph/multi_signal_watch.h"
#include "spathgraph/node_index.h"
#include "spathgraph/port_key.h"
#include "spathgraph/road_refs.h"
#include "spathgraph/rule_registry.h"
#include "spathgraph/spath_device.h"

struct BASE_SIGNAL_RESOURCE;

// By the text after the last "|" of a device's name: the ports a signal enters it by, by kind.
using SPATH_KIND_PORTS = std::map<std::int32_t, std::set<std::int32_t>>;
using SPATH_DIRECT_FEED_MAP = std::map<std::string, SPATH_KIND_PORTS, std::less<>>;

// Counts that show how much work the searches did; tests and benchmarks read them.
struct SPathSearchCounters {
  std::uint64_t expansions = 0;  // outputs whose feeding inputs were listed
};

class CSPathVistor : public CSingleton<CSPathVistor>, public ISPathRuleRegistry {
 public:
  // The host's resource lookup (type, OID, flag, out record); absent when the host does not export it.
  using ResourceLookup = std::function<RESULT_PAIR(std::int32_t, const std::string&, std::int32_t, LORQ_RESOURCE_PTR&)>;
  using DeviceMap = SPathDeviceMap;

  CSPathVistor();

  // Keeps the host lookup and creates the built-in nodes: the preview root when it is not in the graph
  // (it keeps its object otherwise), and the IP-video node likewise.
  void Init(ResourceLookup lookup);
  void SetResourceLookup(ResourceLookup lookup) { lookup_ = std::move(lookup); }
  bool HasResourceLookup() const { return static_cast<bool>(lookup_); }

  // ---- nodes ----
  CSPathDevicePtr FindDevice(std::string_view name) const;
  std::weak_ptr<CSPathDevice> FindDeviceRef(std::string_view name) const { return FindDevice(name); }
  // Enters the node under its name (replacing a node of that name), and in the multi-signal map when it
  // is of a decollator kind.
  void RegisterDevice(const CSPathDevicePtr& node);
  // Disables the node and drops it from every map; {0, 0x80001} whether or not the name was there.
  RESULT_PAIR RemoveDevice(std::string_view name);
  // Empties the node maps and the IP-video and none slots; the preview root slot and the device rules stay.
  RESULT_PAIR ClearGraph();
  const DeviceMap& Devices() const { return devices_; }
  // The decollator-kind nodes and every node with an input that carries several signals.
  const DeviceMap& MultiSignalDevices() const { return multiSignalDevices_; }
  // What of the multi-signal nodes a request of one signal excludes, and the changes that can alter it.
  SPathMultiSignalWatch& MultiSignalWatch() { return multiSignalWatch_; }
  const CSPathDevicePtr& IpVideoNode() const { return ipVideo_; }
  const CSPathDevicePtr& PreviewRoot() const { return previewRoot_; }

  // ---- building from descriptions ----
  // For each description: the node of its name, created when missing, configured from it. With
  // takeOwnLists the caller drops the batch afterwards: channel sets are moved out of the lists the
  // descriptions own rather than copied.
  void AddDevices(const SPATH_DESCRIPTION_LIST& descriptions, bool takeOwnLists = false);
  // Creates and registers the nodes that are missing, without configuring them, so that a batch's
  // descriptions may name each other whatever their order.
  void AddMissingDevices(const SPATH_DESCRIPTION_LIST& descriptions);
  // AddMissingDevices, then AddDevices, finding each node once; with takeOwnLists a new node takes its
  // description's name as well.
  void UpdateDevices(const SPATH_DESCRIPTION_LIST& descriptions, bool takeOwnLists);
  void Configure(CSPathDevice& node, const SPathDevice& description);
  // For a build in several batches (the start's, of every stored device): from NoteNamedCables on, the
  // inputs whose cables name a node not built yet are noted; LinkNamedCables, once the last batch is in,
  // links each such cable to its node (one whose node never came keeps its name) and stops noting.
  void NoteNamedCables();
  void LinkNamedCables();
  // Takes source off the IP-video node's input 1 (or, without input 1, off the first input that has it).
  void RemoveIpVideoSource(const spath_port& source);

  // ---- device rules ----
  void RegisterRules(const SPATH_DEVICE_RULE_LIST& rules) override;
  std::shared_ptr<CSPathDeviceRule> FindDeviceRule(std::string_view model) const override;

  // ---- host look-ups ----
  // A signal record by name: its kind and model. False (outputs unchanged) without the host lookup or
  // when no signal record comes back.
  bool GetSignalInfo(const std::string& name, std::int32_t& kind, SharedText& model) const;
  bool GetSignalModel(const std::string& name, SharedText& model) const;
  // The signal record with its details; null when the host has none.
  std::shared_ptr<BASE_SIGNAL_RESOURCE> LookUpSignalRecord(const std::string& name) const;
  // The processor line that carries audio: "Morvane Zav5400" or "Morvane Zav5000", without case.
  static bool IsZavModel(std::string_view model);
  // A processor of that line one of whose inputs carries AUDIO.
  bool IsAudioProcessor(const std::string& oid) const;
  // A processor record of that line.
  bool IsZavLineProcessor(const std::string& oid) const;
  // The boards of that line (processor displays excepted) and the processor distributors that the signal
  // enters directly: by the text after the last "|" of their names, the ports it enters by kind (kind, or
  // AUDIO for an audio input). distributor receives the name of such a processor distributor. Always
  // {0, 0x80001}.
  RESULT_PAIR CollectDirectFeeds(const std::string& signal, std::int32_t kind, std::string& distributor,
                                 SPATH_DIRECT_FEED_MAP& feeds) const;

  // ---- route searches ----
  // Routes from the request's source (or sources) to the sinks, appended to routes; a failure leaves no
  // road of the call in routes. One source: FindRoute (audio: the multi-device wall's audio-only search);
  // one source that must pass a label box: FindRouteFixed; several sources meeting in a device that takes
  // several signals: FindRoutes. The inner twins start each sink's search at its given input.
  RESULT_PAIR FindRoute(const SPATH_SOURCE_KEY& request, const SPATH_PORT_KEY_SET& sinks, bool audio,
                        SPATH_ROAD_LIST& routes);
  RESULT_PAIR FindRouteFixed(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_PORT_KEY_SET& sinks,
                             SPATH_ROAD_LIST& routes);
  RESULT_PAIR FindRoutes(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_PORT_KEY_SET& sinks,
                         SPATH_ROAD_LIST& routes);
  RESULT_PAIR FindInnerRoute(const SPATH_SOURCE_KEY& request, const SPATH_INNER_SINK_SET& sinks, bool audio,
                             SPATH_ROAD_LIST& routes);
  RESULT_PAIR FindInnerRouteFixed(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_INNER_SINK_SET& sinks,
                                  SPATH_ROAD_LIST& routes);
  RESULT_PAIR FindInnerRoutes(const SPATH_SOURCE_KEY_LIST& requests, const SPATH_INNER_SINK_SET& sinks,
                              SPATH_ROAD_LIST& routes);

  // ---- occupancy ----
  // Marks every road of the list in use (release false) or frees it (release true), in list order; the
  // device callbacks record the switching in context (which may be null). Always {0, 0x80001}.
  RESULT_PAIR SetRoutesInUse(const SPATH_ROAD_LIST& routes, SPATH_CALLBACK_CONTEXT* context, bool release);
  RESULT_PAIR SetRoutesInUse2(const SPATH_ROAD_REF_LIST& routes, SPATH_CALLBACK_CONTEXT* context, bool release);
  RESULT_PAIR SetRoutesInUse3(const SPATH_ROAD_PTR_LIST& routes, SPATH_CALLBACK_CONTEXT* context, bool release);

  // The route that currently feeds a port: the routes traced upstream through the ports in use, or one
  // road ending at the port when nothing feeds it; the destination ends name the port. Changes no count.
  void TraceRouteAtPort(const std::string& name, std::int32_t port, SPATH_ROAD_LIST& routes);
  // The name of a signal upstream of a port of the named node; false and "" when none is found.
  bool GetPortSignalName(std::string& signal, const std::string& name, std::int32_t port);

  SPathSearchCounters& Counters() { return counters_; }

  // While one lives (one route request), each signal's kind and model are asked of the host once, not
  // once per sink that reaches it. Scopes nest; the memory goes with the outermost.
  class SignalInfoScope {
   public:
    explicit SignalInfoScope(const CSPathVistor& graph) : graph_(graph) { ++graph_.signalInfoScopes_; }
    ~SignalInfoScope() {
      if (--graph_.signalInfoScopes_ == 0) graph_.signalInfo_.clear();
    }
    SignalInfoScope(const SignalInfoScope&) = delete;
    SignalInfoScope& operator=(const SignalInfoScope&) = delete;

   private:
    const CSPathVistor& graph_;
  };

 private:
  struct SIGNAL_INFO {
    bool found = false;
    std::int32_t kind = 0;
    SharedText model;
  };

  CSPathDevicePtr CreateNode(const SPathDevice& description, bool realDevice);
  // The node of the description's name, created (as a real device) and registered when missing (created
  // tells); with takeName a new node takes the description's name rather than a copy. lastOfKind: the
  // map entry of the node of the same kind the caller found or made before (end() for none), where the
  // name is looked for first; it then holds this node's entry.
  const CSPathDevicePtr& FindOrCreateNode(SPathDevice& description, bool takeName, bool& created,
                                          DeviceMap::iterator& lastOfKind);
  // newNode: the node was created for this batch and has never been configured. feederNode: the node of
  // the description's feeder when the caller knows it; null: looked up by the feeder's name.
  void Configure(CSPathDevice& node, SPathDevice& description, bool takeOwnLists, bool newNode,
                 CSPathDevice* feederNode = nullptr);
  void ConfigureSignal(CSPathDevice& node, const SPathDevice& description);
  // owned: the description's own inputs (outputs) whose channel sets may be moved out; null to copy.
  void ConfigureInputs(CSPathDevice& node, const SPathSwitchDevice& description, SPATH_INPUT_LIST* owned,
                       bool newNode, CSPathDevice* feederNode);
  void ConfigureOutputs(CSPathDevice& node, const SPathSwitchDevice& description, SPATH_OUTPUT_LIST* owned);
  void CreateIpVideoNode();
  void CreatePreviewRoot();

  ResourceLookup lookup_;
  CSPathDevicePtr ipVideo_;
  CSPathDevicePtr none_;
  CSPathDevicePtr previewRoot_;
  DeviceMap devices_;
  // The nodes of devices_ by name through a hash, for the look-ups of every hop of every route; an entry
  // is made and dropped with its node's entry in devices_ (null entries have none).
  SPathNodeIndex deviceIndex_;
  DeviceMap multiSignalDevices_;
  SPathMultiSignalWatch multiSignalWatch_;  // told whenever a node is registered, configured or removed
  // Enters node under its name, replacing the entry of that name with one keyed by the new node's name.
  static const CSPathDevicePtr& EnterNode(DeviceMap& map, CSPathDevicePtr node);
  std::map<std::string, std::shared_ptr<CSPathDeviceRule>, std::less<>> deviceRules_;
  SPathSearchCounters counters_;
  // The nodes and input ports of cables to nodes not built yet, while a build notes them.
  std::optional<std::vector<std::pair<std::weak_ptr<CSPathDevice>, std::int32_t>>> namedCables_;
  mutable std::map<std::string, SIGNAL_INFO, std::less<>> signalInfo_;  // while a SignalInfoScope lives
  mutable int signalInfoScopes_ = 0;
};

// Fills an input's sources from its channel description's cable list: a signal by name; a device output
// by node (or by name until that node exists). Entries without a name or a type are no cable. An
// AUDIO or EP input fed from a high port of an audio processor takes the processor's audio twin instead.
void AddConnectionSources(const std::vector<SPATH_HEADWATER>& connections, const CSPathDevice& node,
                          bool audioOrEp, SPathPortSet& sources);
