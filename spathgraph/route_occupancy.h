#pragma once
// Route occupancy: marking a route's ports in use (and freeing them), telling the devices through their
// switching callbacks, and asking or telling the input-port rule of each node and the device rule of the
// upstream model. The searches ask the same rules, through CheckRules, before they take a hop.
#include <cstdint>
#include <string>

#include "core/result_pair.h"
#include "core/window_records.h"

class CSPathDevice;
class IGenSPathHeadwater;
struct SPATH_CALLBACK_CONTEXT;

// The route element directly upstream of a step: the hop before it, or the route's source end.
struct SPathUpstream {
  const std::string* name = nullptr;  // refers into the route element
  std::int32_t type = 0;
  std::int32_t outPort = -1;
  std::int32_t inPort = -1;  // -1 at the source end
  std::int32_t inKind = 0;   // 0 at the source end
  std::int32_t outKind = 0;

  static SPathUpstream FromHop(const SPATH_ROUTING& hop);
  static SPathUpstream FromSource(const SPATH_ROAD_END& source);
  // The element feeding a route's destination: its last hop, or its source end.
  static SPathUpstream OfDestination(const SPATH_ROAD& road);
};

// Whether a route may take input port in (kind inKind) of node, leaving by out (-1 when it ends there)
// with outKind: the node's input-port rule, then, for IP video, the device rule of the upstream model.
// A refusal names the upstream element's node in culprit when one exists.
RESULT_PAIR CheckRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                       std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator,
                       CSPathDevice** culprit = nullptr);
// Count the route in (out) at node's rules: the input-port rule's answer, -1 without a rule.
std::int32_t OccupyRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                         std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator);
std::int32_t ReleaseRules(CSPathDevice& node, std::int32_t in, std::int32_t inKind, std::int32_t out,
                          std::int32_t outKind, const SPathUpstream& upstream, IGenSPathHeadwater* generator);

// One hop of a route through node, from input in to output out.
void OccupyHop(CSPathDevice& node, std::int32_t in, std::int32_t out, SPATH_CALLBACK_CONTEXT* context,
               const SPathUpstream& upstream, IGenSPathHeadwater* generator);
void ReleaseHop(CSPathDevice& node, std::int32_t in, std::int32_t out, SPATH_CALLBACK_CONTEXT* context,
                const SPathUpstream& upstream, IGenSPathHeadwater* generator);

// The device rule of the upstream element's model (a signal's model for a signal source): its check
// ({0, 0x80001} without a model or a rule), and its counts (-1 without).
RESULT_PAIR CheckDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                            std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator);
std::int32_t OccupyDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                              std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator);
std::int32_t ReleaseDeviceRule(const SPathUpstream& upstream, const std::string& nodeName, std::int32_t nodeType,
                               std::int32_t in, std::int32_t out, IGenSPathHeadwater* generator);
