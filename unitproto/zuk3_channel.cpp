// The channel-parameter operations of a third-generation unit: they choose the group of the input, and the
// frames, conversions, readers and writers of that group do the rest.
#include <string_view>

#include "unitproto/channel_property_files.h"
#include "unitproto/projector_host.h"
#include "unitproto/zuk3_channel_frames.h"
#include "unitproto/zuk3_channel_lists.h"
#include "unitproto/zuk3_projector.h"

namespace {

// This window does not use unit packets: its queries and loads have their own message codes and a
// bare payload. The operations that build requests by window test for it first.
constexpr std::int32_t kServiceWindow = 10;

void SetChannelCode(std::uint16_t& messageCode, ZUK3_MESSAGE code) { messageCode = static_cast<std::uint16_t>(code); }

// The reply block: the replies one after the other.
CUBE_BYTES ChannelReplyBlock(const CUBE_REPLY_LIST& replies) {
  // The group readers take one block, so the replies are joined in list order without separators;
  // a changed order would shift the bytes they read.
  CUBE_BYTES block;
  for (const CUBE_BYTES& reply : replies) AppendBytes(block, reply);
  return block;
}

// Converts the list into a fresh record of the group and appends its load; 0 packets when the list does not
// convert.
std::uint8_t AppendChannelLoad(ZUK3_CHANNEL_GROUP group, const CUBE_TEXT_PAIR_LIST& params, std::int32_t generation,
                               std::int32_t window, std::int32_t channel, CUBE_BYTES& request) {
  // In each case the conversion runs before the append, so a list that does not convert leaves the
  // request untouched. The record starts from the group's Unsent value, and the conversion writes
  // over it.
  switch (group) {
    case ZUK3_CHANNEL_GROUP::kVideo: {
      ZUK3_VIDEO_PARAM record = Zuk3UnsentVideo();
      return ParseVideoChannelParams(params, record) ? AppendZuk3VideoLoad(record, generation, window, channel, request)
                                                     : 0;
    }
    case ZUK3_CHANNEL_GROUP::kYcrcb: {
      ZUK3_YCRCB_PARAM record = Zuk3UnsentYcrcb();
      return ParseYcrcbChannelParams(params, record) ? AppendZuk3YcrcbLoad(record, generation, window, channel, request)
                                                     : 0;
    }
    case ZUK3_CHANNEL_GROUP::kArgb: {
      ZUK3_ARGB_PARAM record = Zuk3UnsentArgb();
      return ParseArgbChannelParams(params, record) ? AppendZuk3ArgbLoad(record, generation, window, channel, request)
                                                    : 0;
    }
    case ZUK3_CHANNEL_GROUP::kDrgb: {
      ZUK3_DRGB_PARAM record = Zuk3UnsentDrgb();
      return ParseDrgbChannelParams(params, record) ? AppendZuk3DrgbLoad(record, generation, window, channel, request)
                                                    : 0;
    }
    case ZUK3_CHANNEL_GROUP::kHdmi: {
      ZUK3_HDMI_PARAM record = Zuk3UnsentHdmi();
      return ParseHdmiChannelParams(params, record) ? AppendZuk3HdmiLoad(record, generation, window, channel, request)
                                                    : 0;
    }
    case ZUK3_CHANNEL_GROUP::kSdi: {
      ZUK3_SDI_PARAM record = Zuk3UnsentSdi();
      // The only load here that takes no board generation.
      return ParseSdiChannelParams(params, record) ? AppendZuk3SdiLoad(record, window, channel, request) : 0;
    }
    // These groups have no load, so they end in 0 packets like a list that does not convert.
    case ZUK3_CHANNEL_GROUP::kOffsets:
    case ZUK3_CHANNEL_GROUP::kNone:
      break;
  }
  return 0;
}

}  // namespace

bool CProjectorZUK3::QueryChannelParam(std::uint16_t, std::int32_t channel, std::int32_t window, std::uint8_t& packets,
                                       CUBE_BYTES& request, std::uint16_t& messageCode) {
  if (window == kServiceWindow) {
    SetChannelCode(messageCode, ZUK3_MESSAGE::kQueryServiceChannel);
    // The whole payload is the low byte of the channel, so channel 3 is sent as the single byte
    // 03. No unit packet is built, and packets keeps the caller's value.
    request.push_back(static_cast<std::uint8_t>(channel));
    return true;
  }
  SetChannelCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  AppendBytes(request, BuildZuk3ChannelQuery(window, channel));
  packets = 1;
  return true;
}

bool CProjectorZUK3::LoadChannelParam(std::uint16_t, std::int32_t channel, std::int32_t window,
                                      const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                                      std::uint16_t& messageCode) {
  if (window == kServiceWindow) {
    CUBE_BYTES payload;
    // Built into a local payload so that a refusal leaves request and messageCode as they were;
    // both are written only after the build succeeds.
    if (params.empty() || !BuildZuk3ServiceLoad(params, channel, payload)) return false;
    SetChannelCode(messageCode, ZUK3_MESSAGE::kLoadServiceChannel);
    AppendBytes(request, payload);
    return true;
  }
  // Set before the conversion, so unlike in the service branch the code is written even when no
  // load is appended.
  SetChannelCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  // Has to precede the BoardGeneration() call in the next statement, so that the load is built for
  // the refreshed value.
  RefreshBoardGeneration();
  const std::uint8_t count =
      AppendChannelLoad(Zuk3ChannelGroup(window, channel), params, BoardGeneration(), window, channel, request);
  // A list that gives no packets leaves packets as the caller passed it, and the method still
  // returns true.
  if (count != 0) packets = count;
  return true;
}

bool CProjectorZUK3::SetChannelParam(std::uint16_t, std::int32_t channel, std::int32_t window,
                                     const CUBE_TEXT_PAIR_LIST& params, std::uint8_t& packets, CUBE_BYTES& request,
                                     std::uint16_t& messageCode) {
  // Refuses an empty list for every window, whereas LoadChannelParam refuses it only for the
  // service window.
  if (params.empty()) return false;
  if (window == kServiceWindow) {
    CUBE_BYTES payload;
    if (!BuildZuk3ServiceLoad(params, channel, payload)) return false;
    SetChannelCode(messageCode, ZUK3_MESSAGE::kLoadServiceChannel);
    AppendBytes(request, payload);
    return true;
  }
  SetChannelCode(messageCode, ZUK3_MESSAGE::kUnitPackets);
  if (!AppendZuk3ChannelSet(params, BoardGeneration(), window, channel, request)) {
    // Empties the whole request, including anything the caller had put there before, so that no
    // partly built set remains. The message code set above stays.
    request.clear();
    return false;
  }
  packets = 1;
  return true;
}

bool CProjectorZUK3::QueryChannelParamByKey(const std::string& key, std::int32_t, std::int32_t channel,
                                            std::int32_t window, std::uint8_t& packets, CUBE_BYTES& request) {
  // This method replaces the request instead of adding to it. Clearing first means that a refused
  // key returns false with an empty request and 0 packets.
  request.clear();
  packets = 0;
  CUBE_PACKET packet{};
  // The key query is chosen by the board type, not by the board generation that the loads and
  // readers use.
  if (!BuildZuk3KeyQuery(key, ProcBoardType(), window, channel, packet)) return false;
  AppendBytes(request, packet);
  packets = 1;
  return true;
}

bool CProjectorZUK3::GetChannelPropertyXml(std::int32_t channel, std::int32_t window, const CUBE_REPLY_LIST& replies,
                                           const CUBE_KEY_REPLY_MAP& extras, std::string& xml) {
  std::int32_t cached = 0;
  // The replies are interpreted by the layout of the channel's group, so they are accepted only
  // when the input kind cached for the window is this channel. With 3 cached and 5 asked for, or
  // with nothing cached, the answer is false and xml is untouched.
  if (!GetCachedInputKind(window, cached) || cached != channel) return false;
  // Comes before the generation is read, since that one value then goes to both the reader and the
  // property fill, which have to agree on it.
  RefreshBoardGeneration();
  const std::int32_t generation = BoardGeneration();
  const CUBE_BYTES block = ChannelReplyBlock(replies);
  ZUK3_IMAGE_FIELDS image;
  // The keyed replies are an optional second source: when they cannot be read, the method goes on
  // with the image fields from the main reply.
  const bool haveImage = ReadZuk3KeyReplies(extras, image);
  CHANNEL_PROPERTY_FILL fill;
  switch (Zuk3ChannelGroup(window, channel)) {
    case ZUK3_CHANNEL_GROUP::kVideo: {
      ZUK3_VIDEO_PARAM record;
      if (!ReadZuk3VideoReply(block, generation, record)) return false;
      // Must follow the reader and precede the fill: the keyed image fields replace the record's
      // as a whole, and the fill works from the result.
      if (haveImage) record.image = image;
      fill = Zuk3VideoPropertyFill(generation, record);
      break;
    }
    case ZUK3_CHANNEL_GROUP::kYcrcb: {
      ZUK3_YCRCB_PARAM record;
      if (!ReadZuk3YcrcbReply(block, generation, record)) return false;
      if (haveImage) record.image = image;
      fill = Zuk3YcrcbPropertyFill(generation, record);
      break;
    }
    // The image fields from the keyed replies are not applied to this group.
    case ZUK3_CHANNEL_GROUP::kArgb: {
      ZUK3_ARGB_PARAM record;
      if (!ReadZuk3ArgbReply(block, generation, record)) return false;
      fill = Zuk3ArgbPropertyFill(generation, record);
      break;
    }
    case ZUK3_CHANNEL_GROUP::kDrgb: {
      ZUK3_DRGB_PARAM record;
      if (!ReadZuk3DrgbReply(block, generation, record)) return false;
      if (haveImage) record.image = image;
      // The channel matters for the fill of this group but not for its reader; the HDMI and SDI
      // groups below pass it to both.
      fill = Zuk3DrgbPropertyFill(generation, channel, record);
      break;
    }
    case ZUK3_CHANNEL_GROUP::kHdmi: {
      ZUK3_HDMI_PARAM record;
      if (!ReadZuk3HdmiReply(block, generation, channel, record)) return false;
      if (haveImage) record.image = image;
      fill = Zuk3HdmiPropertyFill(generation, channel, record);
      break;
    }
    case ZUK3_CHANNEL_GROUP::kSdi: {
      ZUK3_SDI_PARAM record;
      if (!ReadZuk3SdiReply(block, generation, channel, record)) return false;
      if (haveImage) record.image = image;
      fill = Zuk3SdiPropertyFill(generation, channel, record);
      break;
    }
    // Read without the board generation, and the keyed image fields are not applied here either.
    case ZUK3_CHANNEL_GROUP::kOffsets: {
      ZUK3_OFFSETS offsets;
      if (!ReadZuk3OffsetsReply(block, offsets)) return false;
      fill = Zuk3OffsetsPropertyFill(offsets);
      break;
    }
    case ZUK3_CHANNEL_GROUP::kNone:
      // Without a group there is no fill to write, so this leaves before the document step.
      return false;
  }
  // The cases that succeed meet here, and xml is handed on only at this point, so a reply that
  // cannot be read leaves it unchanged.
  return WriteChannelPropertyDocument(Host().ChannelTemplateFolder(), fill, xml);
}

bool CProjectorZUK3::GetChannelParamValues(std::int32_t channel, std::int32_t window, const CUBE_REPLY_LIST& replies,
                                           CUBE_TEXT_PAIR_LIST& values) {
  std::int32_t cached = 0;
  // The same precondition as in GetChannelPropertyXml: the window's cached input kind has to be
  // the requested channel.
  if (!GetCachedInputKind(window, cached) || cached != channel) return false;
  RefreshBoardGeneration();
  const std::int32_t generation = BoardGeneration();
  const CUBE_BYTES block = ChannelReplyBlock(replies);
  switch (Zuk3ChannelGroup(window, channel)) {
    case ZUK3_CHANNEL_GROUP::kVideo: {
      ZUK3_VIDEO_PARAM record;
      // The && keeps the order: values is handed to the list function only after the reply has
      // been read into the record, so a failed read leaves it untouched. The other groups follow
      // the same pattern.
      return ReadZuk3VideoReply(block, generation, record) && ListVideoChannelValues(values, generation, record);
    }
    case ZUK3_CHANNEL_GROUP::kYcrcb: {
      ZUK3_YCRCB_PARAM record;
      return ReadZuk3YcrcbReply(block, generation, record) && ListYcrcbChannelValues(values, generation, record);
    }
    case ZUK3_CHANNEL_GROUP::kArgb: {
      ZUK3_ARGB_PARAM record;
      return ReadZuk3ArgbReply(block, generation, record) && ListArgbChannelValues(values, generation, record);
    }
    case ZUK3_CHANNEL_GROUP::kDrgb: {
      ZUK3_DRGB_PARAM record;
      return ReadZuk3DrgbReply(block, generation, record) && ListDrgbChannelValues(values, generation, record);
    }
    case ZUK3_CHANNEL_GROUP::kHdmi: {
      ZUK3_HDMI_PARAM record;
      return ReadZuk3HdmiReply(block, generation, channel, record) &&
             ListHdmiChannelValues(values, generation, channel, record);
    }
    case ZUK3_CHANNEL_GROUP::kSdi: {
      ZUK3_SDI_PARAM record;
      return ReadZuk3SdiReply(block, generation, channel, record) &&
             ListSdiChannelValues(values, generation, channel, record);
    }
    // Offsets have no value list here and answer false, although GetChannelPropertyXml can write
    // them as a document.
    case ZUK3_CHANNEL_GROUP::kOffsets:
    case ZUK3_CHANNEL_GROUP::kNone:
      break;
  }
  return false;
}
