#pragma once
// The channel-parameter frames of a third-generation unit: queries, loads and sets of one input's parameters
// as 16-byte unit packets (target 8, address 0; sent with message code 0x6c00), the service load of a service
// input, and the readers of the reply block (consecutive 16-byte reply packets, packet k at bytes 16k..16k+15).
//
// Value encodings inside the packets:
//   signed pair: byte 0 bit 7 = sign (1 negative), bits 6..0 = magnitude bits 14..8; byte 1 = magnitude 7..0
//   pair: unsigned 16 bits, high byte first
//
// Query (one packet): 4 cmd 16 | 5 0 | 6 1 | 7 window | 8 channel
// Flagged load (boards of generation 1..5; n data bytes, count = 1 for n <= 3, else 1 + ceil((n - 3) / 9)):
//   packet 0: 4 cmd 16 | 5 0 | 6 0 | 7 count | 8 window | 9 channel | 10 flags 15..8 | 11 flags 7..0 | 12..14 data
//   packet i: 4 cmd 16 | 5 i | 6..14 the next nine data bytes, zero after the last
//   A field is sent, and its flag set, only when it differs from its not-sent value (zuk3_channel_records.h),
//   except the fields sent always.
// Fixed load (generation 0): 3 (video), 5 (YCrCb, analogue RGB) or 2 (digital RGB, HDMI) packets of command
//   16, byte 5 the index, packet 0 bytes 6..9 = 0, count, window, channel; the fields in a fixed order. SDI
//   inputs always take the flagged form.
// Set (one packet): 4 cmd 17 | 5 0 | 6 0 | 7 window | 8 channel | 9 selector | 10, 11 value (last entry's);
//   cmd 19 automatic white balance | 6 window | 7 channel; cmd 2 image enhancement | 6 1 | 7 window |
//   8 channel | 9 mode | 10 level; cmd 6 odd/even | 6 1 | 7 window | 8 channel | 9 0 odd, 1 even.
// Service load (message 0x7122), 10 bytes: channel | selector (100 all four, else 0..3 the first offset given)
//   | "FspOffset", "FwdOffset", "LspOffset", "LwdOffset" as signed 16-bit little-endian.
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/cube_records.h"
#include "unitproto/cube_bytes.h"
#include "unitproto/cube_packet.h"
#include "unitproto/projector_types.h"
#include "unitproto/zuk3_channel_records.h"

namespace zuk3_channel_frame {
inline constexpr std::uint8_t kTarget = 8;
inline constexpr std::uint8_t kAddress = 0;
inline constexpr std::uint8_t kLoad = 16;  // also the query
inline constexpr std::uint8_t kSet = 17;
inline constexpr std::uint8_t kAutoWhiteBalance = 19;
inline constexpr std::uint8_t kImageEnhance = 2;
inline constexpr std::uint8_t kOddEven = 6;
inline constexpr std::uint8_t kAllOffsetsSelector = 100;
inline constexpr std::size_t kServiceLoadSize = 10;
inline constexpr std::size_t kFlaggedFirstData = 3;  // data bytes in packet 0
inline constexpr std::size_t kFlaggedNextData = 9;   // data bytes in each further packet
}  // namespace zuk3_channel_frame

// The two bytes of a signed pair, and back.
std::array<std::uint8_t, 2> Zuk3SignedPair(std::int16_t value);
std::int16_t Zuk3ReadSignedPair(std::uint8_t high, std::uint8_t low);

CUBE_PACKET BuildZuk3ChannelQuery(std::int32_t window, std::int32_t channel);

// Appends the load packets of the record and answers their count. generation 0 takes the fixed layouts.
std::uint8_t AppendZuk3VideoLoad(const ZUK3_VIDEO_PARAM& record, std::int32_t generation, std::int32_t window,
                                 std::int32_t channel, CUBE_BYTES& request);
std::uint8_t AppendZuk3YcrcbLoad(const ZUK3_YCRCB_PARAM& record, std::int32_t generation, std::int32_t window,
                                 std::int32_t channel, CUBE_BYTES& request);
std::uint8_t AppendZuk3ArgbLoad(const ZUK3_ARGB_PARAM& record, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request);
std::uint8_t AppendZuk3DrgbLoad(const ZUK3_DRGB_PARAM& record, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request);
std::uint8_t AppendZuk3HdmiLoad(const ZUK3_HDMI_PARAM& record, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request);
std::uint8_t AppendZuk3SdiLoad(const ZUK3_SDI_PARAM& record, std::int32_t window, std::int32_t channel,
                               CUBE_BYTES& request);
// The packets of a flagged block; exposed for its packet arithmetic.
std::uint8_t AppendZuk3FlaggedBlock(std::span<const std::uint8_t> data, std::uint16_t flags, std::int32_t window,
                                    std::int32_t channel, CUBE_BYTES& request);

// The service load's payload; false when the list names none of the four offsets (nothing to load).
bool BuildZuk3ServiceLoad(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channel, CUBE_BYTES& payload);

// The set packet chosen by the first entry's key. False (request untouched) for an empty list, an unknown
// image-enhancement word or an entry whose key has no writer. generation: the board generation as it stands.
bool AppendZuk3ChannelSet(const CUBE_TEXT_PAIR_LIST& params, std::int32_t generation, std::int32_t window,
                          std::int32_t channel, CUBE_BYTES& request);

// The extra query of "ImageEnhance" or "OddEvenSwitch"; false for another key, or a board or input that has
// no such setting.
bool BuildZuk3KeyQuery(const std::string& key, const std::string& procBoardType, std::int32_t window,
                       std::int32_t channel, CUBE_PACKET& packet);

// Reply readers: false when the block fails the group's checks (bytes 4 and 20 are 0 or 1, exact length,
// the packet count at byte 6 at least the group's). Fields the reply does not carry read 0.
bool ReadZuk3VideoReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_VIDEO_PARAM& record);
bool ReadZuk3YcrcbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_YCRCB_PARAM& record);
bool ReadZuk3ArgbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_ARGB_PARAM& record);
bool ReadZuk3DrgbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_DRGB_PARAM& record);
bool ReadZuk3HdmiReply(std::span<const std::uint8_t> block, std::int32_t generation, std::int32_t channel,
                       ZUK3_HDMI_PARAM& record);
bool ReadZuk3SdiReply(std::span<const std::uint8_t> block, std::int32_t generation, std::int32_t channel,
                      ZUK3_SDI_PARAM& record);
// The four offsets, little-endian, from the service reply data; false for fewer than 8 bytes.
bool ReadZuk3OffsetsReply(std::span<const std::uint8_t> data, ZUK3_OFFSETS& offsets);
// The image fields from the extra replies; false (fields untouched) when no usable reply came.
bool ReadZuk3KeyReplies(const CUBE_KEY_REPLY_MAP& replies, ZUK3_IMAGE_FIELDS& image);
