#pragma once
// Third-generation channel records to and from key/value lists. A client's parameter list becomes the
// record of the input's group before a load (Parse*), and a record read from the unit becomes a value list
// (List*). Keys and words compare exactly; numbers are leading decimal integers (white space skipped, a
// sign, digits up to the first other character, none giving 0), cut to the field's width in two's
// complement. Later pairs overwrite earlier ones; unknown keys are skipped.
#include <cstdint>

#include "core/cube_records.h"
#include "unitproto/zuk3_channel_records.h"

// Conversions: write only the fields the list names. A word outside the vocabulary of "Z3.Decoloration",
// "Gain" or a colour space stops the conversion with false (pairs after it unread); an unknown "Format"
// word leaves the field; an unknown 3D-mode word stores 5. The result is then whether the record's signal
// index is not 0xFF (digital RGB and offsets: always true).
bool ParseVideoChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_VIDEO_PARAM& record);
bool ParseYcrcbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_YCRCB_PARAM& record);
bool ParseArgbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_ARGB_PARAM& record);
bool ParseDrgbChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_DRGB_PARAM& record);
bool ParseHdmiChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_HDMI_PARAM& record);
bool ParseSdiChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_SDI_PARAM& record);
// Clears the presence mask first, then sets a bit per offset named.
bool ParseOffsetChannelParams(const CUBE_TEXT_PAIR_LIST& params, ZUK3_OFFSETS_PARAM& record);

// Value lists: append pairs (numbers in decimal, signed fields with "-"). Fields past the offsets that
// older boards do not report are listed only when the board generation is not 0. False, nothing appended,
// when the record's signal index is 0xFF (digital RGB: always true). "Z3.3DMode" is listed as its decimal
// code, on HDMI channel 5 and SDI channel 7 of a generation-5 board.
bool ListVideoChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_VIDEO_PARAM& record);
bool ListYcrcbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_YCRCB_PARAM& record);
bool ListArgbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_ARGB_PARAM& record);
bool ListDrgbChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, const ZUK3_DRGB_PARAM& record);
bool ListHdmiChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, std::int32_t channel,
                           const ZUK3_HDMI_PARAM& record);
bool ListSdiChannelValues(CUBE_TEXT_PAIR_LIST& list, std::int32_t generation, std::int32_t channel,
                          const ZUK3_SDI_PARAM& record);
