/*
 * Builds the messages that tell of window changes, and rewrites a window's roads into the form
 * those messages carry. For the processor kinds, CopyRoutesForReport finds the processor input
 * each road reaches, drops roads whose key was already met, and lets ReportRoad cut the rest down
 * to the hops worth showing. Builders that carry a window or its roads go through this copy, so
 * the window's own roads stay as they are. The two post functions then pass finished messages to
 * the poster.
 */
#include "wall/wnd_messages.h"

#include <algorithm>
#include <optional>
#include <tuple>

#include "core/string_utils.h"
#include "core/type_codes.h"
#include "platform/text.h"
#include "server/msg_poster.h"
#include "wall/inner_window.h"

namespace {

// Windows of these kinds have their roads rewritten to end at a processor input; other kinds
// report their roads unchanged.
bool ReportsProcessorInputs(std::int32_t kind) {
  return kind == wndtype::kDsp || kind == wndtype::kDnp || kind == wndtype::kDap || kind == wndtype::kDvp ||
         kind == wndtype::kMDevice;
}

// The processor input a road reaches.
struct ProcessorInput {
  std::string device;
  std::uint16_t port = 0;
  std::int32_t signal = 0;
  std::int32_t kind = 0;
};

// The road's own destination counts first. Otherwise the hops are searched from the end, so with
// two processors on the way the one nearer the destination is taken. A road that meets no
// processor gives nullopt, and CopyRoutesForReport then leaves it out.
std::optional<ProcessorInput> FindProcessorInput(const SPATH_ROAD& road) {
  if (road.dest.type == restype::kProcessor || road.dest.type == restype::kMDevice) {
    // The port is cut to 16 bits, so a channel of -1 is reported as 65535.
    return ProcessorInput{road.dest.oid, static_cast<std::uint16_t>(road.dest.channel), road.dest.channeloutput,
                          road.dest.type};
  }
  for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
    if (hop->type == restype::kProcessor) {
      return ProcessorInput{hop->oid, static_cast<std::uint16_t>(hop->inport), hop->inportoutput, restype::kProcessor};
    }
  }
  return std::nullopt;
}

// What makes two roads report as one: the input, the decollator before it and the source.
using RoadKey = std::tuple<std::int32_t, std::string, std::uint16_t, std::string, std::int32_t, std::string, std::int32_t,
                           std::int32_t, bool>;

RoadKey KeyOf(const SPATH_ROAD& road, const ProcessorInput& input) {
  std::string decollator;
  std::int32_t decollatorPort = 0;
  // Searched from the end, so the decollator nearest the destination goes into the key.
  for (auto hop = road.routing.rbegin(); hop != road.routing.rend(); ++hop) {
    if (hop->type == restype::kNDecollator) {
      decollator = hop->oid;
      decollatorPort = hop->inport;
      break;
    }
  }
  // The start of the road is its source if it has one, else its first hop. The -1 stands where a
  // first hop would put its input port.
  if (road.src.type != 0) {
    return {input.kind, input.device, input.port, decollator, decollatorPort, road.src.oid, -1, road.src.channel, true};
  }
  if (!road.routing.empty()) {
    const SPATH_ROUTING& first = road.routing.front();
    return {input.kind, input.device, input.port, decollator, decollatorPort, first.oid, first.inport, first.outport, true};
  }
  // With neither source nor hops, the last member is false, so such roads are alike only among
  // themselves when they reach the same input through no decollator.
  return {input.kind, input.device, input.port, decollator, decollatorPort, std::string(), 0, 0, false};
}

// Port 0x0103 becomes 3, and -1 becomes 255.
void KeepLowByte(std::int32_t& port) { port = static_cast<std::int32_t>(static_cast<std::uint32_t>(port) & 0xFF); }

// An audio matrix node names the processor whose audio it switches: its switching shows on that
// processor's hop, or on a hop of its own when the road does not end there.
void FoldAudioHop(const SPATH_ROUTING& hop, SPATH_ROAD& reported) {
  const std::string_view processor = SkipBarPrefix(hop.oid);
  SPATH_ROUTING* result = nullptr;
  // Only hops already copied can match, which are those ahead of the matrix on the road; the first
  // match takes over the matrix's output.
  for (SPATH_ROUTING& existing : reported.routing) {
    if (platform::EqualsNoCase(existing.oid, processor)) {
      existing.outport = hop.outport;
      existing.outportoutput = hop.outportoutput;
      result = &existing;
      break;
    }
  }
  // When the processor is the road's destination, no hop is added and the matrix does not show.
  // ReportRoad must therefore fill in reported.dest before it folds a hop.
  if (!result && !platform::EqualsNoCase(processor, reported.dest.oid)) {
    SPATH_ROUTING copy = hop;
    copy.oid = std::string(processor);
    copy.type = restype::kProcessor;
    reported.routing.push_back(std::move(copy));
    // The address is taken after push_back, which may move the elements.
    result = &reported.routing.back();
  }
  if (!result) return;
  // The output port is cut to its low byte in either case, the input port only when its signal is
  // audio or kEp.
  if (result->inportoutput == sigtype::kAudio || result->inportoutput == sigtype::kEp) KeepLowByte(result->inport);
  KeepLowByte(result->outport);
}

// Builds the reported road with the found input as its destination, even when the original road
// runs on past that processor.
SPATH_ROAD ReportRoad(const SPATH_ROAD& road, const ProcessorInput& input) {
  SPATH_ROAD reported;
  reported.src = road.src;
  reported.dest.oid = input.device;
  reported.dest.type = input.kind;
  reported.dest.channel = input.port;
  reported.dest.channeloutput = input.signal;
  for (const SPATH_ROUTING& hop : road.routing) {
    if (hop.type == restype::kBhProcDistributor || hop.type == restype::kBhProcDisplay) continue;
    // As unsigned values this covers 0xF0000000 and up, so an output of -1 (0xFFFFFFFF) is dropped
    // while ordinary port numbers stay.
    if (hop.type == restype::kProcessor && static_cast<std::uint32_t>(hop.outport) > 0xEFFFFFFFu) continue;
    if (hop.type == restype::kMatrix && hop.oid.find("Audio|") != std::string::npos) {
      FoldAudioHop(hop, reported);
      continue;
    }
    reported.routing.push_back(hop);
  }
  return reported;
}

// Fills the two fields common to the messages about a wall; the caller adds the rest.
template <class Message>
std::unique_ptr<Message> MakeMsg(std::int32_t code, const std::string& wall) {
  auto message = std::make_unique<Message>();
  message->code = code;
  message->wall = wall;
  return message;
}

}  // namespace

SPATH_ROAD_LIST CopyRoutesForReport(const SPATH_ROAD_LIST& roads, std::int32_t kind) {
  if (!ReportsProcessorInputs(kind)) return roads;
  SPATH_ROAD_LIST reported;
  std::vector<RoadKey> met;
  for (const SPATH_ROAD& road : roads) {
    const std::optional<ProcessorInput> input = FindProcessorInput(road);
    if (!input) continue;
    RoadKey key = KeyOf(road, *input);
    // The first road with a given key is the one reported, so the result keeps the order of the
    // window's roads. The search is linear over the keys met so far.
    if (std::find(met.begin(), met.end(), key) != met.end()) continue;
    met.push_back(std::move(key));
    reported.push_back(ReportRoad(road, *input));
  }
  return reported;
}

std::shared_ptr<LORQ_WINDOW> ReportedWindowCopy(const INNER_LORQ_WINDOW& window) {
  // The cast copies only the LORQ_WINDOW part, so what INNER_LORQ_WINDOW adds does not travel with
  // the message.
  auto copy = std::make_shared<LORQ_WINDOW>(static_cast<const LORQ_WINDOW&>(window));
  // The copy holds the window's roads already, which is what is reported but for processor windows.
  if (ReportsProcessorInputs(window.type)) copy->spathroad = CopyRoutesForReport(window.spathroad, window.type);
  return copy;
}

// Copies just the fields set here. The window handle is not among them, which is why
// PrepareMoveScope stores it in the status separately.
std::shared_ptr<LORQ_BASE_WINDOW> ReportedBaseCopy(const LORQ_BASE_WINDOW& window) {
  auto copy = std::make_shared<LORQ_BASE_WINDOW>();
  copy->paramfile = window.paramfile;
  copy->groupid = window.groupid;
  copy->type = window.type;
  copy->wndrect = window.wndrect;
  copy->spathroad = CopyRoutesForReport(window.spathroad, window.type);
  copy->WallDesktopmode = window.WallDesktopmode;
  return copy;
}

std::unique_ptr<MSG_OPEN_WND> BuildOpenWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window) {
  auto message = MakeMsg<MSG_OPEN_WND>(msgcode::MESSAGE_OPEN_WINDOW, wall);
  message->window = ReportedWindowCopy(window);
  return message;
}

std::unique_ptr<MSG_REPLACED_WND> BuildReplacedWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window,
                                                      const std::string& reqtext) {
  auto message = MakeMsg<MSG_REPLACED_WND>(msgcode::MESSAGE_REPLACED_WINDOW, wall);
  message->window = ReportedWindowCopy(window);
  message->reqtext = reqtext;
  return message;
}

// Reads the place and roads from the window as it stands, so the window must already hold its new
// ones when this is called.
std::unique_ptr<MSG_MOVE_WND> BuildMoveWndMsg(const std::string& wall, const INNER_LORQ_WINDOW& window) {
  auto message = MakeMsg<MSG_MOVE_WND>(msgcode::MESSAGE_MOVE_WINDOW, wall);
  message->handle = window.handle;
  message->wndrect = window.wndrect;
  message->spathroad = CopyRoutesForReport(window.spathroad, window.type);
  return message;
}

std::unique_ptr<MSG_CLOSE_WND> BuildCloseWndMsg(const std::string& wall, const LORQ_WINDOW& window) {
  auto message = MakeMsg<MSG_CLOSE_WND>(msgcode::MESSAGE_CLOSE_WINDOW, wall);
  message->handle = window.handle;
  message->groupid = window.groupid;
  message->type = window.type;
  return message;
}

std::unique_ptr<MSG_CLEAR_WND> BuildClearWndMsg(const std::string& wall, std::set<std::int32_t> kinds) {
  auto message = MakeMsg<MSG_CLEAR_WND>(msgcode::MESSAGE_CLEAR_WINDOW, wall);
  message->kinds = std::move(kinds);
  return message;
}

std::unique_ptr<MSG_CHANGE_WND_STYLE> BuildChangeWndStyleMsg(const std::string& wall, std::int32_t handle,
                                                             std::int32_t style, std::int32_t mask) {
  auto message = MakeMsg<MSG_CHANGE_WND_STYLE>(msgcode::MESSAGE_CHANGE_WINDOW_STYLE, wall);
  message->handle = handle;
  message->style = style;
  message->mask = mask;
  return message;
}

std::unique_ptr<MSG_AUDIO_VOLUME_CHANGED> BuildAudioVolumeMsg(const std::string& wall, std::int32_t handle,
                                                              std::uint16_t volume) {
  auto message = MakeMsg<MSG_AUDIO_VOLUME_CHANGED>(msgcode::MESSAGE_AUDIOVOLUME_CHANGED, wall);
  message->handle = handle;
  message->volume = volume;
  return message;
}

// Tells of a device rather than a wall, so it does not go through MakeMsg and leaves the wall
// field unset.
std::unique_ptr<DISPLAY_DEVICE_ON_OFFLINE_MSG> BuildDisplayOnOfflineMsg(bool online, const std::string& device,
                                                                        const std::string& eventTime,
                                                                        std::vector<GRID_POINT> cells) {
  auto message = std::make_unique<DISPLAY_DEVICE_ON_OFFLINE_MSG>();
  message->code = online ? msgcode::MESSAGE_DISPLAY_DEVICE_ONLINE : msgcode::MESSAGE_DISPLAY_DEVICE_OFFLINE;
  message->device = device;
  message->MsgTimeText = eventTime;
  message->cells = std::move(cells);
  return message;
}

void PostWndMsg(IMsgPoster& poster, VMSG_PTR message) { poster.PostMsg(message); }

// Afterwards the caller's list is empty, whatever the poster took, so the same messages cannot be
// posted twice from it.
void PostWndMsgList(IMsgPoster& poster, VMSG_LIST& messages) {
  poster.PostMsgList(messages);
  messages.clear();
}
