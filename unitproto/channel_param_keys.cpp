/*
 * Holds the constant tables of the channel-parameter vocabulary and the lookups over them. One
 * table, kWords, serves both directions: ChannelValueCode goes from word to code, ChannelValueWord
 * from code to word, and both report a miss as an empty optional. The three encoders and
 * DecodeMode3D replace a miss with a fixed fallback, so they always yield a usable value. Nothing
 * here changes at run time, so calls may come in any order.
 */
#include "unitproto/channel_param_keys.h"

namespace {

// ChannelParamKeys hands the keys out in this order, so a key inserted in the middle shifts the
// position of all that follow.
constexpr std::string_view kKeys[] = {
    channel_key::kLspOffset,
    channel_key::kFspOffset,
    channel_key::kLwdOffset,
    channel_key::kFwdOffset,
    channel_key::kTPOffsetPerline,
    channel_key::kLuminance,
    channel_key::kContrast,
    channel_key::kAcutance,
    channel_key::kSaturation,
    channel_key::kChrominance,
    channel_key::kHue,
    channel_key::kZ3Decoloration,
    channel_key::kGain,
    channel_key::kAutoGain,
    channel_key::kManualGain,
    channel_key::kManualGainValue,
    channel_key::kCrOffset,
    channel_key::kYOffset,
    channel_key::kCbOffset,
    channel_key::kCrGain,
    channel_key::kYGain,
    channel_key::kCbGain,
    channel_key::kSamplingClkPhase,
    channel_key::kPumpCurrent,
    channel_key::kAutoWhiteBalance,
    channel_key::kROffset,
    channel_key::kGOffset,
    channel_key::kBOffset,
    channel_key::kRGain,
    channel_key::kGGain,
    channel_key::kBGain,
    channel_key::kZ3LPixels,
    channel_key::kZ3FPixels,
    channel_key::kZ3ColorSpace,
    channel_key::kZ3SigIndex,
    channel_key::kFormat,
    channel_key::kZ3LDESpAbs,
    channel_key::kZ3FDESpAbs,
    channel_key::kZ3LTPAbsVal,
    channel_key::kZ3FTPAbsVal,
    channel_key::kZ3HDCPSUPPORT,
    channel_key::kZ3Mode3D,
    channel_key::kImageEnhance,
    channel_key::kImageOptimizeCloseAll,
    channel_key::kDarkFieldEnhance,
    channel_key::kImageOptimizeDarkValue,
    channel_key::kDefrog,
    channel_key::kImageOptimizeDefrogging,
    channel_key::kSharpen,
    channel_key::kImageOptimizeSharpen,
    channel_key::kLoopLStartOffset,
    channel_key::kLoopFStartOffset,
    channel_key::kFrequency,
    channel_key::kOddEvenSwitch,
    channel_key::kZuk3Odd,
    channel_key::kZuk3Even,
};

// The vocabulary is part of the match because a word alone is ambiguous: "ZUK3.COLORSPACE.RGB" is
// 1 for an HDMI input but 0 for a YCRCB input.
struct VALUE_WORD {
  CHANNEL_VOCABULARY vocabulary;
  std::string_view word;
  std::uint8_t code;
};

using V = CHANNEL_VOCABULARY;
// Within one vocabulary no word and no code occurs twice, so the two lookups undo each other; with
// a duplicate, the earlier row would win.
constexpr VALUE_WORD kWords[] = {
    {V::kDecoloration, "Automatic", 0},
    {V::kDecoloration, "Forbidded", 1},  // spelled so in the units' documents
    {V::kDecoloration, "Manual-1", 0x80},
    {V::kDecoloration, "Manual-2", 0x81},
    {V::kDecoloration, "Manual-3", 0x82},
    {V::kGain, channel_key::kAutoGain, 0},
    {V::kGain, channel_key::kManualGain, 1},
    {V::kFormat, "AUTO", 0},
    {V::kFormat, "NTSC", 1},
    {V::kFormat, "PAL", 2},
    {V::kFormat, "SECAM", 3},
    {V::kHdmiColorSpace, "ZUK3.COLORSPACE.YUV", 0},
    {V::kHdmiColorSpace, "ZUK3.COLORSPACE.RGB", 1},
    {V::kHdmiColorSpace, "ZUK3.COLORSPACE.YCRCB", 2},
    {V::kYcrcbColorSpace, "ZUK3.COLORSPACE.RGB", 0},
    {V::kYcrcbColorSpace, "ZUK3.COLORSPACE.YUV", 1},
    {V::kMode3D, "3DMODE_2D", 0},
    {V::kMode3D, "3DMODE_FRAMESEQUENTIAL", 1},
    {V::kMode3D, "3DMODE_FRAMEPACKING", 2},
    {V::kMode3D, "3DMODE_SIDEBYSIDEFULL", 3},
    {V::kMode3D, "3DMODE_TOPANDBOTTOM", 4},
    {V::kMode3D, "3DMODE_SIDEBYSIDEHALF", 5},
    {V::kImageEnhance, channel_key::kImageOptimizeCloseAll, 0},
    {V::kImageEnhance, channel_key::kDarkFieldEnhance, 1},
    {V::kImageEnhance, channel_key::kDefrog, 2},
    {V::kImageEnhance, channel_key::kSharpen, 3},
    {V::kOddEvenSwitch, channel_key::kZuk3Odd, 0},
    {V::kOddEvenSwitch, channel_key::kZuk3Even, 1},
    {V::kHdmiElecLevel, channel_xml::kHdmiElecLevelOpen, 1},
    {V::kHdmiElecLevel, channel_xml::kHdmiElecLevelClose, 0},
};

// DecodeMode3D dereferences its lookup unchecked, so the kMode3D rows must cover this code as well
// as 0 to 4.
constexpr std::uint8_t kMode3DFallback = 5;
constexpr std::uint8_t kLastNamedMode3D = 4;

constexpr std::string_view kControlKinds[] = {"int",  "float",    "string",     "auto",     "combox",
                                              "password", "slider", "spin",   "edit", "comboxedit",
                                              "ipedit", "readonly", "SpinSlider", "button"};

}  // namespace

std::span<const std::string_view> ChannelParamKeys() { return kKeys; }

// Every vocabulary uses 0 as a real code, so a miss has to be nullopt and not 0.
std::optional<std::uint8_t> ChannelValueCode(CHANNEL_VOCABULARY vocabulary, std::string_view word) {
  for (const VALUE_WORD& row : kWords) {
    if (row.vocabulary == vocabulary && row.word == word) return row.code;
  }
  return std::nullopt;
}

// The view points at constant text and stays valid for the whole run.
std::optional<std::string_view> ChannelValueWord(CHANNEL_VOCABULARY vocabulary, std::uint8_t code) {
  for (const VALUE_WORD& row : kWords) {
    if (row.vocabulary == vocabulary && row.code == code) return row.word;
  }
  return std::nullopt;
}

// An unknown word and "3DMODE_SIDEBYSIDEHALF" both end at 5: the first has no code, the second has
// code 5, which is above the last named one.
std::uint8_t EncodeMode3D(std::string_view word) {
  const auto code = ChannelValueCode(V::kMode3D, word);
  return code && *code <= kLastNamedMode3D ? *code : kMode3DFallback;
}

// Compares directly instead of using the table, so an unknown word gives 1, the code of
// "ZUK3.4K3D.Even".
std::uint8_t EncodeOddEvenSwitch(std::string_view word) { return word == channel_key::kZuk3Odd ? 0 : 1; }

std::uint8_t EncodeHdmiElecLevel(std::string_view word) { return word == channel_xml::kHdmiElecLevelOpen ? 1 : 0; }

// The range check runs on the full 32 bits before the cast: 256 gives the fallback 5, whereas
// casting first would turn it into 0 and read back as "3DMODE_2D".
std::string_view DecodeMode3D(std::uint32_t code) {
  return *ChannelValueWord(V::kMode3D, static_cast<std::uint8_t>(code <= kLastNamedMode3D ? code : kMode3DFallback));
}

std::string UnknownTypeText(std::int64_t code) { return "UNKNOWN TYPE: " + std::to_string(code); }

std::span<const std::string_view> ChannelControlKinds() { return kControlKinds; }
