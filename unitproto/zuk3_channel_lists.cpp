/*
 * Converts between lists of key/value text pairs and the per-input channel records, in both
 * directions. When parsing, each pair is tried against the shared offset keys first, then against
 * the colour keys or a rule table of the group. The result goes into a record the caller supplies,
 * normally one from the Zuk3Unsent functions, whose signal index of 0xFF makes most parses fail
 * until the list names one. Listing appends pairs in a fixed order and uses the board generation
 * to decide which fields are shown. Zuk3ChannelGroup tells which record type belongs to a window
 * and channel.
 */
#include "unitproto/zuk3_channel_lists.h"

#include <string>
#include <string_view>
#include <type_traits>

#include "core/string_utils.h"
#include "unitproto/channel_param_keys.h"

namespace {

namespace ck = channel_key;

// Out-of-range text is not reported but wraps: "65537" gives 1 and "-1" gives 65535.
std::uint16_t ListNumber16(std::string_view text) { return static_cast<std::uint16_t>(ParseLeadingInt(text)); }
// Takes the low 16 bits first and then reads them as signed, so "40000" becomes -25536.
std::int16_t ListSigned16(std::string_view text) { return static_cast<std::int16_t>(ListNumber16(text)); }
// Keeps the low 8 bits: "300" gives 44. For a signal index, "255" and "-1" both give 0xFF, which
// the parsers then treat as no signal.
std::uint8_t ListNumber8(std::string_view text) { return static_cast<std::uint8_t>(ParseLeadingInt(text)); }

// One key of a conversion: stores the value; false stops the conversion.
template <class RECORD>
struct LIST_FIELD_RULE {
  std::string_view key;
  // A plain function pointer, so the lambdas in the tables must not capture anything; that also
  // lets the tables be constexpr.
  bool (*store)(RECORD&, std::string_view);
};

// Returns true when the key was one of the four offsets, which tells the caller that the pair is
// used up. Callers whose record has no presence mask pass null for mask.
bool StoreListOffset(ZUK3_OFFSETS& offsets, std::string_view key, std::string_view value, std::uint8_t* mask) {
  // The two arrays run in parallel and the index is also the bit number in the mask, so reordering
  // them would change what presentMask means.
  std::int16_t* const fields[] = {&offsets.lsp, &offsets.fsp, &offsets.lwd, &offsets.fwd};
  const std::string_view keys[] = {ck::kLspOffset, ck::kFspOffset, ck::kLwdOffset, ck::kFwdOffset};
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    if (key != keys[i]) continue;
    *fields[i] = ListSigned16(value);
    // Bits accumulate over calls: "FspOffset" (index 1) sets 2 and a later "LwdOffset" (index 2)
    // sets 4, leaving 6. The cast is needed because the OR is computed as int.
    if (mask != nullptr) *mask = static_cast<std::uint8_t>(*mask | (1u << i));
    return true;
  }
  return false;
}

// Stores the word's code; false (stop) for a word outside the vocabulary.
bool StoreListCode(std::uint8_t& field, CHANNEL_VOCABULARY vocabulary, std::string_view word) {
  // The field is written only after the lookup succeeds, so a rejected word leaves the earlier
  // value in place.
  const auto code = ChannelValueCode(vocabulary, word);
  if (!code) return false;
  field = *code;
  return true;
}

// Applies the pairs in list order, which is why the last of several duplicates wins. Fields stored
// before a stopping pair stay changed, so after false the record may be partly filled. N is
// deduced from the table, so adding a rule needs no change here.
template <class RECORD, std::size_t N>
bool RunListConversion(const CUBE_TEXT_PAIR_LIST& params, RECORD& record, const LIST_FIELD_RULE<RECORD> (&rules)[N]) {
  for (const auto& [key, value] : params) {
    // Offsets are common to all records and handled here, so the rule tables do not repeat them.
    if (StoreListOffset(record.offsets, key, value, nullptr)) continue;
    for (const LIST_FIELD_RULE<RECORD>& rule : rules) {
      if (key != rule.key) continue;
      if (!rule.store(record, value)) return false;
      // Ends the rule search only; the outer loop goes on with the next pair.
      break;
    }
  }
  return true;
}

using VIDEO = ZUK3_VIDEO_PARAM;
// In the number rules the comma operator stores the value and then yields true, so they cannot
// stop a conversion; only the decoloration and gain words can. There is no rule for the pixel
// counts, so those pairs are skipped even though ListVideoChannelValues writes them.
constexpr LIST_FIELD_RULE<VIDEO> kVideoRules[] = {
    {ck::kLuminance, [](VIDEO& r, std::string_view v) { return r.luminance = ListNumber8(v), true; }},
    {ck::kContrast, [](VIDEO& r, std::string_view v) { return r.contrast = ListNumber8(v), true; }},
    {ck::kAcutance, [](VIDEO& r, std::string_view v) { return r.acutance = ListNumber8(v), true; }},
    {ck::kSaturation, [](VIDEO& r, std::string_view v) { return r.saturation = ListNumber8(v), true; }},
    {ck::kChrominance, [](VIDEO& r, std::string_view v) { return r.chrominance = ListNumber8(v), true; }},
    {ck::kZ3Decoloration,
     [](VIDEO& r, std::string_view v) { return StoreListCode(r.decoloration, CHANNEL_VOCABULARY::kDecoloration, v); }},
    {ck::kManualGainValue, [](VIDEO& r, std::string_view v) { return r.manualGainValue = ListNumber16(v), true; }},
    {ck::kFormat,
     [](VIDEO& r, std::string_view v) {
       // The lookup result is dropped and true returned, so the pairs after an unknown word are
       // still read.
       StoreListCode(r.format, CHANNEL_VOCABULARY::kFormat, v);  // an unknown format leaves the field
       return true;
     }},
    {ck::kGain, [](VIDEO& r, std::string_view v) { return StoreListCode(r.gain, CHANNEL_VOCABULARY::kGain, v); }},
    {ck::kZ3SigIndex, [](VIDEO& r, std::string_view v) { return r.sigIndex = ListNumber8(v), true; }},
};

// The colour fields of the YCrCb and analogue RGB records under their two sets of keys.
template <class RECORD>
constexpr LIST_FIELD_RULE<RECORD> kColourRules[] = {
    {ck::kTPOffsetPerline,
     [](RECORD& r, std::string_view v) { return r.colour.tpOffsetPerline = ListSigned16(v), true; }},
    {ck::kSamplingClkPhase,
     [](RECORD& r, std::string_view v) { return r.colour.samplingClkPhase = ListNumber8(v), true; }},
    {ck::kPumpCurrent, [](RECORD& r, std::string_view v) { return r.colour.pumpCurrent = ListNumber8(v), true; }},
    {ck::kZ3SigIndex, [](RECORD& r, std::string_view v) { return r.sigIndex = ListNumber8(v), true; }},
};

// Both colour records share the same storage, and rgb only selects the key set that is matched. A
// key of the other set is not recognised: "ROffset" in a YCrCb list changes nothing.
bool StoreColourField(ZUK3_COLOUR_FIELDS& colour, std::string_view key, std::string_view value, bool rgb) {
  std::uint16_t* const fields[] = {&colour.offset1, &colour.offset2, &colour.offset3,
                                   &colour.gain1,   &colour.gain2,   &colour.gain3};
  // Both key arrays must follow the order of fields: Cr or R first, Y or G second, Cb or B third,
  // offsets before gains.
  const std::string_view ycrcbKeys[] = {ck::kCrOffset, ck::kYOffset, ck::kCbOffset,
                                        ck::kCrGain,   ck::kYGain,   ck::kCbGain};
  const std::string_view rgbKeys[] = {ck::kROffset, ck::kGOffset, ck::kBOffset, ck::kRGain, ck::kGGain, ck::kBGain};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (key != (rgb ? rgbKeys[i] : ycrcbKeys[i])) continue;
    *fields[i] = ListNumber16(value);
    return true;
  }
  return false;
}

using DRGB = ZUK3_DRGB_PARAM;
// Every rule here returns true, and ParseDrgbChannelParams relies on that when it ignores the
// conversion result. A rule that can fail would need a change there too.
constexpr LIST_FIELD_RULE<DRGB> kDrgbRules[] = {
    {ck::kZ3LPixels, [](DRGB& r, std::string_view v) { return r.lPixels = ListNumber16(v), true; }},
    {ck::kZ3FPixels, [](DRGB& r, std::string_view v) { return r.fPixels = ListNumber16(v), true; }},
    {ck::kZ3LDESpAbs, [](DRGB& r, std::string_view v) { return r.lDeSpAbs = ListNumber16(v), true; }},
    {ck::kZ3FDESpAbs, [](DRGB& r, std::string_view v) { return r.fDeSpAbs = ListNumber16(v), true; }},
    {ck::kZ3LTPAbsVal, [](DRGB& r, std::string_view v) { return r.lTpAbsVal = ListNumber16(v), true; }},
    {ck::kZ3FTPAbsVal, [](DRGB& r, std::string_view v) { return r.fTpAbsVal = ListNumber16(v), true; }},
    {ck::kZ3Mode3D, [](DRGB& r, std::string_view v) { return r.mode3D = EncodeMode3D(v), true; }},
};

using HDMI = ZUK3_HDMI_PARAM;
// Only an unknown colour space word can stop this conversion. If it comes before the signal index
// pair, that index is never stored.
constexpr LIST_FIELD_RULE<HDMI> kHdmiRules[] = {
    {ck::kZ3ColorSpace,
     [](HDMI& r, std::string_view v) { return StoreListCode(r.colorSpace, CHANNEL_VOCABULARY::kHdmiColorSpace, v); }},
    {ck::kZ3SigIndex, [](HDMI& r, std::string_view v) { return r.sigIndex = ListNumber8(v), true; }},
    {ck::kZ3Mode3D, [](HDMI& r, std::string_view v) { return r.mode3D = EncodeMode3D(v), true; }},
};

using SDI = ZUK3_SDI_PARAM;
// No rule here can stop the conversion, so the signal index alone decides the result of
// ParseSdiChannelParams.
constexpr LIST_FIELD_RULE<SDI> kSdiRules[] = {
    {ck::kZ3SigIndex, [](SDI& r, std::string_view v) { return r.sigIndex = ListNumber8(v), true; }},
    {ck::kZ3Mode3D, [](SDI& r, std::string_view v) { return r.mode3D = EncodeMode3D(v), true; }},
};

// The colour counterpart of RunListConversion. It also makes the final signal index check itself,
// which the callers of RunListConversion add on their own.
template <class RECORD>
bool RunColourConversion(const CUBE_TEXT_PAIR_LIST& params, RECORD& record, bool rgb) {
  for (const auto& [key, value] : params) {
    if (StoreListOffset(record.offsets, key, value, nullptr) || StoreColourField(record.colour, key, value, rgb)) {
      continue;
    }
    // The branch must be resolved at compile time: colorSpace exists only in the YCrCb record and
    // lDeSpAbs and fDeSpAbs only in the analogue RGB one, so an ordinary if would not compile.
    if constexpr (std::is_same_v<RECORD, ZUK3_YCRCB_PARAM>) {
      if (key == ck::kZ3ColorSpace) {
        if (!StoreListCode(record.colorSpace, CHANNEL_VOCABULARY::kYcrcbColorSpace, value)) return false;
        continue;
      }
    } else {
      if (key == ck::kZ3LDESpAbs) record.lDeSpAbs = ListNumber16(value);
      if (key == ck::kZ3FDESpAbs) record.fDeSpAbs = ListNumber16(value);
    }
    for (const LIST_FIELD_RULE<RECORD>& rule : kColourRules<RECORD>) {
      // The result of store can be ignored because every rule in kColourRules returns true.
      if (key == rule.key) rule.store(record, value);
    }
  }
  // Starting from Zuk3UnsentArgb, a list that names gains but no signal index leaves 0xFF here and
  // gives false, although the gains have been stored.
  return record.sigIndex != zuk3_channel::kNoSignal;
}

// The 64-bit parameter holds every field type unchanged, so a signed -3 is written as "-3" and an
// unsigned 65535 as "65535".
void AddListNumber(CUBE_TEXT_PAIR_LIST& list, std::string_view key, std::int64_t value) {
  list.emplace_back(std::string(key), std::to_string(value));
}

// Writes the same four keys that StoreListOffset accepts, so listed offsets can be parsed back.
void AddListOffsets(CUBE_TEXT_PAIR_LIST& list, const ZUK3_OFFSETS& offsets) {
  AddListNumber(list, ck::kLspOffset, offsets.lsp);
  AddListNumber(list, ck::kFspOffset, offsets.fsp);
  AddListNumber(list, ck::kLwdOffset, offsets.lwd);
  AddListNumber(list, ck::kFwdOffset, offsets.fwd);
}

// The word of a code, or "UNKNOWN TYPE: " and the code.
void AddListWord(CUBE_TEXT_PAIR_LIST& list, std::string_view key, CHANNEL_VOCABULARY vocabulary, std::uint8_t code) {
  // A pair is appended in either case, so a reader of the list finds this key even when the code
  // has no word.
  const auto word = ChannelValueWord(vocabulary, code);
  list.emplace_back(std::string(key), word ? std::string(*word) : UnknownTypeText(code));
}

// The word of a code; no pair for a code without one.
void AddListWordIfKnown(CUBE_TEXT_PAIR_LIST& list, std::string_view key, CHANNEL_VOCABULARY vocabulary,
                        std::uint8_t code) {
  // Readers of the list must allow for the key being absent.
  if (const auto word = ChannelValueWord(vocabulary, code)) list.emplace_back(std::string(key), std::string(*word));
}

// Pairs each key with the same field as StoreColourField does; change the two together, or a
// listed value would be parsed back into another component.
void AddListColour(CUBE_TEXT_PAIR_LIST& list, const ZUK3_COLOUR_FIELDS& colour, bool rgb) {
  AddListNumber(list, ck::kTPOffsetPerline, colour.tpOffsetPerline);
  AddListNumber(list, rgb ? ck::kROffset : ck::kCrOffset, colour.offset1);
  AddListNumber(list, rgb ? ck::kGOffset : ck::kYOffset, colour.offset2);
  AddListNumber(list, rgb ? ck::kBOffset : ck::kCbOffset, colour.offset3);
  AddListNumber(list, rgb ? ck::kRGain : ck::kCrGain, colour.gain1);
  AddListNumber(list, rgb ? ck::kGGain : ck::kYGain, colour.gain2);
  AddListNumber(list, rgb ? ck::kBGain : ck::kCbGain, colour.gain3);
  AddListNumber(list, ck::kSamplingClkPhase, colour.samplingClkPhase);
  AddListNumber(list, ck::kPumpCurrent, colour.pumpCurrent);
}

// Compared for equality, so a higher generation does not list the 3D mode.
constexpr std::int32_t kGeneration3D = 5;

}  // namespace

// Fields not set here keep the zeros of their default initialisers. A list naming level 127 gives
// the same record as one leaving that level out.
ZUK3_VIDEO_PARAM Zuk3UnsentVideo() {
  ZUK3_VIDEO_PARAM record;
  record.luminance = record.contrast = record.saturation = zuk3_channel::kNotSentLevel;
  record.sigIndex = zuk3_channel::kNoSignal;
  return record;
}

namespace {
// The line offset and pump current have no not-sent value and stay 0.
ZUK3_COLOUR_FIELDS UnsentColourFields() {
  ZUK3_COLOUR_FIELDS colour;
  colour.offset1 = colour.offset2 = colour.offset3 = zuk3_channel::kNotSentOffset;
  colour.gain1 = colour.gain2 = colour.gain3 = zuk3_channel::kNotSentGain;
  colour.samplingClkPhase = zuk3_channel::kNotSentClockPhase;
  return colour;
}
}  // namespace

ZUK3_YCRCB_PARAM Zuk3UnsentYcrcb() {
  ZUK3_YCRCB_PARAM record;
  record.colour = UnsentColourFields();
  // This value is also the YCrCb code for YUV, so naming YUV and leaving the colour space out give
  // the same record.
  record.colorSpace = zuk3_channel::kNotSentColorSpace;
  record.sigIndex = zuk3_channel::kNoSignal;
  return record;
}

ZUK3_ARGB_PARAM Zuk3UnsentArgb() {
  ZUK3_ARGB_PARAM record;
  record.colour = UnsentColourFields();
  record.sigIndex = zuk3_channel::kNoSignal;
  return record;
}

// All zero: this record has no signal index to mark as missing, and its parser checks none.
ZUK3_DRGB_PARAM Zuk3UnsentDrgb() { return {}; }

ZUK3_HDMI_PARAM Zuk3UnsentHdmi() {
  ZUK3_HDMI_PARAM record;
  // The same constant as for YCrCb, but under the HDMI codes 1 stands for RGB.
  record.colorSpace = zuk3_channel::kNotSentColorSpace;
  record.sigIndex = zuk3_channel::kNoSignal;
  return record;
}

ZUK3_SDI_PARAM Zuk3UnsentSdi() {
  ZUK3_SDI_PARAM record;
  record.sigIndex = zuk3_channel::kNoSignal;
  return record;
}

ZUK3_CHANNEL_GROUP Zuk3ChannelGroup(std::int32_t window, std::int32_t channel) {
  using G = ZUK3_CHANNEL_GROUP;
  // The channel is not looked at for this window, so any number, even a negative one, gives the
  // offsets group.
  if (window == 10) return G::kOffsets;
  if (window == 0) {
    switch (channel) {
      case 0:
      case 1:
        return G::kVideo;
      case 2:
        return G::kYcrcb;
      case 3:
      case 5:
        return G::kHdmi;
      case 4:
      case 6:
      case 7:
        return G::kSdi;
      default:
        return G::kNone;
    }
  }
  if (window == 3) {
    if (channel == 1) return G::kArgb;
    if (channel == 0 || channel == 2 || channel == 3) return G::kDrgb;
  }
  return G::kNone;
}

bool ParseVideoChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_VIDEO_PARAM& record) {
  // A stopped conversion short-circuits the signal check. A list with only "Luminance", applied to
  // an unsent record, stores the level and still returns false.
  return RunListConversion(params, record, kVideoRules) && record.sigIndex != zuk3_channel::kNoSignal;
}

bool ParseYcrcbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_YCRCB_PARAM& record) {
  // The false selects the Cr, Y and Cb keys; the signal check is made inside the call.
  return RunColourConversion(params, record, false);
}

bool ParseArgbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_ARGB_PARAM& record) {
  return RunColourConversion(params, record, true);
}

bool ParseDrgbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_DRGB_PARAM& record) {
  RunListConversion(params, record, kDrgbRules);
  return true;
}

bool ParseHdmiChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_HDMI_PARAM& record) {
  // False has two causes that the caller cannot tell apart: an unknown colour space word, or no
  // signal index.
  return RunListConversion(params, record, kHdmiRules) && record.sigIndex != zuk3_channel::kNoSignal;
}

bool ParseSdiChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_SDI_PARAM& record) {
  return RunListConversion(params, record, kSdiRules) && record.sigIndex != zuk3_channel::kNoSignal;
}

bool ParseOffsetChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_OFFSETS_PARAM& record) {
  // Clears bits left from an earlier use of the record. The offsets themselves are not reset, so
  // only the mask tells which are new: naming "LspOffset" and "FwdOffset" gives 1 + 8 = 9, and an
  // empty list gives 0.
  record.presentMask = 0;
  for (const auto& [key, value] : params) StoreListOffset(record.offsets, key, value, &record.presentMask);
  return true;
}

bool ListVideoChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_VIDEO_PARAM& record) {
  // Tested before the first append, so that false leaves the caller's list as it was.
  if (record.sigIndex == zuk3_channel::kNoSignal) return false;
  AddListOffsets(list, record.offsets);
  AddListNumber(list, ck::kLuminance, record.luminance);
  AddListNumber(list, ck::kContrast, record.contrast);
  AddListNumber(list, ck::kAcutance, record.acutance);
  AddListNumber(list, ck::kSaturation, record.saturation);
  AddListNumber(list, ck::kChrominance, record.chrominance);
  AddListWordIfKnown(list, ck::kGain, CHANNEL_VOCABULARY::kGain, record.gain);
  AddListNumber(list, ck::kManualGainValue, record.manualGainValue);
  AddListWord(list, ck::kFormat, CHANNEL_VOCABULARY::kFormat, record.format);
  // ReadZuk3VideoReply leaves these fields at 0 for generation 0. The signal index is then 0
  // rather than 0xFF, so such a record still passes the check above.
  if (generation != 0) {
    AddListWordIfKnown(list, ck::kZ3Decoloration, CHANNEL_VOCABULARY::kDecoloration, record.decoloration);
    AddListNumber(list, ck::kZ3LPixels, record.lPixels);
    AddListNumber(list, ck::kZ3FPixels, record.fPixels);
    AddListNumber(list, ck::kZ3SigIndex, record.sigIndex);
  }
  return true;
}

bool ListYcrcbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_YCRCB_PARAM& record) {
  if (record.sigIndex == zuk3_channel::kNoSignal) return false;
  AddListOffsets(list, record.offsets);
  AddListColour(list, record.colour, false);
  if (generation != 0) {
    AddListWord(list, ck::kZ3ColorSpace, CHANNEL_VOCABULARY::kYcrcbColorSpace, record.colorSpace);
    AddListNumber(list, ck::kZ3SigIndex, record.sigIndex);
  }
  // Outside the generation test because ReadColourReply fills the pixel counts on generation 0 as
  // well.
  AddListNumber(list, ck::kZ3LPixels, record.lPixels);
  AddListNumber(list, ck::kZ3FPixels, record.fPixels);
  return true;
}

bool ListArgbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_ARGB_PARAM& record) {
  if (record.sigIndex == zuk3_channel::kNoSignal) return false;
  AddListOffsets(list, record.offsets);
  AddListColour(list, record.colour, true);
  // As with YCrCb, only the fields a generation 0 reply leaves at 0 are held back; the pixel
  // counts follow for every board.
  if (generation != 0) {
    AddListNumber(list, ck::kZ3SigIndex, record.sigIndex);
    AddListNumber(list, ck::kZ3LDESpAbs, record.lDeSpAbs);
    AddListNumber(list, ck::kZ3FDESpAbs, record.fDeSpAbs);
  }
  AddListNumber(list, ck::kZ3LPixels, record.lPixels);
  AddListNumber(list, ck::kZ3FPixels, record.fPixels);
  return true;
}

bool ListDrgbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_DRGB_PARAM& record) {
  AddListOffsets(list, record.offsets);
  // On generation 0 the list holds just the four offsets, the only fields ReadZuk3DrgbReply fills
  // there.
  if (generation != 0) {
    AddListNumber(list, ck::kZ3LPixels, record.lPixels);
    AddListNumber(list, ck::kZ3FPixels, record.fPixels);
    AddListNumber(list, ck::kZ3LDESpAbs, record.lDeSpAbs);
    AddListNumber(list, ck::kZ3FDESpAbs, record.fDeSpAbs);
    AddListNumber(list, ck::kZ3LTPAbsVal, record.lTpAbsVal);
    AddListNumber(list, ck::kZ3FTPAbsVal, record.fTpAbsVal);
  }
  return true;
}

bool ListHdmiChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, std::int32_t channel,
                           const ZUK3_HDMI_PARAM& record) {
  if (record.sigIndex == zuk3_channel::kNoSignal) return false;
  AddListOffsets(list, record.offsets);
  if (generation != 0) {
    AddListWord(list, ck::kZ3ColorSpace, CHANNEL_VOCABULARY::kHdmiColorSpace, record.colorSpace);
    AddListNumber(list, ck::kZ3SigIndex, record.sigIndex);
    AddListNumber(list, ck::kZ3LPixels, record.lPixels);
    AddListNumber(list, ck::kZ3FPixels, record.fPixels);
  }
  // Channel 3 uses the same record but does not get this pair; the condition matches the one under
  // which ReadZuk3HdmiReply fills the field.
  if (generation == kGeneration3D && channel == 5) AddListNumber(list, ck::kZ3Mode3D, record.mode3D);
  return true;
}

bool ListSdiChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, std::int32_t channel,
                          const ZUK3_SDI_PARAM& record) {
  if (record.sigIndex == zuk3_channel::kNoSignal) return false;
  AddListOffsets(list, record.offsets);
  // Listed for every generation, unlike in the HDMI list, because ReadZuk3SdiReply fills these
  // fields without a generation test.
  AddListNumber(list, ck::kZ3SigIndex, record.sigIndex);
  AddListNumber(list, ck::kZ3LPixels, record.lPixels);
  AddListNumber(list, ck::kZ3FPixels, record.fPixels);
  if (generation == kGeneration3D && channel == 7) AddListNumber(list, ck::kZ3Mode3D, record.mode3D);
  return true;
}
