/*
 * Turns an input's current parameter values into a filled XML document. A fill function for the
 * input's kind first picks the template name and converts the record into key and text pairs,
 * without touching any file. WriteChannelPropertyDocument then loads that template, writes the
 * texts into the elements whose "oid" equals a key, and prints the result. A key the template has
 * no element for is silently dropped, so a fill may hold more than one template shows. No state is
 * shared between calls.
 */
#include "unitproto/channel_property_files.h"

#include <pugixml.hpp>
#include <sstream>

#include "unitproto/channel_param_keys.h"

namespace {

namespace ck = channel_key;
namespace cx = channel_xml;
using ITEMS = std::vector<std::pair<std::string_view, std::string>>;

// Walks the template's items and looks each one up in the fill, so two items with the same key
// both get the value. A null param node, as when the template has none, simply ends the loop at
// once.
void FillPropertyItems(pugi::xml_node param, const CHANNEL_PROPERTY_FILL& fill) {
  const std::string readonly(cx::kReadonly);
  for (pugi::xml_node item = param.child(std::string(cx::kItem).c_str()); item;
       item = item.next_sibling(std::string(cx::kItem).c_str())) {
    const std::string_view key = item.attribute(std::string(cx::kOid).c_str()).value();
    if (fill.readOnly) {
      // Only an existing "ui" is overwritten; an item without one does not gain it.
      if (pugi::xml_attribute ui = item.attribute(std::string(cx::kUi).c_str())) ui.set_value(readonly.c_str());
    }
    // The first pair with the item's key wins, so a later pair with the same key would have no
    // effect.
    for (const auto& [itemKey, text] : fill.items) {
      if (itemKey != key) continue;
      const std::string value(cx::kValue);
      pugi::xml_attribute attribute = item.attribute(value.c_str());
      // Reusing the attribute matters: appending a second "value" to the same element would make
      // the document malformed.
      if (!attribute) attribute = item.append_attribute(value.c_str());
      attribute.set_value(text.c_str());
      break;
    }
  }
}

// Works the other way round from FillPropertyItems: it takes each pair and searches the children,
// so only the first child with the key gets the text. The element's name does not matter, and the
// read-only flag is not applied here.
void FillPropertyRadioGroups(pugi::xml_node root, const CHANNEL_PROPERTY_FILL& fill) {
  const pugi::xml_node group = root.child(std::string(cx::kRadioGroup).c_str());
  if (!group) return;
  for (const auto& [key, text] : fill.radioGroups) {
    for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
      if (child.type() != pugi::node_element || key != child.attribute(std::string(cx::kOid).c_str()).value()) {
        continue;
      }
      const std::string value(cx::kValue);
      pugi::xml_attribute attribute = child.attribute(value.c_str());
      if (!attribute) attribute = child.append_attribute(value.c_str());
      attribute.set_value(text.c_str());
      break;
    }
  }
}

// Widening to 64 bits makes byte-sized fields print as decimal numbers and not as characters;
// negative values keep their sign.
std::string PropertyNumber(std::int64_t value) { return std::to_string(value); }

// The word of a code, or the text given for codes without one.
std::string PropertyWord(CHANNEL_VOCABULARY vocabulary, std::uint8_t code, std::string_view otherwise = {}) {
  // A code without a word yields the empty text by default, so the item still gets a "value"
  // attribute, but an empty one.
  const auto word = ChannelValueWord(vocabulary, code);
  return std::string(word ? *word : otherwise);
}

// The "ImageEnhance" item: the three effects by name, anything else the empty text.
std::string ImageEnhanceItemText(std::uint8_t code) {
  // The range check is needed because code 0 has a word in the table, "ImageOptimize_closeAll",
  // which must not reach the item. Code 3 gives "Sharpen"; 0 and 4 give the empty text.
  return code >= 1 && code <= 3 ? PropertyWord(CHANNEL_VOCABULARY::kImageEnhance, code) : std::string();
}

// The radio groups' texts.
std::string ImageEnhanceRadioText(std::uint8_t code) {
  // Unlike the item, the radio group always gets a word: 0 and any code above 3 select
  // "ImageOptimize_closeAll".
  return code >= 1 && code <= 3 ? PropertyWord(CHANNEL_VOCABULARY::kImageEnhance, code)
                                : std::string(ck::kImageOptimizeCloseAll);
}
// Any code but 0 counts as manual, so no code is left without a text.
std::string GainRadioText(std::uint8_t code) { return std::string(code == 0 ? ck::kAutoGain : ck::kManualGain); }

// Written signed, unlike in Zuk3OffsetsPropertyFill: an offset of -1 appears as "-1".
void AddPropertyOffsets(ITEMS& items, const ZUK3_OFFSETS& offsets) {
  items.emplace_back(ck::kLspOffset, PropertyNumber(offsets.lsp));
  items.emplace_back(ck::kFspOffset, PropertyNumber(offsets.fsp));
  items.emplace_back(ck::kLwdOffset, PropertyNumber(offsets.lwd));
  items.emplace_back(ck::kFwdOffset, PropertyNumber(offsets.fwd));
}

// The three levels are written whichever effect is switched on, so the document also carries the
// levels of inactive effects.
void AddPropertyImageLevels(ITEMS& items, const ZUK3_IMAGE_FIELDS& image) {
  items.emplace_back(ck::kImageOptimizeDarkValue, PropertyNumber(image.darkValue));
  items.emplace_back(ck::kImageOptimizeDefrogging, PropertyNumber(image.defrogging));
  items.emplace_back(ck::kImageOptimizeSharpen, PropertyNumber(image.sharpen));
}

// Both input kinds keep their values in the same numbered fields, and the flag decides which keys
// they go under. Field 1 is R or Cr, field 2 is G or Y, field 3 is B or Cb; offset2, for example,
// becomes "GOffset" with rgb set and "YOffset" without.
void AddPropertyColour(ITEMS& items, const ZUK3_COLOUR_FIELDS& colour, bool rgb) {
  items.emplace_back(ck::kTPOffsetPerline, PropertyNumber(colour.tpOffsetPerline));
  items.emplace_back(rgb ? ck::kROffset : ck::kCrOffset, PropertyNumber(colour.offset1));
  items.emplace_back(rgb ? ck::kGOffset : ck::kYOffset, PropertyNumber(colour.offset2));
  items.emplace_back(rgb ? ck::kBOffset : ck::kCbOffset, PropertyNumber(colour.offset3));
  items.emplace_back(rgb ? ck::kRGain : ck::kCrGain, PropertyNumber(colour.gain1));
  items.emplace_back(rgb ? ck::kGGain : ck::kYGain, PropertyNumber(colour.gain2));
  items.emplace_back(rgb ? ck::kBGain : ck::kCbGain, PropertyNumber(colour.gain3));
  items.emplace_back(ck::kSamplingClkPhase, PropertyNumber(colour.samplingClkPhase));
  items.emplace_back(ck::kPumpCurrent, PropertyNumber(colour.pumpCurrent));
}

// Any code but 0 reads as even, the same side EncodeOddEvenSwitch falls back to.
std::string OddEvenText(std::uint8_t code) { return std::string(code == 0 ? ck::kZuk3Odd : ck::kZuk3Even); }

constexpr std::size_t kQebOpenFlagByte = 1;  // the open flag follows the set flag in the HDMI status words

}  // namespace

// The only function here that reads a file. Since xml is assigned as the last step, a failed load
// leaves the caller's text as it was.
bool WriteChannelPropertyDocument(const std::filesystem::path& folder, const CHANNEL_PROPERTY_FILL& fill,
                                  std::string& xml) {
  pugi::xml_document document;
  const std::filesystem::path path = folder / std::filesystem::path(std::string(fill.fileName));
  // The template's encoding is detected on loading, while the output is always UTF-8.
  // parse_default also drops comments, the declaration and whitespace-only text, so the template's
  // line breaks between elements do not reach the one-line result.
  if (!document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto)) return false;
  const pugi::xml_node root = document.child(std::string(cx::kDocument).c_str());
  // A document without the expected root is not an error: it is printed as loaded.
  if (root) {
    FillPropertyItems(root.child(std::string(cx::kParam).c_str()), fill);
    FillPropertyRadioGroups(root, fill);
  }
  std::ostringstream printed;
  document.save(printed, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  xml = printed.str();
  return true;
}

// In this function g is the board generation and ch the channel. Within a case the narrower
// conditions come first, and what they leave over takes the general template, so the order of the
// checks matters. The names are literals, so the returned view stays valid.
std::string_view Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP group, std::int32_t g, std::int32_t ch) {
  using G = ZUK3_CHANNEL_GROUP;
  switch (group) {
    case G::kVideo:
      // The channel plays no part for video: generation 0 takes the low template, 2 and 4 the
      // 4K3DSP one, and 1, 3 and 5 the plain one.
      return g == 0             ? "CubeChannelProperty_Video_ZUK3_low.xml"
             : g == 2 || g == 4 ? "CubeChannelProperty_Video_4K3DSP.xml"
                                : "CubeChannelProperty_Video.xml";
    case G::kYcrcb:
      return g == 0             ? "CubeChannelProperty_YCRCB_ZUK3_low.xml"
             : g == 2 || g == 4 ? "CubeChannelProperty_YCRCB_4K3DSP.xml"
                                : "CubeChannelProperty_YCRCB.xml";
    case G::kArgb:
      return g == 0 ? "CubeChannelProperty_ARGB_ZUK3_low.xml" : "CubeChannelProperty_ARGB.xml";
    case G::kDrgb:
      if (g == 0) return "CubeChannelProperty_DRGB_ZUK3_low.xml";
      // Both conditions must hold: generation 4 with channel 3 takes the 4K3DSP template, but
      // generation 4 with channel 1 takes the plain one.
      return (g == 4 || g == 5) && (ch == 0 || ch == 3) ? "CubeChannelProperty_DRGB_4K3DSP.xml"
                                                        : "CubeChannelProperty_DRGB.xml";
    case G::kHdmi:
      // Older boards describe HDMI inputs with the digital RGB template.
      if (g == 0) return "CubeChannelProperty_DRGB_ZUK3_low.xml";
      // Channel 5 is special only on generation 5; on generation 4 it falls through to the plain
      // HDMI template.
      if (g == 5 && ch == 5) return "CubeChannelProperty_HDMI_4K3D.xml";
      if ((g == 2 || g == 4 || g == 5) && ch == 3) return "CubeChannelProperty_HDMI_4K3DSP.xml";
      return "CubeChannelProperty_HDMI.xml";
    case G::kSdi:
      // There is no low template in this group, so generation 0 ends at the plain SDI one. Channel
      // 7 of generation 5 is the one case that takes a DP template.
      if (g == 5 && ch == 7) return "CubeChannelProperty_DP_4K3D.xml";
      if ((g == 4 || g == 5) && (ch == 4 || ch == 6)) return "CubeChannelProperty_SDI_4K3DSP.xml";
      return "CubeChannelProperty_SDI.xml";
    // The same template for every generation and channel, which is why Zuk3OffsetsPropertyFill can
    // pass zeros.
    case G::kOffsets:
      return "CubeChannelProperty_DRGB.xml";
    case G::kNone:
      break;
  }
  // Reached for kNone: the empty name means that the group has no template.
  return {};
}

// Passes 0 as the channel because the video case ignores it. The second initialiser sets readOnly,
// so an input without a signal is shown with its controls locked.
CHANNEL_PROPERTY_FILL Zuk3VideoPropertyFill(std::int32_t generation, const ZUK3_VIDEO_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kVideo, generation, 0),
                             r.sigIndex == zuk3_channel::kNoSignal};
  ITEMS& items = fill.items;
  AddPropertyOffsets(items, r.offsets);
  items.emplace_back(ck::kLuminance, PropertyNumber(r.luminance));
  items.emplace_back(ck::kContrast, PropertyNumber(r.contrast));
  items.emplace_back(ck::kAcutance, PropertyNumber(r.acutance));
  items.emplace_back(ck::kSaturation, PropertyNumber(r.saturation));
  items.emplace_back(ck::kChrominance, PropertyNumber(r.chrominance));
  // A code outside the vocabulary leaves an empty value here and for "Format" below;
  // UnknownTypeText is not used in these documents.
  items.emplace_back(ck::kZ3Decoloration, PropertyWord(CHANNEL_VOCABULARY::kDecoloration, r.decoloration));
  items.emplace_back(ck::kManualGainValue, PropertyNumber(r.manualGainValue));
  items.emplace_back(ck::kFormat, PropertyWord(CHANNEL_VOCABULARY::kFormat, r.format));
  items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  items.emplace_back(ck::kImageEnhance, ImageEnhanceItemText(r.image.enhance));
  AddPropertyImageLevels(items, r.image);
  // The gain mode goes to the radio group only, while its manual value is an ordinary item above.
  fill.radioGroups = {{ck::kImageEnhance, ImageEnhanceRadioText(r.image.enhance)}, {ck::kGain, GainRadioText(r.gain)}};
  return fill;
}

// Fills no radio group, so the enhancement effect shows only in its item, and a radio group in the
// template passes through unchanged.
CHANNEL_PROPERTY_FILL Zuk3YcrcbPropertyFill(std::int32_t generation, const ZUK3_YCRCB_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kYcrcb, generation, 2),
                             r.sigIndex == zuk3_channel::kNoSignal};
  AddPropertyOffsets(fill.items, r.offsets);
  AddPropertyColour(fill.items, r.colour, false);
  fill.items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  // The unit codes a YCrCb input's colour space as 0 RGB, anything else YUV.
  fill.items.emplace_back(ck::kZ3ColorSpace,
                          PropertyWord(CHANNEL_VOCABULARY::kYcrcbColorSpace, r.colorSpace == 0 ? 0 : 1));
  fill.items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  fill.items.emplace_back(ck::kImageEnhance, ImageEnhanceItemText(r.image.enhance));
  AddPropertyImageLevels(fill.items, r.image);
  return fill;
}

// Carries no image enhancement values and no radio groups; any such elements in the template keep
// what they have.
CHANNEL_PROPERTY_FILL Zuk3ArgbPropertyFill(std::int32_t generation, const ZUK3_ARGB_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kArgb, generation, 1),
                             r.sigIndex == zuk3_channel::kNoSignal};
  AddPropertyOffsets(fill.items, r.offsets);
  AddPropertyColour(fill.items, r.colour, true);
  fill.items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  fill.items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  return fill;
}

// readOnly is fixed to false, so the template's control kinds stay as they are whatever the signal
// state.
CHANNEL_PROPERTY_FILL Zuk3DrgbPropertyFill(std::int32_t generation, std::int32_t channel, const ZUK3_DRGB_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kDrgb, generation, channel), false};
  AddPropertyOffsets(fill.items, r.offsets);
  fill.items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  fill.items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  fill.items.emplace_back(ck::kZ3Mode3D, std::string(DecodeMode3D(r.mode3D)));
  // Digital RGB inputs name only the sharpening effect in the item; the radio group names all three.
  fill.items.emplace_back(ck::kImageEnhance, r.image.enhance == 3 ? std::string(ck::kSharpen) : std::string());
  // Only the sharpening level is filled; the items for the dark value and defrogging, if the
  // template has them, keep their own values.
  fill.items.emplace_back(ck::kImageOptimizeSharpen, PropertyNumber(r.image.sharpen));
  fill.radioGroups = {{ck::kImageEnhance, ImageEnhanceRadioText(r.image.enhance)}};
  return fill;
}

// The enhancement effect goes only to the radio group here, with no "ImageEnhance" item as the SDI
// fill has.
CHANNEL_PROPERTY_FILL Zuk3HdmiPropertyFill(std::int32_t generation, std::int32_t channel, const ZUK3_HDMI_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kHdmi, generation, channel),
                             r.sigIndex == zuk3_channel::kNoSignal};
  AddPropertyOffsets(fill.items, r.offsets);
  fill.items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  // Codes above 1 are folded to 2 before the lookup, so it always finds a word: 0 is YUV, 1 is
  // RGB, and 2 or 7 is YCRCB.
  fill.items.emplace_back(ck::kZ3ColorSpace,
                          PropertyWord(CHANNEL_VOCABULARY::kHdmiColorSpace, r.colorSpace <= 1 ? r.colorSpace : 2));
  fill.items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  fill.items.emplace_back(ck::kZ3HDCPSUPPORT, PropertyNumber(r.hdcpSupport));
  fill.items.emplace_back(ck::kZ3Mode3D, std::string(DecodeMode3D(r.mode3D)));
  AddPropertyImageLevels(fill.items, r.image);
  fill.items.emplace_back(ck::kOddEvenSwitch, OddEvenText(r.image.oddEven));
  fill.radioGroups = {{ck::kImageEnhance, ImageEnhanceRadioText(r.image.enhance)}};
  return fill;
}

// Writes the enhancement effect twice, with different results when none is active: for code 0 the
// item is empty and the radio group says "ImageOptimize_closeAll".
CHANNEL_PROPERTY_FILL Zuk3SdiPropertyFill(std::int32_t generation, std::int32_t channel, const ZUK3_SDI_PARAM& r) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kSdi, generation, channel),
                             r.sigIndex == zuk3_channel::kNoSignal};
  AddPropertyOffsets(fill.items, r.offsets);
  fill.items.emplace_back(ck::kZ3LPixels, PropertyNumber(r.lPixels));
  fill.items.emplace_back(ck::kZ3FPixels, PropertyNumber(r.fPixels));
  fill.items.emplace_back(ck::kZ3Mode3D, std::string(DecodeMode3D(r.mode3D)));
  fill.items.emplace_back(ck::kImageEnhance, ImageEnhanceItemText(r.image.enhance));
  AddPropertyImageLevels(fill.items, r.image);
  fill.items.emplace_back(ck::kOddEvenSwitch, OddEvenText(r.image.oddEven));
  fill.radioGroups = {{ck::kImageEnhance, ImageEnhanceRadioText(r.image.enhance)}};
  return fill;
}

CHANNEL_PROPERTY_FILL Zuk3OffsetsPropertyFill(const ZUK3_OFFSETS& offsets) {
  CHANNEL_PROPERTY_FILL fill{Zuk3PropertyTemplate(ZUK3_CHANNEL_GROUP::kOffsets, 0, 0), false};
  // The two arrays are matched by index, so their order must stay the same.
  const std::string_view keys[] = {ck::kLspOffset, ck::kFspOffset, ck::kLwdOffset, ck::kFwdOffset};
  const std::int16_t values[] = {offsets.lsp, offsets.fsp, offsets.lwd, offsets.fwd};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // The cast to 16 unsigned bits comes before the widening in PropertyNumber: -1 is written as
    // "65535", and without the cast it would be "-1".
    fill.items.emplace_back(keys[i], PropertyNumber(static_cast<std::uint16_t>(values[i])));
  }
  return fill;
}

// The group picks both the template and the list of byte positions, so the two must describe the
// same input kind. readOnly keeps its default of false.
CHANNEL_PROPERTY_FILL QebPropertyFill(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values) {
  CHANNEL_PROPERTY_FILL fill;
  switch (group) {
    case QEB_CHANNEL_GROUP::kVideo:
      fill.fileName = "CubeChannelProperty_Video_QEB.xml";
      break;
    case QEB_CHANNEL_GROUP::kYcrcb:
      fill.fileName = "CubeChannelProperty_YCRCB_QEB.xml";
      break;
    case QEB_CHANNEL_GROUP::kArgb:
      fill.fileName = "CubeChannelProperty_ARGB_QEB.xml";
      break;
    case QEB_CHANNEL_GROUP::kLoop:
      fill.fileName = "CubeChannelProperty_DRGB_HDMI_LOOP_QEB.xml";
      break;
    case QEB_CHANNEL_GROUP::kHdmi:
      fill.fileName = "CubeChannelProperty_HDMI_QEBLCD.xml";
      break;
  }
  // Each row names a key and the index of its value in values.bytes; the index is used unchecked,
  // so every position must lie within that array.
  for (const QEB_KEY_POSITION& row : QebGroupKeyPositions(group)) {
    fill.items.emplace_back(row.key, PropertyNumber(values.bytes[row.position]));
  }
  // The document also shows a YCRCB input's eighth byte as "Chrominance".
  if (group == QEB_CHANNEL_GROUP::kYcrcb) fill.items.emplace_back(ck::kChrominance, PropertyNumber(values.bytes[8]));
  // The level is not one of the value bytes but comes from the status words, so it is added apart
  // from the position table. Any nonzero open flag counts as open, and the set flag before it is
  // not consulted.
  if (group == QEB_CHANNEL_GROUP::kHdmi) {
    fill.items.emplace_back(cx::kHdmiElecLevel, std::string(values.statusWords[kQebOpenFlagByte] != 0
                                                                ? cx::kHdmiElecLevelOpen
                                                                : cx::kHdmiElecLevelClose));
  }
  return fill;
}
