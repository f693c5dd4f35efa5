/*
 * Answers which route element feeds a given input and lets the caller walk upstream from there.
 * The generator scans its roads, wraps the matching hop or source end in a headwater and keeps
 * that in a map; Next returns to the generator with the element's own input. Headwaters hold
 * references to strings inside the roads, so the roads must stay in place while these are in use.
 * Device, model and outgoing kind are fetched through CSPathVistor only on demand.
 */
#include "spathgraph/headwaters.h"

#include <type_traits>

#include "core/type_codes.h"
#include "spathgraph/spath_device.h"
#include "spathgraph/spath_vistor.h"

CInportHeadwater::CInportHeadwater(const std::string& name, std::int32_t type, std::int32_t inPort,
                                   std::int32_t outPort, std::int32_t inPortSignalType,
                                   std::int32_t outPortSignalType, IGenSPathHeadwater* generator)
    : name_(name),
      type_(type),
      outPort_(outPort),
      inPort_(inPort),
      outPortSignalType_(outPortSignalType),
      inPortSignalType_(inPortSignalType),
      generator_(generator) {}

CInportHeadwater::CInportHeadwater(const SPATH_ROUTING& hop, IGenSPathHeadwater* generator)
    : CInportHeadwater(hop.oid, hop.type, hop.inport, hop.outport, hop.inportoutput, hop.outportoutput, generator) {}

CInportHeadwater::CInportHeadwater(const SPATH_ROAD_END& source, IGenSPathHeadwater* generator)
    : CInportHeadwater(source.oid, source.type, -1, source.channel, 0, source.channeloutput, generator) {}

std::shared_ptr<CSPathDevice> CInportHeadwater::GetNode() {
  if (!node_) node_ = CSPathVistor::Instance().FindDevice(name_);
  return node_;
}

const std::string* CInportHeadwater::GetModel() {
  if (model_) return model_;
  if (type_ == restype::kSignal) {
    CSPathVistor::Instance().GetSignalModel(name_, ownText_);
    model_ = &ownText_.str();
    return model_;
  }
  // The pointer leads into the device, which node_ keeps alive as long as this headwater. Without
  // a device model_ stays null, so the next call looks again.
  if (const auto node = GetNode()) model_ = &node->model.str();
  return model_;
}

std::int32_t CInportHeadwater::GetOutPortSignalType() {
  // Zero doubles as "not known yet", so a lookup that yields nothing is repeated on the next call.
  if (outPortSignalType_ != 0) return outPortSignalType_;
  if (type_ == restype::kSignal) {
    CSPathVistor::Instance().GetSignalInfo(name_, outPortSignalType_, ownText_);
  } else if (const auto node = GetNode()) {
    if (const auto link = node->GetOutLink(outPort_); link && !link->signalTypes.empty()) {
      // The set is ordered, so an output with kinds 3 and 7 reports 3.
      outPortSignalType_ = *link->signalTypes.begin();
    }
  }
  return outPortSignalType_;
}

ISPathHeadwater* CInportHeadwater::Next() { return generator_ ? generator_->GetHeadwater(name_, inPort_) : nullptr; }

namespace {

template <typename Road>
std::unique_ptr<CInportHeadwater> FromSource(const Road& road, IGenSPathHeadwater* generator) {
  const SPATH_ROAD_END* source = road_parts::Source(road);
  return source ? std::make_unique<CInportHeadwater>(*source, generator) : nullptr;
}

// The element upstream of hop i: the hop before it, or the source end.
template <typename Road>
std::unique_ptr<CInportHeadwater> UpstreamOf(const Road& road, std::size_t i, IGenSPathHeadwater* generator) {
  // With three hops, i = 3 (asked for the destination) gives hop 2, i = 1 gives hop 0, and i = 0
  // gives the source end, as does a destination on a road without hops.
  if (i == 0) return FromSource(road, generator);
  const SPATH_ROUTING* before = road_parts::Hop(road, i - 1);
  return before ? std::make_unique<CInportHeadwater>(*before, generator) : nullptr;
}

// found separates "no such input on this road" from "input matched, but its upstream element is
// missing"; both return null.
template <typename Road>
std::unique_ptr<CInportHeadwater> SearchRoad(const Road& road, const std::string& name, std::int32_t port,
                                             IGenSPathHeadwater* generator, bool& found) {
  const SPATH_ROAD_END* destination = road_parts::Destination(road);
  const std::size_t hops = road_parts::HopCount(road);
  if (destination && destination->oid == name && destination->channel == port) {
    found = true;
    return UpstreamOf(road, hops, generator);
  }
  for (std::size_t i = 0; i < hops; ++i) {
    const SPATH_ROUTING* hop = road_parts::Hop(road, i);
    if (hop && hop->oid == name && hop->inport == port) {
      found = true;
      return UpstreamOf(road, i, generator);
    }
  }
  return nullptr;
}

template <typename Road>
const Road& Deref(const Road& road) {
  return road;
}
// For a const SPATH_ROAD* this non-template overload wins over the template. The pointer must not
// be null; Search skips null entries first.
const SPATH_ROAD& Deref(const SPATH_ROAD* road) { return *road; }

}  // namespace

template <typename RouteList>
ISPathHeadwater* CGenSPathHeadwater<RouteList>::GetHeadwater(const std::string& name, std::int32_t port) {
  if (!routes_) return nullptr;
  const auto key = std::make_pair(name, port);
  auto found = built_.find(key);
  // A null result is stored too, so an input without a feeder is searched for once.
  if (found == built_.end()) found = built_.emplace(key, Search(name, port)).first;
  return found->second.get();
}

template <typename RouteList>
std::unique_ptr<CInportHeadwater> CGenSPathHeadwater<RouteList>::Search(const std::string& name, std::int32_t port) {
  for (const auto& element : *routes_) {
    // decay_t strips the reference, without which is_pointer_v would be false for pointer lists as
    // well.
    if constexpr (std::is_pointer_v<std::decay_t<decltype(element)>>) {
      if (!element) continue;
    }
    bool found = false;
    auto headwater = SearchRoad(Deref(element), name, port, this, found);
    // A match ends the search even when headwater is null; later roads are not tried.
    if (found) return headwater;
  }
  return nullptr;
}

// The member bodies are visible only here, so another list type needs its own instantiation here.
template class CGenSPathHeadwater<SPATH_ROAD_LIST>;
template class CGenSPathHeadwater<SPATH_ROAD_REF_LIST>;
template class CGenSPathHeadwater<SPATH_ROAD_PTR_LIST>;
