// The window, switching and channel commands of the LCD line.
#include "unitproto/qeb_lcd_projector.h"

#include <algorithm>

#include "unitproto/projector_host.h"

namespace {

// The entry shares the map with the loop inputs, so a loop input stored under this number would
// upset the repeat check in SwitchInner.
constexpr std::int32_t kLastSwitchedEntry = 0x80;  // loop-input map entry of the input switched last
constexpr std::int32_t kNoSwitchKind = 8;
constexpr const char* kDefaultChannelSetting = "DEFAULT_CHANNEL";
constexpr std::uint8_t kKindBit = 0x80;
// The three masks travel in p9 of the channel packets that LoadChannelParam builds.
constexpr std::uint8_t kMaskAll = 0x7F;
constexpr std::uint8_t kMaskPicture = 0x1F;
constexpr std::uint8_t kMaskOffsets = 0x0F;
constexpr std::string_view kAutoWhiteBalanceKey = "AutoWhiteBalance";

std::uint8_t QebLow(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// The switch parameters of commands 21 and 149: p1 1, p2 the channel, p3..p6 1.
CUBE_PACKET_PARAMS SwitchParams(std::uint8_t channel) { return {qeb_frame::kWrite, channel, 1, 1, 1, 1}; }

// Used to pick the reply layout in ReadChannelReplies: these kinds have two replies, while 3 and 4
// add a third to the same layout.
bool IsQebVideoKind(std::int32_t kind) {
  return (kind >= 0 && kind <= 2) || kind == qeb_channel::kLoopBase || qeb_channel::IsNumberedLoopKind(kind);
}

}  // namespace

CProjectorQEBLCD::CProjectorQEBLCD(const PROJECTOR_ARGS& args) : CProjectorZUK2(args) {
  SetLineBytes(qeb_frame::kTarget, qeb_frame::kStatusModuleByte);
}

// Adds to the end of the request and never clears it, so repeated calls queue packets in call
// order. LoadChannelParam depends on that.
void CProjectorQEBLCD::AppendPacket(CUBE_BYTES& request, QEB_COMMAND command, bool group,
                                    const CUBE_PACKET_PARAMS& params) const {
  AppendBytes(request, BuildQebPacket(AddressByte(), command, group, params));
}

void CProjectorQEBLCD::SendOne(std::uint8_t& packets, CUBE_BYTES& request, QEB_COMMAND command,
                               const CUBE_PACKET_PARAMS& params, bool group) const {
  AppendPacket(request, command, group, params);
  // The count is set, not raised. An operation that appends several packets must count them
  // itself, or the caller would be told of just one.
  packets = 1;
}

bool CProjectorQEBLCD::SwitchInner(std::uint16_t unitAddress, std::int32_t source, std::int32_t inputNumber,
                                   std::int32_t inputKind, bool flag, std::uint8_t& packets, CUBE_BYTES& request) {
  // The base call comes first so that the kind is cached even when one of the returns below sends
  // no command. Its result is not used.
  CProjector::SwitchInner(unitAddress, source, inputNumber, inputKind, flag, packets, request);
  if (inputKind == kNoSwitchKind) return true;
  const auto last = LoopInputs().find(kLastSwitchedEntry);
  // The repeat check goes by input number alone. The find keeps a first switch, when the entry
  // does not exist yet, from being taken for a repeat.
  if (last != LoopInputs().end() && last->second == inputNumber) return true;
  LoopInputs()[kLastSwitchedEntry] = inputNumber;
  // The kind is marked with the top bit: kind 3 goes out as 0x83. The close commands send their
  // channel without this bit.
  CUBE_PACKET_PARAMS params = SwitchParams(QebLow(inputKind) | kKindBit);
  SendOne(packets, request, QEB_COMMAND::kSwitchInner, params);
  return true;
}

bool CProjectorQEBLCD::SwitchLoop(std::uint16_t, std::int32_t, std::int32_t inputNumber, std::uint8_t& packets,
                                  CUBE_BYTES& request, std::uint16_t&) {
  std::int32_t kind = 0;
  if (!GetCachedInputKind(inputNumber, kind)) return false;
  // The kind goes out here without kKindBit, and p3 to p6 stay 0, unlike the packet of
  // SwitchInner.
  SendOne(packets, request, QEB_COMMAND::kSwitchLoop, {qeb_frame::kWrite, QebLow(kind)});
  return true;
}

bool CProjectorQEBLCD::SetWndPosition(std::uint16_t, CUBE_UNIT_WND_PARAM& window, std::uint8_t& packets,
                                      CUBE_BYTES& request, std::uint16_t&) {
  std::int32_t kind = 0;
  if (!ResolveLoopInputKind(window.inputNumber, kind)) return false;
  // The same command as SwitchInner, with the window's extents in p3 to p6 where a plain switch
  // has four times 1. Their order is 2, 4, 1, 3, so the arguments must not be sorted. Each extent
  // is cut to its low byte.
  SendOne(packets, request, QEB_COMMAND::kSwitchInner,
          {qeb_frame::kWrite, static_cast<std::uint8_t>(QebLow(kind) | kKindBit), QebLow(window.extent2),
           QebLow(window.extent4), QebLow(window.extent1), QebLow(window.extent3)});
  return true;
}

bool CProjectorQEBLCD::CloseWnd(std::uint16_t, std::int32_t, std::uint8_t& packets, CUBE_BYTES& request,
                                std::uint16_t&) {
  // The setting is looked up on each close. The mask keeps the low four bits, so the channel can
  // never carry kKindBit: a code of 0x17 would be sent as 7.
  const std::uint8_t channel = QebDefaultChannelCode(Host().FindSetting(kDefaultChannelSetting)) & 0x0F;
  SendOne(packets, request, QEB_COMMAND::kSwitchInner, SwitchParams(channel));
  return true;
}

bool CProjectorQEBLCD::CloseAllWnd(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request, std::uint16_t&) {
  const std::uint8_t channel = QebDefaultChannelCode(Host().FindSetting(kDefaultChannelSetting)) & 0x0F;
  SendOne(packets, request, QEB_COMMAND::kCloseAll, SwitchParams(channel));
  return true;
}

bool CProjectorQEBLCD::SetSynchronize(std::uint16_t, std::int32_t value, std::int32_t, bool allUnits,
                                      std::uint8_t& packets, CUBE_BYTES& request) {
  // allUnits selects another command, not the group form of the same one. The value sits in p1,
  // where the write commands have kWrite, and the second value is ignored.
  SendOne(packets, request, allUnits ? QEB_COMMAND::kSynchronizeAll : QEB_COMMAND::kSynchronize, {QebLow(value)});
  return true;
}

bool CProjectorQEBLCD::SetLoopConfiguration(std::int32_t value, CUBE_BYTES& request) {
  AppendPacket(request, QEB_COMMAND::kLoopConfiguration, false, {qeb_frame::kWrite, QebLow(value)});
  return true;
}

bool CProjectorQEBLCD::StartAutoWhiteBalance(std::uint8_t& packets, CUBE_BYTES& request) {
  // Apart from p1 all parameters are 0. These are the bytes SetWhiteBalance builds in its single
  // form for a map with none of the ids 31 to 37.
  SendOne(packets, request, QEB_COMMAND::kWhiteBalance, {qeb_frame::kWrite});
  return true;
}

bool CProjectorQEBLCD::QueryChannelParam(std::uint16_t, std::int32_t channelKind, std::int32_t, std::uint8_t& packets,
                                         CUBE_BYTES& request, std::uint16_t&) {
  // p1 is 0 for a read; LoadChannelParam writes with the same command and kWrite there. p2 names
  // the channel in both directions.
  SendOne(packets, request, QEB_COMMAND::kChannelPicture, {0, QebLow(channelKind)});
  return true;
}

bool CProjectorQEBLCD::QueryChannelParamPart2(std::uint16_t, std::int32_t channelKind, std::uint8_t& packets,
                                              CUBE_BYTES& request) {
  SendOne(packets, request, QEB_COMMAND::kChannelOffsets, {0, QebLow(channelKind)});
  return true;
}

bool CProjectorQEBLCD::QueryChannelParamPart3(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request) {
  SendOne(packets, request, QEB_COMMAND::kLoopStartOffsets, {});
  return true;
}

bool CProjectorQEBLCD::QueryChannelParamPart4(std::uint16_t, std::uint8_t& packets, CUBE_BYTES& request) {
  SendOne(packets, request, QEB_COMMAND::kHdmiLevel, {});
  return true;
}

bool CProjectorQEBLCD::LoadChannelParam(std::uint16_t, std::int32_t channelKind, std::int32_t,
                                        const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets,
                                        CUBE_BYTES& request, std::uint16_t&) {
  // Cleared before the parameters are checked, so a refusal leaves an empty request, while the
  // packet count keeps its old value.
  request.clear();
  QEB_CHANNEL_VALUES values;
  if (!PackQebChannelParams(params, channelKind, values)) return false;
  const auto& c = values.bytes;
  const std::uint8_t kind = QebLow(channelKind);
  std::uint8_t count = 0;
  // Counts each packet itself because SendOne would reset the count to 1. The total reaches the
  // caller only at the end.
  auto add = [&](QEB_COMMAND command, const CUBE_PACKET_PARAMS& p) {
    AppendPacket(request, command, false, p);
    ++count;
  };
  // What a byte of c means depends on the kind. Here c[0] to c[2] are the picture bytes. In the
  // other branch the picture bytes are c[4] to c[8], c[0] and c[1] belong to the offsets, and c[9]
  // and c[10] to the loop start. ReadChannelReplies fills the same places, so both must change
  // together.
  if (channelKind == 5 || channelKind == 6 || channelKind == 8) {
    add(QEB_COMMAND::kChannelPicture, {qeb_frame::kWrite, kind, c[0], c[1], c[2], 0, 0, 0, kMaskPicture});
    if (channelKind == qeb_channel::kHdmi) add(QEB_COMMAND::kHdmiLevel, {qeb_frame::kWrite, values.levelFlag});
  } else {
    add(QEB_COMMAND::kChannelPicture, {qeb_frame::kWrite, kind, c[4], c[5], c[6], c[7], c[8], 0, kMaskAll});
    add(QEB_COMMAND::kChannelOffsets, {qeb_frame::kWrite, kind, c[0], c[1], 0, 0, 0, 0, kMaskOffsets});
    // Kinds 3 and 4 therefore send three packets, the other kinds of this branch two.
    if (channelKind == 3 || channelKind == 4) {
      add(QEB_COMMAND::kLoopStartOffsets, {qeb_frame::kWrite, c[9], c[10]});
    }
  }
  packets = count;
  return true;
}

bool CProjectorQEBLCD::SetChannelParam(std::uint16_t unitAddress, std::int32_t channelKind, std::int32_t,
                                       const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                                       std::uint16_t&) {
  // The check must stay ahead of front(), which is undefined on an empty list.
  if (params.empty()) return false;
  // Only the first key is compared. When it matches, the rest of the list is ignored and the
  // host's writers are not needed.
  if (params.front().first == kAutoWhiteBalanceKey) return StartAutoWhiteBalance(packets, request);
  // Holds little more than the target, the low byte of the address and the write mark; the writers
  // fill in the rest, which is why it is sealed only after they have succeeded.
  CUBE_PACKET packet = BuildCubePacket(qeb_frame::kTarget, static_cast<std::uint8_t>(unitAddress), 0, 0,
                                       {qeb_frame::kWrite});
  const IQebChannelWriters* writers = Host().QebChannelWriters();
  if (writers == nullptr || !writers->ApplyChannelParams(params, channelKind, packet)) {
    // Also drops packets that the caller already had in the request.
    request.clear();
    return false;
  }
  SealCubePacket(packet);
  AppendBytes(request, packet);
  packets = 1;
  return true;
}

std::span<const std::uint8_t> CProjectorQEBLCD::NthReply(std::span<const std::uint8_t> replies, std::size_t index) {
  const std::size_t at = index * cube_packet::kSize;
  // With 16-byte replies, index 2 starts at byte 32. A span of 40 bytes gives a short piece of 8,
  // which the reader's length check can refuse, and a span of 32 gives an empty one. Without this
  // test the subtraction below would wrap.
  if (at >= replies.size()) return {};
  return replies.subspan(at, std::min(cube_packet::kSize, replies.size() - at));
}

bool CProjectorQEBLCD::ReadChannelReplies(std::int32_t channelKind, std::int32_t inputNumber,
                                          const CUBE_REPLY_LIST& replies, QEB_CHANNEL_VALUES& values,
                                          QEB_CHANNEL_GROUP& group) const {
  std::int32_t cached = 0;
  if (!GetCachedInputKind(inputNumber, cached)) return false;
  // The kinds must be equal, with one exception: an input cached as the loop base also serves the
  // numbered loop kinds. The reverse does not hold.
  if (cached != channelKind && !(cached == qeb_channel::kLoopBase && qeb_channel::IsNumberedLoopKind(channelKind))) {
    return false;
  }
  auto& c = values.bytes;
  // Copies `count` payload bytes from `from` of reply `index` to c[to]; the reply must hold them.
  auto read = [&](std::size_t index, std::size_t from, std::size_t count, std::size_t to) {
    std::uint8_t payload[cube_packet::kSize] = {};
    // Asks only for the payload up to the last byte needed. For read(0, 2, 5, 4) that is 7 bytes,
    // of which payload 2 to 6 go to c[4] to c[8]. The sum from + count must not exceed the buffer.
    if (ReadReply(replies[index], std::span(payload, from + count)).Failed()) return false;
    std::copy_n(payload + from, count, c.begin() + static_cast<std::ptrdiff_t>(to));
    return true;
  };
  if (IsQebVideoKind(channelKind) || channelKind == 3 || channelKind == 4) {
    const bool rgb = channelKind == 3 || channelKind == 4;
    // The count is tested first because read indexes replies without a check of its own. A failure
    // in a later reply leaves the values partly filled, so callers must not use them after false.
    if (replies.size() != (rgb ? 3u : 2u) || !read(0, 2, 5, 4) || !read(1, 2, 4, 0)) return false;
    if (rgb && !read(2, 1, 2, 9)) return false;
    group = channelKind == 3 ? QEB_CHANNEL_GROUP::kYcrcb
            : channelKind == 4 ? QEB_CHANNEL_GROUP::kArgb
                               : QEB_CHANNEL_GROUP::kVideo;
    return true;
  }
  if (channelKind == 6 || channelKind == 8) {
    // The group is set before the reply is checked, so it means something only when the result is
    // true.
    group = QEB_CHANNEL_GROUP::kLoop;
    return replies.size() == 1 && read(0, 2, 3, 0);
  }
  if (channelKind != qeb_channel::kHdmi || replies.size() != 2 || !read(0, 2, 3, 0)) return false;
  // The status words are 12 bytes, but a 16-byte reply holds only 10 payload bytes: the reply must be whole,
  // and the words take what is there, the missing bytes 0.
  std::uint8_t status[cube_packet::kSize - serial_reply::kPayloadOffset] = {};
  if (ReadReply(replies[1], status).Failed()) return false;
  const CUBE_BYTES& second = replies[1];
  std::copy(std::begin(status), std::end(status), values.statusWords.begin());
  // Covers words 10 and 11, at reply bytes 16 and 17. They are filled only if the reply is longer
  // than 16 bytes.
  for (std::size_t i = std::size(status); i < values.statusWords.size(); ++i) {
    const std::size_t at = serial_reply::kPayloadOffset + i;
    if (at < second.size()) values.statusWords[i] = second[at];
  }
  group = QEB_CHANNEL_GROUP::kHdmi;
  return true;
}

bool CProjectorQEBLCD::GetChannelPropertyXml(std::int32_t channelKind, std::int32_t inputNumber,
                                             const CUBE_REPLY_LIST& replies, const CUBE_KEY_REPLY_MAP&,
                                             std::string& xml) {
  QEB_CHANNEL_VALUES values;
  QEB_CHANNEL_GROUP group{};
  const IQebChannelWriters* writers = Host().QebChannelWriters();
  // The writers are checked before the replies are read, and the text is not touched unless both
  // steps succeed.
  if (writers == nullptr || !ReadChannelReplies(channelKind, inputNumber, replies, values, group)) return false;
  return writers->WriteChannelPropertyXml(group, values, xml);
}

// Reads the replies exactly as GetChannelPropertyXml does and differs only in the writer it calls,
// so a change to ReadChannelReplies affects both outputs.
bool CProjectorQEBLCD::GetChannelParamValues(std::int32_t channelKind, std::int32_t inputNumber,
                                             const CUBE_REPLY_LIST& replies, CUBE_TEXT_PAIR_LIST& list) {
  QEB_CHANNEL_VALUES values;
  QEB_CHANNEL_GROUP group{};
  const IQebChannelWriters* writers = Host().QebChannelWriters();
  if (writers == nullptr || !ReadChannelReplies(channelKind, inputNumber, replies, values, group)) return false;
  return writers->WriteChannelParamValues(group, values, list);
}
