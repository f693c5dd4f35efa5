/*
 * Condenses a list of roads into one entry per processor key, holding the ports, signal type,
 * sources and, on request, signal parameters of that processor. Each road is walked hop by hop and
 * then at its destination, and later roads add to or overwrite what earlier ones left in the same
 * entry. Audio outputs are gathered in a side table on the way. They are merged, and parameters
 * fetched, only after the last road, when the entries are complete.
 */
#include "wall/proc_entries.h"

#include "core/string_utils.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "wall/signal_param_store.h"

namespace {

// Ports are compared as unsigned, so -1 becomes 0xFFFFFFFF, lies above this bound and is not
// recorded.
constexpr std::uint32_t kUnrecordedPorts = 0xF0000000u;

// Input port and output ports of an audio output, by the output's name.
struct AudioOutput {
  std::int32_t inport = -1;
  std::set<std::int32_t> outports;
};
using AudioOutputTable = std::map<std::string, AudioOutput, std::less<>>;

// Keeps the low half of a port value: 0x00020003 gives 3, and -1 gives 65535.
std::int32_t Low16(std::int32_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) & 0xFFFF); }

void AddOutport(std::set<std::int32_t>& outports, std::int32_t port) {
  if (static_cast<std::uint32_t>(port) < kUnrecordedPorts) outports.insert(port);
}

// The source key of a processor reached at hop index i: the hop before it (before the distributor when that
// hop is one), else the road's source with no port.
PROC_SOURCE_KEY SourceKeyBefore(const SPATH_ROAD& road, std::size_t i) {
  // With hops A, distributor, P and i = 2, the index steps back to 1 and the key names A. A
  // distributor as first hop brings it to 0, which selects the road's source. The destination
  // passes the hop count as i.
  if (i > 0 && road.routing[i - 1].type == restype::kBhProcDistributor) --i;
  if (i == 0) return {road.src.oid, road.src.type, -1};
  const SPATH_ROUTING& hop = road.routing[i - 1];
  return {hop.oid, hop.type, hop.inport};
}

// A typed source gives its own name. An untyped one is named after the first hop and its ports,
// such as "X_i3_o5", and a road without hops gives an empty text.
std::string SourceText(const SPATH_ROAD& road) {
  if (road.src.type != 0) return road.src.oid;
  if (road.routing.empty()) return {};
  const SPATH_ROUTING& first = road.routing.front();
  return first.oid + "_i" + std::to_string(first.inport) + "_o" + std::to_string(first.outport);
}

// The set removes duplicates while the list keeps the order of first appearance. IP video that
// needs no key enters the set alone, and other signals record nothing. The entry's name, port and
// signal type must be set before this call, because the decision reads them.
void AddSourceKey(const DEVICE_PORT_MAP* ports, PROCESSOR_WND_ENTRY& entry, const PROC_SOURCE_KEY& key) {
  if (NeedsSourceKey(ports, entry)) {
    if (entry.sourceSet.insert(key).second) entry.sources.push_back(key);
  } else if (entry.signalType == sigtype::kIpVideo) {
    entry.sourceSet.insert(key);
  }
}

// The entry of a processor node, or null when another processor holds the entry (the node is then
// recorded among its inputs).
PROCESSOR_WND_ENTRY* EntryOf(const ProcEntrySources& sources, PROC_ENTRY_MAP& entries, const std::string& oid,
                             std::int32_t inport, std::int32_t outport, std::string& model) {
  model = sources.model ? sources.model(restype::kProcessor, oid) : std::string();
  // Looking the key up creates the entry, whose empty name marks it as free until the caller fills
  // it in. Processors sharing a key therefore compete, and the first one reached holds the entry.
  PROCESSOR_WND_ENTRY& entry = entries[ProcessorKey(model, oid)];
  if (!entry.oid.empty() && entry.oid != oid) {
    PROCESSOR_INPUT_ENTRY& input = entry.inputs[oid];
    input.oid = oid;
    input.inports.insert(inport);
    if (outport != -1) input.outports.insert(outport);
    return nullptr;
  }
  return &entry;
}

void CollectProcessorEntries(const ProcEntrySources& sources, const SPATH_ROAD& road, AudioOutputTable& audio,
                             PROC_ENTRY_MAP& entries, const DEVICE_PORT_MAP* ports) {
  // Stays true for the rest of the road, so processors after the decollator are flagged and those
  // before it are not.
  bool viaDecollator = false;
  for (std::size_t i = 0; i < road.routing.size(); ++i) {
    const SPATH_ROUTING& hop = road.routing[i];
    if (hop.type == restype::kBhProcNDecollator) viaDecollator = true;
    if (hop.inportoutput == sigtype::kAudio) {
      AudioOutput& output = audio[std::string(SkipBarPrefix(hop.oid))];
      output.inport = hop.inport;
      output.outports.insert(hop.outport);
    }
    if (hop.type != restype::kProcessor) continue;
    std::string model;
    PROCESSOR_WND_ENTRY* entry = EntryOf(sources, entries, hop.oid, hop.inport, hop.outport, model);
    if (!entry) continue;
    // An audio hop sets the audio port alone, so a video port and signal type from an earlier hop
    // survive it.
    if (hop.inportoutput == sigtype::kAudio) {
      entry->audioPort = Low16(hop.inport);
    } else {
      entry->port = Low16(hop.inport);
      entry->signalType = hop.inportoutput;
    }
    // Behind a distributor the signal type is the one that entered the distributor: the source's
    // output when the distributor is the first hop, otherwise the output of the hop before it.
    if (i > 0 && road.routing[i - 1].type == restype::kBhProcDistributor) {
      entry->signalType = i == 1 ? road.src.channeloutput : road.routing[i - 2].outportoutput;
    }
    entry->type = hop.type;
    if (entry->oid.empty()) entry->oid = hop.oid;
    entry->viaDecollator = viaDecollator;
    if (entry->model.empty()) entry->model = model;
    AddOutport(entry->outports, hop.outport);
    AddSourceKey(ports, *entry, SourceKeyBefore(road, i));
    if (platform::EqualsNoCase(SkipBarPrefix(road.dest.oid), entry->oid)) entry->isDestination = true;
    if (entry->source.empty()) entry->source = SourceText(road);
  }
  // A processor that ends the road is no hop of it, so it is entered here. Its channel is stored
  // unmasked and may stay -1, and having no output port it passes -1 for that.
  if (road.dest.type != restype::kProcessor) return;
  std::string model;
  PROCESSOR_WND_ENTRY* entry = EntryOf(sources, entries, road.dest.oid, road.dest.channel, -1, model);
  if (!entry) return;
  entry->signalType = road.dest.channeloutput;
  entry->type = road.dest.type;
  if (entry->oid.empty()) entry->oid = road.dest.oid;
  entry->port = road.dest.channel;
  entry->isDestination = true;
  if (entry->model.empty()) entry->model = model;
  AddSourceKey(ports, *entry, SourceKeyBefore(road, road.routing.size()));
  if (entry->source.empty()) entry->source = SourceText(road);
}

void Query(ISignalParamStore* store, const std::string& source, const SIGNAL_PARAM_KEY& key,
           const std::string& paramFile, SIGNAL_PARAM_LIST& out) {
  if (!store) return;
  std::string file = paramFile;  // what the store says it searched is not needed here
  store->GetSignalParams(source, key, file, out);
}

}  // namespace

bool operator<(const PROC_SOURCE_KEY& a, const PROC_SOURCE_KEY& b) {
  if (a.name != b.name) return a.name < b.name;
  if (a.type != b.type) return a.type < b.type;
  // Unsigned comparison sorts port -1 after the ordinary ports.
  return static_cast<std::uint32_t>(a.port) < static_cast<std::uint32_t>(b.port);
}

// For the two models tested here the key leaves out the name, so all processors with the same
// model text fall into one entry; elsewhere each name gets its own.
std::string ProcessorKey(const std::string& model, const std::string& oid) {
  if (platform::FindNoCase(model, "Morvane Zav5000") != std::string::npos ||
      platform::FindNoCase(model, "Morvane Zav5400") != std::string::npos) {
    return model;
  }
  return model + "@" + oid;
}

bool NeedsSourceKey(const DEVICE_PORT_MAP* ports, const PROCESSOR_WND_ENTRY& entry) {
  if (entry.signalType == sigtype::kQunda || entry.signalType == sigtype::kApp) return true;
  if (entry.signalType != sigtype::kIpVideo) return false;
  if (!ports) return true;
  const auto found = ports->find(entry.oid);
  // The range test precedes the narrowing cast, without which -1 would be looked up as 65535 and
  // 65536 as 0.
  return found != ports->end() && entry.port >= 0 && entry.port <= 0xFFFF &&
         found->second.count(static_cast<std::uint16_t>(entry.port)) != 0;
}

void BuildProcessorEntries(const ProcEntrySources& sources, std::set<std::string>* collector,
                           const DEVICE_PORT_MAP* ports, const SPATH_ROAD_LIST& roads, bool fetch,
                           const std::string& paramFile, PROC_ENTRY_MAP& out) {
  out.clear();
  PROC_ENTRY_MAP entries;
  AudioOutputTable audio;
  for (const SPATH_ROAD& road : roads) CollectProcessorEntries(sources, road, audio, entries, ports);
  for (auto& [key, entry] : entries) {
    // Only the processor holding the entry is collected, not those recorded among its inputs.
    if (collector) collector->insert(entry.oid);
    if (const auto output = audio.find(entry.oid); output != audio.end()) {
      entry.audioPort = output->second.inport;
      entry.audioOutports = output->second.outports;
    }
    if (fetch) {
      if (entry.params.empty()) {
        Query(sources.params, entry.source, {entry.oid, entry.type, entry.port, entry.signalType, 0, false, entry.model},
              paramFile, entry.params);
      }
      // Destination and input parameters are asked for by the source as a signal without a port,
      // whereas the query above is keyed by the processor and its port.
      const SIGNAL_PARAM_KEY sourceKey{entry.source, restype::kSignal, -1, entry.signalType, 0, false, entry.model};
      if (entry.isDestination && !entry.source.empty() && entry.destParams.empty()) {
        Query(sources.params, entry.source, sourceKey, paramFile, entry.destParams);
      }
      for (auto& [oid, input] : entry.inputs) {
        if (!entry.source.empty()) Query(sources.params, entry.source, sourceKey, paramFile, input.params);
      }
    }
    out.emplace(key, std::move(entry));
  }
}
