#pragma once
// The channel-parameter vocabulary of the display units' inputs: the keys (a parameter's identity in the
// channel-property documents, in the key/value lists and in the packet encoders), the value words of the keys
// whose values are words, with the codes the units send and report, the control kinds of the documents'
// "ui" attribute, and the element and attribute names of those documents. Keys and words compare exactly.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace channel_key {
inline constexpr std::string_view kLspOffset = "LspOffset";
inline constexpr std::string_view kFspOffset = "FspOffset";
inline constexpr std::string_view kLwdOffset = "LwdOffset";
inline constexpr std::string_view kFwdOffset = "FwdOffset";
inline constexpr std::string_view kTPOffsetPerline = "TPOffsetPerline";
inline constexpr std::string_view kLuminance = "Luminance";
inline constexpr std::string_view kContrast = "Contrast";
inline constexpr std::string_view kAcutance = "Acutance";
inline constexpr std::string_view kSaturation = "Saturation";
inline constexpr std::string_view kChrominance = "Chrominance";
inline constexpr std::string_view kHue = "Hue";
inline constexpr std::string_view kZ3Decoloration = "Z3.Decoloration";
inline constexpr std::string_view kGain = "Gain";
inline constexpr std::string_view kAutoGain = "AutoGain";
inline constexpr std::string_view kManualGain = "ManualGain";
inline constexpr std::string_view kManualGainValue = "ManualGainValue";
inline constexpr std::string_view kCrOffset = "CrOffset";
inline constexpr std::string_view kYOffset = "YOffset";
inline constexpr std::string_view kCbOffset = "CbOffset";
inline constexpr std::string_view kCrGain = "CrGain";
inline constexpr std::string_view kYGain = "YGain";
inline constexpr std::string_view kCbGain = "CbGain";
inline constexpr std::string_view kSamplingClkPhase = "SamplingClkPhase";
inline constexpr std::string_view kPumpCurrent = "PumpCurrent";
inline constexpr std::string_view kAutoWhiteBalance = "AutoWhiteBalance";
inline constexpr std::string_view kROffset = "ROffset";
inline constexpr std::string_view kGOffset = "GOffset";
inline constexpr std::string_view kBOffset = "BOffset";
inline constexpr std::string_view kRGain = "RGain";
inline constexpr std::string_view kGGain = "GGain";
inline constexpr std::string_view kBGain = "BGain";
inline constexpr std::string_view kZ3LPixels = "Z3.LPixels";
inline constexpr std::string_view kZ3FPixels = "Z3.FPixels";
inline constexpr std::string_view kZ3ColorSpace = "Z3.ColorSpace";
inline constexpr std::string_view kZ3SigIndex = "Z3.SigIndex";
inline constexpr std::string_view kFormat = "Format";
inline constexpr std::string_view kZ3LDESpAbs = "Z3.LDESpAbs";
inline constexpr std::string_view kZ3FDESpAbs = "Z3.FDESpAbs";
inline constexpr std::string_view kZ3LTPAbsVal = "Z3.LTPAbsVal";
inline constexpr std::string_view kZ3FTPAbsVal = "Z3.FTPAbsVal";
inline constexpr std::string_view kZ3HDCPSUPPORT = "Z3.HDCPSUPPORT";
inline constexpr std::string_view kZ3Mode3D = "Z3.3DMode";
inline constexpr std::string_view kImageEnhance = "ImageEnhance";
inline constexpr std::string_view kImageOptimizeCloseAll = "ImageOptimize_closeAll";
inline constexpr std::string_view kDarkFieldEnhance = "DarkFieldEnhance";
inline constexpr std::string_view kImageOptimizeDarkValue = "ImageOptimize_DarkValue";
inline constexpr std::string_view kDefrog = "Defrog";
inline constexpr std::string_view kImageOptimizeDefrogging = "ImageOptimize_Defrogging";
inline constexpr std::string_view kSharpen = "Sharpen";
inline constexpr std::string_view kImageOptimizeSharpen = "ImageOptimize_Sharpen";
inline constexpr std::string_view kLoopLStartOffset = "LoopLStartOffset";
inline constexpr std::string_view kLoopFStartOffset = "LoopFStartOffset";
inline constexpr std::string_view kFrequency = "Frequency";
inline constexpr std::string_view kOddEvenSwitch = "OddEvenSwitch";
inline constexpr std::string_view kZuk3Odd = "ZUK3.4K3D.Odd";
inline constexpr std::string_view kZuk3Even = "ZUK3.4K3D.Even";
}  // namespace channel_key

// The 56 keys, in their defined order. Eight of them are words of other keys ("AutoGain" and "ManualGain" of
// "Gain"; "ImageOptimize_closeAll", "DarkFieldEnhance", "Defrog" and "Sharpen" of "ImageEnhance";
// "ZUK3.4K3D.Odd" and "ZUK3.4K3D.Even" of "OddEvenSwitch").
std::span<const std::string_view> ChannelParamKeys();

// The parameters whose values are words. The colour space has two vocabularies: that of an HDMI input and that
// of a YCRCB input.
enum class CHANNEL_VOCABULARY : std::uint8_t {
  kDecoloration,
  kGain,
  kFormat,
  kHdmiColorSpace,
  kYcrcbColorSpace,
  kMode3D,
  kImageEnhance,
  kOddEvenSwitch,
  kHdmiElecLevel,
};
std::optional<std::uint8_t> ChannelValueCode(CHANNEL_VOCABULARY vocabulary, std::string_view word);
std::optional<std::string_view> ChannelValueWord(CHANNEL_VOCABULARY vocabulary, std::uint8_t code);
// The encoders' fallbacks: a 3D-mode word outside the first five is sent as 5, an odd/even word other than
// "ZUK3.4K3D.Odd" as 1, an HDMI level word other than "HDMI_ELECLLEVEL_OPEN" as 0.
std::uint8_t EncodeMode3D(std::string_view word);
std::uint8_t EncodeOddEvenSwitch(std::string_view word);
std::uint8_t EncodeHdmiElecLevel(std::string_view word);
// A 3D-mode code above 4 reads back as "3DMODE_SIDEBYSIDEHALF".
std::string_view DecodeMode3D(std::uint32_t code);
// What a value list shows for a code that has no word: "UNKNOWN TYPE: " and the code in decimal.
std::string UnknownTypeText(std::int64_t code);

// The words of a document parameter's "ui" attribute; the writers set only "readonly" themselves.
std::span<const std::string_view> ChannelControlKinds();

namespace channel_xml {
inline constexpr std::string_view kDocument = "CubeChannelPropertyDesp";
inline constexpr std::string_view kParam = "param";
inline constexpr std::string_view kItem = "item";
inline constexpr std::string_view kRadioGroup = "radiogroup";
inline constexpr std::string_view kOid = "oid";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kUi = "ui";
inline constexpr std::string_view kReadonly = "readonly";
inline constexpr std::string_view kHdmiElecLevel = "HDMI_ELECLLEVEL";
inline constexpr std::string_view kHdmiElecLevelOpen = "HDMI_ELECLLEVEL_OPEN";
inline constexpr std::string_view kHdmiElecLevelClose = "HDMI_ELECLLEVEL_CLOSE";
}  // namespace channel_xml
