/*
 * Turns channel parameters given as key and text pairs into the byte positions of an LCD unit's
 * channel record. A table for each family of inputs says which key goes to which byte.
 * PackQebChannelParams picks the table by channel kind, while QebGroupKeyPositions offers the same
 * tables by channel group, so a changed row affects both.
 */
#include "unitproto/qeb_channel_values.h"

#include <span>
#include <string_view>

#include "core/string_utils.h"
#include "unitproto/channel_param_keys.h"

namespace {

namespace ck = channel_key;

// Positions 2 and 3 have no key here, so packing leaves those two bytes as the caller had them.
constexpr QEB_KEY_POSITION kVideoPositions[] = {
    {ck::kLspOffset, 0}, {ck::kFspOffset, 1},  {ck::kLuminance, 4}, {ck::kContrast, 5},
    {ck::kAcutance, 6},  {ck::kSaturation, 7}, {ck::kHue, 8},
};
constexpr QEB_KEY_POSITION kYcrcbPositions[] = {
    {ck::kLspOffset, 0},  {ck::kFspOffset, 1}, {ck::kLuminance, 4},         {ck::kContrast, 5},
    {ck::kAcutance, 6},   {ck::kSaturation, 7}, {ck::kHue, 8},              {ck::kLoopLStartOffset, 9},
    {ck::kLoopFStartOffset, 10},
};
// Position 7 holds the sampling phase here but saturation in the video tables, so bytes mean
// nothing without their kind.
constexpr QEB_KEY_POSITION kArgbPositions[] = {
    {ck::kLspOffset, 0},        {ck::kFspOffset, 1},      {ck::kLuminance, 4},
    {ck::kContrast, 5},         {ck::kAcutance, 6},       {ck::kSamplingClkPhase, 7},
    {ck::kFrequency, 8},        {ck::kLoopLStartOffset, 9}, {ck::kLoopFStartOffset, 10},
};
constexpr QEB_KEY_POSITION kPicturePositions[] = {{ck::kLuminance, 0}, {ck::kContrast, 1}, {ck::kAcutance, 2}};

std::span<const QEB_KEY_POSITION> PositionsOfKind(std::int32_t kind) {
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return kVideoPositions;
    case 3:
      return kYcrcbPositions;
    case 4:
      return kArgbPositions;
    case 5:
    case 6:
    case 8:
      return kPicturePositions;
    default:
      // An empty span marks an unknown kind; the packer takes it as its failure signal.
      return qeb_channel::IsNumberedLoopKind(kind) ? std::span<const QEB_KEY_POSITION>(kVideoPositions)
                                                   : std::span<const QEB_KEY_POSITION>();
  }
}

}  // namespace

std::span<const QEB_KEY_POSITION> QebGroupKeyPositions(QEB_CHANNEL_GROUP group) {
  switch (group) {
    case QEB_CHANNEL_GROUP::kVideo:
      return kVideoPositions;
    case QEB_CHANNEL_GROUP::kYcrcb:
      return kYcrcbPositions;
    case QEB_CHANNEL_GROUP::kArgb:
      return kArgbPositions;
    case QEB_CHANNEL_GROUP::kHdmi:
    case QEB_CHANNEL_GROUP::kLoop:
      break;
  }
  // HDMI, loop and any value outside the enumerators end here.
  return kPicturePositions;
}

bool qeb_channel::IsNumberedLoopKind(std::int32_t kind) { return kind == 25 || kind == 41 || kind == 57 || kind == 73; }

bool PackQebChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channelKind, QEB_CHANNEL_VALUES& values) {
  const std::span<const QEB_KEY_POSITION> positions = PositionsOfKind(channelKind);
  // Refused before anything is written, so values stays unchanged.
  if (positions.empty()) return false;
  for (const auto& [key, value] : params) {
    if (channelKind == qeb_channel::kHdmi && key == channel_xml::kHdmiElecLevel) {
      // This setting goes to its own flag instead of a byte; any text other than the open one
      // gives 0.
      values.levelFlag = value == channel_xml::kHdmiElecLevelOpen ? 1 : 0;
      continue;
    }
    for (const QEB_KEY_POSITION& row : positions) {
      // The cast keeps the low byte, so a parsed 300 is stored as 44. Keys without a row are
      // skipped, and a repeated key leaves its last value.
      if (key == row.key) values.bytes[row.position] = static_cast<std::uint8_t>(ParseLeadingInt(value));
    }
  }
  return true;
}
