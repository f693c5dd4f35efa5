#pragma once
// The LCD line's channel writers: the set packet built from a parameter list, the channel-property document
// and the value list of an input's values. The documents come from the templates of the host's
// configuration folder.
//
// Set packet (cube packet, target 0): 4 command | 7 channel (or the loop start) | 8.. values | 14 mask
//   "LspOffset" 27/8 mask 4, "FspOffset" 27/9 mask 8; "Luminance" 28/8 mask 4, "Contrast" 28/9 mask 8,
//   "Acutance" 28/10 mask 16, "Saturation" and "SamplingClkPhase" 28/11 mask 32, "Hue" and "Frequency"
//   28/12 mask 64; "LoopLStartOffset" 16/7, "LoopFStartOffset" 16/8 (no channel, no mask);
//   "HDMI_ELECLLEVEL" 39/7 (1 for "HDMI_ELECLLEVEL_OPEN", else 0).
#include <filesystem>
#include <functional>

#include "unitproto/qeb_channel_values.h"

// Fills the packet from the list in order and recomputes the checksum. The masks of one command add up, so a
// unit applies every value sent. False, packet partly written, for a key without an encoder, for keys of
// different commands in one list (one packet carries one command), and for a value outside a byte
// (-128..255).
bool FillQebSetPacket(const CUBE_TEXT_PAIR_LIST& params, std::uint8_t channel, CUBE_PACKET& packet);

// Appends the value list of the group: bytes in decimal; the HDMI group ends with "HDMI_ELECLLEVEL".
void AppendQebChannelValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values, CUBE_TEXT_PAIR_LIST& list);

class CQebChannelWriters final : public IQebChannelWriters {
 public:
  // folder: asked at each document, so that a restart of the library with another folder applies.
  explicit CQebChannelWriters(std::function<std::filesystem::path()> folder) : folder_(std::move(folder)) {}
  bool ApplyChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channelKind,
                          CUBE_PACKET& packet) const override;
  bool WriteChannelPropertyXml(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                               std::string& xml) const override;
  bool WriteChannelParamValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                               CUBE_TEXT_PAIR_LIST& list) const override;

 private:
  std::function<std::filesystem::path()> folder_;
};
