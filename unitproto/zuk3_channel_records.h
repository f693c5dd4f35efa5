#pragma once
// The channel records of a third-generation unit's inputs: what its replies report of one input, what a
// parameter list loads into one, and what the channel-property documents and value lists show. A record
// read from a reply starts at zero (fields the reply does not carry read 0); a record to load starts from
// Zuk3Unsent*(): the values a load leaves out and no signal (index 0xFF), so that a field a client did not
// name is never sent as chance memory. Byte offsets are those of the packed records the unit's
// documentation gives; nothing here is sent as a raw record.
#include <cstdint>

namespace zuk3_channel {
inline constexpr std::uint8_t kNoSignal = 0xFF;
// Not-sent values of the load layouts: a field holding one is left out of a flagged block.
inline constexpr std::uint8_t kNotSentLevel = 127;     // luminance, contrast, saturation
inline constexpr std::uint16_t kNotSentOffset = 1023;  // colour offsets
inline constexpr std::uint16_t kNotSentGain = 824;     // colour gains
inline constexpr std::uint8_t kNotSentClockPhase = 16;
inline constexpr std::uint8_t kNotSentColorSpace = 1;
}  // namespace zuk3_channel

// Bytes 0..7 of every record: line and frame start and width offsets, signed.
struct ZUK3_OFFSETS {
  std::int16_t lsp = 0;  // "LspOffset"
  std::int16_t fsp = 0;  // "FspOffset"
  std::int16_t lwd = 0;  // "LwdOffset"
  std::int16_t fwd = 0;  // "FwdOffset"
  friend bool operator==(const ZUK3_OFFSETS&, const ZUK3_OFFSETS&) = default;
};

// The image fields that two extra queries report ("ImageEnhance", "OddEvenSwitch"), not the channel reply.
struct ZUK3_IMAGE_FIELDS {
  std::uint8_t enhance = 0;     // "ImageEnhance" code
  std::uint8_t darkValue = 0;   // "ImageOptimize_DarkValue"
  std::uint8_t defrogging = 0;  // "ImageOptimize_Defrogging"
  std::uint8_t sharpen = 0;     // "ImageOptimize_Sharpen"
  std::uint8_t oddEven = 0;     // "OddEvenSwitch" code
  friend bool operator==(const ZUK3_IMAGE_FIELDS&, const ZUK3_IMAGE_FIELDS&) = default;
};

// Window 0, channels 0 and 1.
struct ZUK3_VIDEO_PARAM {
  ZUK3_OFFSETS offsets;               // 0
  std::uint8_t luminance = 0;         // 8
  std::uint8_t contrast = 0;          // 9
  std::uint8_t acutance = 0;          // 10
  std::uint8_t saturation = 0;        // 11
  std::uint8_t chrominance = 0;       // 12
  std::uint8_t decoloration = 0;      // 13 "Z3.Decoloration" code
  std::uint16_t manualGainValue = 0;  // 14
  std::uint8_t format = 0;            // 16 "Format" code
  std::uint8_t gain = 0;              // 17 0 automatic, 1 manual
  std::uint8_t sigIndex = 0;          // 18
  std::uint16_t lPixels = 0;          // 20
  std::uint16_t fPixels = 0;          // 22
  ZUK3_IMAGE_FIELDS image;            // 26..
  friend bool operator==(const ZUK3_VIDEO_PARAM&, const ZUK3_VIDEO_PARAM&) = default;
};

// Colour offsets and gains of the YCrCb (Cr, Y, Cb) and analogue RGB (R, G, B) records.
struct ZUK3_COLOUR_FIELDS {
  std::int16_t tpOffsetPerline = 0;   // 8 "TPOffsetPerline"
  std::uint16_t offset1 = 0;          // 10 "CrOffset" / "ROffset"
  std::uint16_t offset2 = 0;          // 12 "YOffset" / "GOffset"
  std::uint16_t offset3 = 0;          // 14 "CbOffset" / "BOffset"
  std::uint16_t gain1 = 0;            // 16 "CrGain" / "RGain"
  std::uint16_t gain2 = 0;            // 18 "YGain" / "GGain"
  std::uint16_t gain3 = 0;            // 20 "CbGain" / "BGain"
  std::uint8_t samplingClkPhase = 0;  // 22
  std::uint8_t pumpCurrent = 0;       // 23
  friend bool operator==(const ZUK3_COLOUR_FIELDS&, const ZUK3_COLOUR_FIELDS&) = default;
};

// Window 0, channel 2.
struct ZUK3_YCRCB_PARAM {
  ZUK3_OFFSETS offsets;
  ZUK3_COLOUR_FIELDS colour;
  std::uint8_t colorSpace = 0;  // 24 0 RGB, 1 YUV
  std::uint8_t sigIndex = 0;    // 25
  std::uint16_t lPixels = 0;    // 26
  std::uint16_t fPixels = 0;    // 28
  ZUK3_IMAGE_FIELDS image;      // 30..
  friend bool operator==(const ZUK3_YCRCB_PARAM&, const ZUK3_YCRCB_PARAM&) = default;
};

// Window 3, channel 1.
struct ZUK3_ARGB_PARAM {
  ZUK3_OFFSETS offsets;
  ZUK3_COLOUR_FIELDS colour;
  std::uint8_t sigIndex = 0;   // 24
  std::uint16_t lDeSpAbs = 0;  // 26 "Z3.LDESpAbs"
  std::uint16_t fDeSpAbs = 0;  // 28 "Z3.FDESpAbs"
  std::uint16_t lPixels = 0;   // 30
  std::uint16_t fPixels = 0;   // 32
  friend bool operator==(const ZUK3_ARGB_PARAM&, const ZUK3_ARGB_PARAM&) = default;
};

// Window 3, channels 0, 2 and 3. No signal index.
struct ZUK3_DRGB_PARAM {
  ZUK3_OFFSETS offsets;
  std::uint16_t lPixels = 0;    // 8
  std::uint16_t fPixels = 0;    // 10
  std::uint16_t lDeSpAbs = 0;   // 12
  std::uint16_t fDeSpAbs = 0;   // 14
  std::uint16_t lTpAbsVal = 0;  // 16 "Z3.LTPAbsVal"
  std::uint16_t fTpAbsVal = 0;  // 18 "Z3.FTPAbsVal"
  std::uint8_t mode3D = 0;      // 20 "Z3.3DMode" code
  ZUK3_IMAGE_FIELDS image;      // 21..
  friend bool operator==(const ZUK3_DRGB_PARAM&, const ZUK3_DRGB_PARAM&) = default;
};

// Window 0, channels 3 and 5.
struct ZUK3_HDMI_PARAM {
  ZUK3_OFFSETS offsets;
  std::uint8_t colorSpace = 0;   // 8 0 YUV, 1 RGB, 2 YCrCb
  std::uint8_t sigIndex = 0;     // 9
  std::uint16_t lPixels = 0;     // 10
  std::uint16_t fPixels = 0;     // 12
  std::uint8_t hdcpSupport = 0;  // 14 "Z3.HDCPSUPPORT"
  std::uint8_t mode3D = 0;       // 15
  ZUK3_IMAGE_FIELDS image;       // 16..
  friend bool operator==(const ZUK3_HDMI_PARAM&, const ZUK3_HDMI_PARAM&) = default;
};

// Window 0, channels 4, 6 and 7 (SDI and DisplayPort).
struct ZUK3_SDI_PARAM {
  ZUK3_OFFSETS offsets;
  std::uint8_t sigIndex = 0;  // 9
  std::uint16_t lPixels = 0;  // 10
  std::uint16_t fPixels = 0;  // 12
  std::uint8_t mode3D = 0;    // 14
  ZUK3_IMAGE_FIELDS image;    // 15..
  friend bool operator==(const ZUK3_SDI_PARAM&, const ZUK3_SDI_PARAM&) = default;
};

// Window 10 (service inputs): the four offsets as the service reports them, unsigned; and, for a load, which
// of them the list named (bit 0 "LspOffset", 1 "FspOffset", 2 "LwdOffset", 3 "FwdOffset").
struct ZUK3_OFFSETS_PARAM {
  ZUK3_OFFSETS offsets;
  std::uint8_t presentMask = 0;
  friend bool operator==(const ZUK3_OFFSETS_PARAM&, const ZUK3_OFFSETS_PARAM&) = default;
};

// Records holding every not-sent value and signal index 0xFF.
ZUK3_VIDEO_PARAM Zuk3UnsentVideo();
ZUK3_YCRCB_PARAM Zuk3UnsentYcrcb();
ZUK3_ARGB_PARAM Zuk3UnsentArgb();
ZUK3_DRGB_PARAM Zuk3UnsentDrgb();
ZUK3_HDMI_PARAM Zuk3UnsentHdmi();
ZUK3_SDI_PARAM Zuk3UnsentSdi();

// The parameter groups of a third-generation unit by window and channel.
enum class ZUK3_CHANNEL_GROUP : std::uint8_t { kNone, kVideo, kYcrcb, kHdmi, kSdi, kDrgb, kArgb, kOffsets };
// Window 0: channels 0, 1 video, 2 YCrCb, 3, 5 HDMI, 4, 6, 7 SDI; window 3: 0, 2, 3 digital RGB, 1 analogue
// RGB; window 10: offsets; anything else none.
ZUK3_CHANNEL_GROUP Zuk3ChannelGroup(std::int32_t window, std::int32_t channel);
