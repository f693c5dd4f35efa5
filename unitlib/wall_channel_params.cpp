/*
 * Turns a caller's channel kind into a unit's channel and window, has the unit's protocol object
 * build the request bytes, exchanges them and hands the replies back to that object to interpret.
 * The wall operations lock the wall, find the unit's slot and then branch on its link kind: serial
 * units talk in bare packets, controller-service units in one request behind an item header. Reads
 * collect replies and end in DescribeChannel; loads either exchange at once or queue commands in
 * the thread's batch. The channel property and resolution operations exchange no channel packets
 * and answer from fixed rules, the latter sometimes after a unit-information look-up.
 */
#include "unitlib/wall_channel_params.h"

#include <array>
#include <map>

#include "core/type_codes.h"
#include "unitlib/cube_library.h"
#include "unitlib/unit_info.h"
#include "unitlib/wall_batch.h"
#include "unitlib/wall_factory.h"
#include "unitlib/wall_switching.h"
#include "unitproto/cube_results.h"
#include "unitproto/zuk3_items.h"

namespace {

constexpr std::uint32_t kChannelExchangeMs = 10000;
constexpr RESULT_PAIR kNoChannelUnit = CubeResult(cube_code::kUnknownUnit);
constexpr const char* kLoadOperation = "LoadChannelParam";
// Starting value of the item code handed to the builders. On the serial paths that exchange at
// once the code is not used further, because only controller-service requests carry an item
// header.
constexpr std::uint16_t kNoItemCode = 0xFFFF;

// Keys looked up for a controller-service unit before its replies are described or its load is
// built. A failed look-up ends the operation with the look-up's own result.
std::map<std::string, std::string> ChannelInfoKeys() {
  return {{unit_info_key::kSoftwareVersionProcMcu, ""},
          {unit_info_key::kSoftwareVersionMainMcu, ""},
          {unit_info_key::kBoardTypeProc, ""}};
}

// The serial tables: LCD units number their loop inputs; other serial units have two inputs on window 1.
std::pair<std::int32_t, std::int32_t> SerialChannelAndWindow(const CHANNEL_PARAM_CONTEXT& context,
                                                             const CProjector& unit, std::int32_t kind) {
  if (IsQebLcdModel(context.models, unit.Model())) return {SerialChannelOfKind(true, kind), 0};
  // Kinds 4 and 5 are the window 1 inputs, so kind 5 gives window 1 and kind 3 gives window 0; the
  // channel comes from the non-LCD table in both cases.
  return {SerialChannelOfKind(false, kind), kind == 4 || kind == 5 ? 1 : 0};
}

// One packet exchanged on the wall's serial line, one reply expected.
RESULT_PAIR ExchangeChannelPacket(CUBE_WALL& wall, CComBase& transport, std::span<const std::uint8_t> packet,
                                  CUBE_BYTES& reply) {
  // The line settings are read from the wall for each exchange, so callers must already hold the
  // wall's unit lock, as the operations below do.
  const CUBE_SERIAL_LINE line = wall.SerialLine();
  reply.clear();
  return transport.SendAndReceive(line.comNumber, packet, 1, reply, line.setting, kChannelExchangeMs);
}

// The request behind its channel item header, exchanged with the controller service.
RESULT_PAIR ExchangeChannelItem(CUBE_WALL& wall, CUBE_UNIT_SLOT& slot, std::span<const std::uint8_t> header,
                                std::span<const std::uint8_t> request, CUBE_BYTES& reply) {
  // The service call takes a single byte range, so header and request are joined in one buffer,
  // header first.
  CUBE_BYTES entry(header.begin(), header.end());
  AppendBytes(entry, request);
  reply.clear();
  return slot.transport->ServiceExchange(wall.systemId, slot.unit->UnitAddress(), entry, reply, kChannelExchangeMs);
}

// The length field has 16 bits, so the request behind the header must not exceed 65535 bytes for
// the two to agree.
CUBE_BYTES ChannelItemHeader(std::uint16_t itemCode, std::size_t length) {
  CUBE_BYTES header;
  AppendZuk3ItemHeader(header, itemCode, static_cast<std::uint16_t>(length));
  return header;
}

// The unit's reply status after a load or set: its own result, or {0x1018} when unreadable.
RESULT_PAIR ChannelReplyStatus(CProjector& unit, const CUBE_BYTES& reply) {
  RESULT_PAIR status;
  std::span<const std::uint8_t> payload;
  if (!unit.ReadReplyPayload(reply, true, status, payload)) return CubeResult(cube_code::kProtocolFailed);
  return status;
}

// Last step of the three read paths. A nonzero propertyFlag fills propertyText and leaves values
// alone; zero does the reverse and ignores extras. The unit finds the replies by their place in
// the list, so callers add them in query order.
RESULT_PAIR DescribeChannel(CProjector& unit, std::int32_t channel, std::int32_t window, int propertyFlag,
                            const CUBE_REPLY_LIST& replies, const CUBE_KEY_REPLY_MAP& extras,
                            CUBE_TEXT_PAIR_LIST& values, std::string& propertyText) {
  const bool described = propertyFlag != 0 ? unit.GetChannelPropertyXml(channel, window, replies, extras, propertyText)
                                           : unit.GetChannelParamValues(channel, window, replies, values);
  return described ? kCubeOk : CubeResult(cube_code::kChannelReadFailed);
}

// Channels whose parameters do not fit the first LCD query: 0 to 4, and 9, 25, 41, 57 and 73,
// which lie 16 apart. A channel missing here is described from fewer replies.
bool AsksSecondChannelPart(std::int32_t channel) {
  switch (channel) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 9:
    case 25:
    case 41:
    case 57:
    case 73:
      return true;
    default:
      return false;
  }
}

// Reads an LCD unit with one to three queries, depending on the channel. Channel 3 asks the main
// query, part 2 and part 3; channel 5 the main query and part 4; channel 7 the main query alone.
// Each query goes out as one packet, and nothing is described unless all of them were answered.
RESULT_PAIR ReadLcdChannel(CUBE_WALL& wall, CUBE_UNIT_SLOT& slot, std::int32_t channel, std::int32_t window,
                           int propertyFlag, CUBE_TEXT_PAIR_LIST& values, std::string& propertyText) {
  CProjector& unit = *slot.unit;
  CUBE_REPLY_LIST replies;
  // Builds one query (false: the unit has none) and collects its reply.
  auto ask = [&](auto build) {
    std::uint8_t packets = 0;
    CUBE_BYTES request;
    if (!build(packets, request)) return CubeResult(cube_code::kChannelProtocolFailed);
    CUBE_BYTES reply;
    const RESULT_PAIR exchanged = ExchangeChannelPacket(wall, *slot.transport, request, reply);
    // A failed exchange adds no reply, so the list holds answered queries only.
    if (exchanged.code == 0) replies.push_back(std::move(reply));
    return exchanged;
  };
  const std::uint16_t address = unit.UnitAddress();
  RESULT_PAIR step = ask([&](std::uint8_t& packets, CUBE_BYTES& request) {
    std::uint16_t code = kNoItemCode;
    return unit.QueryChannelParam(address, channel, window, packets, request, code);
  });
  // Each further part is asked only while step is still successful; the first failure therefore
  // survives to the check below and is what the caller gets.
  if (step.code == 0 && AsksSecondChannelPart(channel)) {
    step = ask([&](std::uint8_t& packets, CUBE_BYTES& request) {
      return unit.QueryChannelParamPart2(address, channel, packets, request);
    });
  }
  if (step.code == 0 && (channel == 3 || channel == 4)) {
    step = ask([&](std::uint8_t& packets, CUBE_BYTES& request) {
      return unit.QueryChannelParamPart3(address, packets, request);
    });
  }
  if (step.code == 0 && channel == 5) {
    step = ask([&](std::uint8_t& packets, CUBE_BYTES& request) {
      return unit.QueryChannelParamPart4(address, packets, request);
    });
  }
  if (step.code != 0) return step;
  return DescribeChannel(unit, channel, window, propertyFlag, replies, {}, values, propertyText);
}

// Reads a serial unit that is not an LCD unit. Its query may consist of several 16-byte packets,
// each exchanged and checked before the next is sent, so the first failure ends the read with no
// values written.
RESULT_PAIR ReadSerialChannel(CUBE_WALL& wall, CUBE_UNIT_SLOT& slot, std::int32_t channel, std::int32_t window,
                              int propertyFlag, CUBE_TEXT_PAIR_LIST& values, std::string& propertyText) {
  CProjector& unit = *slot.unit;
  std::uint8_t packets = 0;
  std::uint16_t code = kNoItemCode;
  CUBE_BYTES request;
  if (!unit.QueryChannelParam(unit.UnitAddress(), channel, window, packets, request, code)) {
    return CubeResult(cube_code::kChannelProtocolFailed);
  }
  CUBE_REPLY_LIST replies;
  // Bounded by both the packet count and the bytes present: with packets 3 and a 40-byte request,
  // packets 0 and 1 are sent, and the third is not because 48 exceeds 40.
  for (std::size_t i = 0; i < packets && (i + 1) * 16 <= request.size(); ++i) {
    CUBE_BYTES reply;
    const RESULT_PAIR exchanged =
        ExchangeChannelPacket(wall, *slot.transport, std::span(request).subspan(i * 16, 16), reply);
    if (exchanged.code != 0) return exchanged;
    // Starts as success because the verdict is taken from this variable alone; the return value of
    // CheckReply is not looked at.
    RESULT_PAIR checked = kCubeOk;
    unit.CheckReply(0xFFFF, reply, checked);
    if (checked.code != 0) return checked;
    replies.push_back(std::move(reply));
  }
  return DescribeChannel(unit, channel, window, propertyFlag, replies, {}, values, propertyText);
}

// Reads a controller-service unit in one exchange, then, for property text only, tries two extra
// queries. The main reply must be readable and carry status 0; the extras are optional and their
// failures are not reported.
RESULT_PAIR ReadServiceChannel(const CHANNEL_PARAM_CONTEXT& context, CUBE_WALL& wall, CUBE_UNIT_SLOT& slot,
                               std::int32_t kind, int propertyFlag, CUBE_TEXT_PAIR_LIST& values,
                               std::string& propertyText) {
  CProjector& unit = *slot.unit;
  const auto [channel, window] = Zuk3ChannelOfKind(kind);
  std::uint8_t packets = 0;
  std::uint16_t code = kNoItemCode;
  CUBE_BYTES request;
  unit.QueryChannelParam(unit.UnitAddress(), channel, window, packets, request, code);
  const CUBE_BYTES header = ChannelItemHeader(code, request.size());
  CUBE_BYTES reply;
  const RESULT_PAIR exchanged = ExchangeChannelItem(wall, slot, header, request, reply);
  if (exchanged.code != 0) return exchanged;
  RESULT_PAIR status;
  std::span<const std::uint8_t> payload;
  if (!unit.ReadReplyPayload(reply, false, status, payload)) return CubeResult(cube_code::kProtocolFailed);
  // The reply was readable but the unit refused the query, so its own status goes to the caller.
  if (status.code != 0) return status;
  // The payload is only a view, so its bytes are copied into the list the description works from.
  const CUBE_REPLY_LIST replies = {CUBE_BYTES(payload.begin(), payload.end())};
  std::map<std::string, std::string> info = ChannelInfoKeys();
  const RESULT_PAIR known = context.unitInfo(unit, wall, info);
  if (known.code != 0) return known;
  CUBE_KEY_REPLY_MAP extras;
  if (propertyFlag != 0) {
    // Both keys are present from the start with empty replies. An extra that cannot be built,
    // exchanged or read, or that has a nonzero status, keeps its empty entry, and the description
    // still runs.
    extras = {{"ImageEnhance", {}}, {"OddEvenSwitch", {}}};
    for (auto& [key, value] : extras) {
      // The extra queries are one packet like the channel query, so its header serves them.
      CUBE_BYTES extra;
      if (!unit.QueryChannelParamByKey(key, unit.UnitAddress(), channel, window, packets, extra)) continue;
      CUBE_BYTES extraReply;
      if (ExchangeChannelItem(wall, slot, header, extra, extraReply).code != 0) continue;
      RESULT_PAIR extraStatus;
      std::span<const std::uint8_t> extraPayload;
      if (unit.ReadReplyPayload(extraReply, false, extraStatus, extraPayload) && extraStatus.code == 0) {
        value.assign(extraPayload.begin(), extraPayload.end());
      }
    }
  }
  return DescribeChannel(unit, channel, window, propertyFlag, replies, extras, values, propertyText);
}

// Shared by WallLoadChannelParam and, for serial units other than LCD units, WallSetChannelParam.
// The latter already holds unitLock when it calls, so the lock must be one the same thread can
// take again. With mayBatch false the packets are exchanged at once even if the thread has a batch
// open.
RESULT_PAIR LoadChannel(const CHANNEL_PARAM_CONTEXT& context, const CUBE_TEXT_PAIR_LIST& params, CUBE_POSITION position,
                        CUBE_WALL& wall, std::int32_t kind, RESULT_ITEM& item, bool mayBatch) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoChannelUnit;
  CProjector& unit = *slot->unit;
  // Filled in before anything can fail below, so the caller's item names the unit in error results
  // too.
  item.target = unit.Name();
  item.targettype = cube_module::kUnitResourceType;
  const bool batched = mayBatch && HasWallBatch(wall);
  std::uint8_t packets = 0;
  std::uint16_t code = kNoItemCode;
  CUBE_BYTES request;
  if (unit.LinkKind() == unit_link::kSerialService) {
    const auto [channel, window] = SerialChannelAndWindow(context, unit, kind);
    if (!unit.LoadChannelParam(unit.UnitAddress(), channel, window, params, packets, request, code)) {
      return CubeResult(cube_code::kChannelProtocolFailed);
    }
    // Checked before the first packet leaves, so a malformed load is neither sent nor queued in
    // part: 40 bytes leave a remainder of 8 and are refused. An empty request passes and sends
    // nothing.
    if (request.size() % 16 != 0) return CubeResult(cube_code::kNotWholePackets);
    // One record reused for every packet; only its result changes, and a copy is appended each
    // time.
    RESULT_ITEM nested;
    nested.name = kLoadOperation;
    nested.target = unit.Name();
    nested.targettype = cube_module::kUnitResourceType;
    for (std::size_t i = 0; i < packets && (i + 1) * 16 <= request.size(); ++i) {
      const auto packet = std::span(request).subspan(i * 16, 16);
      if (batched) {
        // Each packet becomes a command of its own, with its bytes copied. The command keeps the
        // address of item, into which ending the batch writes the outcome, so item must live until
        // the batch is ended or dropped.
        CUBE_QUEUED_COMMAND command{&unit, slot->transport, 1, CUBE_BYTES(packet.begin(), packet.end()), &item, 1,
                                    code};
        QueueWallCommand(wall, CUBE_BATCH_KIND::kLoadChannelParam, command);
        continue;
      }
      CUBE_BYTES reply;
      // A failed packet does not stop the loop. The failure shows only in the child item, so
      // callers must look at the children and not just at the returned code.
      nested.result = ExchangeChannelPacket(wall, *slot->transport, packet, reply);
      item.children.push_back(nested);
    }
    return kCubeOk;
  }
  // Units with any other link kind have nothing to load here and count as successful.
  if (unit.LinkKind() != unit_link::kControllerService) return kCubeOk;
  // Looked up before the load is built, unlike the read path, which does it after the reply; a
  // failure here means nothing was sent or queued.
  std::map<std::string, std::string> info = ChannelInfoKeys();
  const RESULT_PAIR known = context.unitInfo(unit, wall, info);
  if (known.code != 0) return known;
  const auto [channel, window] = Zuk3ChannelOfKind(kind);
  if (!unit.LoadChannelParam(unit.UnitAddress(), channel, window, params, packets, request, code)) {
    return CubeResult(cube_code::kChannelLoadFailed);
  }
  // The unit had nothing to send for these parameters, which counts as success without an
  // exchange.
  if (request.empty()) return kCubeOk;
  // Queued whole as one command with its packet count. The item header is not added here; the item
  // code travels in the command instead.
  if (batched) {
    CUBE_QUEUED_COMMAND command{&unit, slot->transport, packets, request, &item, 1, code};
    QueueWallCommand(wall, CUBE_BATCH_KIND::kLoadChannelParam, command);
    return kCubeOk;
  }
  CUBE_BYTES reply;
  const RESULT_PAIR exchanged =
      ExchangeChannelItem(wall, *slot, ChannelItemHeader(code, request.size()), request, reply);
  if (exchanged.code != 0) return exchanged;
  return ChannelReplyStatus(unit, reply);
}

// Short names that keep the table of input kinds in WallGetChannelProperty readable.
constexpr std::int32_t kVideo = sigtype::kVideo;
constexpr std::int32_t kArgb = sigtype::kArgb;
constexpr std::int32_t kDrgb = sigtype::kDrgb;
constexpr std::int32_t kHdmi = sigtype::kHdmi;
constexpr std::int32_t kLoop = sigtype::kLoop;

}  // namespace

// Kinds 5 to 7 are windows 1 to 3 of channel 0, so kind 6 gives {0, 2}; kind 8 continues with {1,
// 3}. Kinds 20 to 22 share one pair, as do 23 to 25, so a pair cannot be turned back into its
// kind. Negative kinds, 14 to 19 and those above 26 get {255, 0}.
std::pair<std::int32_t, std::int32_t> Zuk3ChannelOfKind(std::int32_t kind) {
  if (kind >= 0 && kind <= 4) return {kind, 0};
  if (kind >= 5 && kind <= 7) return {0, kind - 4};
  switch (kind) {
    case 8:
      return {1, 3};
    case 9:
      return {6, 0};
    case 10:
      return {5, 0};
    case 11:
      return {7, 0};
    case 12:
      return {2, 3};
    case 13:
      return {3, 3};
    case 20:
    case 21:
    case 22:
      return {0, 10};
    case 23:
    case 24:
    case 25:
      return {1, 10};
    case 26:
      return {2, 11};
    default:
      return {255, 0};
  }
}

// Picks the read path by link kind and, among serial units, by model. detail is set before any
// exchange and so names the unit on failures as well. A unit with another link kind answers
// success with values and propertyText untouched.
RESULT_PAIR WallGetChannelParam(const CHANNEL_PARAM_CONTEXT& context, CUBE_WALL& wall, CUBE_POSITION position,
                                std::int32_t kind, int propertyFlag, std::string& detail, CUBE_TEXT_PAIR_LIST& values,
                                std::string& propertyText) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoChannelUnit;
  CProjector& unit = *slot->unit;
  detail = unit.Name();
  if (unit.LinkKind() == unit_link::kSerialService) {
    const auto [channel, window] = SerialChannelAndWindow(context, unit, kind);
    if (IsQebLcdModel(context.models, unit.Model())) {
      return ReadLcdChannel(wall, *slot, channel, window, propertyFlag, values, propertyText);
    }
    return ReadSerialChannel(wall, *slot, channel, window, propertyFlag, values, propertyText);
  }
  if (unit.LinkKind() == unit_link::kControllerService) {
    return ReadServiceChannel(context, wall, *slot, kind, propertyFlag, values, propertyText);
  }
  return kCubeOk;
}

RESULT_PAIR WallLoadChannelParam(const CHANNEL_PARAM_CONTEXT& context, const CUBE_TEXT_PAIR_LIST& params,
                                 CUBE_POSITION position, CUBE_WALL& wall, std::int32_t kind, RESULT_ITEM& item) {
  return LoadChannel(context, params, position, wall, kind, item, true);
}

// LCD and controller-service units get a set request of their own and answer with the unit's
// verdict; other serial units go through the load path.
RESULT_PAIR WallSetChannelParam(const CHANNEL_PARAM_CONTEXT& context, CUBE_POSITION position,
                                const CUBE_TEXT_PAIR_LIST& params, CUBE_WALL& wall, std::int32_t kind,
                                std::string& detail) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoChannelUnit;
  CProjector& unit = *slot->unit;
  detail = unit.Name();
  std::uint8_t packets = 0;
  std::uint16_t code = kNoItemCode;
  CUBE_BYTES request;
  if (unit.LinkKind() == unit_link::kSerialService) {
    if (!IsQebLcdModel(context.models, unit.Model())) {
      // scratch ends with this call, so the load must not be queued: a queued command would keep
      // its address. The results of the single packets are dropped with it, and only failures
      // found before sending reach the caller.
      RESULT_ITEM scratch;
      return LoadChannel(context, params, position, wall, kind, scratch, false);
    }
    const auto [channel, window] = SerialChannelAndWindow(context, unit, kind);
    if (!unit.SetChannelParam(unit.UnitAddress(), channel, window, params, packets, request, code)) {
      return CubeResult(cube_code::kChannelSetFailed);
    }
    CUBE_BYTES reply;
    // Unlike a load, the set request is sent whole in one exchange and not cut into 16-byte
    // pieces.
    const RESULT_PAIR exchanged = ExchangeChannelPacket(wall, *slot->transport, request, reply);
    if (exchanged.code != 0) return exchanged;
    RESULT_PAIR checked = kCubeOk;
    unit.CheckReply(0xFFFF, reply, checked);
    return checked;
  }
  if (unit.LinkKind() != unit_link::kControllerService) return kCubeOk;
  const auto [channel, window] = Zuk3ChannelOfKind(kind);
  if (!unit.SetChannelParam(unit.UnitAddress(), channel, window, params, packets, request, code)) {
    return CubeResult(cube_code::kChannelSetFailed);
  }
  CUBE_BYTES reply;
  const RESULT_PAIR exchanged =
      ExchangeChannelItem(wall, *slot, ChannelItemHeader(code, request.size()), request, reply);
  if (exchanged.code != 0) return exchanged;
  return ChannelReplyStatus(unit, reply);
}

// Fills info from a fixed table; the unit is looked up only for its link kind and model, and
// nothing is sent to it.
RESULT_PAIR WallGetChannelProperty(CUBE_WALL& wall, CUBE_POSITION position, CUBE_CHANNEL_PROPERTY_INFO& info) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoChannelUnit;
  const CProjector& unit = *slot->unit;
  if (unit.LinkKind() != unit_link::kSerialService || !IsLcd08Model(unit.Model())) return kCubeOk;
  const bool t702 = unit.Model() == kModelT702;
  // Indexed by channel, with 5 to 9 repeating 0 to 4. Only channels 4 and 9 depend on the model:
  // digital RGB and loop on the T-702, video otherwise.
  const std::array<NumberSet, 10> kinds = {
      NumberSet{kArgb}, {kHdmi}, {kDrgb}, {kVideo}, t702 ? NumberSet{kDrgb, kLoop} : NumberSet{kVideo},
      {kArgb},          {kHdmi}, {kDrgb}, {kVideo}, t702 ? NumberSet{kDrgb, kLoop} : NumberSet{kVideo}};
  for (std::int32_t channel = 0; channel < 10; ++channel) {
    info.channels.emplace(channel, CUBE_CHANNEL_ENTRY{kinds[static_cast<std::size_t>(channel)], "CubeChann"});
  }
  info.thirdPorts.emplace(0, CUBE_PORT_ENTRY{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {kDrgb}});
  if (t702) info.thirdPorts.emplace(1, CUBE_PORT_ENTRY{{2, 4}, {kDrgb}});
  info.secondPorts.emplace(128, CUBE_PORT_ENTRY{{0}, {kDrgb}});
  if (t702) info.firstPorts.emplace(0, CUBE_PORT_ENTRY{{1}, {kLoop}});
  return kCubeOk;
}

// Chooses link count and resolution class from the input type where that is enough, and from the
// processor board otherwise. The same input type can mean different things with and without
// libraryFlag: 11 gives class 10 at once without it, but depends on the board with it.
RESULT_PAIR WallGetResolutionInfo(const CHANNEL_PARAM_CONTEXT& context, CUBE_POSITION position,
                                  SIGNAL_RESOLUTION_INFO& info, CUBE_WALL& wall, bool libraryFlag,
                                  std::int32_t inputType) {
  std::lock_guard lock(wall.unitLock);
  CUBE_UNIT_SLOT* slot = FindWallUnit(wall, position);
  if (!slot) return kNoChannelUnit;
  // Defaults for every path below, so a failed look-up or an input without a special rule leaves
  // one link and class 0.
  info.linkCount = 1;
  info.resolution = 0;
  const CProjector& unit = *slot->unit;
  if (unit.LinkKind() != unit_link::kControllerService) return kCubeOk;
  // These input types are settled before the look-up, which may have to ask the unit.
  if (libraryFlag) {
    if (inputType == 20 || inputType == 23) return kCubeOk;
    if (inputType == 21 || inputType == 24 || inputType == 26) {
      info.resolution = 10;
      return kCubeOk;
    }
    if (inputType == 22 || inputType == 25) {
      info.resolution = 11;
      return kCubeOk;
    }
  } else if (inputType == 11) {
    info.resolution = 10;
    return kCubeOk;
  }
  std::map<std::string, std::string> keys = {{unit_info_key::kSoftwareVersionMainMcu, ""},
                                             {unit_info_key::kBoardTypeProc, ""}};
  const RESULT_PAIR known = context.unitInfo(unit, wall, keys);
  if (known.code != 0) return known;
  const std::string& board = keys[unit_info_key::kBoardTypeProc];
  // Without libraryFlag, input 1 is wide on both boards; with it, inputs 10 to 12 are wide on
  // GH60BOZ09 only. For example, input 11 with the flag gives two links and class 12 on GH60BOZ09,
  // but one link and class 0 on GH60PA09II.
  const bool wide = (board == "GH60PA09II" || board == "GH60BOZ09") && !libraryFlag && inputType == 1;
  const bool wideService = board == "GH60BOZ09" && libraryFlag && inputType >= 10 && inputType <= 12;
  if (wide || wideService) {
    info.linkCount = 2;
    info.resolution = 12;
  }
  return kCubeOk;
}

// The look-up captures the library by reference, so the context must not outlive it.
CHANNEL_PARAM_CONTEXT LibraryChannelContext(CCubeLibrary& library) {
  return {library.ModelTable(),
          [&library](const CProjector& unit, CUBE_WALL& wall, std::map<std::string, std::string>& keys) {
            return GetUnitInfoValues(library, unit, wall, keys);
          }};
}

// names is not cleared first, so calling again with the same vector repeats the entries.
RESULT_PAIR ListParameterNames(const CCubeLibrary& library, std::vector<std::string>& names) {
  for (const auto& [name, code] : library.ParamTable()) names.push_back(name);
  return kCubeOk;
}
