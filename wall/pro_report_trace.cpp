/*
 * Turns a processor's window report into roads on the window, with hops ordered from source to
 * destination. Both builders look up resources or place the window first, and only then lock the
 * finder to trace an input backwards. The decoded-stream builder appends one road whatever it
 * finds and leaves the graph's use marks alone. The input builder may append none or several, and
 * marks those it appended as in use.
 */
#include "wall/pro_report_trace.h"

#include <mutex>
#include <set>

#include "core/device_records.h"
#include "core/signal_records.h"
#include "core/type_codes.h"
#include "devctrl/processor_messages.h"
#include "platform/text.h"
#include "server/resource_mgr.h"
#include "wall/multi_wall.h"
#include "wall/spath_finder.h"
#include "wall/spath_vistor.h"
#include "wall/wall.h"

namespace {

// A trace that reached something: a source, or at least one hop.
bool TraceReachedSource(const SPATH_ROAD_LIST& traced) {
  // The front road alone decides, and an untyped source still counts when hops were found.
  return !traced.empty() && (traced.front().src.type != 0 || !traced.front().routing.empty());
}

// The inputs the report lists for the device (its output's name, compared without case).
const std::set<std::int32_t>* ReportedInputs(const CProOpenDSPWndMsg& report, const std::string& device) {
  // The result points into the report, so it is valid only while the report lives; the first
  // matching output wins.
  for (const auto& [output, inputs] : report.inputsByOutput) {
    if (platform::EqualsNoCase(output, device)) return &inputs;
  }
  return nullptr;
}

}  // namespace

void BuildProDnpRoute(CWall& wall, const std::string& device, const CProOpenWndMsg& report, INNER_LORQ_WINDOW& window) {
  const WallServices& services = wall.Manager().Services();
  SPATH_ROAD road;
  road.dest = {device, restype::kProcessor, -1, sigtype::kIpVideo, ""};
  // Preset so that a report of another class, or a stream that matches no resource, still yields a
  // road with a typed source.
  road.src.type = restype::kSignal;
  if (const auto* stream = dynamic_cast<const CProOpenDNPWndMsg*>(&report)) {
    const std::set<std::string> names{stream->stream, std::to_string(stream->streamNumber)};
    if (const auto dvs = RecordCast<LORQ_DEVICE_RESOURCE>(services.resources->FindResource(restype::kDvs, names))) {
      road.routing.push_back(
          {dvs->oid, restype::kDvs, stream->decoderInput, dvs->output, 1, sigtype::kIpVideo, ""});
      SPATH_ROAD_LIST traced;
      {
        std::lock_guard finder(*services.finder);
        services.finder->TraceRouteAtPort(dvs->oid, stream->decoderInput, traced);
      }
      if (TraceReachedSource(traced)) {
        road.src = traced.front().src;
        // Traced hops go ahead of the DVS hop already stored: A and B traced give A, B, DVS.
        road.routing.insert(road.routing.begin(), traced.front().routing.begin(), traced.front().routing.end());
      }
    } else if (const auto signal = RecordCast<BASE_SIGNAL_RESOURCE>(services.resources->FindResource(restype::kSignal, names))) {
      road.src = {signal->oid, restype::kSignal, -1, signal->output, ""};
    }
  }
  window.spathroad.push_back(road);
}

void BuildProDspRoute(CWall& wall, const std::string& device, const CProOpenWndMsg& report, INNER_LORQ_WINDOW& window) {
  const auto* shown = dynamic_cast<const CProOpenDSPWndMsg*>(&report);
  const std::set<std::int32_t>* inputs = shown ? ReportedInputs(*shown, device) : nullptr;
  if (!inputs || inputs->empty()) return;
  const WallServices& services = wall.Manager().Services();
  ISPathFinder& finder = *services.finder;
  // The displays the window covers, as an opening would place it; the window keeps the reported rectangle.
  WND_RECT placed = window.wndrect;
  std::set<std::string> displays;
  // An empty display set skips the route search below, which leaves the traced roads alone.
  if (wall.PlaceWnd(false, wndtype::kDsp, placed, displays).Failed()) displays.clear();

  // One hold spans tracing, searching and marking, so no other holder of this lock can take a
  // route between its being found and being marked.
  std::lock_guard lock(finder);
  // Roads already on the window lie before this index and are not marked again.
  const std::size_t first = window.spathroad.size();
  for (const std::int32_t input : *inputs) {
    SPATH_ROAD_LIST traced;
    finder.TraceRouteAtPort(device, input, traced);
    SPATH_ROAD_LIST found;
    if (!displays.empty() && finder.IsEnabled()) {
      const SPATH_TARGET_LIST target{{device, input, false, restype::kProcessor}};
      if (finder.FindRoutes(target, found, displays, false).Failed()) found.clear();
    }
    if (found.empty()) {
      window.spathroad.insert(window.spathroad.end(), traced.begin(), traced.end());
      continue;
    }
    for (const SPATH_ROAD& route : found) {
      const std::int32_t entering = route.routing.empty() ? route.dest.channeloutput : route.routing.front().inportoutput;
      if (!traced.empty()) traced.front().dest.channeloutput = entering;
    }
    // Each feed is paired with each route, so 2 feeds and 3 routes give 6 roads; without a feed
    // the input adds nothing.
    for (const SPATH_ROAD& feed : traced) {
      for (const SPATH_ROAD& route : found) {
        SPATH_ROAD joined = feed;
        joined.dest = route.dest;
        joined.routing.insert(joined.routing.end(), route.routing.begin(), route.routing.end());
        if (joined.src.type == 0) joined.src.type = restype::kSignal;
        window.spathroad.push_back(std::move(joined));
      }
    }
  }
  const SPATH_ROAD_LIST added(window.spathroad.begin() + static_cast<std::ptrdiff_t>(first), window.spathroad.end());
  window.routesInUse = finder.IsEnabled() && !added.empty();
  if (window.routesInUse) services.routes->SetRoutesInUse(added, nullptr, false);
}
