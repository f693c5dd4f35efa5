#pragma once
// The channel values of an LCD unit's inputs as its packets carry them: the eleven channel value bytes c0..c10
// (which byte holds which key depends on the channel kind), the HDMI level flag, and the status words that
// the HDMI channel reports. Packing a parameter list is done here; turning values into channel-property
// documents and value lists, and a parameter list into a set packet, is the job of IQebChannelWriters, which
// the library provides through its host.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/cube_records.h"
#include "unitproto/cube_packet.h"

// Channel kinds of an LCD unit: inputs 0..8 and the loop kinds 9, 25, 41, 57, 73 (0x09 + 16 n).
namespace qeb_channel {
inline constexpr std::int32_t kHdmi = 5;
inline constexpr std::int32_t kLoopBase = 9;
// The loop kinds other than 9.
bool IsNumberedLoopKind(std::int32_t kind);
}  // namespace qeb_channel

struct QEB_CHANNEL_VALUES {
  std::array<std::uint8_t, 11> bytes{};  // c0..c10; bytes no key names stay 0
  std::uint8_t levelFlag = 0;             // HDMI channel: 1 when "HDMI_ELECLLEVEL" is "HDMI_ELECLLEVEL_OPEN"
  // HDMI channel, as read back: the three 32-bit status words of the second reply in the order received.
  std::array<std::uint8_t, 12> statusWords{};
};

// The writer each channel kind's values go to.
enum class QEB_CHANNEL_GROUP : std::uint8_t { kVideo, kYcrcb, kArgb, kHdmi, kLoop };

// A key of a group's values and the value byte that holds it.
struct QEB_KEY_POSITION {
  std::string_view key;
  std::uint8_t position;
};
// The keys of the group in value-list order ("Hue" holds the YCRCB group's eighth byte; the HDMI group's
// level flag is not among them).
std::span<const QEB_KEY_POSITION> QebGroupKeyPositions(QEB_CHANNEL_GROUP group);

// Stores each parameter of the kind's group (its value text as a decimal number, low byte) at the key's
// position; other keys are skipped. False for a kind without a group (9 among them).
bool PackQebChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channelKind, QEB_CHANNEL_VALUES& values);

class IQebChannelWriters {
 public:
  virtual ~IQebChannelWriters() = default;
  // Sets the command and value bytes of the packet for each parameter in list order (target, address and
  // p1 = 1 are already there) and recomputes the checksum; false at the first key without a writer.
  virtual bool ApplyChannelParams(const CUBE_TEXT_PAIR_LIST& params, std::int32_t channelKind,
                                  CUBE_PACKET& packet) const = 0;
  // The channel-property document of the values; false when the template is missing or does not parse.
  virtual bool WriteChannelPropertyXml(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                                       std::string& xml) const = 0;
  // Appends one (key, value text) pair per channel parameter of the group.
  virtual bool WriteChannelParamValues(QEB_CHANNEL_GROUP group, const QEB_CHANNEL_VALUES& values,
                                       CUBE_TEXT_PAIR_LIST& list) const = 0;
};
