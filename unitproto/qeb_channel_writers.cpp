/*
 * Builds set packets from key and value lists through one encoder table, and turns an input's
 * value bytes back into a value list or a property document. FillQebSetPacket writes into a packet
 * the caller has already prepared and seals the checksum last. The class forwards to the free
 * functions and the document writer, keeping only the folder callback between calls.
 */
#include "unitproto/qeb_channel_writers.h"

#include <optional>
#include <string_view>

#include "core/string_utils.h"
#include "unitproto/channel_param_keys.h"
#include "unitproto/channel_property_files.h"

namespace {

namespace ck = channel_key;
namespace cx = channel_xml;

constexpr std::size_t kQebChannelByte = 7;
constexpr std::size_t kQebMaskByte = 14;

// One encoder: the command, the byte that takes the value, the mask bit (0: none) and whether byte 7 takes
// the channel number.
struct QEB_ENCODER {
  std::string_view key;
  std::uint8_t command;
  std::uint8_t valueByte;
  std::uint8_t mask;
  bool channelByte;
};
// For commands 27 and 28 the mask is 1 << (valueByte - 6), so byte 10 gives 16. Keys sharing a
// byte, such as Hue and Frequency, overwrite each other; the later one in the list stays.
constexpr QEB_ENCODER kQebEncoders[] = {
    {ck::kLspOffset, 27, 8, 4, true},          {ck::kFspOffset, 27, 9, 8, true},
    {ck::kLuminance, 28, 8, 4, true},          {ck::kContrast, 28, 9, 8, true},
    {ck::kAcutance, 28, 10, 16, true},         {ck::kSaturation, 28, 11, 32, true},
    {ck::kSamplingClkPhase, 28, 11, 32, true}, {ck::kHue, 28, 12, 64, true},
    {ck::kFrequency, 28, 12, 64, true},        {ck::kLoopLStartOffset, 16, 7, 0, false},
    {ck::kLoopFStartOffset, 16, 8, 0, false},  {cx::kHdmiElecLevel, 39, 7, 0, false},
};

const QEB_ENCODER* FindQebEncoder(std::string_view key) {
  for (const QEB_ENCODER& row : kQebEncoders) {
    if (row.key == key) return &row;
  }
  return nullptr;
}

// The value as one byte; nullopt outside -128..255.
std::optional<std::uint8_t> QebValueByte(std::string_view text) {
  // Negative values wrap to two's complement, so -1 and 255 both give 0xFF.
  const std::int32_t value = ParseLeadingInt(text);
  if (value < -128 || value > 255) return std::nullopt;
  return static_cast<std::uint8_t>(value);
}

constexpr std::size_t kQebListOpenFlag = 1;  // the open flag follows the set flag in the HDMI status words

}  // namespace

bool FillQebSetPacket(const CUBE_TEXT_PAIR_LIST& params, std::uint8_t channel, CUBE_PACKET& packet) {
  std::optional<std::uint8_t> command;
  for (const auto& [key, value] : params) {
    const QEB_ENCODER* encoder = FindQebEncoder(key);
    // The first key fixes the command: Contrast (28) after LspOffset (27) fails here.
    if (encoder == nullptr || (command && *command != encoder->command)) return false;
    std::optional<std::uint8_t> byte;
    if (key == cx::kHdmiElecLevel) {
      byte = EncodeHdmiElecLevel(value);
    } else {
      byte = QebValueByte(value);
    }
    if (!byte) return false;
    command = encoder->command;
    packet[cube_packet::kCommandOffset] = encoder->command;
    if (encoder->channelByte) packet[kQebChannelByte] = channel;
    packet[encoder->valueByte] = *byte;
    // OR keeps the bits of earlier keys: Luminance and Contrast give 4 | 8 = 12. Bits already in
    // the byte stay too, so the caller must pass it cleared.
    if (encoder->mask != 0) packet[kQebMaskByte] = static_cast<std::uint8_t>(packet[kQebMaskByte] | encoder->mask);
  }
  // An empty list also gets here and returns true with just the checksum recomputed.
  SealCubePacket(packet);
  return true;
}

// Existing list entries stay. The HDMI level comes from the status words read back, not from
// levelFlag.
void AppendQebChannelValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values, CUBE_TEXT_PAIR_LIST& list) {
  for (const QEB_KEY_POSITION& row : QebGroupKeyPositions(group)) {
    list.emplace_back(std::string(row.key), std::to_string(values.bytes[row.position]));
  }
  if (group == QEB_CHANNEL_GROUP::kHdmi) {
    list.emplace_back(
        std::string(cx::kHdmiElecLevel),
        std::string(values.statusWords[kQebListOpenFlag] != 0 ? cx::kHdmiElecLevelOpen : cx::kHdmiElecLevelClose));
  }
}

bool CQebChannelWriters::ApplyChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channelKind,
                                            CUBE_PACKET& packet) const {
  return FillQebSetPacket(params, static_cast<std::uint8_t>(channelKind), packet);
}

bool CQebChannelWriters::WriteChannelPropertyXml(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                                                 std::string& xml) const {
  // An empty folder_ would throw std::bad_function_call here.
  return WriteChannelPropertyDocument(folder_(), QebPropertyFill(group, values), xml);
}

bool CQebChannelWriters::WriteChannelParamValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                                                 CUBE_TEXT_PAIR_LIST& list) const {
  AppendQebChannelValues(group, values, list);
  return true;
}
