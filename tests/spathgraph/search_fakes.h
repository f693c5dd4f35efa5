/*
 * Gives tests a scripted world around the route search. AddNode turns a recipe into a device
 * description and adds it to a graph, with logging callbacks and a scripted rule attached on
 * request. SinkSearch then runs the search for one sink on the graph behind
 * CSPathVistor::Instance(), so nodes must be in that graph to be found. Rules keep their own
 * counts, while the callbacks write to one log shared by the whole process, which
 * SearchTest::SetUp empties before each test. The text and use-count helpers turn the results into
 * values that a test can compare directly.
 */
#pragma once
// Small graphs for the route search, rules that count or refuse as a test scripts them, callbacks that
// record what they were told, and a runner for one sink's search.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "spathgraph/graph_fixture.h"
#include "spathgraph/headwater.h"
#include "spathgraph/inport_rule.h"
#include "spathgraph/device_rule.h"
#include "spathgraph/route_search.h"
#include "spathgraph/search_target.h"

// What the switching callbacks were told: (call, node, input, output, use count).
struct CallbackLog {
  std::vector<std::tuple<std::string, std::string, std::int32_t, std::int32_t, std::int32_t>> calls;
  std::int32_t Count(const std::string& call, const std::string& node) const {
    std::int32_t n = 0;
    // The comparison yields 0 or 1, so an entry adds to the sum only when both call and node
    // match; ports and use counts are ignored.
    for (const auto& entry : calls) n += std::get<0>(entry) == call && std::get<1>(entry) == node;
    return n;
  }
};
inline CallbackLog& Log() {
  // A static inside an inline function is one object across all translation units, so callbacks
  // and tests see the same log. It outlives a single test and has to be cleared between them.
  static CallbackLog log;
  return log;
}
inline void LogConnect(const std::string& name, std::int32_t in, std::int32_t out, std::int32_t count,
                       SPATH_CALLBACK_CONTEXT*) {
  Log().calls.emplace_back("connect", name, in, out, count);
}
inline void LogDisconnect(const std::string& name, std::int32_t in, std::int32_t out, std::int32_t count,
                          SPATH_CALLBACK_CONTEXT*) {
  Log().calls.emplace_back("disconnect", name, in, out, count);
}
inline void LogTaken(const std::string& name, std::int32_t in, std::int32_t count, SPATH_CALLBACK_CONTEXT*) {
  // These calls concern an input alone; -1 fills the output slot so that they fit the same tuple
  // as the switching calls.
  Log().calls.emplace_back("taken", name, in, -1, count);
}
inline void LogReleased(const std::string& name, std::int32_t in, std::int32_t count, SPATH_CALLBACK_CONTEXT*) {
  Log().calls.emplace_back("released", name, in, -1, count);
}

// An input-port rule that counts the routes per input and answers checks as the test scripts them.
class ScriptedInportRule : public CInportRule {
 public:
  using Check = std::function<RESULT_PAIR(std::int32_t in, ISPathHeadwater& source)>;

  void LoadConfig(const std::string&) override {}
  std::int32_t GetMaxCount(std::int32_t, const NumberSet&) override { return 0; }
  RESULT_PAIR CheckRoute(std::int32_t in, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater& source) override {
    ++checks;
    // Recorded before the answer is known, so refused sources are listed too.
    checkedSources.push_back(source.GetName());
    // Without a script each route is accepted with code 0.
    return check ? check(in, source) : RESULT_PAIR{0, result_module::kServer};
  }
  std::int32_t OccupyRoute(std::int32_t in, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater& source) override {
    occupiedSources.push_back(source.GetName());
    // A first use creates the entry at 0, so the first route on an input returns 1 and the second
    // 2.
    return ++counts[in];
  }
  std::int32_t ReleaseRoute(std::int32_t in, std::int32_t, std::int32_t, std::int32_t, ISPathHeadwater&) override {
    const auto count = counts.find(in);
    // An input with no counted route answers -1. After two occupations, three releases return 1, 0
    // and -1, because the entry is erased on reaching 0.
    if (count == counts.end()) return -1;
    // Copied out before the erase below, which destroys the counter itself.
    const std::int32_t left = --count->second;
    if (left <= 0) counts.erase(count);
    return left < 0 ? 0 : left;
  }
  std::int32_t GetInportCount(std::int32_t channel, const NumberSet&) override {
    // Inputs listed in multiSignalInputs report 4, others 1.
    return multiSignalInputs.count(channel) ? 4 : 1;
  }
  // Adds to the caller's set, so names already gathered there stay.
  void ListNames(std::set<std::string>& names, std::int32_t) override { names.insert(listed.begin(), listed.end()); }

  Check check;
  int checks = 0;
  std::vector<std::string> checkedSources;
  std::vector<std::string> occupiedSources;
  std::map<std::int32_t, std::int32_t> counts;
  std::set<std::int32_t> multiSignalInputs;
  std::set<std::string> listed;
};

// A device rule that counts routes per upstream element and answers checks as scripted.
class ScriptedDeviceRule : public CSPathDeviceRule {
 public:
  using CSPathDeviceRule::CSPathDeviceRule;
  using Check = std::function<RESULT_PAIR(ISPathHeadwater& source, ISPathHeadwater& target)>;

  RESULT_PAIR CheckRoute(ISPathHeadwater& source, ISPathHeadwater& target) override {
    ++checks;
    return check ? check(source, target) : RESULT_PAIR{0, result_module::kSignalPath};
  }
  // Keyed by the source's name alone: routes from one source to different targets share a count.
  std::int32_t OccupyRoute(ISPathHeadwater& source, ISPathHeadwater&) override { return ++counts[source.GetName()]; }
  std::int32_t ReleaseRoute(ISPathHeadwater& source, ISPathHeadwater&) override {
    const auto count = counts.find(source.GetName());
    if (count == counts.end()) return -1;
    const std::int32_t left = --count->second;
    if (left <= 0) counts.erase(count);
    // The count was copied before the erase, so the last release returns 0 and a further one -1.
    return left;
  }

  Check check;
  int checks = 0;
  std::map<std::string, std::int32_t> counts;
};

// One node made from a description of the given kind (kinds that need a class of their own get it).
struct NodeRecipe {
  std::string name;
  std::int32_t type = restype::kMatrix;
  std::string model;
  std::vector<SPATH_INPUT_DYNAMIC> inputs;
  std::vector<SPATH_OUTPUT_STATIC> outputs;
  std::shared_ptr<CInportRule> rule;
  // Read only for those kinds; for other types AddNode ignores it.
  SPathCountCallback outputCount = nullptr;  // distributors and unit interfaces
  bool logged = true;                        // install the recording callbacks
};

inline void AddNode(CSPathVistor& graph, const NodeRecipe& recipe) {
  std::unique_ptr<SPathSwitchDevice> description;
  if (recipe.type == restype::kDistributor || recipe.type == restype::kBhProcDistributor) {
    auto distributor = std::make_unique<MySPathDevice<SPathDistributor>>(recipe.model, recipe.type, recipe.name);
    distributor->outputCapacity = recipe.outputCount;
    distributor->ownInputs = recipe.inputs;
    distributor->ownOutputs = recipe.outputs;
    description = std::move(distributor);
  } else if (recipe.type == restype::kUnitInterface) {
    // The recipe's type selects this branch but is not passed on; the constructor takes only model
    // and name.
    auto unitInterface = std::make_unique<MySPathDevice<SPathCubeInterface>>(recipe.model, recipe.name);
    unitInterface->capability = recipe.outputCount;
    unitInterface->ownInputs = recipe.inputs;
    unitInterface->ownOutputs = recipe.outputs;
    description = std::move(unitInterface);
  } else {
    auto device = std::make_unique<MySPathDevice<SPathSwitchDevice>>(recipe.model, recipe.type, recipe.name);
    device->ownInputs = recipe.inputs;
    device->ownOutputs = recipe.outputs;
    description = std::move(device);
  }
  // The recipe is const, so its rule pointer is copied: a test that keeps its own pointer can read
  // the counts of the rule the node uses.
  description->rule = recipe.rule;
  if (recipe.logged) {
    description->connect = LogConnect;
    description->disconnect = LogDisconnect;
    description->inputTaken = LogTaken;
    description->inputReleased = LogReleased;
  }
  SPATH_DESCRIPTION_LIST batch;
  // Ownership moves into the batch, so description must not be used after this.
  batch.push_back(std::move(description));
  graph.AddDevices(batch);
}

// A cable from an output of a node, or from a signal.
inline SPATH_HEADWATER From(const std::string& node, std::int32_t port, std::int32_t type = restype::kMatrix) {
  return {node, type, port};
}
inline SPATH_HEADWATER FromSignal(const std::string& signal) { return {signal, restype::kSignal, -1}; }

// One sink's search from all its inputs (or one), with sets of its own, as a request runs it.
struct SinkSearch {
  // The target is held by reference and must outlive this object; a temporary would dangle by the
  // time Run is called.
  explicit SinkSearch(const SPathSearchTarget& searchTarget) : target(searchTarget) {}

  RESULT_PAIR Run(const std::string& sink, std::int32_t input = -1) {
    CSPathVistor& graph = CSPathVistor::Instance();
    // Only routes and the local visited set start afresh. The other members carry over from one
    // Run to the next, so use a new SinkSearch for an independent search.
    routes.clear();
    SPathNodeSet visited;
    // The sink must already be in the graph, since the look-up result is dereferenced directly.
    SPathStartNodeSearch search = MakeStartNodeSearch(graph, *graph.FindDevice(sink), target, routes, extra, holds,
                                                      deadSet, forbiddenSet, used, visited);
    search.input = input;
    // The enumeration set counts only when the test has put something in it, though its address is
    // passed either way.
    search.enumFlag = !enumSet.empty();
    search.enumSet = &enumSet;
    search.excludedInputs = &excludedInputs;
    search.boardPorts = &boardPorts;
    return SearchFromStartNode(search);
  }

  const SPathSearchTarget& target;
  SPATH_ROAD_LIST routes;
  SPATH_ROAD_LIST extra;
  SPATH_HOP_LIST holds;
  SPathNodeSet dead;
  // Built from dead, which must stay declared above it because members initialize in declaration
  // order; the same holds for forbidden and forbiddenSet.
  SPathDeadSet deadSet{dead};
  SPathNodePortSet forbidden;
  SPathForbiddenSet forbiddenSet{forbidden};
  SPathNodeSet used;
  SPathNodeSet enumSet;
  std::set<std::int32_t> excludedInputs;
  SPathBoardPorts boardPorts;
};

// A route's devices as "name:in>out" texts, source side first, with its two ends.
inline std::string Describe(const SPATH_ROAD& road) {
  std::string text = road.src.oid + ":" + std::to_string(road.src.channel) + " |";
  for (const SPATH_ROUTING& hop : road.routing) {
    text += " " + hop.oid + ":" + std::to_string(hop.inport) + ">" + std::to_string(hop.outport);
  }
  // A route with no hops keeps both bars, as in "B:1 | | W:1"; with two hops it reads "T:-1 |
  // A:2>1 B:1>1 | W:1".
  return text + " | " + road.dest.oid + ":" + std::to_string(road.dest.channel);
}

inline std::vector<std::string> DescribeAll(const SPATH_ROAD_LIST& roads) {
  std::vector<std::string> texts;
  for (const SPATH_ROAD& road : roads) texts.push_back(Describe(road));
  return texts;
}

// Every output in use in the graph, by "node:port".
inline std::map<std::string, std::int32_t> AllUseCounts() {
  std::map<std::string, std::int32_t> counts;
  for (const auto& [name, node] : CSPathVistor::Instance().Devices()) {
    for (const auto& [port, link] : node->outputs) {
      // Outputs with a count of 0 are left out, so a graph with nothing in use gives an empty map.
      if (link->useCount) counts[std::string(name) + ":" + std::to_string(port)] = link->useCount;
    }
  }
  return counts;
}

inline std::int32_t UseCount(const std::string& node, std::int32_t port) {
  const auto device = CSPathVistor::Instance().FindDevice(node);
  const auto link = device ? device->GetOutLink(port) : nullptr;
  // A missing node or port gives -99, which keeps it apart from an existing output that is idle at
  // 0.
  return link ? link->useCount : -99;
}

// The test's own SearchFixture: a clean graph, a clean callback log.
class SearchTest : public GraphTest {
 protected:
  void SetUp() override {
    GraphTest::SetUp();
    // Cleared after the base set-up, so anything logged during that step is dropped as well.
    Log().calls.clear();
    graph.Counters() = {};
  }
};
