// Building and updating nodes from device descriptions.
#include <algorithm>
#include <array>
#include <iterator>

#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/spath_vistor.h"

namespace {

bool Carries(const NumberSet& kinds, std::int32_t kind) { return kinds.count(kind) != 0; }

// The kinds of an input that building its port asks about, read in one pass over its set.
struct InputKinds {
  bool audio = false;
  bool ep = false;
  bool qunda = false;
  bool app = false;
  bool ipVideo = false;

  explicit InputKinds(const NumberSet& kinds) {
    for (const std::int32_t kind : kinds) {
      audio |= kind == sigtype::kAudio;
      ep |= kind == sigtype::kEp;
      qunda |= kind == sigtype::kQunda;
      app |= kind == sigtype::kApp;
      ipVideo |= kind == sigtype::kIpVideo;
    }
  }
};

// A cable entry with no device or no type is a placeholder the channel editor leaves: no cable at all.
bool IsCable(const SPATH_HEADWATER& connection) { return connection.type != 0 && !connection.oid.empty(); }

// Where a preview device's one output joins the preview root: QUNDA previews at 1, previews fed by
// named cables at 1000, the others at 5000.
std::int32_t PreviewCollectorPort(const SPATH_INPUT_LIST* inputs) {
  if (!inputs) return 5000;
  for (const SPATH_INPUT_DYNAMIC& input : *inputs) {
    if (Carries(input.support, sigtype::kQunda)) return 1;
  }
  for (const SPATH_INPUT_DYNAMIC& input : *inputs) {
    for (const SPATH_HEADWATER& connection : input.headwater) {
      if (IsCable(connection)) return 1000;
    }
  }
  return 5000;
}

// The node the last cable came from: the cables into one node's inputs mostly come from one node (a
// unit's loop from its interface, its window from its loop), and the node map is not asked again for it.
struct LastUpstream {
  std::string_view name;  // the node's own name
  CSPathDevicePtr node;
};

// Whether a cable named a node not built yet.
bool AddSources(const std::vector<SPATH_HEADWATER>& connections, const CSPathDevice& node, bool audioOrEp,
                SPathPortSet& sources, LastUpstream& last) {
  bool named = false;
  const CSPathVistor& graph = node.Owner() ? *node.Owner() : CSPathVistor::Instance();
  for (const SPATH_HEADWATER& connection : connections) {
    if (!IsCable(connection)) continue;
    if (connection.type == restype::kSignal) {
      sources.insert(spath_port(connection.oid, -1, restype::kSignal));
      continue;
    }
    std::int32_t port = connection.channel;
    if (connection.type == restype::kDvs && port == -1) port = 1;
    const std::int32_t lowByte = port & 0xFF;
    if (audioOrEp && connection.type == restype::kProcessor && lowByte > 8 && graph.HasResourceLookup() &&
        graph.IsAudioProcessor(connection.oid)) {
      const std::string twin = MakeAudioNodeName(connection.oid);
      if (!platform::EqualsNoCase(twin, node.name)) {
        const std::int32_t twinPort = 0xF100 + lowByte;
        if (const auto twinNode = graph.FindDevice(twin)) {
          sources.insert(spath_port(twinPort, twinNode));
        } else {
          sources.insert(spath_port(twin, twinPort, restype::kMatrix));
          named = true;
        }
        continue;
      }
    }
    if (!last.node || last.name != connection.oid) {
      last.node = graph.FindDevice(connection.oid);
      last.name = last.node ? std::string_view(last.node->name) : std::string_view();
    }
    if (last.node) {
      sources.insert(spath_port(port, last.node));
    } else {
      sources.insert(spath_port(connection.oid, port, connection.type));
      named = true;
    }
  }
  return named;
}

// Gives each port its flag from one question for all of them: the answer is the device's, not the port's.
template <typename PortLinks, typename FlagOf>
void AskPortFlags(SPathPortFlagCallback ask, const std::string& name, bool isInput, PortLinks& ports, FlagOf flagOf) {
  NumberSet numbers;
  numbers.reserve(ports.size());
  for (const auto& [port, link] : ports) numbers.insert(port);
  const NumberSet flagged = ask(name, numbers, isInput);
  for (auto& [port, link] : ports) flagOf(link) = flagged.contains(port);
}

// Output links made together in one heap block, handed out in order; no owner for fewer than two.
struct OutLinkBlock {
  std::shared_ptr<void> owner;
  dynamic_outport_link* next = nullptr;
};

template <std::size_t kCount>
OutLinkBlock MakeOutLinksOf() {
  // A fixed array: an array of run-time size takes room for one link more than it holds.
  auto links = std::make_shared<std::array<dynamic_outport_link, kCount>>();
  return {links, links->data()};
}

OutLinkBlock MakeOutLinkBlock(std::size_t count) {
  switch (count) {
    case 0:
    case 1:
      return {};
    case 2:
      return MakeOutLinksOf<2>();
    case 3:
      return MakeOutLinksOf<3>();
    case 4:
      return MakeOutLinksOf<4>();
    case 5:
      return MakeOutLinksOf<5>();
    case 6:
      return MakeOutLinksOf<6>();
    case 7:
      return MakeOutLinksOf<7>();
    case 8:
      return MakeOutLinksOf<8>();
    default: {
      auto links = std::make_shared<dynamic_outport_link[]>(count);
      return {links, links.get()};
    }
  }
}

}  // namespace

const CSPathDevicePtr& CSPathVistor::FindOrCreateNode(SPathDevice& description, bool takeName, bool& created,
                                                      DeviceMap::iterator& lastOfKind) {
  const std::string_view wanted = description.name;
  // The start replays each type in name order: a new name mostly goes right after the last one of its kind.
  DeviceMap::iterator at = devices_.end();
  const bool follows = lastOfKind != devices_.end() && lastOfKind->first < wanted;
  if (follows && (std::next(lastOfKind) == devices_.end() || !(std::next(lastOfKind)->first < wanted))) {
    at = std::next(lastOfKind);
  } else {
    at = devices_.lower_bound(wanted);
  }
  const bool named = at != devices_.end() && at->first == wanted;
  created = !named || !at->second;
  if (!created) {
    lastOfKind = at;
    return at->second;
  }
  // One look-up of the name for both.
  auto node = std::make_shared<CSPathDevice>(takeName ? std::move(description.name) : description.name,
                                             description.type, description.model, this, true);
  multiSignalWatch_.GraphChanged();
  if (IsDecollatorKind(node->type)) EnterNode(multiSignalDevices_, node);
  auto hint = at;
  // A null entry (which the index lacks): no caller holds it as the last of a kind.
  if (named) hint = devices_.erase(at);
  const std::string_view name = node->name;
  lastOfKind = devices_.emplace_hint(hint, name, std::move(node));
  deviceIndex_.emplace(lastOfKind->first, &lastOfKind->second);
  return lastOfKind->second;
}

void CSPathVistor::AddMissingDevices(const SPATH_DESCRIPTION_LIST& descriptions) {
  for (const auto& description : descriptions) {
    if (description && !FindDevice(description->name)) CreateNode(*description, true);
  }
}

void CSPathVistor::AddDevices(const SPATH_DESCRIPTION_LIST& descriptions, bool takeOwnLists) {
  for (const auto& description : descriptions) {
    if (!description) continue;
    CSPathDevicePtr node = FindDevice(description->name);
    if (!node) node = CreateNode(*description, true);
    Configure(*node, *description, takeOwnLists, false);
  }
}

void CSPathVistor::UpdateDevices(const SPATH_DESCRIPTION_LIST& descriptions, bool takeOwnLists) {
  struct Found {
    CSPathDevice* node;
    bool created;
  };
  std::vector<Found> nodes;
  nodes.reserve(descriptions.size());
  // By node kind, the map entry of the batch's node of that kind found or made last (a unit gives a few
  // kinds). No entry leaves the map while the nodes are found.
  std::vector<std::pair<std::int32_t, DeviceMap::iterator>> lastOfKinds;
  for (const auto& description : descriptions) {
    if (!description) {
      nodes.push_back({nullptr, false});
      continue;
    }
    auto last = std::find_if(lastOfKinds.begin(), lastOfKinds.end(),
                             [&](const auto& entry) { return entry.first == description->type; });
    if (last == lastOfKinds.end()) last = lastOfKinds.insert(last, {description->type, devices_.end()});
    // Configuring removes no node, so the pointers hold until the batch is linked. A node's name is read
    // from the node from here on, so a batch the caller drops gives it up.
    bool created = false;
    CSPathDevice* node = FindOrCreateNode(*description, takeOwnLists, created, last->second).get();
    nodes.push_back({node, created});
  }
  // A feeder's node is found among the batch's own (it mostly comes right before what it feeds): its name
  // may have gone to its node already.
  const auto feederNode = [&](std::size_t fed) -> CSPathDevice* {
    const SPathDevice* feeder = descriptions[fed] ? descriptions[fed]->feeder : nullptr;
    if (!feeder) return nullptr;
    for (std::size_t i = fed; i-- > 0;) {
      if (descriptions[i].get() == feeder) return nodes[i].node;
    }
    for (std::size_t i = fed + 1; i < descriptions.size(); ++i) {
      if (descriptions[i].get() == feeder) return nodes[i].node;
    }
    return nullptr;
  };
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    if (nodes[i].node) Configure(*nodes[i].node, *descriptions[i], takeOwnLists, nodes[i].created, feederNode(i));
  }
}

void CSPathVistor::Configure(CSPathDevice& node, const SPathDevice& description) {
  // Nothing is taken, so the description is only read.
  Configure(node, const_cast<SPathDevice&>(description), false, false);
}

void CSPathVistor::Configure(CSPathDevice& node, SPathDevice& description, bool takeOwnLists, bool newNode,
                             CSPathDevice* feederNode) {
  multiSignalWatch_.GraphChanged();
  node.model = description.model;
  if (description.type == restype::kSignal) {
    ConfigureSignal(node, description);
    return;
  }
  SPathSwitchDevice* device = description.AsSwitchDevice();
  if (!device) return;
  if (device->connect) node.connect = device->connect;
  if (device->disconnect) node.disconnect = device->disconnect;
  node.occupied = device->inputTaken ? device->inputTaken : spath_defaults::Input;
  node.released = device->inputReleased ? device->inputReleased : spath_defaults::Input;
  if (IsDistributorKind(node.type)) {
    if (const auto* distributor = dynamic_cast<const SPathDistributor*>(device)) {
      if (distributor->outputCapacity) node.outputCount = distributor->outputCapacity;
      if (distributor->second) node.distributorSecond = distributor->second;
    }
  }
  if (device->rule) node.inportRule = device->rule;
  if (device->feeder && !feederNode) feederNode = FindDevice(device->feeder->name).get();
  ConfigureInputs(node, *device, takeOwnLists ? device->OwnedInputs() : nullptr, newNode, feederNode);
  ConfigureOutputs(node, *device, takeOwnLists ? device->OwnedOutputs() : nullptr);
}

void CSPathVistor::ConfigureSignal(CSPathDevice& node, const SPathDevice& description) {
  const auto link = node.GetOrCreateOutLink(-1);
  link->signalTypes.clear();
  if (const auto* signal = dynamic_cast<const SPathSignal*>(&description)) link->signalTypes.insert(signal->output);
}

void CSPathVistor::ConfigureInputs(CSPathDevice& node, const SPathSwitchDevice& description,
                                   SPATH_INPUT_LIST* owned, bool newNode, CSPathDevice* feederNode) {
  node.hasEpInput = node.hasIpVideoInput = node.hasMultiSignalInput = false;
  const auto updateMultiSignalMap = [&] {
    if (node.hasMultiSignalInput) {
      EnterNode(multiSignalDevices_, node.shared_from_this());
    } else if (!IsDecollatorKind(node.type) && !newNode) {
      // A node created for this batch took no name that was in the map: only a configured node entered it.
      multiSignalDevices_.erase(node.name);  // the input that carried several signals is gone
    }
  };
  if (!description.inputs) {
    updateMultiSignalMap();
    return;
  }
  const std::shared_ptr<CInportRule>& rule = node.inportRule;  // the inputs leave it as it is
  const bool ipVideoAllowed = !rule || rule->IsEnabled();

  // The inputs described; those the node had besides go afterwards. A node without inputs yet (every new
  // node) ends up with exactly the inputs described: one already there is a repeated record.
  const bool fresh = node.inputs.empty();
  NumberSet configured;
  if (fresh) node.inputs.reserve(description.inputs->size());

  SPathPortFlagCallback portFlag = nullptr;
  if (node.type == restype::kUnitInterface) {
    if (const auto* unitInterface = description.AsCubeInterface()) {
      node.outputCount = unitInterface->capability ? unitInterface->capability : spath_defaults::OneOutput;
      portFlag = unitInterface->inputCheck;
    } else {
      node.outputCount = spath_defaults::OneOutput;
    }
  }

  const CSPathDevicePtr& ipVideo = ipVideo_;
  const CSPathDevicePtr feeder = feederNode ? feederNode->shared_from_this() : nullptr;
  // No node enters or leaves the map while the inputs are configured.
  LastUpstream lastUpstream;
  for (std::size_t index = 0; index < description.inputs->size(); ++index) {
    const SPATH_INPUT_DYNAMIC& record = (*description.inputs)[index];
    const std::int32_t number = record.logicno;
    // A channel cabled to several sources may come as one record per cable: they add up to one port.
    const auto [entry, added] = node.inputs.try_emplace(number);
    const bool repeated = fresh ? !added : !configured.insert(number).second;
    const InputKinds kinds(record.support);
    const bool audioOrEp = kinds.audio || kinds.ep;
    if ((node.type == restype::kMatrix || IsDecollatorKind(node.type)) && kinds.ep) {
      node.hasEpInput = true;
    }
    inport_link_channel& link = entry->second;  // no input comes or goes until the next record
    if (repeated) {
      link.signalTypes.insert(record.support.begin(), record.support.end());
    } else {
      link.portFlag = false;  // asked below, once every record is in
      if (!owned) link.signalTypes = record.support;  // else moved in once the record has been read
      link.sources.clear();
      if (rule) {
        link.capacity = rule->GetMaxCount(number, record.support);
        if (rule->GetInportCount(number, record.support) > 1) node.hasMultiSignalInput = true;
      }
    }
    if (!repeated) link.sources.reserve(record.headwater.size() + (description.feeder ? 1 : 0));
    bool named = AddSources(record.headwater, node, audioOrEp, link.sources, lastUpstream);
    if (feeder) {
      link.sources.insert(spath_port(number, feeder));
    } else if (description.feeder) {  // as a cable to a node not built yet
      link.sources.insert(spath_port(description.feeder->name, number, description.feeder->type));
      named = true;
    }
    if (named && namedCables_) namedCables_->emplace_back(node.weak_from_this(), number);
    if (kinds.qunda) link.sources.insert(spath_port::Wildcard(1, sigtype::kQunda));
    if (kinds.app) link.sources.insert(spath_port::Wildcard(2, sigtype::kApp));
    if (link.sources.empty() && ipVideoAllowed && kinds.ipVideo) {
      if (ipVideo && ipVideo.get() != &node) {
        link.sources.insert(spath_port(node.type == restype::kPreview ? 2 : 1, ipVideo));
      }
      node.hasIpVideoInput = true;
    } else if (kinds.ipVideo) {
      node.hasIpVideoInput = true;
    }
    if (owned && !repeated) link.signalTypes = std::move((*owned)[index].support);
  }
  if (!fresh && node.inputs.size() != configured.size()) {
    node.inputs.erase_if([&](std::int32_t port) { return !configured.contains(port); });
  }
  // The node has exactly the inputs described now.
  if (portFlag) {
    AskPortFlags(portFlag, node.name, true, node.inputs,
                 [](inport_link_channel& link) -> bool& { return link.portFlag; });
  }
  updateMultiSignalMap();
}

void CSPathVistor::ConfigureOutputs(CSPathDevice& node, const SPathSwitchDevice& description,
                                    SPATH_OUTPUT_LIST* owned) {
  const bool preview = node.type == restype::kPreview;
  const CSPathDevicePtr& collector = preview ? previewRoot_ : ipVideo_;
  std::int32_t collectorPort = 1;

  const SPATH_OUTPUT_LIST* records = description.outputs;
  SPATH_OUTPUT_LIST previewOutput;
  if (preview && &node != previewRoot_.get()) {
    // A preview device has exactly one output, the one that feeds the preview root.
    SPATH_OUTPUT_STATIC output;
    output.logicno = 1;
    output.support = {sigtype::kIpVideo};
    previewOutput.push_back(output);
    records = &previewOutput;
    owned = &previewOutput;
    collectorPort = PreviewCollectorPort(description.inputs);
  }
  if (!records) return;

  // The outputs the node had, with whether each carried IP video; those not described again go.
  PortMap<bool> goneOutputs;
  goneOutputs.reserve(node.outputs.size());
  for (const auto& [port, link] : node.outputs) goneOutputs.try_emplace(port, Carries(link->signalTypes, sigtype::kIpVideo));
  if (node.outputs.empty()) node.outputs.reserve(records->size());

  SPathPortFlagCallback portFlag = nullptr;
  if (node.type == restype::kUnitLoop) {
    if (const auto* loop = description.AsCubeLoop()) portFlag = loop->outputCheck;
  }

  const CSPathDevicePtr self = node.shared_from_this();
  // The links a node gets at once share one heap block: the start makes tens of thousands, a few per node.
  // A link its node drops lives on, as any dropped link does, while a port still holds it.
  OutLinkBlock block;
  if (node.outputs.empty()) block = MakeOutLinkBlock(records->size());
  std::vector<std::int32_t> lostIpVideo;
  for (std::size_t index = 0; index < records->size(); ++index) {
    const SPATH_OUTPUT_STATIC& record = (*records)[index];
    const std::int32_t number = record.logicno;
    std::shared_ptr<dynamic_outport_link>& slot = node.outputs[number];
    if (!slot) {
      slot = block.owner ? std::shared_ptr<dynamic_outport_link>(block.owner, block.next++)
                         : std::make_shared<dynamic_outport_link>();
    }
    // The node's outputs stay as they are until the next record, so the slot holds until then.
    const std::shared_ptr<dynamic_outport_link>& link = slot;
    if (const auto old = goneOutputs.find(number); old != goneOutputs.end()) {
      if (old->second && !Carries(record.support, sigtype::kIpVideo)) {
        lostIpVideo.push_back(number);
      }
      goneOutputs.erase(old);
    }
    link->portFlag = false;  // asked below
    if (collector && collector.get() != &node && Carries(record.support, sigtype::kIpVideo)) {
      inport_link_channel& collected = collector->inputs[collectorPort];
      if (collected.signalTypes.empty()) collected.signalTypes = record.support;
      collected.sources.insert(spath_port(number, self, link));
    }
    if (owned) {
      link->signalTypes = std::move((*owned)[index].support);
      link->inputs = std::move((*owned)[index].availableinput);
    } else {
      link->signalTypes = record.support;
      link->inputs = record.availableinput;
    }
  }
  for (const auto& [port, carriedIpVideo] : goneOutputs) {
    const auto found = node.outputs.find(port);
    if (&node != ipVideo_.get() && carriedIpVideo) RemoveIpVideoSource(spath_port(port, self));
    found->second->detached = true;
    node.outputs.erase(found);
  }
  for (std::int32_t port : lostIpVideo) RemoveIpVideoSource(spath_port(port, self));
  // The node has exactly the outputs described now.
  if (portFlag) {
    AskPortFlags(portFlag, node.name, false, node.outputs,
                 [](const std::shared_ptr<dynamic_outport_link>& link) -> bool& { return link->portFlag; });
  }
}

void CSPathVistor::NoteNamedCables() {
  if (!namedCables_) namedCables_.emplace();
}

void CSPathVistor::LinkNamedCables() {
  if (!namedCables_) return;
  for (const auto& [noted, port] : *namedCables_) {
    const CSPathDevicePtr node = noted.lock();
    inport_link_channel* link = node && !node->disabled ? node->FindInLink(port) : nullptr;
    if (!link) continue;
    // A port that names its node becomes the node's own port, which shares the node's name; the order of
    // the sources stays, as the name does.
    SPathPortSet linked;
    linked.reserve(link->sources.size());
    for (const spath_port& source : link->sources) {
      const bool named = !source.Name().empty() && source.MatchMode() == 0 && source.GetType() != restype::kSignal;
      const CSPathDevicePtr upstream = named ? FindDevice(source.Name()) : nullptr;
      const bool linkable =
          upstream && upstream->name == source.Name() && &source.Name() != upstream->SharedName().get();
      linked.insert(linkable ? spath_port(source.Port(), upstream) : source);
    }
    link->sources = std::move(linked);
  }
  namedCables_.reset();
}

void AddConnectionSources(const std::vector<SPATH_HEADWATER>& connections, const CSPathDevice& node,
                          bool audioOrEp, SPathPortSet& sources) {
  LastUpstream last;
  AddSources(connections, node, audioOrEp, sources, last);
}
