// The single-source searches: one pass from a source key, and the search of a window with one source,
// which for a signal with attached audio entering one board of the audio processor line runs one search
// per device that feeds the window's sinks and puts the processor and downstream legs together.
#include <memory>
#include <type_traits>

#include "core/signal_records.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "spathgraph/node_kinds.h"
#include "spathgraph/route_trace.h"
#include "spathgraph/search_family.h"
#include "spathgraph/search_target.h"
#include "spathgraph/stage_joining.h"

namespace {

using spath_search::Code;

// Marks the search takes for a while so that its next searches avoid those ports; given back (without
// recording any switching) on every way out.
class TemporaryRouteUse {
 public:
  explicit TemporaryRouteUse(CSPathVistor& vistor) : vistor_(vistor) {}
  ~TemporaryRouteUse() {
    try {
      vistor_.SetRoutesInUse(routes_, nullptr, true);
    } catch (...) {
      // Out of memory on the way out of a failed search: the error on its way up is the one to report.
    }
  }
  TemporaryRouteUse(const TemporaryRouteUse&) = delete;
  TemporaryRouteUse& operator=(const TemporaryRouteUse&) = delete;

  // Takes the marks at once, so searches made after this call already see them, and remembers the
  // routes for the destructor to give back.
  void Add(const SPATH_ROAD_LIST& routes) {
    vistor_.SetRoutesInUse(routes, nullptr, false);
    routes_.insert(routes_.end(), routes.begin(), routes.end());
  }

 private:
  // Used in the destructor, so the vistor has to outlive this object.
  CSPathVistor& vistor_;
  SPATH_ROAD_LIST routes_;
};

// Runs one pass from the key with exclusion sets made for this call alone, so no dead node or
// failed input carries over to the next search. Direction 1 starts at the named device's output,
// direction 0 at the named device or signal; any other direction, or direction 1 without a device,
// returns 0x1002.
template <typename Family>
RESULT_PAIR SearchFromKey(const SPATH_PORT_KEY& key, CSPathVistor& vistor, const typename Family::Sinks& sinks,
                          SPATH_ROAD_LIST& routes) {
  RESULT_PAIR result = Code(spath_search::kNoSignal);
  const auto node = vistor.FindDevice(key.name);
  SPathNodeSet dead;
  SPathNodePortSet busy;
  SPathNodePortSet failed;
  SPATH_HOP_LIST holds;
  // Has to come before the searches, which are handed dead and failed as their starting
  // exclusions.
  SeedMultiSignalExclusions(vistor, 1, dead, busy, failed);
  const std::int32_t port = static_cast<std::int32_t>(key.port);
  if (key.direction == 1) {
    if (!node) return result;
    // The seeding may have listed the very port the search is to start from; left in, it would
    // count as forbidden.
    failed.erase({node.get(), port});
    // The two families have different sink set types, so the branch not taken would not compile; a
    // plain if cannot replace this.
    if constexpr (std::is_same_v<Family, SPathScopedFamily>) {
      result = SearchFromPort(vistor, node, port, sinks, routes, dead, failed, holds);
    } else {
      result = SearchInnerFromPort(vistor, node, port, sinks, routes, dead, failed, holds);
    }
  } else if (key.direction == 0) {
    if constexpr (std::is_same_v<Family, SPathScopedFamily>) {
      result = SearchSinksByKind(vistor, node, key, sinks, routes, dead, failed, holds);
    } else {
      const SPathSignalTarget target(node, key.name, key.port);
      result = SearchInnerSinksTo(vistor, target, sinks, routes, dead, failed, holds);
    }
  }
  return result;
}

// The legs of one feeding device of a signal that enters the audio processor board P directly.
template <typename Family>
class FeederRoutes {
 public:
  // Keeps references to its arguments, not copies; the source, processor name, port map and
  // distributor name must outlive the object.
  FeederRoutes(CSPathVistor& vistor, const SPATH_PORT_KEY& source, const std::string& processor,
               const SPATH_KIND_PORTS& ports, const std::string& distributor, bool audio)
      : vistor_(vistor), source_(source), processor_(processor), ports_(ports), distributor_(distributor),
        audio_(audio) {}

  // The routes of feeder's sinks, appended to out; false when any leg fails.
  bool Build(const std::string& feeder, const typename Family::Sinks& sinks, SPATH_ROAD_LIST& out) {
    SPATH_ROAD_LIST routes;
    const auto audioEntry = FindAudioTypeEntry(ports_);
    const bool hasAudio = audioEntry != ports_.end() && !audioEntry->second.empty();
    // The route is built in two legs unless the feeder is the processor itself, by name tail and
    // ignoring case, and there is no audio port. In that one case a single search from the source
    // to the sinks does.
    const bool processorLeg = !platform::EqualsNoCase(GetNameTail(feeder), processor_) || hasAudio;
    if (processorLeg) {
      if (!hasAudio) {
        // First leg without audio: the feeder itself is the only sink, and DownstreamLeg goes on
        // from where this route arrives.
        if (Family::Search(source_, vistor_, Family::Only(feeder), routes).Failed()) return false;
      } else if (!AudioLeg(feeder, *audioEntry->second.begin(), routes)) {
        return false;
      }
      if (!DownstreamLeg(feeder, sinks, routes)) return false;
    } else if (Family::Search(source_, vistor_, sinks, routes).Failed()) {
      return false;
    }
    const auto other = FindNonAudioTypeEntry(ports_);
    // FanOut needs a non-audio entry and reads the first hop of the first route, so both are made
    // sure of here.
    if (other == ports_.end() || routes.empty() || routes.front().routing.empty()) return false;
    bool epInput = false;
    // One EP input anywhere on the first route is enough.
    for (const SPATH_ROUTING& hop : routes.front().routing) epInput = epInput || hop.inportoutput == sigtype::kEp;
    if (hasAudio && epInput) return FanOut(*other, sinks, routes, out);
    // Only for video; an audio leg had its target set in AudioLeg.
    if (!audio_) SetRouteListTarget(routes, other->first, source_);
    out.insert(out.end(), routes.begin(), routes.end());
    return true;
  }

 private:
  // The audio from the processor's audio twin (or the processor) to the feeder.
  bool AudioLeg(const std::string& feeder, std::int32_t audioPort, SPATH_ROAD_LIST& routes) {
    // The audio twin is used only when a resource lookup exists to confirm that the processor is
    // an audio one.
    const std::string twin = vistor_.HasResourceLookup() && vistor_.IsAudioProcessor(processor_)
                                 ? MakeAudioNodeName(processor_)
                                 : processor_;
    std::int32_t fed = -1;
    // First of three attempts: if the signal is already on one of the twin's outputs, the existing
    // route is traced from that output instead of searched. The next attempts run only while
    // routes is still empty.
    if (const auto node = vistor_.FindDevice(twin); node && IsSignalOnOutput(*node, source_.name, -1, fed)) {
      TraceOutputToNamedSource(routes, *node, fed, source_.name, 0xF109);
      if (!routes.empty() && !routes.front().routing.empty()) {
        SPATH_ROAD& first = routes.front();
        // A copy, because the hop is removed from the route below. The traced route ends with a
        // hop where a destination is needed: hops X, Y with Y entered at input 3 become the single
        // hop X and the destination Y, channel 3, which DownstreamLeg reads as its start port.
        const SPATH_ROUTING last = first.routing.back();
        first.dest.oid = last.oid;
        first.dest.type = last.type;
        first.dest.channel = last.inport;
        first.dest.channeloutput = last.inportoutput;
        first.routing.pop_back();
      }
    }
    if (routes.empty()) {
      // Second attempt: the signal is on an output but the trace gave no route, so a search starts
      // from that output.
      if (const auto node = vistor_.FindDevice(twin); node && IsSignalOnOutput(*node, source_.name, -1, fed)) {
        const SPATH_PORT_KEY fromTwin{twin, static_cast<std::uint32_t>(fed), 0};
        if (Family::Search(fromTwin, vistor_, Family::Only(feeder), routes).Failed()) return false;
        if (!routes.empty()) {
          SPATH_ROAD& first = routes.front();
          // This search has the twin as its source end and not as a hop. The hop is made from that
          // end, with audioPort as its input, so that the joined route passes through the twin.
          SPATH_ROUTING hop;
          hop.oid = first.src.oid;
          hop.type = first.src.type;
          hop.outport = first.src.channel;
          hop.outportoutput = first.src.channeloutput;
          hop.inport = audioPort;
          hop.model = first.src.model;
          first.routing.insert(first.routing.begin(), std::move(hop));
        }
      }
    }
    // Third attempt: the signal is on none of the twin's outputs, or the search above brought no
    // route, so the search starts at the audio port.
    if (routes.empty() && Family::FromPort(vistor_, twin, audioPort, Family::Only(feeder), routes).Failed()) {
      return false;
    }
    if (routes.empty()) return false;
    SetRouteListTarget(routes, sigtype::kAudio, source_);
    // Whichever attempt succeeded, the first hop is entered at the audio port.
    if (!routes.front().routing.empty()) routes.front().routing.front().inport = audioPort;
    return true;
  }

  // From the feeder's output that the audio leg reaches on to the feeder's sinks, joined to the leg.
  bool DownstreamLeg(const std::string& feeder, const typename Family::Sinks& sinks, SPATH_ROAD_LIST& routes) {
    if (routes.empty()) return false;
    // The channel where the first leg arrives is the port the second leg starts from: a
    // destination of channel 3 means a search from the feeder's port 3.
    const std::int32_t port = routes.front().dest.channel;
    SPATH_ROAD_LIST downstream;
    if (Family::FromPort(vistor_, feeder, port, sinks, downstream).Failed()) return false;
    const std::string board(GetNameTail(feeder));
    // For video only: when the feeder's board is itself an audio processor, the downstream routes
    // are led through a free high input, and with none free the leg fails.
    if (!audio_ && vistor_.HasResourceLookup() && vistor_.IsAudioProcessor(board)) {
      if (const auto node = vistor_.FindDevice(board)) {
        std::int32_t joinInput = -1;
        std::int32_t sourcePort = -1;
        if (!FindFreeHighInput(*node, joinInput, sourcePort)) return false;
        BypassSecondHop(downstream, port, joinInput);
      }
    }
    // Copied before routes is cleared, as it is the first element of that list and serves as the
    // upstream part of every joined route.
    const SPATH_ROAD templ = routes.front();
    routes.clear();
    AppendJoinedRoutes(downstream, templ, routes, audio_);
    return true;
  }

  // An EP input on the route: one group of routes per port the signal enters the processor by, each held
  // while the next is searched.
  bool FanOut(const SPATH_KIND_PORTS::value_type& entry, const typename Family::Sinks& sinks, SPATH_ROAD_LIST& routes,
              SPATH_ROAD_LIST& out) {
    SPATH_ROAD_LIST collected;
    {
      // The marks are given back at the end of this block or on an early return, before any result
      // is handed over.
      TemporaryRouteUse held(vistor_);
      bool first = true;
      for (const std::int32_t port : entry.second) {
        SPATH_ROAD_LIST group;
        // The first port reuses the routes already found and only needs the stretch from the
        // processor to the first device they enter. Further ports get a complete search of their
        // own, for video only. With ports 1 and 2, port 1 extends the existing routes and port 2
        // is searched while the routes of port 1 are held.
        if (first) {
          SPATH_ROAD_LIST upstream;
          const std::string entered = routes.front().routing.front().oid;
          if (Family::FromPort(vistor_, processor_, port, Family::Only(entered), upstream).Failed()) return false;
          SetRouteListTarget(upstream, entry.first, source_);
          // A copy, so that joining the upstream stretch leaves routes as it was for the steps
          // after the loop.
          group = routes;
          JoinUpstreamRoutes(upstream, group);
          first = false;
        } else if (!audio_) {
          if (Family::FromPort(vistor_, processor_, port, sinks, group).Failed()) return false;
        }
        if (!distributor_.empty()) PrependDistributorHop(group, distributor_, entry.first);
        collected.insert(collected.end(), group.begin(), group.end());
        // Without this the search for the next port could pick the outputs this group already
        // uses.
        held.Add(group);
      }
    }
    // For video the collected groups replace the routes found before; for audio they are added
    // behind them.
    if (!audio_) routes.clear();
    routes.insert(routes.end(), collected.begin(), collected.end());
    out.insert(out.end(), routes.begin(), routes.end());
    return true;
  }

  CSPathVistor& vistor_;
  // These refer to locals of FindOneSourceRoute, which are declared before the FeederRoutes object
  // there and so outlive it.
  const SPATH_PORT_KEY& source_;
  const std::string& processor_;
  const SPATH_KIND_PORTS& ports_;
  const std::string& distributor_;
  const bool audio_;
};

// Chooses between one plain search, no route, and the assembly of legs by FeederRoutes. Legs are
// built only for a signal with attached audio that is not IP video, feeds exactly one processor
// directly and whose sinks the family can group by feeder.
template <typename Family>
RESULT_PAIR FindOneSourceRoute(CSPathVistor& vistor, const SPATH_SOURCE_KEY& request,
                               const typename Family::Sinks& sinks, bool audio, SPATH_ROAD_LIST& routes) {
  // Searches from the key as requested, even where source has been replaced by the signal found on
  // the port.
  const auto plain = [&] { return Family::Search(request.key, vistor, sinks, routes); };
  const auto noRoute = [&] {
    routes.clear();
    return spath_search::kNoRouteFound;
  };
  if (request.type == restype::kBhProcDistributor) return plain();

  SPATH_PORT_KEY source = request.key;
  std::shared_ptr<BASE_SIGNAL_RESOURCE> signal = vistor.LookUpSignalRecord(source.name);
  if (!signal) {
    std::string fedBy;
    // The key names no signal, so it may name a device port that carries one. With no signal there
    // the plain search is right; a signal name without a record gives no route.
    if (!vistor.GetPortSignalName(fedBy, source.name, static_cast<std::int32_t>(source.port))) return plain();
    signal = vistor.LookUpSignalRecord(fedBy);
    if (!signal) return noRoute();
    // From here on the source is the signal itself, whose port is -1, written as 0xFFFFFFFF.
    source = {signal->oid, 0xFFFFFFFFu, 0};
  }

  if (!signal->AttachAudo) {
    // Without attached audio the signal is either audio or not, and the request has to ask for the
    // same: an audio request for a video signal, or the reverse, has no route.
    if (signal->output != sigtype::kAudio) return audio ? noRoute() : plain();
    if (!audio) return noRoute();
    // The caller's list may already hold routes, so the check below looks at the first one this
    // search added: with 2 there before, that is routes[2].
    const std::size_t before = routes.size();
    const RESULT_PAIR result = plain();
    if (result.Failed()) return result;
    if (routes.size() > before && !routes[before].routing.empty() &&
        routes[before].routing.front().outportoutput == sigtype::kEp) {
      return noRoute();
    }
    return result;
  }
  if (signal->output == sigtype::kIpVideo) return plain();

  std::string distributor;
  SPATH_DIRECT_FEED_MAP feeds;
  vistor.CollectDirectFeeds(signal->oid, signal->output, distributor, feeds);
  // The legs are built around a single processor, so a signal that enters several at once is
  // refused.
  if (feeds.size() > 1) return noRoute();
  if (feeds.empty()) return plain();
  const auto& [processor, ports] = *feeds.begin();
  typename Family::Feeders feeders;
  // When the sinks cannot be grouped by feeding device, there are no legs to build and one plain
  // search covers them all.
  if (!Family::Group(vistor, processor, ports, sinks, feeders)) return plain();

  FeederRoutes<Family> legs(vistor, source, processor, ports, distributor, audio);
  for (const auto& [feeder, feederSinks] : feeders) {
    // One failing feeder fails the request and drops the routes of the feeders before it, so the
    // caller never gets routes for only some of the sinks.
    if (!legs.Build(feeder, feederSinks, routes)) return noRoute();
  }
  return spath_search::kSuccess;
}

}  // namespace

// A single pass from this key, with none of the signal checks that CSPathVistor::FindRoute makes
// first.
RESULT_PAIR SPATH_PORT_KEY::SearchRoutes(CSPathVistor& vistor, const SPATH_PORT_KEY_SET& sinks,
                                         SPATH_ROAD_LIST& routes) const {
  return SearchFromKey<SPathScopedFamily>(*this, vistor, sinks, routes);
}

RESULT_PAIR SPATH_PORT_KEY::SearchInnerRoutes(CSPathVistor& vistor, const SPATH_INNER_SINK_SET& sinks,
                                              SPATH_ROAD_LIST& routes) const {
  return SearchFromKey<SPathInnerFamily>(*this, vistor, sinks, routes);
}

// The audio flag says which part of the signal is wanted; it decides whether a signal without
// attached audio is accepted and which legs are built for one that has it.
RESULT_PAIR CSPathVistor::FindRoute(const SPATH_SOURCE_KEY& request, const SPATH_PORT_KEY_SET& sinks, bool audio,
                                    SPATH_ROAD_LIST& routes) {
  return FindOneSourceRoute<SPathScopedFamily>(*this, request, sinks, audio, routes);
}

RESULT_PAIR CSPathVistor::FindInnerRoute(const SPATH_SOURCE_KEY& request, const SPATH_INNER_SINK_SET& sinks,
                                         bool audio, SPATH_ROAD_LIST& routes) {
  return FindOneSourceRoute<SPathInnerFamily>(*this, request, sinks, audio, routes);
}
