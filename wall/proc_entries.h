#pragma once
// The per-processor facts of a window, derived from its roads: which input the signal arrives on and of
// which signal type, the outputs it leaves by, its sources, and the stored signal parameters that apply.
// Processors of the "Morvane Zav5000" and "Morvane Zav5400" models share one entry per model.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/window_records.h"
#include "resdb/signal_param_key.h"
#include "wall/processor_mgr.h"
#include "wall/spath_owner_view.h"

class ISignalParamStore;

// Where the signal comes from: device name, resource type and the input port it uses there (-1: none).
struct PROC_SOURCE_KEY {
  std::string name;
  std::int32_t type = 0;
  std::int32_t port = -1;

  friend bool operator==(const PROC_SOURCE_KEY&, const PROC_SOURCE_KEY&) = default;
  // By name, then type (signed), then port (unsigned, so -1 comes last).
  friend bool operator<(const PROC_SOURCE_KEY& a, const PROC_SOURCE_KEY& b);
};

// A further processor that shares an entry's key.
struct PROCESSOR_INPUT_ENTRY {
  std::set<std::int32_t> inports;
  std::string oid;
  SIGNAL_PARAM_LIST params;
  std::set<std::int32_t> outports;
};

struct PROCESSOR_WND_ENTRY {
  std::int32_t port = -1;       // input of the video signal (low 16 bits), or the destination's channel
  std::int32_t audioPort = -1;  // input of an audio signal
  std::string oid;              // the first processor seen for the key
  std::string model;
  std::string source;           // the source's OID, or "<first hop>_i<inport>_o<outport>"
  std::int32_t type = 0;        // resource type of the processor node
  std::int32_t signalType = 0;  // entering the processor
  std::set<std::int32_t> outports;  // values from 0xF0000000 up are not recorded
  std::set<std::int32_t> audioOutports;
  std::vector<PROC_SOURCE_KEY> sources;  // in the order first seen
  std::set<PROC_SOURCE_KEY> sourceSet;
  bool isDestination = false;  // a road ends on this processor
  PROC_PARAM_MAP procOptions;  // what the open and update steps hand to the processor
  SIGNAL_PARAM_LIST params;      // stored parameters of the source for this processor
  SIGNAL_PARAM_LIST destParams;  // stored parameters of the window shown on the processor
  bool openFlag = false;       // the processor shows no part of the window on this wall
  bool viaDecollator = false;  // the road passed a processor decollator first
  std::map<std::string, PROCESSOR_INPUT_ENTRY> inputs;  // further processors of the key, by OID
};

using PROC_ENTRY_MAP = std::map<std::string, PROCESSOR_WND_ENTRY>;

// What the entries need beyond the roads: a device's model (as the walls know it, else as stored) and
// the stored signal parameters.
struct ProcEntrySources {
  std::function<std::string(std::int32_t type, const std::string& oid)> model;
  ISignalParamStore* params = nullptr;
};

// The key of a processor: its model, followed by "@" and its OID unless the model is of the two shared ones.
std::string ProcessorKey(const std::string& model, const std::string& oid);

// Whether the entry's sources are keyed: always for the Qunda link and APP signals; for IP video only
// without a port map or when the port map lists the entry's processor with its port.
bool NeedsSourceKey(const DEVICE_PORT_MAP* ports, const PROCESSOR_WND_ENTRY& entry);

// Fills out (emptied first) from the roads; collector receives each entry's OID. With fetch the stored
// parameters are read for the parameter file.
void BuildProcessorEntries(const ProcEntrySources& sources, std::set<std::string>* collector,
                           const DEVICE_PORT_MAP* ports, const SPATH_ROAD_LIST& roads, bool fetch,
                           const std::string& paramFile, PROC_ENTRY_MAP& out);
