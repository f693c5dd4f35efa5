/*
 * Decides, for each kind of search, whether the port a route search has come to is where the route
 * begins. The search calls Test on its target and acts on the outcome: go on upstream, begin the
 * route here, begin it inside this node, or give up this way. Most state is fixed at construction,
 * but the signal target caches a lookup and the multi-input target can extend its caller's
 * singleInputs.
 */
#include "spathgraph/search_target.h"

#include <utility>

#include "core/type_codes.h"
#include "spathgraph/candidate_enumeration.h"
#include "spathgraph/links.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

namespace {
using Outcome = SPathSearchTarget::Outcome;
}

SPathSignalTarget::SPathSignalTarget(std::shared_ptr<CSPathDevice> node, std::string signal, std::uint32_t port)
    : node_(std::move(node)), signal_(std::move(signal)), port_(port) {}

SPathSearchTarget::Hit SPathSignalTarget::Test(spath_port& port, CSPathDevice* node) const {
  // The cast makes a signal's port -1 equal to a stored 0xFFFFFFFF.
  if (static_cast<std::uint32_t>(port.Port()) != port_) return {};
  if (node_ && node == node_.get()) return {Outcome::kSource};
  const std::int32_t mode = port.MatchMode();
  if (mode >= 1 && mode <= 3) {
    // Looked up on first need and kept even when nothing is found, so an unknown signal is not
    // looked up again.
    if (!facts_) {
      Facts facts;
      facts.found = CSPathVistor::Instance().GetSignalInfo(signal_, facts.kind, facts.model);
      facts_ = std::move(facts);
    }
    if (!facts_->found || !spath_port::WildcardTakes(mode, facts_->kind)) return {};
    // Writes the signal into the port itself, so a wildcard hit changes the port although Test is
    // const.
    port.BindSignal(signal_, facts_->kind, facts_->model);
    return {Outcome::kSource};
  }
  return port.Matches(signal_) ? Hit{Outcome::kSource} : Hit{};
}

SPathSearchTarget::Hit SPathPortTarget::Test(spath_port& port, CSPathDevice* node) const {
  if (node && node == node_.get() && port.Port() == port_) return {Outcome::kSource};
  return {};
}

SPathSearchTarget::Hit SPathLabelBoxTarget::Test(spath_port& port, CSPathDevice* node) const {
  if (!node || port.GetType() == restype::kSignal || node->type != restype::kLabelBox) return {};
  if (busy_.count({node, port.Port()})) return {};
  return {Outcome::kSource};
}

SPathSearchTarget::Hit SPathMultiInputTarget::Test(spath_port& port, CSPathDevice* node) const {
  if (!node || port.GetType() == restype::kSignal || busy_.count({node, port.Port()})) return {};
  std::int32_t input = -1;
  std::int32_t kind = 0;
  if (!PickMultiSignalInput(*node, singleInputs_, input, kind)) return {};
  // No particular input was picked, so the route starts at this device as its source end.
  if (input == -1) return {Outcome::kSource};
  return {Outcome::kInside, input, kind};
}

SPathSearchTarget::Hit SPathEnteredNodeTarget::Test(spath_port& port, CSPathDevice* node) const {
  if (!node || node != node_.get()) return {};
  // The target node is reached; the route ends inside it when the output may be fed from the input.
  const inport_link_channel* input = node->FindInLink(input_);
  const auto link = port.GetLink();
  if (!input || !link) return {Outcome::kStop};
  // An empty input list or an entry of -1 lets any input through. With inputs {2, 3} and input_ 1
  // the route stops.
  if (!link->inputs.empty() && !link->inputs.count(input_) && !link->inputs.count(-1)) return {Outcome::kStop};
  const bool shared = link->signalTypes.count(sigtype::kIpVideo) || !link->ownerCounts.empty();
  // An output already in use is acceptable only when it is shared or is fed from this same input.
  if (link->useCount > 0 && !shared && link->ownerInput != input_) return {Outcome::kStop};
  return {Outcome::kInside, input_, input->Kind()};
}
