/*
 * Turns parameter records and key/value lists into request packets for one input, named by window
 * and channel. Each load builder branches on the board generation where it takes one: generation 0
 * fills packets at fixed positions, the others collect only the needed fields in a FLAGGED_DATA,
 * whose bytes and flag word are then cut into packets by AppendZuk3FlaggedBlock. Sets go another
 * way: the first key picks the command, and the ordinary keys are looked up in a constant table
 * that says how to fill the value bytes. The load and set builders append to the caller's request,
 * while the query and service builders return or overwrite their result. Nothing here keeps state
 * between calls.
 */
#include "unitproto/zuk3_channel_frames.h"

#include <string_view>
#include <vector>

#include "core/string_utils.h"
#include "unitproto/channel_param_keys.h"
#include "unitproto/zuk3_channel_lists.h"

namespace {

namespace ck = channel_key;
namespace zf = zuk3_channel_frame;
namespace zc = zuk3_channel;

// Keeps the low eight bits, so a window or channel outside 0..255 wraps: -1 becomes 0xFF and 256
// becomes 0.
std::uint8_t FrameLow(std::int32_t value) { return static_cast<std::uint8_t>(value); }

// params[k] lands in packet byte 6 + k, so the params indices used below are six less than the
// byte numbers in the header's layouts.
CUBE_PACKET ChannelFramePacket(std::uint8_t command, std::uint8_t index, const CUBE_PACKET_PARAMS& params) {
  return BuildCubePacket(zf::kTarget, zf::kAddress, command, index, params);
}

// The data bytes and flags of a flagged block.
class FLAGGED_DATA {
 public:
  // Zero counts as "not sent" for signed fields: neither flag nor bytes are written unless always
  // is true.
  void Signed(std::uint8_t bit, std::int16_t value, bool always = false) {
    if (!always && value == 0) return;
    const auto pair = Zuk3SignedPair(value);
    Put(bit, {pair[0], pair[1]});
  }
  // The unsent marker comes from the caller because zero may be a real value for an unsigned
  // field. The high byte goes first: 300 (0x012C) is stored as 01 2C.
  void Pair(std::uint8_t bit, std::uint16_t value, std::uint16_t unsent, bool always = false) {
    if (!always && value == unsent) return;
    Put(bit, {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
  }
  void Byte(std::uint8_t bit, std::uint8_t value, std::uint8_t unsent, bool always = false) {
    if (!always && value == unsent) return;
    Put(bit, {value});
  }
  // Bytes are packed in call order with no gap for a skipped field, so the flags alone tell which
  // field a byte belongs to. Callers therefore add fields in ascending bit order. An empty list
  // sets the flag without adding data. The bit must be 0..15, since a higher one is lost in the
  // 16-bit cast.
  void Put(std::uint8_t bit, std::initializer_list<std::uint8_t> bytes) {
    flags_ = static_cast<std::uint16_t>(flags_ | (1u << bit));
    data_.insert(data_.end(), bytes);
  }
  // Takes bits 0..3 in the order lsp, fsp, lwd, fwd, so it has to run before any other field is
  // added.
  void Offsets(const ZUK3_OFFSETS& offsets) {
    Signed(0, offsets.lsp);
    Signed(1, offsets.fsp);
    Signed(2, offsets.lwd);
    Signed(3, offsets.fwd);
  }
  std::uint8_t Append(std::int32_t window, std::int32_t channel, CUBE_BYTES& request) const {
    return AppendZuk3FlaggedBlock(data_, flags_, window, channel, request);
  }

 private:
  // Field bytes in the order they were added, not yet split into packets.
  std::vector<std::uint8_t> data_;
  // Bit n is set once field n has been added, even if that field brought no bytes.
  std::uint16_t flags_ = 0;
};

// Uses bits 0..12 and leaves 13 and up to the caller, which must add its own fields afterwards.
// With every field present this gives 24 data bytes: five signed pairs, six unsigned pairs and two
// single bytes.
void FlagColourFields(FLAGGED_DATA& data, const ZUK3_OFFSETS& offsets, const ZUK3_COLOUR_FIELDS& colour) {
  data.Offsets(offsets);
  data.Signed(4, colour.tpOffsetPerline);
  data.Pair(5, colour.offset1, zc::kNotSentOffset);
  data.Pair(6, colour.offset2, zc::kNotSentOffset);
  data.Pair(7, colour.offset3, zc::kNotSentOffset);
  data.Pair(8, colour.gain1, zc::kNotSentGain);
  data.Pair(9, colour.gain2, zc::kNotSentGain);
  data.Pair(10, colour.gain3, zc::kNotSentGain);
  data.Byte(11, colour.samplingClkPhase, zc::kNotSentClockPhase);
  data.Byte(12, colour.pumpCurrent, 0);
}

// The fixed layouts, as the bytes after the packet index of each packet (p1..p9).
using FIXED_PACKETS = std::vector<CUBE_PACKET_PARAMS>;

// Needs at least one packet, and overwrites params 1..3 of the first with the count, window and
// channel, so layouts must leave those places free. Param 0 stays as the layout set it; the zero
// there tells a load from a query, which has 1 and shares the command.
std::uint8_t AppendFixedPackets(FIXED_PACKETS packets, std::uint8_t window, std::uint8_t channel, CUBE_BYTES& request) {
  packets[0][1] = static_cast<std::uint8_t>(packets.size());
  packets[0][2] = window;
  packets[0][3] = channel;
  for (std::size_t i = 0; i < packets.size(); ++i) {
    AppendBytes(request, ChannelFramePacket(zf::kLoad, static_cast<std::uint8_t>(i), packets[i]));
  }
  return static_cast<std::uint8_t>(packets.size());
}

// Packet 0 and the first bytes of packet 1: the four offsets as signed pairs.
FIXED_PACKETS FixedOffsetPackets(const ZUK3_OFFSETS& offsets, std::size_t count) {
  // The count must be at least 2, because the offsets take eight bytes and packet 0 has room for
  // only five of them after its four header params. That splits lwd: its high byte ends packet 0
  // and its low byte opens packet 1. Packets beyond these start zeroed.
  const auto lsp = Zuk3SignedPair(offsets.lsp);
  const auto fsp = Zuk3SignedPair(offsets.fsp);
  const auto lwd = Zuk3SignedPair(offsets.lwd);
  const auto fwd = Zuk3SignedPair(offsets.fwd);
  FIXED_PACKETS packets(count);
  packets[0] = {0, 0, 0, 0, lsp[0], lsp[1], fsp[0], fsp[1], lwd[0]};
  packets[1][0] = lwd[1];
  packets[1][1] = fwd[0];
  packets[1][2] = fwd[1];
  return packets;
}

// Bit 0 of gain becomes the top bit and bits 14..8 of the manual value fill the rest; other gain
// bits are dropped. Gain 1 with value 300 (0x012C) gives 0x81, and the caller adds the low byte
// 0x2C.
std::uint8_t GainHighByte(std::uint8_t gain, std::uint16_t manualGainValue) {
  return static_cast<std::uint8_t>(((gain & 1u) << 7) | ((manualGainValue >> 8) & 0x7F));
}

// YCrCb and analogue RGB, generation 0. Bytes that carry no field repeat the previous packet's bytes there.
std::uint8_t AppendFixedColourLoad(const ZUK3_OFFSETS& offsets, const ZUK3_COLOUR_FIELDS& colour, std::uint8_t window,
                                   std::uint8_t channel, CUBE_BYTES& request) {
  // The packets must be filled in ascending order, since each of p[2], p[3] and p[4] copies bytes
  // from the one before it.
  FIXED_PACKETS p = FixedOffsetPackets(offsets, 5);
  const auto tp = Zuk3SignedPair(colour.tpOffsetPerline);
  auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
  auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v); };
  p[1][3] = tp[0];
  p[1][4] = tp[1];
  // Four repeated bytes leave room for five new ones, so offset3 is split: its high byte closes
  // this packet and its low byte opens p[3].
  p[2] = {p[1][0],
          p[1][1],
          p[1][2],
          p[1][3],
          hi(colour.offset1),
          lo(colour.offset1),
          hi(colour.offset2),
          lo(colour.offset2),
          hi(colour.offset3)};
  p[3] = {lo(colour.offset3), hi(colour.gain1), lo(colour.gain1), hi(colour.gain2), lo(colour.gain2),
          hi(colour.gain3),   lo(colour.gain3), p[2][7],          p[2][8]};
  // Only params 2 and 3 are new here; the first two repeat the low byte of offset3 and the high
  // byte of gain1.
  p[4] = {p[3][0], p[3][1], colour.samplingClkPhase, colour.pumpCurrent, 0, 0, 0, 0, 0};
  return AppendFixedPackets(std::move(p), window, channel, request);
}

// How a set packet's writer fills bytes 9..11 (params 3..5) for its key.
enum class SET_WRITE : std::uint8_t {
  kSignedPair,  // selector, signed pair
  kPair,        // selector, pair; the colour fields take the second selector on generation 0 boards
  kCode,        // selector, 0, the word's code (an unknown word leaves byte 11)
  kGain,        // selector; "AutoGain" clears byte 10, another word leaves it
  kManualGain,  // selector, pair with bit 7 of the high byte set
  kColorSpace,  // window 0 only: channel 2 selector 13 (YCrCb words), channel 3 selector 4 (HDMI words)
  kMode3D,      // window 0 channels 5, 7: selector 8; window 3 channel 2: 10; else byte 9 kept; 0, code
};
struct SET_WRITER_ROW {
  std::string_view key;
  SET_WRITE write;
  // Stays 0 for the colour space and 3D rows, whose selector ApplySetWriter works out from the
  // window and channel.
  std::uint8_t selector = 0;
  std::uint8_t olderSelector = 0;  // kPair on generation 0 boards, when not 0
  // Read only for kCode rows; the colour space writer names its own vocabulary for each input.
  CHANNEL_VOCABULARY vocabulary = CHANNEL_VOCABULARY::kDecoloration;
};

// The 29 keys a set packet takes; one read-only table for every thread.
constexpr SET_WRITER_ROW kSetWriters[] = {
    {ck::kLspOffset, SET_WRITE::kSignedPair, 0},
    {ck::kFspOffset, SET_WRITE::kSignedPair, 1},
    {ck::kLwdOffset, SET_WRITE::kSignedPair, 2},
    {ck::kFwdOffset, SET_WRITE::kSignedPair, 3},
    {ck::kTPOffsetPerline, SET_WRITE::kSignedPair, 4},
    {ck::kLuminance, SET_WRITE::kPair, 4},
    {ck::kContrast, SET_WRITE::kPair, 5},
    {ck::kAcutance, SET_WRITE::kPair, 6},
    {ck::kSaturation, SET_WRITE::kPair, 7},
    {ck::kChrominance, SET_WRITE::kPair, 8},
    {ck::kZ3Decoloration, SET_WRITE::kCode, 9, 0, CHANNEL_VOCABULARY::kDecoloration},
    {ck::kGain, SET_WRITE::kGain, 10},
    {ck::kManualGainValue, SET_WRITE::kManualGain, 10},
    {ck::kCrOffset, SET_WRITE::kPair, 5, 9},
    {ck::kROffset, SET_WRITE::kPair, 5, 9},
    {ck::kYOffset, SET_WRITE::kPair, 6, 10},
    {ck::kGOffset, SET_WRITE::kPair, 6, 10},
    {ck::kCbOffset, SET_WRITE::kPair, 7, 11},
    {ck::kBOffset, SET_WRITE::kPair, 7, 11},
    {ck::kCrGain, SET_WRITE::kPair, 8, 12},
    {ck::kRGain, SET_WRITE::kPair, 8, 12},
    {ck::kYGain, SET_WRITE::kPair, 9, 13},
    {ck::kGGain, SET_WRITE::kPair, 9, 13},
    {ck::kCbGain, SET_WRITE::kPair, 10, 14},
    {ck::kBGain, SET_WRITE::kPair, 10, 14},
    {ck::kSamplingClkPhase, SET_WRITE::kPair, 11, 19},
    {ck::kPumpCurrent, SET_WRITE::kPair, 12, 20},
    {ck::kZ3ColorSpace, SET_WRITE::kColorSpace},
    {ck::kZ3Mode3D, SET_WRITE::kMode3D},
};

// Params 3..5 are packet bytes 9..11, the single value slot of a set packet.
void WriteSetPair(CUBE_PACKET_PARAMS& p, std::uint8_t selector, std::uint16_t value) {
  p[3] = selector;
  p[4] = static_cast<std::uint8_t>(value >> 8);
  p[5] = static_cast<std::uint8_t>(value);
}

// The selector and the zero are written even when the word is unknown; param 5 then keeps what an
// earlier entry left there, or zero.
void WriteSetCode(CUBE_PACKET_PARAMS& p, std::uint8_t selector, CHANNEL_VOCABULARY vocabulary, std::string_view word) {
  p[3] = selector;
  p[4] = 0;
  if (const auto code = ChannelValueCode(vocabulary, word)) p[5] = *code;
}

// Touches nothing but params 3..5. All entries of a list share those three bytes, so a later entry
// overwrites an earlier one, except where its writer deliberately leaves a byte alone.
void ApplySetWriter(const SET_WRITER_ROW& row, std::string_view value, std::int32_t generation, std::int32_t window,
                    std::int32_t channel, CUBE_PACKET_PARAMS& p) {
  // Parsed for every row, but used only by the numeric cases. The cast keeps the low 16 bits, so
  // -5 becomes 0xFFFB, and the signed case casts it back to -5 before encoding it as 80 05.
  const auto number = static_cast<std::uint16_t>(ParseLeadingInt(value));
  switch (row.write) {
    case SET_WRITE::kSignedPair: {
      const auto pair = Zuk3SignedPair(static_cast<std::int16_t>(number));
      p[3] = row.selector;
      p[4] = pair[0];
      p[5] = pair[1];
      break;
    }
    case SET_WRITE::kPair:
      // An olderSelector of 0 means the key has the same selector on every generation. For
      // example, kCrOffset uses 9 on generation 0 and 5 elsewhere, while kLuminance uses 4 on
      // both.
      WriteSetPair(p, generation == 0 && row.olderSelector != 0 ? row.olderSelector : row.selector, number);
      break;
    case SET_WRITE::kCode:
      WriteSetCode(p, row.selector, row.vocabulary, value);
      break;
    case SET_WRITE::kGain:
      p[3] = row.selector;
      // Clears the byte whose top bit kManualGain sets. Param 5 is not touched, so the low byte of
      // a manual value given earlier in the list remains.
      if (value == ck::kAutoGain) p[4] = 0;
      break;
    case SET_WRITE::kManualGain:
      WriteSetPair(p, row.selector, number);
      // WriteSetPair has to run first, as it would overwrite the marker bit. 300 ends up as 81 2C.
      p[4] = static_cast<std::uint8_t>(p[4] | 0x80);
      break;
    case SET_WRITE::kColorSpace:
      // For an input other than these two the entry is still accepted, but it leaves the packet as
      // it was.
      if (window == 0 && channel == 2) WriteSetCode(p, 13, CHANNEL_VOCABULARY::kYcrcbColorSpace, value);
      if (window == 0 && channel == 3) WriteSetCode(p, 4, CHANNEL_VOCABULARY::kHdmiColorSpace, value);
      break;
    case SET_WRITE::kMode3D:
      // Only the selector depends on the input; the zero and the mode code below are written for
      // every window and channel.
      if (window == 0 && (channel == 5 || channel == 7)) p[3] = 8;
      if (window == 3 && channel == 2) p[3] = 10;
      p[4] = 0;
      p[5] = EncodeMode3D(value);
      break;
  }
}

// Returns a pointer into the constant table, so it stays valid for the whole run. Null makes
// AppendZuk3ChannelSet refuse the whole list.
const SET_WRITER_ROW* FindSetWriter(std::string_view key) {
  for (const SET_WRITER_ROW& row : kSetWriters) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

bool IsImageOptimizeKey(std::string_view key) {
  return key == ck::kImageOptimizeDarkValue || key == ck::kImageOptimizeDefrogging || key == ck::kImageOptimizeSharpen;
}

// Gathers mode and level from separate entries into one packet: the enhancement word gives the
// mode, an optimize key the level. Other keys are skipped, and a level that is not given is sent
// as 0. An unknown word returns false before the packet is assigned.
bool BuildImageSet(const CUBE_TEXT_PAIR_LIST& params, std::int32_t window, std::int32_t channel, CUBE_PACKET& packet) {
  std::uint8_t mode = 0;
  std::uint8_t level = 0;
  for (const auto& [key, value] : params) {
    if (key == ck::kImageEnhance) {
      const auto code = ChannelValueCode(CHANNEL_VOCABULARY::kImageEnhance, value);
      if (!code) return false;
      mode = *code;
    } else if (IsImageOptimizeKey(key)) {
      level = static_cast<std::uint8_t>(ParseLeadingInt(value));
      // A lone optimize entry has no enhancement word beside it, so its key supplies the mode:
      // dark value 1, defrogging 2, sharpen 3. In a longer list the mode is left to the
      // enhancement entry.
      if (params.size() == 1) {
        mode = key == ck::kImageOptimizeDarkValue ? 1 : key == ck::kImageOptimizeDefrogging ? 2 : 3;
      }
    }
  }
  packet = ChannelFramePacket(zf::kImageEnhance, 0, {1, FrameLow(window), FrameLow(channel), mode, level});
  return true;
}

}  // namespace

// Sign and magnitude, not two's complement: 300 gives 01 2C and -300 gives 81 2C. Fifteen
// magnitude bits hold -32767..32767.
std::array<std::uint8_t, 2> Zuk3SignedPair(std::int16_t value) {
  // Widened to 32 bits before negating, because the negative of -32768 does not fit in 16 bits.
  const std::uint32_t magnitude =
      value < 0 ? static_cast<std::uint32_t>(-static_cast<std::int32_t>(value)) : static_cast<std::uint32_t>(value);
  const std::uint8_t sign = value < 0 ? 0x80 : 0;
  return {static_cast<std::uint8_t>(sign | ((magnitude >> 8) & 0x7F)), static_cast<std::uint8_t>(magnitude)};
}

// Inverse of Zuk3SignedPair: 81 2C gives -(0x012C) = -300. A set sign bit with zero magnitude
// reads as plain 0.
std::int16_t Zuk3ReadSignedPair(std::uint8_t high, std::uint8_t low) {
  const std::int32_t magnitude = ((high & 0x7F) << 8) | low;
  return static_cast<std::int16_t>((high & 0x80) != 0 ? -magnitude : magnitude);
}

// Shares its command with the loads; the leading 1, where a load has 0, makes it a query.
CUBE_PACKET BuildZuk3ChannelQuery(std::int32_t window, std::int32_t channel) {
  return ChannelFramePacket(zf::kLoad, 0, {1, FrameLow(window), FrameLow(channel)});
}

// Packet 0 always goes out, even with no data, because it carries the count, the address of the
// input and the flags. The return value is the same count that is written into that packet.
std::uint8_t AppendZuk3FlaggedBlock(std::span<const std::uint8_t> data, std::uint16_t flags, std::int32_t window,
                                    std::int32_t channel, CUBE_BYTES& request) {
  // Compared before subtracting, since the sizes are unsigned and fewer than three bytes would
  // wrap to a huge number.
  const std::size_t rest = data.size() > zf::kFlaggedFirstData ? data.size() - zf::kFlaggedFirstData : 0;
  // Rounds the remainder up to whole packets: 3 bytes give 1 + 8/9 = 1, 4 give 1 + 9/9 = 2, 12
  // give 1 + 17/9 = 2 and 13 give 1 + 18/9 = 3.
  const auto count = static_cast<std::uint8_t>(1 + (rest + zf::kFlaggedNextData - 1) / zf::kFlaggedNextData);
  // Reading past the end yields zero, which pads the last packet and lets packet 0 ask for three
  // bytes when fewer exist.
  auto at = [&](std::size_t i) -> std::uint8_t { return i < data.size() ? data[i] : 0; };
  AppendBytes(request,
              ChannelFramePacket(zf::kLoad, 0,
                                 {0, count, FrameLow(window), FrameLow(channel), static_cast<std::uint8_t>(flags >> 8),
                                  static_cast<std::uint8_t>(flags), at(0), at(1), at(2)}));
  for (std::uint8_t i = 1; i < count; ++i) {
    CUBE_PACKET_PARAMS params{};
    // Packet 1 starts at data byte 3 and packet 2 at byte 12.
    const std::size_t from = zf::kFlaggedFirstData + (i - 1) * zf::kFlaggedNextData;
    for (std::size_t k = 0; k < params.size(); ++k) params[k] = at(from + k);
    AppendBytes(request, ChannelFramePacket(zf::kLoad, i, params));
  }
  return count;
}

// The two forms do not carry the same fields: format goes out only in the fixed layout,
// decoloration and sigIndex only in the flagged one.
std::uint8_t AppendZuk3VideoLoad(const ZUK3_VIDEO_PARAM& r, std::int32_t generation, std::int32_t window,
                                 std::int32_t channel, CUBE_BYTES& request) {
  if (generation == 0) {
    FIXED_PACKETS p = FixedOffsetPackets(r.offsets, 3);
    // The whole packet is assigned at once, so the three offset bytes already placed by
    // FixedOffsetPackets are listed again to keep them.
    p[1] = {p[1][0], p[1][1], p[1][2], r.luminance, r.contrast, r.acutance, r.saturation, r.chrominance, r.format};
    p[2][0] = GainHighByte(r.gain, r.manualGainValue);
    p[2][1] = static_cast<std::uint8_t>(r.manualGainValue);
    return AppendFixedPackets(std::move(p), FrameLow(window), FrameLow(channel), request);
  }
  FLAGGED_DATA data;
  data.Offsets(r.offsets);
  data.Byte(4, r.luminance, zc::kNotSentLevel);
  data.Byte(5, r.contrast, zc::kNotSentLevel);
  data.Byte(6, r.acutance, 0);
  data.Byte(7, r.saturation, zc::kNotSentLevel);
  data.Byte(8, r.chrominance, 0);
  data.Byte(9, r.decoloration, 0);
  // The gain field has three forms. A non-zero manual value sends two bytes with the gain bit on
  // top; a zero value with gain set raises flag 10 with no bytes; both zero send nothing. In the
  // second form the byte for flag 11 directly follows the earlier fields.
  if (r.manualGainValue != 0) {
    data.Put(10, {GainHighByte(r.gain, r.manualGainValue), static_cast<std::uint8_t>(r.manualGainValue)});
  } else if (r.gain != 0) {
    data.Put(10, {});
  }
  data.Byte(11, r.sigIndex, 0, true);
  return data.Append(window, channel, request);
}

std::uint8_t AppendZuk3YcrcbLoad(const ZUK3_YCRCB_PARAM& r, std::int32_t generation, std::int32_t window,
                                 std::int32_t channel, CUBE_BYTES& request) {
  // The fixed form always addresses channel 2 and ignores the channel argument, though the window
  // is still the caller's.
  if (generation == 0) return AppendFixedColourLoad(r.offsets, r.colour, FrameLow(window), 2, request);
  FLAGGED_DATA data;
  FlagColourFields(data, r.offsets, r.colour);
  data.Byte(13, r.colorSpace, zc::kNotSentColorSpace);
  // The signal index has no not-sent value, so it goes out even when 0. Its bit depends on the
  // group: 14 here, 13 for analogue RGB, 11 for video.
  data.Byte(14, r.sigIndex, 0, true);
  return data.Append(window, channel, request);
}

std::uint8_t AppendZuk3ArgbLoad(const ZUK3_ARGB_PARAM& r, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request) {
  // Both window and channel arguments are ignored on generation 0, where the load is addressed to
  // window 3, channel 1.
  if (generation == 0) return AppendFixedColourLoad(r.offsets, r.colour, 3, 1, request);
  FLAGGED_DATA data;
  FlagColourFields(data, r.offsets, r.colour);
  data.Byte(13, r.sigIndex, 0, true);
  data.Pair(14, r.lDeSpAbs, 0, true);
  data.Pair(15, r.fDeSpAbs, 0, true);
  return data.Append(window, channel, request);
}

namespace {
// Digital RGB and HDMI, generation 0: the offsets alone, in two packets.
std::uint8_t AppendFixedOffsetsLoad(const ZUK3_OFFSETS& offsets, std::uint8_t window, std::uint8_t channel,
                                    CUBE_BYTES& request) {
  return AppendFixedPackets(FixedOffsetPackets(offsets, 2), window, channel, request);
}
}  // namespace

std::uint8_t AppendZuk3DrgbLoad(const ZUK3_DRGB_PARAM& r, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request) {
  // Of the record only the offsets are sent here, addressed to window 3, channel 0 whatever the
  // arguments say.
  if (generation == 0) return AppendFixedOffsetsLoad(r.offsets, 3, 0, request);
  FLAGGED_DATA data;
  data.Offsets(r.offsets);
  // These six pairs are always sent, so the block holds at least 12 data bytes. With all offsets
  // zero that fits two packets; on channel 2 the 3D mode makes it 13 bytes and so three packets.
  data.Pair(4, r.lPixels, 0, true);
  data.Pair(5, r.fPixels, 0, true);
  data.Pair(6, r.lDeSpAbs, 0, true);
  data.Pair(7, r.fDeSpAbs, 0, true);
  data.Pair(8, r.lTpAbsVal, 0, true);
  data.Pair(9, r.fTpAbsVal, 0, true);
  if (channel == 2) data.Byte(10, r.mode3D, 0, true);
  return data.Append(window, channel, request);
}

std::uint8_t AppendZuk3HdmiLoad(const ZUK3_HDMI_PARAM& r, std::int32_t generation, std::int32_t window,
                                std::int32_t channel, CUBE_BYTES& request) {
  // Addressed to window 0, channel 3 regardless of the arguments; colour space, signal index and
  // 3D mode are not sent.
  if (generation == 0) return AppendFixedOffsetsLoad(r.offsets, 0, 3, request);
  FLAGGED_DATA data;
  data.Offsets(r.offsets);
  data.Byte(4, r.colorSpace, zc::kNotSentColorSpace);
  data.Byte(5, r.sigIndex, 0, true);
  // Bits 6 and 7 are left clear, and the 3D mode is added for channel 5 alone.
  if (channel == 5) data.Byte(8, r.mode3D, 0, true);
  return data.Append(window, channel, request);
}

std::uint8_t AppendZuk3SdiLoad(const ZUK3_SDI_PARAM& r, std::int32_t window, std::int32_t channel,
                               CUBE_BYTES& request) {
  FLAGGED_DATA data;
  data.Offsets(r.offsets);
  // Bit 4, the colour space in the HDMI load, stays clear, so the signal index and 3D mode keep
  // the same bits in both groups.
  data.Byte(5, r.sigIndex, 0, true);
  if (channel == 7) data.Byte(8, r.mode3D, 0, true);
  return data.Append(window, channel, request);
}

// All four values are written whichever selector is chosen, in an order different from that of the
// packet loads. The payload is replaced, not extended, and left alone on false.
bool BuildZuk3ServiceLoad(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channel, CUBE_BYTES& payload) {
  ZUK3_OFFSETS_PARAM record;
  ParseOffsetChannelParams(params, record);
  if (record.presentMask == 0) return false;
  std::uint8_t selector = zf::kAllOffsetsSelector;
  // Four offsets give the all-offsets selector; otherwise the lowest set bit is used, so a mask of
  // 0x06 gives 1. The loop ends because an empty mask has already been refused.
  if (record.presentMask != 0x0F) {
    selector = 0;
    while ((record.presentMask & (1u << selector)) == 0) ++selector;
  }
  payload = {FrameLow(channel), selector};
  for (const std::int16_t value : {record.offsets.fsp, record.offsets.fwd, record.offsets.lsp, record.offsets.lwd}) {
    // Plain two's complement with the low byte first, unlike the signed pair: -300 is 0xFED4 and
    // goes out as D4 FE.
    const auto bits = static_cast<std::uint16_t>(value);
    payload.push_back(static_cast<std::uint8_t>(bits));
    payload.push_back(static_cast<std::uint8_t>(bits >> 8));
  }
  return true;
}

// The packet is built completely before the single append at the end, which is why every failure
// leaves the request as it was.
bool AppendZuk3ChannelSet(const CUBE_TEXT_PAIR_LIST& params, std::int32_t generation, std::int32_t window,
                          std::int32_t channel, CUBE_BYTES& request) {
  if (params.empty()) return false;
  const std::string& first = params.front().first;
  CUBE_PACKET packet{};
  // White balance and odd/even look at the first entry only; later entries are ignored.
  if (first == ck::kAutoWhiteBalance) {
    packet = ChannelFramePacket(zf::kAutoWhiteBalance, 0, {FrameLow(window), FrameLow(channel)});
  } else if (first == ck::kImageEnhance || IsImageOptimizeKey(first)) {
    if (!BuildImageSet(params, window, channel, packet)) return false;
  } else if (first == ck::kOddEvenSwitch) {
    packet = ChannelFramePacket(zf::kOddEven, 0,
                                {1, FrameLow(window), FrameLow(channel), EncodeOddEvenSwitch(params.front().second)});
  } else {
    // One parameter block serves the whole list, so several entries still make one packet,
    // normally holding the last entry's selector and value.
    CUBE_PACKET_PARAMS p{0, FrameLow(window), FrameLow(channel)};
    for (const auto& [key, value] : params) {
      const SET_WRITER_ROW* writer = FindSetWriter(key);
      // One key without a writer rejects the list, even after earlier entries were applied, since
      // those changed only the local block.
      if (writer == nullptr) return false;
      ApplySetWriter(*writer, value, generation, window, channel, p);
    }
    packet = ChannelFramePacket(zf::kSet, 0, p);
  }
  AppendBytes(request, packet);
  return true;
}

bool BuildZuk3KeyQuery(const std::string& key, const std::string& procBoardType, std::int32_t window,
                       std::int32_t channel, CUBE_PACKET& packet) {
  std::uint8_t command = 0;
  if (key == ck::kImageEnhance) {
    const bool board = procBoardType == "GH60BOZ09" || procBoardType == "GH60PA09II" || procBoardType == "GH60PA09";
    // Window 0 channels 5 and 7 are left out here; they are the two inputs the odd/even query
    // accepts.
    const bool input = (window == 0 && ((channel >= 0 && channel <= 4) || channel == 6)) ||
                       (window == 3 && (channel == 0 || channel == 3));
    if (!board || !input) return false;
    command = zf::kImageEnhance;
  } else if (key == ck::kOddEvenSwitch) {
    if (procBoardType != "GH60BOZ09" || window != 0 || (channel != 5 && channel != 7)) return false;
    command = zf::kOddEven;
  } else {
    return false;
  }
  // For these two commands a leading 0 asks and a leading 1 sets, the reverse of the channel query
  // and load.
  packet = ChannelFramePacket(command, 0, {0, FrameLow(window), FrameLow(channel)});
  return true;
}
