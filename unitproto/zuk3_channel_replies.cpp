// The readers of a third-generation unit's channel replies (layouts in zuk3_channel_frames.h). Every block is
// checked for its exact length before any field is read, so no reader goes past the bytes received.
#include <string_view>

#include "unitproto/channel_param_keys.h"
#include "unitproto/zuk3_channel_frames.h"

namespace {

// In the calls below the exact length is 16 bytes times the minimum count: 32 for 2, 48 for 3, 64
// for 4 and 80 for 5.
constexpr std::size_t kReplyCountAt = 6;
// The same place, byte 4, in the first and second 16 bytes; the extra flag bytes 36 and 52
// continue that step.
constexpr std::size_t kReplyStatusAt[] = {4, 20};

bool IsReplyFlag(std::uint8_t value) { return value == 0 || value == 1; }

// Exact length, status bytes 4 and 20 (and the extra ones given) 0 or 1, packet count at least minCount.
bool CheckChannelBlock(std::span<const std::uint8_t> block, std::size_t length, std::uint8_t minCount,
                       std::initializer_list<std::size_t> flagBytes = {}) {
  // The length comparison must come first, because it is what makes reading byte 6 and the status
  // bytes valid. The shortest length used is 32, beyond byte 20; extra flag positions must also
  // lie below the given length. A count above the minimum is accepted.
  if (block.size() != length || block[kReplyCountAt] < minCount) return false;
  for (const std::size_t at : kReplyStatusAt) {
    if (!IsReplyFlag(block[at])) return false;
  }
  for (const std::size_t at : flagBytes) {
    if (!IsReplyFlag(block[at])) return false;
  }
  return true;
}

// Big-endian, with separate positions because the two halves need not be adjacent: some fields
// have their high byte at 30 and their low byte at 38. Bytes 0x03 and 0xFF give 1023.
std::uint16_t ReplyPair(std::span<const std::uint8_t> block, std::size_t high, std::size_t low) {
  return static_cast<std::uint16_t>((block[high] << 8) | block[low]);
}

// The offsets at 9/10, 11/12, 13/14 and 22/23 of every unit-packet group.
ZUK3_OFFSETS ReplyOffsets(std::span<const std::uint8_t> block) {
  // The values follow the member order lsp, fsp, lwd, fwd. The last one sits apart, past bytes 15
  // to 21, and needs at least 24 bytes, which CheckChannelBlock has ensured.
  return {Zuk3ReadSignedPair(block[9], block[10]), Zuk3ReadSignedPair(block[11], block[12]),
          Zuk3ReadSignedPair(block[13], block[14]), Zuk3ReadSignedPair(block[22], block[23])};
}

// The colour fields of the YCrCb and analogue RGB replies; generation 0 places them differently.
void ReadReplyColour(std::span<const std::uint8_t> block, bool older, ZUK3_COLOUR_FIELDS& colour) {
  colour.tpOffsetPerline = Zuk3ReadSignedPair(block[24], block[25]);
  if (older) {
    colour.offset1 = ReplyPair(block, 41, 42);
    colour.offset2 = ReplyPair(block, 43, 44);
    colour.offset3 = ReplyPair(block, 45, 46);
    colour.gain1 = ReplyPair(block, 54, 55);
    colour.gain2 = ReplyPair(block, 56, 57);
    colour.gain3 = ReplyPair(block, 58, 59);
    colour.samplingClkPhase = block[55];
    colour.pumpCurrent = block[56];
    return;
  }
  colour.offset1 = ReplyPair(block, 26, 27);
  colour.offset2 = ReplyPair(block, 28, 29);
  // The pair is split: bytes 31 to 37 lie between its halves and are not part of the value.
  colour.offset3 = ReplyPair(block, 30, 38);
  colour.gain1 = ReplyPair(block, 39, 40);
  colour.gain2 = ReplyPair(block, 41, 42);
  colour.gain3 = ReplyPair(block, 43, 44);
  colour.samplingClkPhase = block[45];
  colour.pumpCurrent = block[46];
}

// Generation 0: two 12-bit pixel counts packed into bytes 60..62.
void ReadPackedPixels(std::span<const std::uint8_t> block, std::uint16_t& lPixels, std::uint16_t& fPixels) {
  lPixels = static_cast<std::uint16_t>(block[60] * 256 + (block[61] >> 4));
  // The low four bits of byte 61 are the high part: 0x04 there and 0x38 in byte 62 give 4 * 256 +
  // 56 = 1080.
  fPixels = static_cast<std::uint16_t>((block[61] & 0x0F) * 256 + block[62]);
}

// The part the YCrCb and analogue RGB replies share: checks, offsets, colour fields, and on older boards the
// pixel counts. The record starts at zero.
template <class RECORD>
bool ReadColourReply(std::span<const std::uint8_t> block, std::int32_t generation, RECORD& r) {
  const bool older = generation == 0;
  if (!CheckChannelBlock(block, older ? 80 : 64, older ? 5 : 4, {36, 52})) return false;
  // Cleared only once the block has passed, so a rejected reply leaves the caller's record
  // untouched.
  r = {};
  r.offsets = ReplyOffsets(block);
  ReadReplyColour(block, older, r.colour);
  // Newer boards put the counts at different places in the two replies, so there the callers read
  // them.
  if (older) ReadPackedPixels(block, r.lPixels, r.fPixels);
  return true;
}

// Must match kGeneration3D in the value lists, or the mode would be read and not listed, or listed
// as 0.
constexpr std::int32_t kReplyGeneration3D = 5;

}  // namespace

// Byte 29 changes meaning with the generation: it is the format on generation 0 and the
// decoloration on newer boards, which carry the format in byte 40.
bool ReadZuk3VideoReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_VIDEO_PARAM& r) {
  // Byte 36 has to be exactly 0 here, where the colour replies also allow 1.
  if (!CheckChannelBlock(block, 48, 3) || block[36] != 0) return false;
  r = {};
  r.offsets = ReplyOffsets(block);
  r.luminance = block[24];
  r.contrast = block[25];
  r.acutance = block[26];
  r.saturation = block[27];
  r.chrominance = block[28];
  (generation != 0 ? r.decoloration : r.format) = block[29];
  // Byte 30 is shared: its top bit is the gain mode and its low four bits are the high part of the
  // manual value. With 0x83 there and 0x20 in byte 38, the gain is 1 and the value 3 * 256 + 32 =
  // 800.
  r.gain = static_cast<std::uint8_t>(block[30] >> 7);
  r.manualGainValue = static_cast<std::uint16_t>((block[30] & 0x0F) * 256 + block[38]);
  if (generation != 0) {
    r.sigIndex = block[39];
    r.format = block[40];
    r.lPixels = ReplyPair(block, 41, 42);
    r.fPixels = ReplyPair(block, 43, 44);
  }
  return true;
}

bool ReadZuk3YcrcbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_YCRCB_PARAM& r) {
  if (!ReadColourReply(block, generation, r)) return false;
  // On generation 0 the colour space and signal index keep the 0 from ReadColourReply, which has
  // already set the pixel counts.
  if (generation != 0) {
    r.colorSpace = block[54];
    r.sigIndex = block[55];
    r.lPixels = ReplyPair(block, 56, 57);
    r.fPixels = ReplyPair(block, 58, 59);
  }
  return true;
}

bool ReadZuk3ArgbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_ARGB_PARAM& r) {
  if (!ReadColourReply(block, generation, r)) return false;
  // There is no colour space byte in this reply, so the signal index is at 54, one place earlier
  // than in the YCrCb reply.
  if (generation != 0) {
    r.sigIndex = block[54];
    r.lDeSpAbs = ReplyPair(block, 55, 56);
    r.fDeSpAbs = ReplyPair(block, 57, 58);
    r.lPixels = ReplyPair(block, 59, 60);
    r.fPixels = ReplyPair(block, 61, 62);
  }
  return true;
}

bool ReadZuk3DrgbReply(std::span<const std::uint8_t> block, std::int32_t generation, ZUK3_DRGB_PARAM& r) {
  // Generation 0 sends a shorter block that yields only the offsets; the later fields need the
  // 48-byte form, since they reach byte 42.
  if (generation == 0) {
    if (!CheckChannelBlock(block, 32, 2)) return false;
  } else if (!CheckChannelBlock(block, 48, 3) || block[36] != 0) {
    return false;
  }
  r = {};
  r.offsets = ReplyOffsets(block);
  if (generation != 0) {
    r.lPixels = ReplyPair(block, 24, 25);
    r.fPixels = ReplyPair(block, 26, 27);
    r.lDeSpAbs = ReplyPair(block, 28, 29);
    r.fDeSpAbs = ReplyPair(block, 30, 38);
    r.lTpAbsVal = ReplyPair(block, 39, 40);
    r.fTpAbsVal = ReplyPair(block, 41, 42);
  }
  return true;
}

bool ReadZuk3HdmiReply(std::span<const std::uint8_t> block, std::int32_t generation, std::int32_t channel,
                       ZUK3_HDMI_PARAM& r) {
  if (!CheckChannelBlock(block, 32, 2)) return false;
  r = {};
  r.offsets = ReplyOffsets(block);
  if (generation != 0) {
    r.colorSpace = block[24];
    r.sigIndex = block[25];
    r.lPixels = ReplyPair(block, 26, 27);
    r.fPixels = ReplyPair(block, 28, 29);
  }
  // On other boards and on channel 3 byte 30 is ignored and the mode stays 0.
  if (generation == kReplyGeneration3D && channel == 5) r.mode3D = block[30];
  return true;
}

bool ReadZuk3SdiReply(std::span<const std::uint8_t> block, std::int32_t generation, std::int32_t channel,
                      ZUK3_SDI_PARAM& r) {
  if (!CheckChannelBlock(block, 32, 2)) return false;
  r = {};
  r.offsets = ReplyOffsets(block);
  // Read on every generation. The index is at byte 25 as in the HDMI reply, and byte 24 is not
  // used.
  r.sigIndex = block[25];
  r.lPixels = ReplyPair(block, 26, 27);
  r.fPixels = ReplyPair(block, 28, 29);
  if (generation == kReplyGeneration3D && channel == 7) r.mode3D = block[30];
  return true;
}

// Plain data without packet checks: anything from 8 bytes up is accepted and the rest ignored.
bool ReadZuk3OffsetsReply(std::span<const std::uint8_t> data, ZUK3_OFFSETS& offsets) {
  if (data.size() < 8) return false;
  // Low byte first, unlike the other replies: 0x2C, 0x01 gives 300. The cast keeps the bit
  // pattern, so 0xFFFF is held as -1.
  auto le = [&](std::size_t at) { return static_cast<std::int16_t>(data[at] | (data[at + 1] << 8)); };
  offsets = {le(0), le(2), le(4), le(6)};
  return true;
}

bool ReadZuk3KeyReplies(const CUBE_KEY_REPLY_MAP& replies, ZUK3_IMAGE_FIELDS& image) {
  ZUK3_IMAGE_FIELDS read;
  bool any = false;
  for (const auto& [key, reply] : replies) {
    // A bad reply is skipped without failing the others. The empty test is needed because a size
    // of 0 would pass the remainder test and byte 4 would then be read.
    if (reply.empty() || reply.size() % cube_packet::kSize != 0 || !IsReplyFlag(reply[4])) continue;
    if (key == channel_key::kImageEnhance) {
      read.enhance = reply[9];
      read.darkValue = reply[10];
      read.defrogging = reply[11];
      read.sharpen = reply[12];
      any = true;
    } else if (key == channel_key::kOddEvenSwitch) {
      read.oddEven = reply[9];
      any = true;
    }
  }
  // The whole structure is replaced, so if only one of the two queries answered, the fields of the
  // other become 0. With no usable reply the caller's values stay.
  if (any) image = read;
  return any;
}
